// The cutter's windows on the offscreen platform: the waveform view's
// selections, skipped regions, spikes and selection menu driven by QTest's
// mouse; the cutter window's menus and the arranger's reduced mode; the
// marker list's rows; the marker editor's controls.
#include "cutter/ui/cut_find_marker_form.h"
#include "cutter/ui/cut_marker_editor.h"
#include "cutter/ui/cutter_form.h"
#include "cutter/ui/cutter_services.h"
#include "cutter/ui/wave_editor.h"

#include "cutter/tests/cutter_fixtures.h"

#include "cutter/region_file.h"
#include "platform/main_thread.h"
#include "platform/testing/test_home.h"
#include "platform/testing/typed_keys.h"
#include "platform/testing/wait_cap.h"
#include "platform/text_encoding.h"
#include "platform/wave_device_list.h"
#include "show/stored_texts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;

/// Records popups and answers dialogs instead of showing them.
class DialogScope {
public:
    // Saves the current global dialog hooks, then replaces each of them: popups and errors are
    // recorded, questions get answer, and both file dialogs return fileName.
    DialogScope() : m_saved(CutterDialogs()) {
        TCutterDialogs& d = CutterDialogs();
        d.Popup = [this](QMenu* menu, const QPoint&) { popups.push_back(menu); };
        d.Error = [this](QWidget*, const std::string& text) { errors.push_back(text); };
        d.YesNoCancel = [this](QWidget*, const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        // Every yes/no question is answered yes without being recorded.
        d.YesNo = [](QWidget*, const std::string&) { return true; };
        d.OpenFileName = [this](QWidget*, const std::string&, const std::string&) { return fileName; };
        d.SaveFileName = [this](QWidget*, const std::string&, const std::string&) { return fileName; };
    }
    // Puts back the saved hooks, so dialogs outside the scope behave as before.
    ~DialogScope() { CutterDialogs() = m_saved; }

    std::vector<QMenu*> popups;
    std::vector<std::string> errors, questions;
    TAnswer answer = TAnswer::Cancel;
    // Returned by both the open and the save dialog; empty means the dialog was cancelled.
    std::optional<std::string> fileName;

private:
    TCutterDialogs m_saved;
};

class WaveEditorWindowTest : public ::testing::Test {
protected:
    // Opens a 40000-sample ramp with an empty cut list shared with the editor. Tests add cuts to
    // cutList and then call CutsChanged. The widget is shown and events are processed, so it is
    // laid out before any click or grab.
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        dir = wavetest::scratchDir("editor-window");
        wave.SetCutList(&cutList);
        wave.SetFileName(writeRamp(dir / "ramp.wav", 40000).string());
        editor.resize(402, 90);
        editor.Editor().SetScreenWidth(100);
        editor.Editor().SetWave(wave);
        editor.SetSelectPopup(&menu);
        editor.show();
        QApplication::processEvents();
    }
    // Converts a sample to the x coordinate in editor pixels that QTest clicks at.
    int at(int32_t Sample) { return editor.Editor().ValueToX(Sample); }

    fs::path dir;
    TMMCutList cutList;
    TMMEnhancedWave wave;
    TMMWaveEditor editor;
    QMenu menu;
    DialogScope dialogs;
};

TEST_F(WaveEditorWindowTest, ADragSelectsAndAPlainClickIntoTheSelectionOpensItsMenu) {
    // A press, a move and a release make a drag from 5000 to 15000.
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(at(5000), 40));
    QTest::mouseMove(&editor, QPoint(at(15000), 40));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(at(15000), 40));
    ASSERT_TRUE(editor.Editor().HasSelection());
    EXPECT_TRUE(dialogs.popups.empty()) << "a drag shows no menu";
    // A plain click inside the selection opens the popup set through SetSelectPopup, and only that
    // one.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(at(10000), 40));
    ASSERT_EQ(dialogs.popups.size(), 1u);
    EXPECT_EQ(dialogs.popups[0], &menu);
    // The selection is drawn in the selection colour.
    const QImage picture = editor.grab().toImage();
    // Row 3 at sample 10000 lies inside the selection.
    EXPECT_EQ(picture.pixelColor(at(10000), 3), QColor(255, 0, 0));
}

TEST_F(WaveEditorWindowTest, AClickIntoASkippedRegionSelectsItAndItsEdgeResizesTheCut) {
    // cut(20000, 5000) skips 20000..25000. A click at 22000 selects exactly that region.
    cutList.AddCut(cut(20000, 5000));
    editor.Editor().CutsChanged();
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(at(22000), 40));
    EXPECT_EQ(editor.Editor().SelStart(), 20000);
    EXPECT_EQ(editor.Editor().SelEnd(), 25000);
    // Dragging the cut's left edge from 20000 to 18000 moves its start but keeps its end at 25000.
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(at(20000), 40));
    QTest::mouseMove(&editor, QPoint(at(18000), 40));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(at(18000), 40));
    // The expected start is the sample that the pixel at 18000 maps back to, because a pixel spans
    // more than one sample.
    EXPECT_EQ(cutList.Cuts(0).Start, editor.Editor().XToValue(at(18000)));
    EXPECT_EQ(cutList.Cuts(0).Start + cutList.Cuts(0).Length, 25000);
}

TEST_F(WaveEditorWindowTest, SpikesReachTheSameHeightForBothSigns) {
    TMMEnhancedWave peaks;
    peaks.SetFileName(writePeaks(dir / "peaks.wav").string());
    editor.Editor().SetWave(peaks);
    editor.Editor().SetKind(TMMWaveEditorKind::ekSpikes);
    // Without the mid line, only spike pixels are drawn in this colour, so the count per column
    // measures the spike's height.
    editor.Editor().SetDrawMidLine(false);
    const QImage picture = editor.grab().toImage();
    // Counts the pixels of column x drawn in cyan.
    const auto height = [&](int x) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            n += picture.pixelColor(x, y) == QColor(0, 255, 255);
        return n;
    };
    // A spike has to reach well over half of the 90-pixel height. The column at 3000 must match
    // the column at 1000 exactly.
    EXPECT_GT(height(at(1000)), 60);
    EXPECT_EQ(height(at(3000)), height(at(1000)));
}

class CutterWindowTest : public ::testing::Test {
protected:
    // The form is shown at 1200x500. OpenFileCommand reads a 200000-sample ramp through the
    // OpenFileName hook set just before it.
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        dir = wavetest::scratchDir("cutter-window");
        form = std::make_unique<TMMCutterForm>();
        form->resize(1200, 500);
        form->show();
        QApplication::processEvents();
        dialogs.fileName = writeRamp(dir / "ramp.wav", 200000).string();
        form->OpenFileCommand();
    }
    // Tests leave the document modified, so Modified is cleared before the form is destroyed.
    void TearDown() override {
        form->Model().Document().SetModified(false);
        form.reset();
    }
    // Finds a menu action by its object name; returns null if none exists.
    QAction* action(const char* Name) { return form->findChild<QAction*>(Name); }
    /// The marker list window, opened over Markers.
    TCutFindMarkerForm* markerList(std::initializer_list<TMMMarker> Markers) {
        for (const TMMMarker& m : Markers)
            form->Model().Document().Markers().AddMarker(m);
        form->FindMarkerCommand();
        return form->FindMarkerForm();
    }
    // Counts the visible actions in Menu, leaving out separators.
    static int commands(QMenu* Menu) {
        int n = 0;
        for (QAction* a : Menu->actions())
            n += !a->isSeparator() && a->isVisible();
        return n;
    }

    platform::ScopedWaveDevices devices{"virtual"};
    DialogScope dialogs;
    fs::path dir;
    std::unique_ptr<TMMCutterForm> form;
};

TEST_F(CutterWindowTest, EditCommandsRunFromTheMenusAndUndoBringsTheWaveBack) {
    TCutterFormModel& model = form->Model();
    ASSERT_EQ(model.Document().Wave().DataSize(), 200000);
    // The title shows the file name in capitals.
    EXPECT_EQ(form->windowTitle(), "Cutter - RAMP.WAV");
    // Selects 50000 samples, 1000..51000.
    model.SetSelection(1000, 51000);
    auto* view = form->findChild<TMMWaveEditor*>("CutterView");
    QTest::mouseMove(view, QPoint(view->Editor().ValueToX(20000), 20));
    // Hovering inside the selection shows the hint for moving it.
    EXPECT_EQ(form->findChild<QLabel*>("StatusMessage")->text(), "Move Selection");
    form->UpdateEditMenu();
    ASSERT_TRUE(action("menDelete")->isEnabled());
    // Nothing has been copied yet, so Paste stays off.
    EXPECT_FALSE(action("menPaste")->isEnabled());
    action("menDelete")->trigger();
    // The delete removes 50000 of the 200000 samples.
    EXPECT_EQ(model.Document().Wave().DataSize(), 150000);
    form->UpdateEditMenu();
    action("menUndo")->trigger();
    // One undo brings back the full 200000.
    EXPECT_EQ(model.Document().Wave().DataSize(), 200000);
    EXPECT_TRUE(dialogs.errors.empty());
}

// While Delete runs with its progress bar, only its Cancel is live: the
// panels' popups do not open, the selection menu's commands are refused,
// and the result is the whole edit.
TEST_F(CutterWindowTest, WhileAnEditRunsOnlyItsCancelIsLive) {
    TCutterFormModel& model = form->Model();
    model.SetSelection(100000, 150000);
    form->UpdateEditMenu();
    auto* view = form->findChild<TMMWaveEditor*>("CutterView");
    auto* strip = form->findChild<QWidget*>("LocatorPanel");
    auto* envelope = form->findChild<QWidget*>("VolumeView");
    const fs::path exported = dir / "exported.wav";
    bool clicked = false;
    // Fires at the next event processing, which here is during the delete's progress. The
    // assertion inside checks that an operation is running.
    QTimer::singleShot(0, form.get(), [&] {
        ASSERT_TRUE(model.OperationRunning());
        EXPECT_TRUE(form->findChild<QPushButton*>("BtnCancel")->isEnabled());
        EXPECT_FALSE(form->findChild<QWidget*>("SpeedBar")->isEnabled());
        // A click into the selection (its menu), right clicks on the strip
        // and the envelope (theirs), and the selection menu's commands.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->Editor().ValueToX(120000), 20));
        for (QWidget* panel : {strip, envelope}) {
            QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(300, 8));
            // QTest's right click does not deliver a context menu event by itself, so one is also
            // sent straight to each panel.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 8), panel->mapToGlobal(QPoint(300, 8)));
            QApplication::sendEvent(panel, &menu);
        }
        // Points the export at a real path, so a refused export shows as a missing file.
        dialogs.fileName = exported.string();
        action("menExportSelection")->trigger();
        action("menSkipSelection")->trigger();
        clicked = true;
    });
    action("menDelete")->trigger();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(dialogs.popups.empty()) << "a popup opened during the edit";
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_EQ(model.Document().Cuts().Count(), 0);
    EXPECT_EQ(model.Document().Wave().DataSize(), 150000);
    wavetest::Bytes expected = rampBytes(100000);
    // The 50000 samples that start at 150000 follow the first 100000 samples.
    const wavetest::Bytes rest = rampBytes(50000, 150000);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_TRUE(waveData(model.Document().Wave().FileName()) == expected) << "the result was cut short";
    EXPECT_TRUE(dialogs.errors.empty());
    // Afterwards all of it is live again.
    EXPECT_TRUE(form->findChild<QWidget*>("SpeedBar")->isEnabled());
    form->UpdateEditMenu();
    EXPECT_TRUE(action("menUndo")->isEnabled());
    // The same context menu event now opens the strip's popup, so popups work again.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 8), strip->mapToGlobal(QPoint(300, 8)));
    QApplication::sendEvent(strip, &menu);
    EXPECT_EQ(dialogs.popups.size(), 1u);
}

TEST_F(CutterWindowTest, EscapeAsksTheSaveQuestionAndCancelKeepsTheWindow) {
    form->Model().Document().SetModified(true);
    dialogs.answer = TAnswer::Cancel;
    QTest::keyClick(form.get(), Qt::Key_Escape);
    // Escape on a modified document asks the save question before anything closes.
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Sample has been modified, save changes ?"});
    EXPECT_TRUE(form->isVisible());
    dialogs.answer = TAnswer::No;
    QTest::keyClick(form.get(), Qt::Key_Escape);
    // No closes the window with mrCancel.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), int(mrCancel));
}

TEST_F(CutterWindowTest, AnEditShortcutActsExactlyWhenItsCommandIsOffered) {
    // The window must be active for key clicks to reach the form's shortcuts.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TCutterFormModel& model = form->Model();
    const std::string file = model.Document().Wave().FileName();
    // A clip shorter than the screen is wide: Paste as New is not offered.
    model.SetSelection(1000, 1100);
    model.CopyCommand();
    // The clip is 100 samples, fewer than the window's pixel width.
    ASSERT_EQ(model.Document().ClipLength(), 100);
    // The whole wave selected: Delete is not offered.
    model.SelectAll();
    EXPECT_FALSE(action("menPasteNew")->isEnabled());
    EXPECT_FALSE(action("menDelete")->isEnabled());
    // Ctrl+Shift+V and Delete are sent while their commands are off. The unchanged file name and
    // size show that neither one acted.
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_EQ(model.Document().Wave().FileName(), file);
    EXPECT_EQ(model.Document().Wave().DataSize(), 200000);
    EXPECT_TRUE(dialogs.errors.empty());
    // A selection made without opening a menu offers Delete at once.
    model.SetSelection(1000, 51000);
    EXPECT_TRUE(action("menDelete")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_EQ(model.Document().Wave().DataSize(), 150000);
    EXPECT_TRUE(action("menUndo")->isEnabled());
    // Alt+Backspace undoes the delete. With its only record gone, Undo turns off.
    QTest::keyClick(form.get(), Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(model.Document().Wave().DataSize(), 200000);
    EXPECT_FALSE(action("menUndo")->isEnabled());
}

TEST_F(CutterWindowTest, TheArrangersModeHasNoFileEditOrMarkerMenusAndThreeSelectionCommands) {
    // With no arguments, SetupCutterForm switches to arranger mode.
    form->SetupCutterForm();
    EXPECT_FALSE(form->findChild<QMenuBar*>("MainMenu1")->isVisible());
    for (const char* name : {"menOpenFile", "menDelete", "menUndo", "menCut"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    const QWidget* strip = form->findChild<QWidget*>("LocatorPanel");
    EXPECT_EQ(strip->contextMenuPolicy(), Qt::NoContextMenu);
    // Only three visible commands remain in the selection menu.
    EXPECT_EQ(commands(form->SelectionMenu()), 3);
    // Yes to the question closes with OK, without a save dialog.
    form->Model().Document().SetModified(true);
    dialogs.answer = TAnswer::Yes;
    // With no file name, any save attempt would look like a cancelled dialog. So mrOk here shows
    // that no save was tried.
    dialogs.fileName.reset();
    form->findChild<QPushButton*>("BtnOk")->click();
    EXPECT_EQ(form->result(), int(mrOk));
}

TEST_F(CutterWindowTest, TheMarkerListShowsOneRowPerRegionAndPlainMarker) {
    TCutFindMarkerForm* list =
        markerList({marker(1, 1000, 2, "A"), marker(2, 50000, 1, "A"), marker(3, 90000, 0, "C|x")});
    ASSERT_NE(list, nullptr);
    QListWidget* rows = list->ListBox();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(list->List().Items()[1].Name, "C|x");
    EXPECT_EQ(list->List().Items()[1].MarkerIndex, 2);
    // A click on C's row moves the locator there; a locator between B and C
    // selects A's row.
    list->PressItem(1, 50, false);
    EXPECT_EQ(form->Model().Locator(), 90000);
    // A locator of 70000 lies between 50000 and 90000, so row 0 becomes current.
    form->Model().SetLocator(70000, false);
    EXPECT_EQ(rows->currentRow(), 0);
    list->close();
    QApplication::processEvents();
}

// The marker list keeps only Up and Down for its selection and Delete for
// the marker: every other key is the cutter's, as in the cutter itself.
TEST_F(CutterWindowTest, TheMarkerListPassesEveryKeyButDeleteToTheCutter) {
    TCutterFormModel& model = form->Model();
    const TMMMarkerList& markers = model.Document().Markers();
    TCutFindMarkerForm* list = markerList({marker(1, 40000, 0, "A"), marker(2, 120000, 0, "B")});
    ASSERT_NE(list, nullptr);
    QListWidget* rows = list->ListBox();
    // Keys go to the list itself, which passes most of them on to the cutter.
    rows->setFocus();
    const int32_t pixel = model.SamplesPerPixel();
    // End's target is the strip's last value.
    const int32_t last = model.Panels().Strip.RangeMaxX();
    ASSERT_GT(pixel, 0);
    // For example PageUp from 90000 with p samples per pixel goes to 90000 + 10p.
    constexpr int32_t From = 90000; // between the rows' markers, row A chosen
    const struct {
        Qt::Key Key;
        int32_t Locator;
    } Cases[] = {
        {Qt::Key_Home, 0},
        {Qt::Key_End, last},
        {Qt::Key_PageUp, From + 10 * pixel},
        {Qt::Key_PageDown, From - 10 * pixel},
        {Qt::Key_Left, From - pixel},
        {Qt::Key_Down, 120000}, // row B, and with it its marker
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(QKeySequence(C.Key).toString().toStdString());
        // Each case starts again from From, with row A current.
        model.SetLocator(From, false);
        ASSERT_EQ(rows->currentRow(), 0);
        // Down is the only key the list keeps here: it moves to row B and takes the locator to B's
        // 120000.
        QTest::keyClick(rows, C.Key);
        EXPECT_EQ(model.Locator(), C.Locator);
    }
    // Space plays and stops.
    model.SetLocator(From, false);
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_TRUE(model.Playing());
    QTest::keyClick(rows, Qt::Key_Space);
    // Stopping may finish later, so the wait lasts until playback ends or WaitCapMs runs out.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !model.Playing(); }, platform::testsupport::WaitCapMs));
    // Delete deletes the chosen row's marker.
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers.Markers(0).Name.str(), "B");
    list->close();
    QApplication::processEvents();
}

TEST_F(CutterWindowTest, TheMarkerEditorAddsARegionThatUndoTakesBack) {
    QMenu* menu = form->PrepareMarkerMenu(false, 300, -1);
    // The Add command may sit in the prepared menu or on the form, so both are searched.
    ASSERT_TRUE(menu->findChild<QAction*>("menAddMarker") || action("menAddMarker"));
    form->AddMarkerCommand();
    auto* editor = form->findChild<TCutMarkerEditor*>();
    ASSERT_NE(editor, nullptr);
    // Region mode makes the editor add two markers: a start and an end.
    editor->findChild<QRadioButton*>("radioRegion")->click();
    auto* end = editor->findChild<QLineEdit*>("meEnd");
    end->setText("000002000");
    // setText does not emit editingFinished, so the signal is emitted by hand for the editor to
    // take up the end value.
    emit end->editingFinished();
    editor->findChild<QLineEdit*>("editName")->setText("Verse");
    editor->accept();
    QApplication::processEvents();
    TMMMarkerList& markers = form->Model().Document().Markers();
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Markers(0).Name.str(), "Verse");
    // The second marker is the region's end, at 88200.
    EXPECT_EQ(markers.Markers(1).Offset, 88200);
    ASSERT_TRUE(form->Model().Undo());
    // A single Undo removes both of the region's markers.
    EXPECT_EQ(markers.Count(), 0);
}

// Typed and pasted into the marker editor, a name and a comment keep only
// what a region file holds, and the file gives back what the fields showed.
TEST_F(CutterWindowTest, TheMarkerEditorsTextsShowWhatTheRegionFileGivesBack) {
    form->AddMarkerCommand();
    auto* editor = form->findChild<TCutMarkerEditor*>();
    ASSERT_NE(editor, nullptr);
    auto* name = editor->findChild<QLineEdit*>("editName");
    auto* comment = editor->findChild<QPlainTextEdit*>("memoComment");
    // Grüße Ω 😀 €, then a paste of a tab, lines and far more than fits.
    const QString typed = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                            "e \xCE\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC");
    const QString pasted = QStringLiteral("\tone\ntwo ") + QString(300, QChar('x'));
    for (QWidget* field : std::initializer_list<QWidget*>{name, comment}) {
        field->setFocus(Qt::OtherFocusReason);
        // Ctrl+A selects the field's current text, so the typed characters replace it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        platform::testsupport::TypeCharacters(*field, typed);
        // The paste goes through the clipboard and Ctrl+V, taking the same path as a user's paste.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    const std::string shownName = name->text().toStdString();
    const std::string shownComment = comment->toPlainText().toStdString();
    // What each field shows must already equal StorableText for that field's limits, the same text
    // the region file will store.
    EXPECT_EQ(shownName,
              platform::StorableText((typed + pasted).toStdString(), show::MarkerNameField));
    EXPECT_EQ(shownComment,
              platform::StorableText((typed + pasted).toStdString(), show::MarkerCommentField));
    editor->accept();
    QApplication::processEvents();

    const fs::path file = dir / "texts.cut";
    // Writes the region file and reads it back into a fresh wave whose marker list starts empty.
    ASSERT_TRUE(WriteRegionFile(form->Model().Document().Wave(), file.string()));
    TMMMarkerList markers;
    TMMEnhancedWave back;
    back.SetMarkerList(&markers);
    ASSERT_TRUE(ReadRegionFile(back, file.string()));
    ASSERT_EQ(markers.Count(), 1);
    // The stored texts are read as cp1252 and converted to UTF-8, so they can be compared with
    // what the fields showed.
    EXPECT_EQ(platform::cp1252ToUtf8(markers.Markers(0).Name.view()), shownName);
    EXPECT_EQ(platform::cp1252ToUtf8(markers.Markers(0).Comment.view()), shownComment);
}

} // namespace
