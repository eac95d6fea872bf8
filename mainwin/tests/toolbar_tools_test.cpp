// The main window's tool bar on the offscreen platform: the zoom, start,
// select-to-end, magnet, grid and edit-mode buttons act on the arranger
// window and show what they leave, the marker items open the editor and the
// list, the Window menu hides and shows the tool panels and ticks them, a
// panel dragged with the mouse changes the order, the comment is placed in
// its panel, and the help opens an installed page or tells the user that
// none is installed.
#include "mainwin/ui/comments_panel.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/option_form.h"
#include "mainwin/ui/tool_bar.h"
#include "mainwin/ui/toolbar_tools.h"

#include "mainwin/tests/main_form_fixture.h"

#include "platform/testing/hidden_texts.h"

#include "arranger/arranger_model.h"
#include "arranger/aux_panel_model.h"
#include "arranger/scroll_panel_model.h"
#include "arranger/time_panel_model.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/arranger_menus.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/marker_editor.h"
#include "engine/ui/mm_speed_button.h"
#include "engine/ui/popup_service.h"
#include "show/show_utils.h"
#include "show/settings.h"

#include <QAction>
#include <QListWidget>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;
using P = TToolPanel;

// Main form fixture with the help opener replaced by a recorder: Opened lists each page asked for,
// and OpenSucceeds decides what the opener reports back.
class ToolbarToolsTest : public mainwin::testing::MainFormFixture {
protected:
    // Set in the constructor, before the base SetUp runs.
    ToolbarToolsTest() { Answer = TAnswer::No; }
    void installStandIns() override {
        // Stays installed until TearDown clears it with an empty function.
        TToolbarTools::SetHelpOpener([this](const fs::path& Page) {
            Opened.push_back(Page);
            return OpenSucceeds;
        });
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        // After a fatal failure in the base SetUp there is no form to resize.
        if (HasFatalFailure())
            return;
        Form->resize(1600, Form->height());
        // Events are processed so the resize takes effect before a test reads any geometry.
        QApplication::processEvents();
    }
    void TearDown() override {
        // Marker editors a test left open are rejected before the form is torn down.
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Editor = dynamic_cast<arranger::TMarkerEditor*>(W))
                Editor->reject();
        MainFormFixture::TearDown();
        // The help tests set KALEON_DATA_DIR; it is removed so that it does not reach the next
        // test.
        TToolbarTools::SetHelpOpener({});
        unsetenv("KALEON_DATA_DIR");
    }

    arranger::TScrollPanelModel& scroll() { return *arranger().Parts().HorScrollPanel; }
    arranger::TTimePanelModel& ruler() { return *arranger().Parts().TimePanel; }
    engine::TMMSpeedButton& button(const char* Name) { return Form->ToolButton(Name); }
    TToolBar& bar() { return Form->ToolBar(); }
    // Sends a mouse event straight to W at the local point At. The event's own button is none for
    // a move and left for a press or release, while Buttons gives the buttons held at that moment.
    void mouse(QWidget& W, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
        QMouseEvent E(Type, QPointF(At), W.mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(&W, &E);
    }
    // The first visible top-level widget of type T, or nullptr when there is none.
    template <class T> T* topLevel() {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Found = dynamic_cast<T*>(W); Found && Found->isVisible())
                return Found;
        return nullptr;
    }

    std::vector<fs::path> Opened;
    bool OpenSucceeds = true;
};

TEST_F(ToolbarToolsTest, ZoomButtonsKeepTheLocatorInPlaceOnTheArrangersRulerAndLanes) {
    // The same view as the windowless test: 27000 and 33000 on either side of 47000 become 18000
    // and 22000, giving 29000..69000.
    scroll().SetSliderRange(20000, 80000);
    arranger().SetLocator(47000);
    // Cleared, so the check below shows that the zoom marked the project.
    Form->Model().ProjectModified = false;
    const int32_t X = ruler().TimeToX(47000);
    ASSERT_GT(X, 0);
    button("ZoomInBtn").Click();
    EXPECT_EQ(scroll().SliderMin(), 29000);
    EXPECT_EQ(scroll().SliderMax(), 69000);
    // A lane shows the new start as well as the scroll bar.
    EXPECT_EQ(arranger().Lane(5).DispMin(), 29000);
    EXPECT_NEAR(ruler().TimeToX(47000), X, 1);
    EXPECT_TRUE(Form->Model().ProjectModified);
    button("ZoomOutBtn").Click();
    // 40000 ms grows to 60000, then to 90000.
    button("ZoomOutBtn").Click();
    EXPECT_EQ(scroll().SliderMax() - scroll().SliderMin(), 90000);
    EXPECT_NEAR(ruler().TimeToX(47000), X, 1);
}

TEST_F(ToolbarToolsTest, ZeroAndSelectToEndButtons) {
    // Cues at 1000, 30000 and 50000 on aux lane 1; with the locator at 20000 only the last two are
    // selected.
    for (int32_t T : {1000, 30000, 50000}) {
        show::TAuxCue Cue;
        Cue.Time = T;
        arranger().AuxLane(1).AddCue(Cue);
    }
    scroll().SetSliderRange(4000, 64000);
    arranger().SetLocator(20000);
    button("BtnSelectToEnd").Click();
    EXPECT_EQ(arranger().AuxLane(1).GetSelectedCount(), 2);
    EXPECT_FALSE(arranger().AuxLane(1).GetSelected(0));

    // The 60000 ms span 4000..64000 moves to 0..60000, and the locator goes to 0.
    button("ZeroButton").Click();
    EXPECT_EQ(scroll().SliderMin(), 0);
    EXPECT_EQ(scroll().SliderMax(), 60000);
    EXPECT_EQ(arranger().Locator(), 0);
}

TEST_F(ToolbarToolsTest, MagnetAndGridButtonsSwitchTheSnapAndShowTheSettings) {
    // The grid alone: snapping to and drawing the grid, the button down, the lanes following,
    // while marker snapping stays off.
    button("BtnGrid").Click();
    EXPECT_TRUE(button("BtnGrid").Down());
    EXPECT_TRUE(show::Settings.SnapToGrid);
    EXPECT_TRUE(show::Settings.DrawGrid);
    EXPECT_FALSE(show::Settings.SnapToMarker);
    EXPECT_TRUE(arranger().Lane(12).SnapToGrid());
    EXPECT_TRUE(arranger().Lane(12).DrawGrid());
    EXPECT_TRUE(Form->Model().ProjectModified);

    button("BtnMagnet").Click();
    EXPECT_TRUE(show::Settings.SnapToMarker);
    EXPECT_TRUE(show::Settings.SnapToEvent);
    // Switching the grid off again leaves the magnet's marker snap on.
    button("BtnGrid").Click();
    EXPECT_FALSE(button("BtnGrid").Down());
    EXPECT_FALSE(arranger().Lane(0).DrawGrid());
    EXPECT_TRUE(show::Settings.SnapToMarker);

    // Options from elsewhere (a project's settings): the buttons follow.
    show::Settings.SnapToMarker = false;
    show::Settings.DrawGrid = true;
    // ApplyOptions brings the buttons to the settings changed just above: magnet up, grid down.
    Form->Model().ApplyOptions();
    EXPECT_FALSE(button("BtnMagnet").Down());
    EXPECT_TRUE(button("BtnGrid").Down());
}

TEST_F(ToolbarToolsTest, EditModeButtonShowsTheAudioLanesMode) {
    button("btnEditMode").Click();
    EXPECT_TRUE(arranger().AudioLane(0).EditMode());
    EXPECT_TRUE(arranger().AudioLane(7).EditMode());
    EXPECT_TRUE(button("btnEditMode").Down());
    // The arranger's own "Edit Modus" item: the button follows.
    Form->ArrangerForm()->Editing().Editing().Commands().EditModus1Click();
    EXPECT_FALSE(arranger().AudioLane(3).EditMode());
    EXPECT_FALSE(button("btnEditMode").Down());
}

TEST_F(ToolbarToolsTest, MarkerItemsOpenTheEditorAtTheLocatorAndTheMarkerList) {
    arranger().SetLocator(61230);
    // A new marker: the editor opens with no index, EditIndex -1, at the locator's time, and
    // accepting it adds one marker at that offset.
    Form->MenuItem("MarkerAddItem").trigger();
    auto* Editor = topLevel<arranger::TMarkerEditor>();
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Form->ArrangerForm()->Editing().Editing().Edit().EditIndex, -1);
    EXPECT_EQ(Form->ArrangerForm()->Editing().Editing().Edit().MarkerPopupTime, 61230);
    Editor->accept();
    // Events are processed so the accepted editor's result reaches the markers before they are
    // counted.
    QApplication::processEvents();
    ASSERT_EQ(arranger().ShowMarkers.Count(), 1);
    EXPECT_EQ(arranger().ShowMarkers.Markers(0).Offset, 61230);

    // Cleared, so the check shows that opening the list marks the project.
    Form->Model().ProjectModified = false;
    button("BtnFindMarker").Click();
    EXPECT_NE(topLevel<arranger::TFindMarkerForm>(), nullptr);
    EXPECT_TRUE(Form->Model().ProjectModified);
    // A second time it comes up again; there is still one list.
    Form->MenuItem("MarkerFindItem").trigger();
    // Visible marker lists are counted among all top-level widgets; a second call must bring up
    // the same list, not a new one.
    int Lists = 0;
    for (QWidget* W : QApplication::topLevelWidgets())
        Lists += dynamic_cast<arranger::TFindMarkerForm*>(W) && W->isVisible();
    EXPECT_EQ(Lists, 1);
}

TEST_F(ToolbarToolsTest, WindowMenuHidesAndShowsThePanelsAndTicksThem) {
    // The Window menu's items, one for each panel, in the panels' menu order.
    const char* Items[] = {"WindowSpeedButtons", "WindowAudioControl", "WindowDisplay",
                           "WindowSpectrum", "WindowComments"};
    openWindowMenu();
    for (const char* Item : Items)
        EXPECT_TRUE(Form->MenuItem(Item).isChecked()) << Item;

    // Hiding the spectrum hides its panel and also clears the SpectrumVisible setting.
    Form->MenuItem("WindowSpectrum").trigger();
    EXPECT_FALSE(bar().Panel(P::Spectrum).isVisibleTo(Form.get()));
    EXPECT_FALSE(show::Settings.SpectrumVisible);
    EXPECT_FALSE(Form->SpectrumPanelVisible());
    // With the buttons' panel hidden, the transport panel moves up to the bar's left edge and
    // leaves no gap.
    Form->MenuItem("WindowSpeedButtons").trigger();
    EXPECT_EQ(bar().Panel(P::AudioControl).x(), 0);
    openWindowMenu();
    EXPECT_FALSE(Form->MenuItem("WindowSpectrum").isChecked());
    EXPECT_FALSE(Form->MenuItem("WindowSpeedButtons").isChecked());
    EXPECT_TRUE(Form->MenuItem("WindowDisplay").isChecked());

    // Shown again, each comes after its predecessor.
    Form->MenuItem("WindowSpeedButtons").trigger();
    // Shown again, the buttons' panel goes back to the far left and the spectrum returns after the
    // level panel, its predecessor in menu order.
    Form->MenuItem("WindowSpectrum").trigger();
    EXPECT_TRUE(show::Settings.SpectrumVisible);
    EXPECT_EQ(bar().Panel(P::Speed).x(), 0);
    EXPECT_EQ(bar().Panel(P::AudioControl).x(), bar().Panel(P::Speed).width());
    EXPECT_EQ(bar().Panel(P::Spectrum).x(), bar().Panel(P::Display).geometry().right() + 1);
    EXPECT_EQ(bar().Panel(P::Comments).x(), bar().Panel(P::Spectrum).geometry().right() + 1);
    // The comment panel takes what the others leave.
    EXPECT_EQ(bar().Panel(P::Comments).geometry().right(), bar().width() - 1);

    // The options show the spectrum by its setting.
    show::Settings.SpectrumVisible = false;
    // ApplyOptions hides the spectrum panel when its setting is false.
    Form->Model().ApplyOptions();
    EXPECT_FALSE(bar().PanelVisible(P::Spectrum));
}

TEST_F(ToolbarToolsTest,
       WhileTheShowPlaysTheViewButtonsAreLockedAndAHiddenDisplayKeepsRecordingUsable) {
    // The level panel is hidden first, so the record button check below is made without it.
    Form->MenuItem("WindowDisplay").trigger();
    // Locked, the view buttons are disabled, judged relative to the form rather than by their own
    // flag alone.
    Form->LockControls(false);
    for (const char* Name :
         {"ZoomInBtn", "ZoomOutBtn", "BtnSelectToEnd", "ZeroButton", "BtnMagnet"})
        EXPECT_FALSE(button(Name).isEnabledTo(Form.get())) << Name;
    Form->UnlockControls();
    for (const char* Name :
         {"ZoomInBtn", "ZoomOutBtn", "BtnSelectToEnd", "ZeroButton", "BtnMagnet"})
        EXPECT_TRUE(button(Name).isEnabledTo(Form.get())) << Name;
    // The record button is still enabled after unlocking, with the level panel hidden.
    EXPECT_TRUE(Form->BtnRecord().isEnabled());
}

// What the desktop showed: the display panel's buttons ("OVER", "| <---",
// "|-->", "+", "-") cut through the middle by the level bars below them, at
// the default font too (the window's height was fixed before its menu bar
// knew its own). Every control of the tool bar shows whole at 9 and 12
// points, made at that font or following a change of it, on a screen 1280
// pixels wide.
TEST_F(ToolbarToolsTest, EveryControlOfTheToolBarShowsWholeAt9And12Points) {
    // The application font is process-wide, so it is kept here and restored at the end.
    const QFont defaultFont = QApplication::font();
    // Checks at 1280 pixels wide that no control is hidden, that the bar has its size hint's
    // height, that the form ends at the bar's bottom and that the display buttons stay above the
    // level panel's top.
    const auto shownWhole = [&](const std::string& What) {
        SCOPED_TRACE(What);
        Form->resize(1280, Form->height());
        // Settled three times, so layout passes that start further passes finish before any
        // geometry is read.
        for (int i = 0; i < 3; ++i)
            settle();
        EXPECT_EQ(platform::testsupport::HiddenControls(*Form), std::vector<std::string>{});
        EXPECT_EQ(bar().height(), bar().sizeHint().height());
        EXPECT_EQ(Form->height(), bar().geometry().bottom() + 1) << "nothing below the tool bar";
        for (const char* Name :
             {"PeakButton", "ZeroButton", "BtnSelectToEnd", "ZoomInBtn", "ZoomOutBtn"})
            EXPECT_LE(button(Name).geometry().bottom(),
                      Form->findChild<QWidget*>("PanelLevel")->geometry().top())
                << Name << " reaches into the level bars";
        // The feed's longest state beside SYNC shows whole and moves nothing.
        const int DisplayLeft = bar().Panel(P::Display).x();
        // Stalled is shown and then Idle is restored, so every pass begins in the same feed state.
        Form->ShowFeedState(control::TFeedState::Stalled);
        settle();
        EXPECT_EQ(platform::testsupport::HiddenControls(*Form), std::vector<std::string>{});
        EXPECT_EQ(bar().Panel(P::Display).x(), DisplayLeft);
        Form->ShowFeedState(control::TFeedState::Idle);
    };
    for (int points : {9, 12}) {
        // Each font is checked on a form made at it: the old form is destroyed and settled before
        // the font is set and create() builds a new one.
        Form.reset();
        settle();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        create();
        shownWhole("made at " + std::to_string(points) + " pt");
    }
    // Then the font changes under the live form, from 12 to 9 points and back to 12.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    shownWhole("changed from 12 to 9 pt");
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    shownWhole("changed from 9 to 12 pt");
    // Restored for the tests that follow.
    QApplication::setFont(defaultFont);
}

TEST_F(ToolbarToolsTest, APanelDraggedWithTheMouseMovesWhereItIsReleased) {
    QWidget& Display = bar().Panel(P::Display);
    const int32_t DisplayX = Display.x();
    // The level panel, taken 4 pixels in from its left edge.
    mouse(Display, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton);
    ASSERT_TRUE(bar().Drag().Dragging());
    // Local x 4 - DisplayX - 500 lies 500 pixels left of the bar; the pointer is held at the bar's
    // edge, 0, so the frame's left is 0 - 4.
    mouse(Display, QEvent::MouseMove, QPoint(4 - DisplayX - 500, 4), Qt::LeftButton);
    // The frame follows, held to the tool bar, on its overlay.
    EXPECT_EQ(bar().DragFrame().left(), -4);
    EXPECT_EQ(bar().DragFrame().width(), Display.width());
    auto* Overlay = bar().findChild<QWidget*>("PanelDragFrame");
    ASSERT_NE(Overlay, nullptr);
    EXPECT_TRUE(Overlay->isVisible());
    // Released at local x 4 - DisplayX, which is the bar's left edge: the level panel goes to the
    // front of the order.
    mouse(Display, QEvent::MouseButtonRelease, QPoint(4 - DisplayX, 4), Qt::NoButton);
    EXPECT_FALSE(bar().Drag().Dragging());
    EXPECT_FALSE(Overlay->isVisible());
    EXPECT_EQ(bar().Row().Order(),
              (std::vector<P>{P::Display, P::Speed, P::AudioControl, P::Spectrum, P::Comments}));
    EXPECT_EQ(Display.x(), 0);
    EXPECT_EQ(bar().Panel(P::Speed).x(), Display.width());

    // Other buttons drag nothing.
    QMouseEvent Right(QEvent::MouseButtonPress, QPointF(4, 4), Display.mapToGlobal(QPointF(4, 4)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // A right press starts no drag.
    QApplication::sendEvent(&Display, &Right);
    EXPECT_FALSE(bar().Drag().Dragging());
}

/// The columns of the comment panel's inside that hold ink.
int inkedColumns(QWidget& Panel) {
    const QImage Image = Panel.grab().toImage();
    // The colour at the middle, two pixels down, is taken as the panel's face; any pixel of
    // another colour counts as ink.
    const QColor Face = Image.pixelColor(Image.width() / 2, 2);
    int Columns = 0;
    // A margin of three pixels on every side is skipped, so the panel's border does not count as
    // ink.
    for (int X = 3; X < Image.width() - 3; ++X) {
        bool Ink = false;
        for (int Y = 3; Y < Image.height() - 3 && !Ink; ++Y)
            Ink = Image.pixelColor(X, Y) != Face;
        // The bool adds one for each column holding ink.
        Columns += Ink;
    }
    return Columns;
}

TEST_F(ToolbarToolsTest, TheCommentIsCentredButNeverAboveThePanelsTop) {
    auto& Panel = dynamic_cast<TCommentsPanel&>(Form->CommentsPanel());
    // Before any comment is shown no text is placed.
    EXPECT_TRUE(Panel.TextRect().isEmpty());
    Form->ShowComment("Pause");
    // A short comment is centred vertically to within a pixel and spans the width, one pixel in
    // from each side.
    const QRect Short = Panel.TextRect();
    EXPECT_NEAR(Short.center().y(), Panel.rect().center().y(), 1);
    EXPECT_EQ(Short.left(), 1);
    EXPECT_EQ(Short.width(), Panel.width() - 2);

    std::string Long;
    // Sixty words split by tabs are taller than the panel: the text's top stays at 1 and it is cut
    // off at the bottom.
    for (int I = 0; I < 60; ++I)
        Long += "word\t";
    Form->ShowComment(Long);
    EXPECT_EQ(Panel.TextRect().top(), 1);
    EXPECT_GT(Panel.TextRect().height(), Panel.height());

    // An ampersand is drawn, not taken as a shortcut mark.
    Form->ShowComment("WW");
    const int Plain = inkedColumns(Panel);
    Form->ShowComment("W&W");
    // W&W inks more than two columns beyond WW, so the ampersand is drawn and not dropped as a
    // shortcut mark.
    EXPECT_GT(inkedColumns(Panel), Plain + 2);
    Form->ShowComment("");
    // An empty comment leaves no ink.
    EXPECT_EQ(inkedColumns(Panel), 0);
}

TEST_F(ToolbarToolsTest, HelpOpensAnInstalledPageOrSaysThatNoneIsInstalled) {
    const fs::path Data = Home / "data";
    // Help is looked for in Home/data/help, which does not exist yet.
    setenv("KALEON_DATA_DIR", Data.c_str(), 1);
    Form->MenuItem("HelpContentsItem").trigger();
    EXPECT_TRUE(Opened.empty());
    ASSERT_EQ(Messages.size(), 1u);
    // No folder: nothing is opened, and one message names the folder.
    EXPECT_NE(Messages[0].find((Data / "help").string()), std::string::npos);

    fs::create_directories(Data / "help");
    std::ofstream(Data / "help" / "index.html") << "<html></html>";
    std::ofstream(Data / "help" / "search.html") << "<html></html>";
    // Contents and How to use both open index.html, the latter for lack of its own page; Search
    // opens search.html; no message is added.
    Form->MenuItem("HelpContentsItem").trigger();
    Form->MenuItem("HelpSearchItem").trigger();
    Form->MenuItem("HelpHowToUseItem").trigger();
    EXPECT_EQ(Opened,
              (std::vector<fs::path>{Data / "help" / "index.html", Data / "help" / "search.html",
                                     Data / "help" / "index.html"}));
    EXPECT_EQ(Messages.size(), 1u);

    // When the opener reports a failure, the user gets a second message.
    OpenSucceeds = false;
    Form->MenuItem("HelpContentsItem").trigger();
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(ToolbarToolsTest, TheOptionsHelpButtonDoesWhatTheHelpMenuDoesForItsPage) {
    const fs::path Data = Home / "data";
    setenv("KALEON_DATA_DIR", Data.c_str(), 1);
    // Opens the options dialog, clicks its help button, closes the dialog and settles. A failing
    // ASSERT here returns only from the lambda.
    const auto clickHelp = [this] {
        Form->OptionsItem().trigger();
        auto* Dialog = topLevel<ui::TOptionForm>();
        ASSERT_NE(Dialog, nullptr);
        auto* Help = Dialog->findChild<QPushButton*>("BtnHelp");
        ASSERT_NE(Help, nullptr);
        Help->click();
        Dialog->reject();
        settle();
    };
    clickHelp();
    Form->MenuItem("HelpContentsItem").trigger();
    // Without pages the dialog's button and the Help menu each add one message, and both say the
    // same.
    ASSERT_EQ(Messages.size(), 2u) << "no pages: the note, as the Help menu gives it";
    EXPECT_EQ(Messages[0], Messages[1]);
    EXPECT_TRUE(Opened.empty());

    fs::create_directories(Data / "help");
    std::ofstream(Data / "help" / "index.html") << "<html></html>";
    // Only index.html exists, so the dialog's missing context page falls back to the contents;
    // once its own page exists, that page opens.
    clickHelp();
    std::ofstream(Data / "help" / (std::to_string(OptionsHelpContext) + ".html")) << "<html></html>";
    clickHelp();
    EXPECT_EQ(Opened, (std::vector<fs::path>{Data / "help" / "index.html",
                                             Data / "help" / (std::to_string(OptionsHelpContext) + ".html")}))
        << "the dialog's own page, else the contents";
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(ToolbarToolsTest, TheRulerAndTheLanesGridFollowTheSecondsOption) {
    // An hour in view: the minutes table steps by whole minutes, the
    // seconds table by powers of ten.
    scroll().SetSliderRange(0, 3600000);
    // Sets seconds mode and two grid steps per label step, then applies the options.
    const auto applySeconds = [this](bool On) {
        show::Settings.SecMode = On;
        show::Settings.GridSteps = 2;
        Form->Model().ApplyOptions();
    };
    const auto inTable = [](int32_t Step, const std::vector<int32_t>& Table) {
        return std::find(Table.begin(), Table.end(), Step) != Table.end();
    };
    using Ruler = arranger::TTimePanelModel;
    // true, false, true checks the switch in both directions.
    for (const bool Seconds : {true, false, true}) {
        applySeconds(Seconds);
        EXPECT_EQ(ruler().Secmode(), Seconds);
        const int32_t Step = ruler().LabelStep();
        EXPECT_TRUE(inTable(Step, Seconds ? Ruler::SecondsSteps() : Ruler::MinutesSteps()))
            << Step << (Seconds ? " is no step of the seconds table" : " is no step of the minutes table");
        // The grid width is the label step divided by GridSteps, here 2.
        EXPECT_EQ(ruler().GridWidth(), float(Step) / 2);
        EXPECT_EQ(arranger().AudioLane(0).GridWidth(), ruler().GridWidth()) << "the lanes draw the ruler's grid";
        EXPECT_EQ(arranger().SlideLane(3).GridWidth(), ruler().GridWidth());
        const std::vector<Ruler::TLabelTick> Ticks = ruler().LabelTicks();
        ASSERT_GE(Ticks.size(), 2u);
        // The second tick's label reads as MsToText gives it for the current mode.
        EXPECT_EQ(ruler().LabelText(Ticks[1].Time), show::MsToText(Ticks[1].Time, Seconds, false));
    }
}

TEST_F(ToolbarToolsTest, TheMarkerListOfTheWindowMenuOpensTheMarkersPopup) {
    // Records each menu it is asked to pop up instead of showing it.
    struct RecordingPopups : engine::TPopupService {
        std::vector<QMenu*> Shown;
        void Popup(QMenu& Menu, const QPoint&) override { Shown.push_back(&Menu); }
    } Popups;
    engine::SetPopupService(&Popups);
    engine::TMMMarker Marker;
    Marker.ID = 1;
    Marker.Offset = 5000;
    arranger().ShowMarkers.AddMarker(Marker);
    Form->MenuItem("MarkerListe").trigger();
    auto* List = topLevel<arranger::TFindMarkerForm>();
    ASSERT_NE(List, nullptr);
    // A right press at the centre of the first row, in the list viewport's coordinates.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(List->RowRect(0).center()),
                      List->List().viewport()->mapToGlobal(QPointF(List->RowRect(0).center())), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(List->List().viewport(), &Press);
    // Removed before the asserts, because a failing ASSERT returns at once and would leave the
    // service pointing at the local Popups.
    engine::SetPopupService(nullptr);
    ASSERT_EQ(Popups.Shown.size(), 1u);
    // The popup shown is the arranger's marker popup, not a menu of the list's own.
    EXPECT_EQ(Popups.Shown[0], Form->ArrangerForm()->Menus().MarkerPopup);
}

} // namespace
