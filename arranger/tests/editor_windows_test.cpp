// The arranger's editors as windows on the offscreen platform, opened
// through their entry points over an arranger model: the masked fields,
// the cue editor's OK and Cancel and its picture buttons, the aux editor's
// buttons, the track dialog, the marker editor and the marker list window,
// the curve window's question, the standard project dialog, and the
// dialog service the tests answer.
#include "arranger/ui/arranger_editors.h"

#include "arranger/tests/arranger_fixture.h"
#include "arranger/ui/audio_track_form.h"
#include "arranger/ui/aux_editor.h"
#include "arranger/ui/cue_editor.h"
#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/envelope_form.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/marker_editor.h"
#include "arranger/ui/masked_edit.h"
#include "arranger/ui/standard_project_form.h"
#include "engine/ui/mm_speed_button.h"
#include "platform/testing/hidden_texts.h"
#include "platform/testing/typed_keys.h"
#include "platform/text_encoding.h"
#include "show/dias.h"
#include "show/stored_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include <deque>
#include <functional>

namespace arranger {
namespace {

using platform::testsupport::HiddenTexts;

/// Answers every question at once from a queue and keeps the modal
/// dialogs shown, which stay open (without a nested loop) until the test
/// closes them.
struct AnsweringDialogs : TEditorDialogs {
    // Every dialog handed to ShowModal, in order. last<T>() reads the newest one, and TearDown
    // closes them all.
    std::vector<QDialog*> shown;
    std::vector<std::string> questions;
    std::deque<TAnswer> answers;
    std::vector<std::string> messages;
    std::vector<std::string> pictures;

    // Records the dialog, then lets the base service really open it. Done therefore still arrives
    // later from the event loop, which is why the tests send posted events after OK.
    void ShowModal(QDialog& Dialog, std::function<void(bool)> Done) override {
        shown.push_back(&Dialog);
        TEditorDialogs::ShowModal(Dialog, std::move(Done));
    }
    void Ask(QWidget*, const std::string& Text, TButtons,
             std::function<void(TAnswer)> Done) override {
        questions.push_back(Text);
        // Answers at once from the front of the queue. Once the queue is empty, every further
        // question gets Cancel.
        TAnswer answer = answers.empty() ? TAnswer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        Done(answer);
    }
    void Inform(QWidget*, const std::string& Text, bool) override { messages.push_back(Text); }
    // Skips the file dialog and hands back whatever list the test put in pictures.
    void OpenPictures(QWidget*, const std::string&, const std::string&,
                      std::function<void(std::vector<std::string>)> Done,
                      const TPictureChoice&) override {
        Done(pictures);
    }
    // Null when nothing has been shown yet or the newest dialog is of another type, so a test can
    // assert on the result.
    template <class T> T* last() const {
        return shown.empty() ? nullptr : dynamic_cast<T*>(shown.back());
    }
};

/// The main window with playback.
struct PlayingMainWindow : arrangertest::RecordingMainWindow {
    bool playing = false;
    std::vector<std::string> playback;
    bool Playing() const override { return playing; }
    void BtnStopClick() override {
        playing = false;
        playback.push_back("stop");
    }
    void StartPlayback() override {
        playing = true;
        playback.push_back("play");
    }
    void SetMixerEndTime(int32_t Ms) override { playback.push_back("end " + std::to_string(Ms)); }
};

/// A view of the slide store: the places it was told of.
struct PlaceRecorder : show::TDiaView {
    // Each tray and slot the slide store reported as changed, in order.
    std::vector<std::pair<int32_t, int32_t>> places;
    void DiaPlaceChanged(int32_t Tray, int32_t Slot) override { places.push_back({Tray, Slot}); }
};

// A missing widget adds a test failure that names it but still returns null, so the caller decides
// whether to stop.
template <class W> W* child(QWidget* Parent, const char* Name) {
    W* w = Parent->findChild<W*>(QString::fromLatin1(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

class EditorWindowTest : public ::testing::Test {
protected:
    // The globals (settings, curve table, slide store) are reset before the model is built, so no
    // test sees another's state. modifiedCount is zeroed last, so building the model and editors
    // does not count as a change.
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        show::Settings = show::TSettings();
        show::CurveTable = show::ResetCurveTable();
        show::Dias.Clear();
        model = std::make_unique<TArrangerModel>(parts.Parts(), main, controller, store);
        model->ArrangerPanelResize(1000, 10 * LaneHeight);
        editors = std::make_unique<TArrangerEditors>(*model, main, owner);
        SetEditorDialogs(&dialogs);
        show::Dias.AddView(&places);
        main.modifiedCount = 0;
    }
    // The view leaves the store before the store is cleared. Deferred deletes from closing the
    // dialogs are run while the dialog service and the editors still exist.
    void TearDown() override {
        show::Dias.RemoveView(&places);
        for (QDialog* d : dialogs.shown)
            d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetEditorDialogs(nullptr);
        editors.reset();
        model.reset();
        show::Dias.Clear();
        show::FreeLanguageLibrary();
    }
    /// A cue Start..End with 1 s fades showing a new slide in tray 0.
    show::TDiaRef addCue(int32_t Lane, int32_t Start, int32_t End) {
        // slideIds counts up before use, so the first slide goes to slot 1 of tray 0 and the
        // second to slot 2.
        auto dia = std::make_shared<show::TDia>(uint32_t(0x500 + ++slideIds));
        show::Dias.SetDia(0, slideIds, dia);
        show::TCue cue = lanetest::cueAt(Start, Start + 1000, End - 1000, End);
        cue.Dia = dia;
        EXPECT_TRUE(model->SlideLane(Lane).AddCue(cue));
        return dia;
    }
    /// Types Digits over the field from its start and leaves it.
    static void type(QLineEdit* Field, const QString& Digits) {
        // Focus comes first and the cursor goes to 0, so the digits overwrite the mask from its
        // first position. Clearing focus is what makes the editor take the typed time, which the
        // test checks right after.
        Field->setFocus();
        Field->setCursorPosition(0);
        QTest::keyClicks(Field, Digits);
        Field->clearFocus();
    }

    QWidget owner;
    arranger::TWindowlessParts parts;
    PlayingMainWindow main;
    arrangertest::RecordingController controller;
    show::TShowSnapshotStore store;
    std::unique_ptr<TArrangerModel> model;
    std::unique_ptr<TArrangerEditors> editors;
    AnsweringDialogs dialogs;
    PlaceRecorder places;
    int32_t slideIds = 0;
};

TEST(MaskedEditTest, TheProgramsMasksBecomeQtMasksThatShowAndTakeTimes) {
    EXPECT_EQ(QtInputMask("  99:99.99;0;"), QStringLiteral("  00:00.00; "));
    EXPECT_EQ(QtInputMask("  999:99.99;0;"), QStringLiteral("  000:00.00; "));
    QLineEdit* field = MakeMaskedEdit(nullptr, "  999:99.99;0;", "MEStart");
    SetFieldText(*field, EditTimeText(7530500, {false, true}));
    EXPECT_EQ(field->displayText(), QStringLiteral("  125:30.50"));
    field->setCursorPosition(0);
    QTest::keyClicks(field, QStringLiteral("0013050"));
    EXPECT_EQ(ParseEditTime(field->displayText().toStdString(), false), 90500);
    delete field;
}

// The second cue (10000..20000) is index 1. Typing 00:12.50 sets Start to 12500, and on OK the End
// moves to 22500, so the cue keeps its 10 s length. The store reports tray 0 slot 2, the second
// slide added, and the projector cue list is rebuilt with the new start.
TEST_F(EditorWindowTest, TheCueEditorEditsTheCueAndOkRebuildsAndTellsTheSlidesViews) {
    addCue(0, 0, 5000);
    const show::TDiaRef dia = addCue(0, 10000, 20000);
    places.places.clear();
    editors->ShowEventEditor(FirstSlideLane + 0, 1);
    auto* editor = dialogs.last<TCueEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isModal());
    auto* start = child<QLineEdit>(editor, "MEStart");
    EXPECT_EQ(start->displayText(), QStringLiteral("  00:10.00"));
    EXPECT_EQ(child<QLabel>(editor, "LblAdr")->text(), QStringLiteral("A"));
    type(start, QStringLiteral("001250"));
    EXPECT_EQ(editor->Model().Cue().Start, 12500);
    EXPECT_EQ(child<QLineEdit>(editor, "MEStart")->displayText(), QStringLiteral("  00:12.50"));
    child<QCheckBox>(editor, "CBFixed")->click();
    QTest::keyClicks(child<QLineEdit>(editor, "EditTitle"), QStringLiteral("Sunset"));
    QTest::mouseClick(child<QPushButton>(editor, "BtnOK"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    const show::TCue& cue = *model->SlideLane(0).GetCue(1);
    EXPECT_EQ(cue.Start, 12500);
    EXPECT_EQ(cue.End, 22500);
    EXPECT_EQ(dia->Title, "Sunset");
    EXPECT_TRUE(dia->Fixed);
    EXPECT_EQ(places.places, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_GE(main.modifiedCount, 1);
    ASSERT_EQ(model->ProjectorCueLists()[0].Count(), 2);
    EXPECT_EQ(model->ProjectorCueLists()[0].GetCue(1)->Start, 12500)
        << "the cue lists were rebuilt";
}

// A picture taken in with BtnMapNeu or removed on Yes changes the slide at once, while the start
// typed before Cancel is dropped and nothing counts as modified. A picture file that cannot be
// read is reported with a single message.
TEST_F(EditorWindowTest, CancelKeepsTheCueButNotTheDeletedPicture) {
    addCue(0, 10000, 20000);
    const show::TDiaRef dia = model->SlideLane(0).GetCue(0)->Dia;
    // A small bitmap written to the temp folder gives the editor a real picture to load.
    const std::filesystem::path bmp =
        std::filesystem::temp_directory_path() / "kaleon_editor_window.bmp";
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp.string()), "BMP"));

    editors->ShowEventEditor(FirstSlideLane, 0);
    auto* editor = dialogs.last<TCueEditor>();
    ASSERT_NE(editor, nullptr);
    dialogs.pictures = {bmp.string()};
    child<QPushButton>(editor, "BtnMapNeu")->click();
    EXPECT_FALSE(dia->GetPictureFileName().empty());
    // Only a Yes answer removes the picture. No leaves it as it was.
    dialogs.answers = {TAnswer::No};
    child<QPushButton>(editor, "BtnMapDel")->click();
    EXPECT_FALSE(dia->GetPictureFileName().empty()) << "only Yes deletes";
    dialogs.answers = {TAnswer::Yes};
    child<QPushButton>(editor, "BtnMapDel")->click();
    EXPECT_TRUE(dia->GetPictureFileName().empty());
    EXPECT_EQ(dialogs.questions.back(), "text 35 of 1025");
    type(child<QLineEdit>(editor, "MEStart"), QStringLiteral("003000"));
    child<QPushButton>(editor, "BtnESC")->click();
    EXPECT_EQ(model->SlideLane(0).GetCue(0)->Start, 10000);
    EXPECT_EQ(main.modifiedCount, 0);

    dialogs.pictures = {bmp.string() + ".missing.bmp"};
    editors->ShowEventEditor(FirstSlideLane, 0);
    child<QPushButton>(dialogs.last<TCueEditor>(), "BtnMapNeu")->click();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "a picture that cannot be read is told";
    std::filesystem::remove(bmp);
}

// Mask 0x1 shows relay button 0 down, and a click lifts it. E sets bit 4, giving 0x10, and dimmer
// button 2 sets bit 2, giving 0x4. OK rebuilds the aux list, which then holds the one cue.
TEST_F(EditorWindowTest, TheAuxEditorsButtonsBecomeTheMasksAndOkRebuildsTheAuxList) {
    show::TAuxCue cue = lanetest::auxAt(4000);
    cue.RelayMask = 0x1;
    model->AuxLane(1).AddCue(cue);
    editors->ShowAuxEditor(FirstAuxLane + 1, 0);
    auto* editor = dialogs.last<TAuxEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->RelayButton(0).Down());
    QTest::mouseClick(&editor->RelayButton(0), Qt::LeftButton);
    QTest::mouseClick(&editor->RelayButton(3), Qt::LeftButton); // E
    QTest::mouseClick(&editor->DimmerButton(2), Qt::LeftButton);
    EXPECT_FALSE(editor->RelayButton(0).Down());
    child<QPushButton>(editor, "BtnOk")->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    EXPECT_EQ(model->AuxLane(1).GetCue(0)->RelayMask, 0x10);
    EXPECT_EQ(model->AuxLane(1).GetCue(0)->DimmerMask, 0x4);
    ASSERT_EQ(model->AuxList().Count(), 1);
    EXPECT_GE(main.modifiedCount, 1);
}

// Reset puts volume and pan back to 16384 and 0 ("0.0    0.0") but leaves the mute box and the
// typed title alone. OK then writes all four to the lane and to its header in the parts, with a
// single modification.
TEST_F(EditorWindowTest, TheTrackDialogsResetKeepsMuteAndTitleAndOkSetsTheLaneAndItsHeader) {
    model->AudioLane(3).SetVolume(8000);
    model->AudioLane(3).SetPanning(-9000);
    editors->ShowTrackDialog(3);
    auto* form = dialogs.last<TAudioTrackForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" KALEON  text 266 of 1025 D"));
    // Unsaved changes to mute and title outlive Reset, which sets volume and pan only.
    child<QCheckBox>(form, "CBMute")->click();
    auto* title = child<QLineEdit>(form, "EditTitle");
    title->selectAll();
    QTest::keyClicks(title, "Choir");
    child<QPushButton>(form, "BtnReset")->click();
    EXPECT_EQ(child<QLabel>(form, "LblVolumes")->text(), QStringLiteral("0.0    0.0"));
    EXPECT_EQ(child<QSlider>(form, "PanSlider")->value(), 0);
    EXPECT_TRUE(child<QCheckBox>(form, "CBMute")->isChecked());
    EXPECT_EQ(title->text(), QStringLiteral("Choir"));
    child<QPushButton>(form, "BtnOK")->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    EXPECT_EQ(model->AudioLane(3).Volume(), 16384);
    EXPECT_EQ(model->AudioLane(3).Panning(), 0);
    EXPECT_TRUE(model->AudioLane(3).Muted());
    EXPECT_EQ(model->AudioLane(3).Title(), "Choir");
    EXPECT_EQ(parts.Parts().AudioHeaders[3]->Volume(), 16384);
    EXPECT_TRUE(parts.Parts().AudioHeaders[3]->Muted());
    EXPECT_EQ(parts.Parts().AudioHeaders[3]->Title(), "Choir");
    EXPECT_EQ(main.modifiedCount, 1);
}

// A new marker at 5 s gets the name "Marker". For the region a..b, editing index 2 opens it at
// 8000, and OK leaves a single marker there with NextID 0. The count therefore falls from three to
// two.
TEST_F(EditorWindowTest, TheMarkerEditorAddsAMarkerAndCollapsesARegion) {
    editors->ShowMarkerEditor(-1, 5000);
    auto* editor = dialogs.last<TMarkerEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(child<QLineEdit>(editor, "meStart")->displayText(), QStringLiteral("  00:05.00"));
    child<QPushButton>(editor, "btnOk")->click();
    ASSERT_EQ(model->ShowMarkers.Count(), 1);
    EXPECT_EQ(model->ShowMarkers.Markers(0).Name.str(), "Marker");

    engine::TMMMarker a, b;
    a.ID = 100, a.NextID = 101, a.Offset = 8000;
    b.ID = 101, b.NextID = 100, b.Offset = 9000;
    model->ShowMarkers.AddMarker(a);
    model->ShowMarkers.AddMarker(b);
    editors->EditMarker(2); // the later end
    editor = dialogs.last<TMarkerEditor>();
    EXPECT_EQ(child<QLineEdit>(editor, "meStart")->displayText(), QStringLiteral("  00:08.00"));
    child<QPushButton>(editor, "btnOk")->click();
    EXPECT_EQ(model->ShowMarkers.Count(), 2);
    EXPECT_EQ(model->ShowMarkers.Markers(1).Offset, 8000);
    EXPECT_EQ(model->ShowMarkers.Markers(1).NextID, 0);
}

// Rows run by offset (1000, 3000, 7000). A click at the centre of row 1 only sets the locator to
// 3000. A press at the left edge of row 0 sets the end to its partner's 7000 and plays, and the
// next press there stops. Delete takes both ends of the region, and Space goes on to the main
// window's play keys.
TEST_F(EditorWindowTest, TheMarkerListLocatesPlaysStopsAndDeletes) {
    engine::TMMMarker a, b, c;
    a.ID = 1, a.NextID = 2, a.Offset = 1000, a.Comment = "Intro";
    b.ID = 2, b.NextID = 1, b.Offset = 7000;
    c.ID = 3, c.Offset = 3000;
    for (const auto& m : {a, b, c})
        model->ShowMarkers.AddMarker(m);
    editors->FindMarker();
    TFindMarkerForm* list = editors->MarkerList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(list->List().count(), 3);
    EXPECT_EQ(list->Comment().text(), QStringLiteral("Intro"));
    QWidget* rows = list->List().viewport();
    QTest::mouseClick(rows, Qt::LeftButton, {}, list->RowRect(1).center());
    EXPECT_EQ(model->Locator(), 3000);
    EXPECT_TRUE(main.playback.empty());
    QTest::mousePress(rows, Qt::LeftButton, {}, list->RowRect(0).topLeft() + QPoint(4, 5));
    EXPECT_EQ(main.playback, (std::vector<std::string>{"end 7000", "play"}));
    QTest::mousePress(rows, Qt::LeftButton, {}, list->RowRect(0).topLeft() + QPoint(4, 5));
    EXPECT_EQ(main.playback.back(), "stop");
    list->List().setFocus();
    QTest::keyClick(&list->List(), Qt::Key_Delete);
    EXPECT_EQ(model->ShowMarkers.Count(), 1) << "the region's both ends";
    EXPECT_EQ(list->List().count(), 1);
    QTest::keyClick(&list->List(), Qt::Key_Space);
    EXPECT_EQ(main.playKeys.back(), 32);

    // After the markers are cleared, MarkersChanged empties the rows, and a press on the empty
    // list starts nothing. Closing the window deletes it, so MarkerList() is null afterwards while
    // its place is kept.
    model->ShowMarkers.Clear();
    editors->MarkersChanged(0);
    EXPECT_EQ(list->List().count(), 0);
    main.playback.clear();
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_TRUE(main.playback.empty()) << "an empty list ignores clicks";
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editors->MarkerList(), nullptr);
    EXPECT_TRUE(FindMarkerRect.has_value()) << "the window's place is kept";
}

// A move of the highlight by the keys is a click on the row it reaches:
// the comment and the locator follow it, and Delete takes that marker with
// its partner, not the one clicked before.
TEST_F(EditorWindowTest, TheMarkerListsKeysMoveWhatDeleteTheCommentAndTheLocatorUse) {
    // b and d form a region by their NextIDs, while a and c stand alone. The rows are a, b, c, d
    // by offset.
    engine::TMMMarker a, b, c, d;
    a.ID = 1, a.Offset = 1000, a.Comment = "Intro";
    b.ID = 2, b.NextID = 4, b.Offset = 3000, b.Comment = "Verse";
    c.ID = 3, c.Offset = 5000, c.Comment = "Bridge";
    d.ID = 4, d.NextID = 2, d.Offset = 8000;
    for (const auto& m : {a, b, c, d})
        model->ShowMarkers.AddMarker(m);
    editors->FindMarker();
    TFindMarkerForm* list = editors->MarkerList();
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->List().viewport(), Qt::LeftButton, {}, list->RowRect(0).center());
    list->List().setFocus();
    QTest::keyClick(&list->List(), Qt::Key_Down);
    EXPECT_EQ(list->Comment().text(), QStringLiteral("Verse"));
    EXPECT_EQ(model->Locator(), 3000);
    // Deleting b also takes its partner d. The current row stays at 1, which is now c, so the
    // comment follows it.
    QTest::keyClick(&list->List(), Qt::Key_Delete);
    ASSERT_EQ(model->ShowMarkers.Count(), 2) << "the highlighted region's both ends";
    EXPECT_EQ(model->ShowMarkers.Markers(0).ID, 1);
    EXPECT_EQ(model->ShowMarkers.Markers(1).ID, 3);
    EXPECT_EQ(list->List().currentRow(), 1);
    EXPECT_EQ(list->Comment().text(), QStringLiteral("Bridge"));
    QTest::keyClick(&list->List(), Qt::Key_Home);
    EXPECT_EQ(list->Comment().text(), QStringLiteral("Intro"));
    EXPECT_EQ(model->Locator(), 1000);
    // a has no partner, so Delete takes only a and leaves c alone.
    QTest::keyClick(&list->List(), Qt::Key_Delete);
    ASSERT_EQ(model->ShowMarkers.Count(), 1);
    EXPECT_EQ(model->ShowMarkers.Markers(0).ID, 3);
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One BtnDown on curve 1 takes Values[5] from 200 to 180. Cancel after a change asks: answering
// Cancel keeps the window open, and No closes it and restores the table. On the second run OK
// keeps 180, publishes a new snapshot holding the table and marks the project modified once.
TEST_F(EditorWindowTest, TheCurveWindowAsksOnCancelAfterAChangeAndOkPublishes) {
    show::CurveTable[1].Flags[5] = 1;
    show::CurveTable[1].Values[5] = 200;
    const show::TCurveTable before = show::CurveTable;
    editors->ShowCurveWindow();
    auto* form = dialogs.last<TEnvelopeForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Tabs().count(), 15);
    form->Tabs().setCurrentIndex(1);
    child<QPushButton>(form, "BtnDown")->click();
    dialogs.answers = {TAnswer::Cancel};
    child<QPushButton>(form, "BtnCancel")->click();
    EXPECT_TRUE(form->isVisible()) << "Cancel stays";
    dialogs.answers = {TAnswer::No};
    child<QPushButton>(form, "BtnCancel")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(show::CurveTable, before) << "No discards";
    EXPECT_EQ(dialogs.questions,
              (std::vector<std::string>{"text 144 of 1025", "text 144 of 1025"}));

    const auto publishedBefore = store.Current();
    editors->ShowCurveWindow();
    form = dialogs.last<TEnvelopeForm>();
    form->Tabs().setCurrentIndex(1);
    child<QPushButton>(form, "BtnDown")->click();
    child<QPushButton>(form, "BtnOK")->click();
    EXPECT_EQ(show::CurveTable[1].Values[5], 180);
    EXPECT_NE(store.Current(), publishedBefore) << "the new curves are published";
    EXPECT_EQ(store.Current()->Curves, show::CurveTable);
    EXPECT_EQ(main.modifiedCount, 1);
}

// Each editor of a stored text, typed into and pasted into as a user does:
// the field shows only what the file holds (no Greek letter, no face, no
// tab, no more than the field's length), and OK stores exactly that.
TEST_F(EditorWindowTest, EveryStoredTextsFieldShowsAndStoresOnlyWhatTheFileHolds) {
    // Grüße Ω 😀 €, then a paste of a tab, a line and far more than fits.
    const QString typed = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                            "e \xCE\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC");
    // A tab, a line break and 300 letters, far more than any of these fields holds.
    const QString pasted = QStringLiteral("\tone\ntwo ") + QString(300, QChar('x'));
    addCue(0, 0, 5000);
    model->AuxLane(1).AddCue(lanetest::auxAt(4000));
    struct TCase {
        const char* what;
        std::function<QDialog*()> open;
        const char* field;
        const char* ok;
        platform::TStoredTextField stored;
        std::function<std::string()> kept; ///< what the editor stored, UTF-8
    };
    // The model keeps these texts as code page 1252 bytes, so they are turned into UTF-8 before
    // they are compared with the field's text.
    const auto stored = [](std::string_view Cp1252) { return platform::cp1252ToUtf8(Cp1252); };
    const TCase cases[] = {
        {"marker name",
         [&] {
             editors->ShowMarkerEditor(-1, 5000);
             return dialogs.last<QDialog>();
         },
         "editName", "btnOk", show::MarkerNameField,
         [&] { return stored(model->ShowMarkers.Markers(0).Name.view()); }},
        {"marker comment",
         [&] {
             editors->EditMarker(0);
             return dialogs.last<QDialog>();
         },
         "memoComment", "btnOk", show::MarkerCommentField,
         [&] { return stored(model->ShowMarkers.Markers(0).Comment.view()); }},
        {"slide title",
         [&] {
             editors->ShowEventEditor(FirstSlideLane, 0);
             return dialogs.last<QDialog>();
         },
         "EditTitle", "BtnOK", show::SlideTitleField,
         [&] { return stored(model->SlideLane(0).GetCue(0)->Dia->Title); }},
        {"aux title",
         [&] {
             editors->ShowAuxEditor(FirstAuxLane + 1, 0);
             return dialogs.last<QDialog>();
         },
         "Edit1", "BtnOk", show::AuxTitleField,
         [&] { return stored(model->AuxLane(1).GetCue(0)->Title); }},
        {"audio lane title",
         [&] {
             editors->ShowTrackDialog(3);
             return dialogs.last<QDialog>();
         },
         "EditTitle", "BtnOK", show::LaneTitleField, [&] { return model->AudioLane(3).Title(); }},
        {"curve name",
         [&] {
             editors->ShowCurveWindow();
             return dialogs.last<QDialog>();
         },
         "Edit1", "BtnOK", show::CurveNameField, [&] { return stored(show::CurveTable[0].Name); }},
    };
    // Each case selects the whole field, types and pastes. StorableText with that field's limits
    // gives what the file can hold, and both the field and the stored value must equal it. The
    // audio lane title is already UTF-8, so its case compares it directly.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog* editor = c.open();
        ASSERT_NE(editor, nullptr);
        QWidget* field = child<QWidget>(editor, c.field);
        ASSERT_NE(field, nullptr);
        auto* line = qobject_cast<QLineEdit*>(field);
        auto* memo = qobject_cast<QPlainTextEdit*>(field);
        // A field that is not a line edit is the plain text memo of the marker comment.
        const auto shown = [&] {
            return (line ? line->text() : memo->toPlainText()).toStdString();
        };
        field->setFocus(Qt::OtherFocusReason);
        if (line)
            line->selectAll();
        else
            memo->selectAll();
        platform::testsupport::TypeCharacters(*field, typed);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        const std::string held = platform::StorableText((typed + pasted).toStdString(), c.stored);
        EXPECT_EQ(shown(), held) << "the field shows what the file cannot hold";
        // The dialog leaves shown, so TearDown does not close it a second time. The QPointer is
        // null if OK already destroyed the dialog, and deleting null does nothing.
        const QPointer<QDialog> closed = editor;
        child<QPushButton>(editor, c.ok)->click();
        QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
        EXPECT_EQ(c.kept(), held) << "what was saved is not what was shown";
        std::erase(dialogs.shown, editor);
        delete closed.data();
    }
}

// The slide text "1000" arrives as 800, Btn3 gives 3 projectors, and the stand time keeps its 5000
// default. The callback only runs once the posted events are sent.
TEST_F(EditorWindowTest, TheStandardProjectDialogHandsItsResultsOn) {
    std::optional<TStProModel> results;
    editors->ShowStandardProject([&](const TStProModel& m) { results = m; });
    auto* form = dialogs.last<TStProForm>();
    ASSERT_NE(form, nullptr);
    auto* slides = child<QLineEdit>(form, "EditDia");
    slides->setText(QStringLiteral("1000"));
    child<QPushButton>(form, "Btn3")->click();
    child<QPushButton>(form, "BtnStart")->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    ASSERT_TRUE(results);
    EXPECT_EQ(results->Slides, 800);
    EXPECT_EQ(results->Projectors, 3);
    EXPECT_EQ(results->StandTime, 5000);
}

// A slide in the light table tray (slot 5) with a cue on slide lane 4 is moved to tray 0, and
// AssignSlidesToTrays returns 0 for it. The projector cue list is rebuilt with the cue, and the
// busy cursor is taken down again.
TEST_F(EditorWindowTest, TrayAssignmentPlacesTheArrangersLightTableSlides) {
    auto dia = std::make_shared<show::TDia>(0x900u);
    show::Dias.SetDia(show::LightTableTray, 5, dia);
    show::TCue cue = lanetest::cueAt(10000, 11000, 14000, 15000);
    cue.Dia = dia;
    ASSERT_TRUE(model->SlideLane(4).AddCue(cue));
    EXPECT_EQ(editors->AssignSlidesToTrays(), 0);
    EXPECT_EQ(dia->Tray, 0);
    ASSERT_EQ(model->ProjectorCueLists()[0].Count(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor went";
}

// With the program's real texts at 9 and 12 points, no visible dialog may cut off a text. The long
// marker name and large offset make the marker list's cells wide. Each column must fit its first
// row's cell, less 16 pixels in column 0 and 2 in every column, as well as its header.
TEST_F(EditorWindowTest, EveryDialogShowsItsTextsWholeAtTheDefaultFontAndALargerOne) {
    show::FreeLanguageLibrary();
    ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); // the program's own texts
    const QFont defaultFont = QApplication::font();
    engine::TMMMarker marker;
    marker.ID = 1, marker.Offset = 3723450, marker.Name = "Finale with the whole choir";
    marker.Flags = 0x13, marker.RemoteCode = (1 << 24) | 12;
    model->ShowMarkers.AddMarker(marker);
    addCue(0, 10000, 20000);
    model->AuxLane(0).AddCue(lanetest::auxAt(4000));
    for (int points : {9, 12}) {
        SCOPED_TRACE(points);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        editors->ShowEventEditor(FirstSlideLane + 0, 0);
        editors->ShowMarkerEditor(0, 0);
        editors->ShowAuxEditor(FirstAuxLane + 0, 0);
        editors->ShowTrackDialog(0);
        editors->ShowStandardProject([](const TStProModel&) {});
        // shown keeps the dialogs of every earlier round. Those are closed by then and skipped, so
        // only this round's are checked.
        for (QDialog* dialog : dialogs.shown) {
            if (!dialog->isVisible())
                continue;
            SCOPED_TRACE(dialog->objectName().toStdString());
            EXPECT_EQ(HiddenTexts(*dialog), std::vector<std::string>{});
            dialog->close();
        }

        editors->FindMarker();
        TFindMarkerForm* list = editors->MarkerList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(HiddenTexts(*list), std::vector<std::string>{});
        EXPECT_EQ(list->Header().height(), list->Header().sizeHint().height())
            << "a header of one text line; the rows take the rest";
        const QFontMetrics rows = list->List().fontMetrics();
        EXPECT_GE(list->RowRect(0).height(), rows.height()) << "rows as high as their text";
        for (int section = 0; section < 3; ++section) {
            const int cell = rows.horizontalAdvance(
                QString::fromStdString(list->Model().Items()[0][std::size_t(section)]));
            const int room = list->Header().sectionSize(section) - (section == 0 ? 16 : 0) - 2;
            EXPECT_GE(room, cell) << "column " << section << " holds its widest cell";
            EXPECT_GE(list->Header().sectionSize(section), list->Header().sectionSizeHint(section))
                << "column " << section << " holds its header";
        }
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::setFont(defaultFont);
}

// The default ShowModal returns with the dialog open, and accept() does not call Done from inside.
// The result arrives only once the posted events are sent. Ask works the same way through a
// message box named "Question". FileDialogFilters turns the "|" pairs into Qt filters, writing ";"
// between patterns as a space.
TEST(EditorDialogsTest, TheDefaultServiceOpensWithoutANestedLoop) {
    SetEditorDialogs(nullptr);
    QDialog dialog;
    std::optional<bool> result;
    EditorDialogs().ShowModal(dialog, [&](bool accepted) { result = accepted; });
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(result);
    dialog.accept();
    EXPECT_FALSE(result) << "not inside the dialog's accept";
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    EXPECT_EQ(result, true);

    QWidget parent;
    std::optional<TAnswer> answer;
    EditorDialogs().Ask(&parent, "Keep?", TButtons::YesNoCancel, [&](TAnswer a) { answer = a; });
    auto* box = parent.findChild<QMessageBox*>(QStringLiteral("Question"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(answer);
    box->button(QMessageBox::No)->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    EXPECT_EQ(answer, TAnswer::No);
    EXPECT_EQ(
        FileDialogFilters("Windows Bitmaps (*.bmp)|*.bmp|Alle Bitmaps (*.bmp;*.klb)|*.bmp;*.klb"),
        (QStringList{"Windows Bitmaps (*.bmp)", "Alle Bitmaps (*.bmp *.klb)"}));
}

// Each kind of window from the default service must block every other window of the program. While
// it is open, a click on the other window is lost. Once it is closed, the click gets through
// again. clicks is set back to 1 before each case.
TEST(EditorDialogsTest, EveryDialogAndQuestionOfTheDefaultServiceHoldsEveryWindow) {
    SetEditorDialogs(nullptr);
    // The window that asks, and another one of the program (the main
    // window beside the arranger) with a button.
    QWidget asking;
    asking.show();
    QWidget other;
    other.setGeometry(300, 300, 200, 100);
    auto* button = new QPushButton("Mixdown", &other);
    button->setGeometry(0, 0, 200, 100);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // As the window system hands a click over.
    const auto clickOther = [&] {
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(100, 50));
        QApplication::processEvents();
    };
    clickOther();
    ASSERT_EQ(clicks, 1);

    struct Case {
        const char* what;
        std::function<void()> open;
    };
    QDialog dialog(&asking);
    const Case cases[] = {
        {"a modal dialog", [&] { EditorDialogs().ShowModal(dialog, {}); }},
        {"a question", [&] { EditorDialogs().Ask(&asking, "Delete marker?", TButtons::YesNo, {}); }},
        {"a message", [&] { EditorDialogs().Inform(&asking, "Done.", false); }},
        {"the picture dialog", [&] { EditorDialogs().OpenPictures(&asking, "Import", "Bitmaps (*.bmp)|*.bmp", {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        // The message box and the file dialog are not held by the test, so the open window is
        // found as the application's active modal widget.
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        clickOther();
        EXPECT_EQ(clicks, 1) << "another window took a click";
        shown->close();
        QApplication::processEvents();
        clickOther();
        EXPECT_EQ(clicks, 2) << "it takes clicks again once the dialog is closed";
        clicks = 1;
    }
}

} // namespace
} // namespace arranger
