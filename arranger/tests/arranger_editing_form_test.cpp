// Editing in the arranger window on the offscreen platform: the click that
// locates, the rubber band drawn inverted over the lanes, the popups as
// they open, drags that begin with no button held (Duplicate, a new wave)
// and end at the next left click or at Escape, a slide grid's drop, the
// waste bin, the Chef button and a sample edited in a stand-in cutter.
#include "arranger/ui/arranger_form.h"

#include "arranger/tests/arranger_fixture.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/lane_panel.h"
#include "arranger/ui/locator_panel.h"
#include "arranger/ui/play_keys.h"
#include "arranger/ui/sample_cutter.h"
#include "engine/ui/drag_manager.h"
#include "engine/ui/popup_service.h"
#include "show/dias.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <deque>

namespace {

using namespace arranger;

// Records each menu instead of opening it, so a test can call PreparePopup itself and trigger the
// items. A test that wants a real menu on screen sets the popup service to null.
struct RecordingPopups : engine::TPopupService {
    std::vector<QMenu*> shown;
    void Popup(QMenu& Menu, const QPoint&) override { shown.push_back(&Menu); }
};

/// Answers questions from a queue, keeps the modal dialogs for the test.
struct AnsweringDialogs : TEditorDialogs {
    // QPointer turns null when a dialog is deleted, so TearDown closes only the dialogs that still
    // exist.
    std::vector<QPointer<QDialog>> shown;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    // Ask takes the answers from the front of this queue, one per question. An empty queue answers
    // Cancel, so a test that queues nothing declines every question.
    std::deque<TAnswer> answers;
    // Records the dialog, then hands it to the base class so that it really opens. The cue-editor
    // test needs it visible before it accepts it.
    void ShowModal(QDialog& Dialog, std::function<void(bool)> Done) override {
        shown.push_back(&Dialog);
        TEditorDialogs::ShowModal(Dialog, std::move(Done));
    }
    // Answers at once by calling Done before returning, so the caller's answer path runs inside
    // the same call.
    void Ask(QWidget*, const std::string& Text, TButtons, std::function<void(TAnswer)> Done) override {
        questions.push_back(Text);
        const TAnswer answer = answers.empty() ? TAnswer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        Done(answer);
    }
    // Only the text is kept; the tests compare it with language texts or with a file's path.
    void Inform(QWidget*, const std::string& Text, bool) override { messages.push_back(Text); }
};

/// The cutter's stand-in: what it was given and what it hands back.
struct CutterRecord {
    // Counts the calls to Load. The cutter test reads it after each double click: 1, then 3.
    int32_t loads = 0;
    // Stays -1 until the first Load, so a test can tell that a load happened with the sample's
    // start.
    int32_t startMs = -1;
    // Set to false to make every later Load fail. The window then has to end the edit at once.
    bool loadSucceeds = true;
    // Handed back unchanged by Result. A test fills it in before it accepts the dialog.
    TCutterEdit result;
    // Turns null when the stub's dialog is deleted. This is how the cutter test checks that the
    // cutter was freed.
    QPointer<QDialog> dialog;
};

// Takes the cutter's place through the factory set in SetUp, and routes what it is given and what
// it returns through the fixture's CutterRecord.
class StubCutter : public TSampleCutterWindow {
public:
    // The dialog gets the geometry (30, 40, 500, 300), and the cutter test expects exactly this
    // rectangle in CutterRect afterwards.
    StubCutter(CutterRecord& Record, QWidget* Parent)
        : m_record(Record), m_dialog(new QDialog(Parent)) {
        m_dialog->setGeometry(30, 40, 500, 300);
        m_record.dialog = m_dialog;
    }
    // deleteLater defers the delete, so the dialog goes only when DeferredDelete events are sent.
    // The tests and TearDown send them explicitly.
    ~StubCutter() override { m_dialog->deleteLater(); }
    QDialog& Dialog() override { return *m_dialog; }
    // Records the call and the start time even when the load fails. It fails when loadSucceeds is
    // false or when the sample has no file name. The progress callback is never called.
    bool Load(const show::TSample& Sample, int32_t StartMs, std::function<void(int32_t)>) override {
        ++m_record.loads;
        m_record.startMs = StartMs;
        return m_record.loadSucceeds && !Sample.FileName().empty();
    }
    // Returns whatever the record holds when the form asks, so the test must fill result before
    // accept().
    TCutterEdit Result() override { return m_record.result; }

private:
    // A reference into the fixture, so a stub must not outlive the fixture's CutterRecord.
    CutterRecord& m_record;
    QDialog* m_dialog;
};

class ArrangerEditingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        show::Settings = show::TSettings();
        show::Dias.Clear();
        SetEditorDialogs(&dialogs);
        engine::SetPopupService(&popups);
        // Captures this, so every cutter the form makes reports into the fixture's CutterRecord.
        SetSampleCutterFactory([this](QWidget* parent) {
            return std::make_unique<StubCutter>(cutter, parent);
        });
        form = std::make_unique<TArrangerForm>(main, controller, nullptr, store);
        form->SetScreenSize(QSize(1600, 1600));
        form->PlaceWindow(0, 0, 1200, 28);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A minute in view means times from 9000 to 40000 ms used by the tests all map to x
        // positions on the lanes.
        form->Model().Parts().HorScrollPanel->SetSliderRange(0, 60000); // a minute in view
        // GridDragTray and GridDragSlot are global. -1 means no grid slide, so a grid test's
        // values cannot leak into the next test.
        GridDragTray = -1;
        GridDragSlot = -1;
    }
    // Runs roughly in reverse order of SetUp. The drag is cancelled first, so no drag still points
    // at widgets about to go. Dialogs still open are closed, and deferred deletes are flushed. The
    // form is destroyed before the hooks it used are removed, and the language library is freed
    // last.
    void TearDown() override {
        engine::TDragManager::Instance().Cancel();
        for (const QPointer<QDialog>& d : dialogs.shown)
            if (d)
                d->close();
        // Flushes the deleteLater of stub cutters and closed dialogs while the form still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Called before the form is destroyed through reset().
        form->AllowClose();
        form.reset();
        SetSampleCutterFactory({});
        engine::SetPopupService(nullptr);
        SetEditorDialogs(nullptr);
        show::Dias.Clear();
        show::Settings = show::TSettings();
        // CutterRect is global and is written when the cutter closes; resetting it keeps one
        // test's rectangle out of the next.
        CutterRect.reset();
        show::FreeLanguageLibrary();
    }

    TArrangerModel& model() { return form->Model(); }
    TLanePanel& lane(int32_t Index) { return form->Lane(Index); }
    /// The point of time T on lane Index, halfway down.
    QPoint at(int32_t Index, int32_t T) { return {lane(Index).Model().TimeToX(T), 25}; }
    /// A cue from Start to End on slide lane N showing a new slide in tray N.
    show::TDiaRef addCue(int32_t N, int32_t Start, int32_t End) {
        // nextSlot counts up for each cue, so every slide made here gets its own slot. The tray is
        // the lane number, as addCue(N) puts the slide in tray N.
        auto dia = std::make_shared<show::TDia>();
        show::Dias.SetDia(N, ++nextSlot, dia);
        // Fades of 200 ms at each end: a cue from 1000 to 3000 fades in until 1200 and out from
        // 2800.
        show::TCue cue = lanetest::cueAt(Start, Start + 200, End - 200, End);
        cue.Dia = dia;
        // EXPECT rather than ASSERT because this helper returns a value; a refused cue still fails
        // the test.
        EXPECT_TRUE(model().SlideLane(N).AddCue(cue));
        return dia;
    }
    /// A double click as the window system delivers it: press, release,
    /// the second press as a double click, release.
    static void doubleClick(QWidget& Widget, QPoint At) {
        // mouseClick sends the first press and release. mouseDClick then sends the second press as
        // a double click, and the explicit release closes it.
        QTest::mouseClick(&Widget, Qt::LeftButton, {}, At);
        QTest::mouseDClick(&Widget, Qt::LeftButton, {}, At);
        QTest::mouseRelease(&Widget, Qt::LeftButton, {}, At);
    }
    // Items are found by their object name among the form's children. The popup tests reach the
    // menu items this way without opening the menus.
    QAction* action(const char* Name) { return form->findChild<QAction*>(QString::fromLatin1(Name)); }
    // A single instance shared by all windows: it keeps whether a drag runs, its source, target
    // and acceptance.
    engine::TDragManager& drags() { return engine::TDragManager::Instance(); }

    // Records what the form asks of the main window. The tests read fields such as editModeButton,
    // waveDialogs, syncSuspends and syncResumes from it.
    arrangertest::RecordingMainWindow main;
    arrangertest::RecordingController controller;
    show::TShowSnapshotStore store;
    AnsweringDialogs dialogs;
    RecordingPopups popups;
    CutterRecord cutter;
    // Held by unique_ptr so TearDown can destroy it explicitly, after AllowClose and before the
    // hooks are removed.
    std::unique_ptr<TArrangerForm> form;
    int32_t nextSlot = 0;
};

// A left press on a lane sets the locator to the time under the pointer and starts a locator drag
// at once. The following move carries the locator along, and the release ends the drag.
TEST_F(ArrangerEditingWindow, AClickOnALaneLocatesAndDragsTheLocator) {
    TLanePanel& l = lane(FirstSlideLane);
    QTest::mousePress(&l, Qt::LeftButton, {}, at(FirstSlideLane, 9000));
    EXPECT_EQ(model().Locator(), l.Model().XToTime(at(FirstSlideLane, 9000).x()));
    EXPECT_TRUE(l.Model().Dragging());
    QTest::mouseMove(&l, at(FirstSlideLane, 12000));
    EXPECT_EQ(model().Locator(), l.Model().XToTime(at(FirstSlideLane, 12000).x()));
    QTest::mouseRelease(&l, Qt::LeftButton, {}, at(FirstSlideLane, 12000));
    EXPECT_FALSE(l.Model().Dragging());
}

TEST_F(ArrangerEditingWindow, TheRubberBandIsDrawnInvertedOverTheLanesWhileItSelects) {
    // One cue on each of slide lanes 0..7, each showing a slide in the tray of its own lane.
    for (int32_t n = 0; n < 8; ++n)
        addCue(n, 1000, 3000);
    QWidget& panel = form->ArrangerPanel();
    QWidget& overlay = form->Editing().BandOverlay();
    // Taken before the band exists. Both grabs are converted to RGB32 so their pixels can be
    // compared bit by bit.
    const QImage before = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Rows are lanes here: row 13 is slide lane 5, row 10 slide lane 2.
    TLanePanel& pressed = lane(FirstSlideLane + 5);
    // The right press on row 5 starts the band. The move goes three lane heights up, to row 2, at
    // 6000 ms, past every cue's end at 3000.
    QTest::mousePress(&pressed, Qt::RightButton, {}, at(FirstSlideLane + 5, 500));
    QTest::mouseMove(&pressed, at(FirstSlideLane + 5, 6000) - QPoint(0, 3 * LaneHeight));
    EXPECT_TRUE(overlay.isVisible());
    for (int32_t n = 0; n < 8; ++n)
        EXPECT_EQ(model().SlideLane(n).GetSelected(0), n >= 2 && n <= 5) << n;

    const engine::TRect band = form->Editing().Editing().Mouse().BandRect();
    const QImage during = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint edge(band.Left, (band.Top + band.Bottom) / 2);
    // The masks keep only the colour bits. The band's edge must hold exactly the bitwise inverse
    // of the pixel that was there before.
    EXPECT_EQ(during.pixel(edge) & 0xFFFFFF, ~before.pixel(edge) & 0xFFFFFF)
        << "the band's edge inverts what lies below";
    const QPoint inside(band.Left + 5, (band.Top + band.Bottom) / 2);
    // Five pixels inside the left edge nothing changed, so the band draws only its outline.
    EXPECT_EQ(during.pixel(inside), before.pixel(inside));

    QTest::mouseRelease(&pressed, Qt::RightButton, {}, at(FirstSlideLane + 5, 6000) - QPoint(0, 3 * LaneHeight));
    EXPECT_FALSE(overlay.isVisible());
    // After the release the four cues of lanes 2..5 stay selected.
    EXPECT_EQ(model().SelectedCount(), 4);
}

TEST_F(ArrangerEditingWindow, PopupsAreFilledAsTheyOpen) {
    addCue(0, 1000, 3000);
    addCue(0, 6000, 9000);
    // With the recording popup service the right click only records the cue menu. PreparePopup
    // then fills it as opening would.
    QTest::mouseClick(&lane(FirstSlideLane), Qt::RightButton, {}, at(FirstSlideLane, 7000));
    ASSERT_EQ(popups.shown, std::vector<QMenu*>{form->Menus().CuePopup});
    form->Editing().PreparePopup(*form->Menus().CuePopup);
    // The clicked cue (6000..9000) has the cue at 1000..3000 before it, so it may be connected to
    // it.
    EXPECT_TRUE(action("Connect1")->isEnabled());
    EXPECT_FALSE(action("Connect1")->isChecked());
    EXPECT_FALSE(action("CueGroup")->isEnabled()) << "one element selected";
    action("Connect1")->trigger();
    // Connect joins the clicked cue, index 1, to the cue before it.
    EXPECT_TRUE(model().SlideLane(0).IsConnected(1));

    model().AudioLane(1).SetEditMode(true);
    QMenu& samples = *form->Menus().SamplePopup;
    // The Tag property tells PreparePopup which audio lane the menu was opened for: lane 1, which
    // is in edit mode.
    samples.setProperty("Tag", 1);
    form->Editing().PreparePopup(samples);
    const QList<QAction*> items = samples.actions();
    // In edit mode the first ten items of the sample menu are hidden.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(items[i]->isVisible()) << i;
    EXPECT_TRUE(action("EditModus1")->isVisible());
    EXPECT_TRUE(action("EditModus1")->isChecked());
    // Lane 1 is in edit mode, so the item switches edit mode off on every audio lane; lane 5 is
    // checked as one of them. The main window's button gets exactly one false.
    action("EditModus1")->trigger();
    EXPECT_FALSE(model().AudioLane(5).EditMode());
    EXPECT_EQ(main.editModeButton, std::vector<bool>{false});

    show::TAuxCue aux = lanetest::auxAt(4000);
    aux.RelayMask = 1 << 9; // J
    // One aux cue at 4000 with only relay J set. The right click at 4100 lands on it.
    model().AuxLane(0).AddCue(aux);
    QTest::mouseClick(&lane(FirstAuxLane), Qt::RightButton, {}, at(FirstAuxLane, 4100));
    form->Editing().PreparePopup(*form->Menus().AuxPopup);
    EXPECT_TRUE(action("RelayJ")->isChecked());
    EXPECT_FALSE(action("RelayA")->isChecked());
    action("RelayA")->trigger();
    // RelayA sets bit 0 and keeps J's bit 9.
    EXPECT_EQ(model().AuxLane(0).GetRelayMask(0), (1 << 9) | 1);
    action("Aus1")->trigger();
    EXPECT_FALSE(model().AuxLane(0).GetRelayOn(0));

    engine::TMMMarker marker;
    marker.ID = 1;
    marker.Offset = 20000;
    // A marker at 20000 ms. The right click on the locator strip hits it, so the marker menu
    // offers Delete and Find instead of Add.
    model().ShowMarkers.AddMarker(marker);
    TLocatorPanel& strip = form->LocatorPanel1();
    QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(strip.Model().TimeToX(20000), 5));
    EXPECT_EQ(popups.shown.back(), form->Menus().MarkerPopup);
    EXPECT_FALSE(action("AddMarker1")->isVisible());
    EXPECT_TRUE(action("Delete1")->isVisible());
    EXPECT_TRUE(action("FindMarker1")->isVisible());
}

TEST_F(ArrangerEditingWindow, TheNextPressDragsACueAfterThePopupOrEditorTheLastPressOpened) {
    addCue(0, 2000, 8000);
    TLanePanel& l = lane(FirstSlideLane);
    const auto start = [&] { return model().SlideLane(0).GetCue(0)->Start; };
    const auto drag = [&](int32_t From, int32_t To) {
        QTest::mousePress(&l, Qt::LeftButton, {}, at(FirstSlideLane, From));
        QTest::mouseMove(&l, at(FirstSlideLane, To));
        QTest::mouseRelease(&l, Qt::LeftButton, {}, at(FirstSlideLane, To));
    };

    // The cue's menu opens at the right press and takes its release;
    // Escape closes it.
    engine::SetPopupService(nullptr);
    QTest::mousePress(&l, Qt::RightButton, {}, at(FirstSlideLane, 5000));
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_EQ(menu, form->Menus().CuePopup);
    QTest::keyClick(menu, Qt::Key_Escape);
    // Lets the menu close before the next press, so that press reaches the lane and not the menu.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The cue starts at 2000. Dragging it from 5000 to 6000 should move its start to 3000.
    drag(5000, 6000);
    // A second later, give or take a pixel of the time scale.
    EXPECT_NEAR(start(), 3000, 100) << "the first left press after the menu drags the cue";

    // The cue editor opens at the second press of a double click and takes
    // its release; OK closes it.
    QTest::mouseClick(&l, Qt::LeftButton, {}, at(FirstSlideLane, 6000));
    // The editor is shown through AnsweringDialogs::ShowModal, so it is the last entry of
    // dialogs.shown.
    QTest::mouseDClick(&l, Qt::LeftButton, {}, at(FirstSlideLane, 6000));
    ASSERT_FALSE(dialogs.shown.empty());
    QPointer<QDialog> editor = dialogs.shown.back();
    ASSERT_TRUE(editor && editor->isVisible());
    editor->accept();
    QApplication::processEvents();
    // Dragged back a second, from 6000 to 5000, the start returns to 2000.
    drag(6000, 5000);
    EXPECT_NEAR(start(), 2000, 100) << "the first left press after the editor drags the cue";
    QTest::mouseRelease(&l, Qt::RightButton, {}, at(FirstSlideLane, 5000));
}

TEST_F(ArrangerEditingWindow, DuplicateDragsACopyThatTheNextLeftClickDrops) {
    addCue(0, 1000, 3000);
    // The cue menu is recorded, not shown, and is prepared by hand. CueDuplicate then starts a
    // drag without any button held, with lane 0 as the source.
    QTest::mouseClick(&lane(FirstSlideLane), Qt::RightButton, {}, at(FirstSlideLane, 2000));
    form->Editing().PreparePopup(*form->Menus().CuePopup);
    action("CueDuplicate")->trigger();
    ASSERT_TRUE(drags().Dragging());
    EXPECT_EQ(drags().Source(), &lane(FirstSlideLane));
    // A single left click on lane 1 at 20000 ms drops the copy. The copy is selected, the original
    // deselected and the lane's duplicate flag cleared.
    QTest::mouseClick(&lane(FirstSlideLane + 1), Qt::LeftButton, {}, at(FirstSlideLane + 1, 20000));
    EXPECT_FALSE(drags().Dragging());
    EXPECT_EQ(model().SlideLane(0).GetCount(), 1) << "the original stays";
    ASSERT_EQ(model().SlideLane(1).GetCount(), 1);
    EXPECT_TRUE(model().SlideLane(1).GetSelected(0));
    EXPECT_FALSE(model().SlideLane(0).GetSelected(0));
    EXPECT_FALSE(model().SlideLane(0).DragDuplicate);

    // Escape ends such a drag with nothing dropped.
    QTest::mouseClick(&lane(FirstSlideLane), Qt::RightButton, {}, at(FirstSlideLane, 2000));
    form->Editing().PreparePopup(*form->Menus().CuePopup);
    action("CueDuplicate")->trigger();
    ASSERT_TRUE(drags().Dragging());
    // Escape on the source lane cancels the duplicate drag. Nothing new lands on lane 1, and the
    // flag is cleared as after a drop.
    QTest::keyClick(&lane(FirstSlideLane), Qt::Key_Escape);
    EXPECT_FALSE(drags().Dragging());
    EXPECT_FALSE(model().SlideLane(0).DragDuplicate);
    EXPECT_EQ(model().SlideLane(1).GetCount(), 1);
}

TEST_F(ArrangerEditingWindow, ANewCueIsPressedOutOfItsSourceAndLetGoOnASlideLane) {
    // The new-slide source is found by its object name.
    QWidget* source = form->findChild<QWidget*>("DiaQuelle");
    ASSERT_NE(source, nullptr);
    TLanePanel& target = lane(FirstSlideLane + 2);
    // The drag is driven on the form, so the lane point is mapped into form coordinates. The drag
    // manager then finds lane 2 as the target under it.
    const QPoint onLane = target.mapTo(form.get(), at(FirstSlideLane + 2, 20000));
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(drags().Dragging());
    QTest::mouseMove(form.get(), onLane);
    EXPECT_EQ(drags().Target(), &target);
    EXPECT_TRUE(drags().Accepted());
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, onLane);
    EXPECT_FALSE(drags().Dragging());
    ASSERT_EQ(model().SlideLane(2).GetCount(), 1);
    const show::TCue& cue = *model().SlideLane(2).GetCue(0);
    // The cue starts at the time under the release point.
    EXPECT_EQ(cue.Start, target.Model().XToTime(at(FirstSlideLane + 2, 20000).x()));
    ASSERT_TRUE(cue.Dia) << "a new slide on a free place";
    // The new slide lies in the slide store at its own tray and slot. The projector cue list of
    // that tray holds the new cue.
    EXPECT_EQ(show::Dias.GetDia(cue.Dia->Tray, cue.Dia->Slot), cue.Dia);
    EXPECT_EQ(model().ProjectorCueLists()[std::size_t(cue.Dia->Tray)].Count(), 1);

    // Let go on an audio lane, which takes no slide cue: nothing changes.
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    const QPoint onAudio = lane(3).mapTo(form.get(), at(3, 20000));
    QTest::mouseMove(form.get(), onAudio);
    // An audio lane refuses a slide cue while the drag is over it, so the release drops nothing
    // anywhere.
    EXPECT_FALSE(drags().Accepted());
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, onAudio);
    EXPECT_FALSE(drags().Dragging());
    EXPECT_EQ(model().AudioLane(3).GetCount(), 0);
    EXPECT_EQ(model().SlideLane(2).GetCount(), 1);
}

TEST_F(ArrangerEditingWindow, ASlideFromAGridReplacesTheSlideOfTheCueItIsDroppedOn) {
    addCue(0, 1000, 3000);
    QWidget grid;
    // The property marks this widget as a slide grid for the drag manager. GridDragTray and
    // GridDragSlot then say which slide is dragged: tray 6, slot 40.
    grid.setProperty(SlideGridProperty, true);
    grid.show();
    const auto gridSlide = std::make_shared<show::TDia>();
    show::Dias.SetDia(6, 40, gridSlide);
    GridDragTray = 6;
    GridDragSlot = 40;
    drags().BeginDrag(&grid, QCursor(Qt::DragCopyCursor));
    // The click lands on the cue (1000..3000). The cue keeps its place but shows the grid's slide,
    // and it moves into projector list 6.
    QTest::mouseClick(&lane(FirstSlideLane), Qt::LeftButton, {}, at(FirstSlideLane, 2000));
    EXPECT_EQ(model().SlideLane(0).GetCue(0)->Dia, gridSlide);
    EXPECT_EQ(model().ProjectorCueLists()[6].Count(), 1);
}

TEST_F(ArrangerEditingWindow, AChosenWaveFollowsThePointerAndDropsOnAnAudioLane) {
    // InsertWaveFile starts the drag at once. The first left click on audio lane 2 drops a sample
    // 1500 ms long.
    form->InsertWaveFile(lanetest::waveOfLength(1500).string());
    ASSERT_TRUE(drags().Dragging());
    QTest::mouseClick(&lane(2), Qt::LeftButton, {}, at(2, 10000));
    ASSERT_EQ(model().AudioLane(2).GetCount(), 1);
    EXPECT_EQ(model().AudioLane(2).SampleEnd(0) - model().AudioLane(2).SampleStart(0), 1500);
}

// The wave chosen in the Waves button's dialog is on the pointer as the
// dialog closes: the first click on a lane drops it, however soon it
// comes. A click on the Waves button instead is no drop: its dialog opens
// again and the wave chosen there is the one that follows the pointer.
TEST_F(ArrangerEditingWindow, AChosenWaveDropsAtTheFirstClickAndTheWavesButtonChoosesAnew) {
    QWidget* waves = form->findChild<QWidget*>("AudioQuelle");
    ASSERT_NE(waves, nullptr);
    // Makes the wave dialog wait until the test answers it, so the click's release comes while the
    // dialog is open.
    main.waveDialogWaits = true;
    // The press opens the dialog, released while it is open.
    QTest::mouseClick(waves, Qt::LeftButton, {}, QPoint(5, 5));
    // The answer starts the drag with the Waves button as its source.
    main.AnswerWaveDialog(lanetest::waveOfLength(1500).string());
    ASSERT_TRUE(drags().Dragging()) << "the wave waits before it follows the pointer";
    EXPECT_EQ(drags().Source(), waves);

    // A second click on the Waves button ends the pending drag without dropping and opens the
    // dialog again.
    QTest::mouseClick(waves, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(main.waveDialogs, 2) << "the click on the Waves button was taken as a drop";
    EXPECT_FALSE(drags().Dragging());
    main.AnswerWaveDialog(lanetest::waveOfLength(2500).string());
    ASSERT_TRUE(drags().Dragging());

    // The wave chosen second, 2500 ms, is the one dropped. It starts at the click's time.
    QTest::mouseClick(&lane(2), Qt::LeftButton, {}, at(2, 10000));
    EXPECT_FALSE(drags().Dragging());
    ASSERT_EQ(model().AudioLane(2).GetCount(), 1);
    EXPECT_EQ(model().AudioLane(2).SampleEnd(0) - model().AudioLane(2).SampleStart(0), 2500);
    EXPECT_EQ(model().AudioLane(2).SampleStart(0), lane(2).Model().XToTime(at(2, 10000).x()));
}

TEST_F(ArrangerEditingWindow, TheWasteBinClearsALaneWhoseButtonIsDroppedOnIt) {
    model().AuxLane(2).AddCue(lanetest::auxAt(1000));
    QWidget* recycler = form->findChild<QWidget*>("Recycler");
    ASSERT_NE(recycler, nullptr);
    // The waste bin's question gets the answer Yes, which lets it clear the lane.
    dialogs.answers = {TAnswer::Yes};
    // The drag starts from the lane's button, found by the lane number as its tag. The drop is
    // then sent at the bin's centre in screen coordinates.
    drags().BeginDrag(form->ButtonPanel().ButtonByTag(FirstAuxLane + 2), QCursor());
    drags().Drop(recycler->mapToGlobal(recycler->rect().center()));
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{show::LLStr(134)});
    EXPECT_EQ(model().AuxLane(2).GetCount(), 0);

    // No answer is queued any more, so the Chef button's question gets Cancel. Only the question's
    // text is checked.
    form->findChild<QAbstractButton*>("ChefButton")->click();
    EXPECT_EQ(dialogs.questions.back(), show::LLStr(292));
}

TEST_F(ArrangerEditingWindow, ADoubleClickedSampleIsEditedInTheCutterAndSyncComesBackOnEveryPath) {
    show::TSample s;
    // A sample from 4000 to 6000 ms on audio lane 0. The double click at 5000 lands on it.
    lanetest::placeSample(s, 4000, 2000);
    ASSERT_TRUE(model().AudioLane(0).AddSample(s));
    const QPoint onSample = at(0, 5000);

    doubleClick(lane(0), onSample);
    ASSERT_EQ(cutter.loads, 1);
    EXPECT_EQ(cutter.startMs, 4000);
    // Sync is suspended while the cutter is open. Each path out of the cutter, accepted, cancelled
    // or failed, must resume it once.
    EXPECT_EQ(main.syncSuspends, 1);
    ASSERT_TRUE(cutter.dialog);
    // 4410 samples, the 100 ms the comment names, are cut from the start, so the sample's end
    // moves from 6000 to 5900.
    cutter.result.Cuts.push_back({0, 0, 4410, 0, 0}); // the first 100 ms go
    cutter.result.StartPos = 0;
    cutter.result.EndPos = model().AudioLane(0).GetSample(0)->SampleCount();
    cutter.dialog->accept();
    // The first flush delivers the dialog's answer. The second deletes the stub's dialog, so
    // cutter.dialog turns null.
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.syncResumes, 1);
    EXPECT_EQ(model().AudioLane(0).GetSample(0)->Cuts().Count(), 1);
    EXPECT_EQ(model().AudioLane(0).SampleEnd(0), 5900);
    ASSERT_TRUE(CutterRect.has_value());
    // CutterRect keeps where the cutter stood: the stub's geometry.
    EXPECT_EQ(*CutterRect, QRect(30, 40, 500, 300));
    EXPECT_FALSE(cutter.dialog) << "the cutter is freed";

    // Cancel changes nothing; a wave the cutter cannot load ends at once.
    CutterRect.reset();
    doubleClick(lane(0), onSample);
    cutter.result.Cuts.clear();
    // Cancel resumes sync and keeps the one cut from before, and it also records the cutter's
    // rectangle.
    cutter.dialog->reject();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    EXPECT_EQ(main.syncResumes, 2);
    EXPECT_EQ(model().AudioLane(0).GetSample(0)->Cuts().Count(), 1);
    EXPECT_TRUE(CutterRect.has_value());
    // Load now fails. The third double click loads once more, and suspends and resumes sync
    // without showing a dialog.
    cutter.loadSucceeds = false;
    doubleClick(lane(0), onSample);
    EXPECT_EQ(cutter.loads, 3);
    EXPECT_EQ(main.syncSuspends, 3);
    EXPECT_EQ(main.syncResumes, 3);
}

TEST(PlayKeys, OneMappingForEveryWindowOfTheArranger) {
    // Qt key codes mapped to numbers. Left and Shift have no number and give 0.
    const std::pair<int, uint16_t> keys[] = {
        {Qt::Key_Space, 32}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Escape, 27},
        {Qt::Key_Delete, 46}, {Qt::Key_F1, 112}, {Qt::Key_F12, 123}, {Qt::Key_A, 'A'},
        {Qt::Key_7, '7'}, {Qt::Key_Left, 0}, {Qt::Key_Shift, 0},
    };
    for (const auto& [key, number] : keys)
        EXPECT_EQ(PlayKeyNumber(key), number) << key;
}

} // namespace
