// The window layouts on the real windows (offscreen): a first start stores
// layout V as the standard layout, each fixed layout puts the windows where
// its plan says, the standard layout and a project's settings file give the
// windows back, a settings file's places are held to windows the user can
// reach (or give the standard layout), and the show-or-close operations
// remember their places.

#include "mainwin/ui/window_layouts.h"

#include "mainwin/layout_store.h"
#include "mainwin/testing/hostile_layout_cfg.h"
#include "mainwin/tests/main_form_fixture.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/slide_tools.h"

#include "arranger/ui/arranger_editors.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/sample_cutter.h"
#include "control/hardware_window.h"
#include "show/option_store.h"
#include "show/settings.h"
#include "show/ui/window_utils.h"
#include "slides/light_table_model.h"
#include "slides/title_editor_model.h"
#include "slides/tray_window_model.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"
#include "slides/ui/virtual_screen.h"

#include "platform/ini_file.h"

#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace mainwin {
// Found by argument-dependent lookup when a comparison fails.
inline void PrintTo(const TStoredLayout& L, std::ostream* Os) {
    // Corners print as left,top-right,bottom. Each visibility flag follows as + or -, and an
    // invalid controller placement is marked (none).
    const auto rect = [](const TRect& R) {
        return std::to_string(R.Left) + "," + std::to_string(R.Top) + "-" + std::to_string(R.Right) + "," +
               std::to_string(R.Bottom);
    };
    *Os << "main " << L.MainLeft << "," << L.MainTop << " w" << L.MainWidth << "; markers " << rect(L.MarkerListRect)
        << (L.MarkerListVisible ? "+" : "-") << "; titles " << rect(L.TitleEditorRect)
        << (L.TitleEditorVisible ? "+" : "-") << "; controller " << L.Controller.Left << "," << L.Controller.Top
        << " " << L.Controller.Width << "x" << L.Controller.Height << (L.Controller.Valid ? "" : " (none)")
        << "; cutter " << rect(L.CutterWindowRect) << "; arranger " << L.Arranger.Left << "," << L.Arranger.Top
        << " w" << L.Arranger.Width << " lanes " << L.Arranger.Lanes << "; tray " << L.TrayLeft << "," << L.TrayTop
        << " w" << L.TrayWidth << " rows " << L.TrayRows << (L.TrayVisible ? "+" : "-") << "; table "
        << rect(L.LightTableRect) << (L.LightTableVisible ? "+" : "-") << "; screen " << L.VirtualScreenLeft << ","
        << L.VirtualScreenTop << (L.VirtualScreenVisible ? "+" : "-");
}
} // namespace mainwin

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

// An absent window gives the empty rectangle, so a closed window's sizes read as 0.
QRect frameOf(const QWidget* Window) {
    return Window ? Window->frameGeometry() : QRect();
}

// A null pointer counts as closed; some window globals are null while their window is closed, such
// as the title editor's after closing.
bool open(const QWidget* Window) {
    return Window && Window->isVisible();
}

class WindowLayoutsTest : public mainwin::testing::MainFormFixture {
protected:
    // CreateInSetUp false leaves the main form unbuilt until a test calls create(), so a test can
    // look at the registry before the first start.
    WindowLayoutsTest() {
        Answer = TAnswer::No;
        CreateInSetUp = false;
    }
    void SetUp() override {
        MainFormFixture::SetUp();
        // The project and its settings file live in Home/shows.
        fs::create_directories(Home / "shows");
        // The marker list's and the cutter's remembered rectangles are process-wide. They are
        // reset so one test's places do not reach the next, and so the first-start test sees what
        // layout V stores.
        arranger::FindMarkerRect.reset();
        arranger::CutterRect.reset();
    }
    TWindowLayouts& layouts() { return Form->WindowLayouts(); }
    arranger::TArrangerForm& arrangerForm() { return *Form->ArrangerForm(); }
    arranger::TFindMarkerForm* markerList() { return arrangerForm().Editing().Editors().MarkerList(); }
    // Project and settings file share a folder and a stem; the tests rewrite demo.cfg and then
    // load demo.kl5 to see its effect.
    fs::path project() const { return Home / "shows" / "demo.kl5"; }
    fs::path cfg() const { return Home / "shows" / "demo.cfg"; }
    static QSize screen() { return show::screenSize(); }

    /// No two open windows of a layout lie on top of each other.
    void expectNoWindowOnAnother() {
        // The main window and the marker list are left out. Each ordered pair is checked, so an
        // overlap is reported once from each side.
        const std::pair<const char*, QWidget*> Windows[] = {{"arranger", Form->ArrangerForm()},
                                                            {"controller window", Form->HardwareWindow()},
                                                            {"title editor", slides::TrayTitleForm},
                                                            {"light table", slides::DiaPultForm},
                                                            {"tray window", slides::TrayForm},
                                                            {"virtual screen", slides::VirtualScreen}};
        for (const auto& [Name, Window] : Windows)
            for (const auto& [OtherName, Other] : Windows)
                if (Window != Other && open(Window) && open(Other)) {
                    EXPECT_FALSE(Window->frameGeometry().intersects(Other->frameGeometry()))
                        << Name << " on " << OtherName;
                }
    }

    /// Every open window of the program lies wholly on the screen.
    void expectEveryWindowOnScreen() {
        // The screen as a rectangle at the origin, with the size show::screenSize reports.
        const QRect Screen(QPoint(0, 0), screen());
        const std::pair<const char*, QWidget*> Windows[] = {
            {"main window", Form.get()},
            {"arranger", Form->ArrangerForm()},
            {"controller window", Form->HardwareWindow()},
            {"marker list", markerList()},
            {"title editor", slides::TrayTitleForm},
            {"light table", slides::DiaPultForm},
            {"tray window", slides::TrayForm},
            {"virtual screen", slides::VirtualScreen}};
        for (const auto& [Name, Window] : Windows)
            if (open(Window)) {
                // Checks the frame geometry, so the title bar and borders must lie on the screen
                // too.
                EXPECT_TRUE(Screen.contains(Window->frameGeometry())) << Name << " at " << Window->frameGeometry().x()
                                                                       << "," << Window->frameGeometry().y() << " "
                                                                       << Window->frameGeometry().width() << "x"
                                                                       << Window->frameGeometry().height();
            }
    }
};

TEST_F(WindowLayoutsTest, AFirstStartAppliesLayoutVAndStoresItAsTheStandardLayout) {
    // No standard layout exists before the form does; its first start creates one.
    ASSERT_FALSE(HasStandardLayout());
    create();
    EXPECT_TRUE(HasStandardLayout());
    EXPECT_TRUE(open(slides::VirtualScreen));
    EXPECT_TRUE(open(slides::TrayForm));
    EXPECT_TRUE(open(slides::DiaPultForm));
    EXPECT_TRUE(open(slides::TrayTitleForm));
    EXPECT_FALSE(open(markerList()));
    ASSERT_TRUE(arranger::FindMarkerRect);
    // V closes the marker list but stores the fixed rectangle from its plan.
    EXPECT_EQ(*arranger::FindMarkerRect, show::toQRect(TRect{100, 100, 400, 250}));
    // The lane buttons start in their default order, with lane 4 not down, as in DefaultLaneRows.
    EXPECT_EQ(arrangerForm().ButtonPanel().Model().Order()[4], 4);
    EXPECT_FALSE(arrangerForm().ButtonPanel().Model().Downs()[4]) << "lanes 3 to 7 start up";
    EXPECT_FALSE(Form->Model().ProjectModified) << "a new project is unmodified";

    // The registry holds what the windows show, the virtual screen's display
    // scale among the options the start read after the layout.
    show::RegistryOptionStore Store(LayoutRegKey);
    // The screen as the layout code sees it: the screen's size and the main window's frame height.
    const TLayoutScreen Screen{screen().width(), screen().height(), Form->frameGeometry().height()};
    EXPECT_EQ(ReadLayout(Store, Screen), layouts().CurrentLayout());
    // Within 1 of LayoutScreenScale, allowing for rounding.
    EXPECT_NEAR(show::Settings.ScreenScale, LayoutScreenScale, 1) << "as layout V set it";
    EXPECT_TRUE(Messages.empty());
}

// Each window stands where its plan says, or below it where it would lie
// on a window placed before it (the controller window, kept on top, first):
// the windows of a fixed layout lie beside and below each other.
TEST_F(WindowLayoutsTest, EachFixedLayoutPutsTheWindowsWhereItsPlanSaysOrBelowTheOnesBefore) {
    create();
    const QSize Screen = screen();
    for (TLayout Layout : {TLayout::I, TLayout::II, TLayout::III, TLayout::IV, TLayout::V}) {
        SCOPED_TRACE(int(Layout));
        // Reset each round so the check below shows whether the layout set the scale itself.
        show::Settings.ScreenScale = 1000;
        // Cleared so the check after ApplyLayout shows that applying a layout marks the project
        // modified.
        Form->Model().ProjectModified = false;
        layouts().ApplyLayout(Layout);
        settle();
        EXPECT_TRUE(Form->Model().ProjectModified);

        // The plan is recomputed from the real windows' heights, so its numbers can be compared
        // with the measured frames.
        TLayoutInput In{Screen.width(), Screen.height(), Form->frameGeometry().height(), 0, 0};
        // A closed tray window counts as 0 high.
        In.TrayHeight = open(slides::TrayForm) ? frameOf(slides::TrayForm).height() : 0;
        In.ArrangerHeight = frameOf(Form->ArrangerForm()).height();
        In.TitleEditorWidth = slides::TitleEditorMinWidth;
        const TLayoutPlan Plan = ComputeLayout(Layout, In);

        // The main window spans the full screen width at the origin, at its own frame height.
        EXPECT_EQ(frameOf(Form.get()), QRect(0, 0, Screen.width(), In.MainHeight));
        // The virtual screen takes the scale its panel shows (rounded).
        EXPECT_NEAR(show::Settings.ScreenScale, Layout >= TLayout::III ? 1020 : 1000, 2);
        const QRect Arranger = frameOf(Form->ArrangerForm());
        EXPECT_EQ(Arranger.left(), Plan.Arranger.Left);
        // The top is only a lower bound: a window may stand below one placed before it.
        EXPECT_GE(Arranger.top(), Plan.Arranger.Top);
        EXPECT_EQ(Arranger.width(), Plan.Arranger.Width);
        // The arranger shows every lane that fits between its top and the screen's bottom, but
        // never fewer than 2.
        EXPECT_EQ(arrangerForm().LanesForHeight(Arranger.height()),
                  std::max(2, arrangerForm().LanesForHeight(Screen.height() - Arranger.top())))
            << "all the lanes that fit";

        const QWidget* Status = Form->HardwareWindow();
        EXPECT_TRUE(Status->isVisible());
        EXPECT_EQ(Status->pos(), QPoint(Plan.Controller.Left, Plan.Controller.Top)) << "kept on top, placed first";
        EXPECT_EQ(Status->size(), QSize(Plan.Controller.Width, Plan.Controller.Height));
        ASSERT_EQ(open(slides::TrayForm), Plan.Tray.Action == TWindowAction::Show);
        if (open(slides::TrayForm)) {
            EXPECT_EQ(frameOf(slides::TrayForm).left(), Plan.Tray.Left);
            EXPECT_GE(frameOf(slides::TrayForm).top(), Plan.Tray.Top);
            // Together with the next check this holds the width within one cell of the plan's:
            // greater than plan minus CellWidth, at most the plan's width.
            EXPECT_LE(frameOf(slides::TrayForm).width(), Plan.Tray.Width) << "whole columns inside its width";
            EXPECT_GT(frameOf(slides::TrayForm).width(), Plan.Tray.Width - slides::TTrayWindowModel::CellWidth);
            // The plan's 3 rows.
            EXPECT_EQ(slides::TrayFormRows, 3);
        }
        ASSERT_EQ(open(slides::VirtualScreen), Plan.VirtualScreen.Action == TWindowAction::Show);
        if (open(slides::VirtualScreen)) {
            EXPECT_EQ(frameOf(slides::VirtualScreen).left(), Plan.VirtualScreen.Left);
            EXPECT_GE(frameOf(slides::VirtualScreen).top(), Plan.VirtualScreen.Top);
        }
        ASSERT_EQ(open(slides::DiaPultForm), Plan.LightTable.Action == TWindowAction::Show);
        if (open(slides::DiaPultForm)) {
            const QRect Table = frameOf(slides::DiaPultForm);
            EXPECT_EQ(Table.left(), Plan.LightTable.Rect.Left);
            EXPECT_GE(Table.top(), Plan.LightTable.Rect.Top);
            EXPECT_LE(Table.width(), Plan.LightTable.Rect.Width()) << "whole cells inside its place";
            EXPECT_LE(Table.height(), Plan.LightTable.Rect.Height());
        }
        ASSERT_EQ(open(slides::TrayTitleForm), Plan.TitleEditor.Action == TWindowAction::Show);
        if (open(slides::TrayTitleForm)) {
            const QRect Titles = frameOf(slides::TrayTitleForm);
            EXPECT_EQ(Titles.topLeft(), QPoint(Plan.TitleEditor.Rect.Left, Plan.TitleEditor.Rect.Top));
            // QRect::right() is left + width - 1, hence the +1 to reach the column next to it.
            EXPECT_EQ(Titles.right() + 1, Arranger.left()) << "beside the arranger";
            EXPECT_EQ(Titles.bottom(), Arranger.bottom()) << "down to the arranger's bottom edge";
        }
        if (Plan.MarkerList.Action == TWindowAction::Close) {
            EXPECT_FALSE(open(markerList()));
            // A closed marker list still stores the plan's rectangle for its next opening.
            EXPECT_EQ(arranger::FindMarkerRect, show::toQRect(Plan.MarkerList.Rect));
        }
        if (Plan.CutterWindowRect) {
            // The cutter's remembered rectangle takes the plan's, the screen's lower half from II
            // on.
            EXPECT_EQ(arranger::CutterRect, show::toQRect(*Plan.CutterWindowRect));
        }
        expectEveryWindowOnScreen();
        expectNoWindowOnAnother();
    }
}

TEST_F(WindowLayoutsTest, TheStandardLayoutGivesBackTheWindowsItWasSavedFrom) {
    create();
    // Layout IV as a base for a user arrangement that no fixed layout gives.
    layouts().Layout4Click();
    // The user's own arrangement on top of it.
    layouts().ShowTrayWindow(true, 10, 2, 400, 150);
    layouts().ShowMarkerList(true, TRect{300, 200, 650, 380});
    std::array<int32_t, LaneRowCount> Order{};
    std::array<bool, LaneRowCount> Downs{};
    // Reversed lane order, with every lane down except those where i % 4 == 1.
    for (int32_t i = 0; i < LaneRowCount; ++i) {
        Order[size_t(i)] = LaneRowCount - 1 - i;
        Downs[size_t(i)] = i % 4 != 1;
    }
    ASSERT_TRUE(arrangerForm().ButtonPanel().SetButtonStates(Order, Downs));
    settle();
    const TStoredLayout Saved = layouts().CurrentLayout();
    EXPECT_TRUE(Saved.MarkerListVisible);
    EXPECT_EQ(Saved.TrayRows, 2);
    // Stores the current arrangement as the standard layout.
    layouts().SaveLayoutClick();

    layouts().Layout1Click();
    // Lane buttons go back to their defaults, so the arrangement differs in its lanes as well as
    // its windows.
    layouts().ResetLaneButtons();
    settle();
    // Guards against a restore that would pass without doing anything.
    ASSERT_NE(layouts().CurrentLayout(), Saved);
    Form->Model().ProjectModified = false;
    // Restores the standard layout and marks the project modified, as a fixed layout does.
    layouts().UserLayoutClick();
    settle();
    EXPECT_EQ(layouts().CurrentLayout(), Saved);
    EXPECT_TRUE(Form->Model().ProjectModified);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(WindowLayoutsTest, AProjectKeepsItsLayoutAndTrayRowsInItsSettingsFile) {
    create();
    // Layout III plus changes that no fixed layout makes: 7 in a tray row, the light table at a
    // place of its own, and a closed virtual screen at (333, 222).
    layouts().Layout3Click();
    slides::TrayForm->Model().SetRowTray(0, 7);
    layouts().ShowLightTable(true, TRect{600, 300, 800, 450});
    layouts().ShowVirtualScreen(false, 333, 222);
    settle();
    // Saving writes the layout into the project's settings file, which the later loads read.
    ASSERT_TRUE(Form->Model().SaveProject(project()));
    const TStoredLayout Saved = layouts().CurrentLayout();

    // Another project with the standard layout, then this one again.
    Form->Model().LoadProject({});
    settle();
    ASSERT_NE(layouts().CurrentLayout(), Saved);
    Form->Model().LoadProject(project());
    settle();
    EXPECT_EQ(layouts().CurrentLayout(), Saved);
    ASSERT_TRUE(open(slides::TrayForm));
    EXPECT_EQ(slides::TrayForm->Model().GetRowTray(0), 7);
    EXPECT_FALSE(open(slides::VirtualScreen));
    // The closed virtual screen's place comes back as well.
    EXPECT_EQ(Form->SlideTools().VirtualScreenPlace(), (engine::TPoint{333, 222}));

    // A settings file without a layout: the standard layout.
    {
        // Erasing the Environment section takes the layout out of the file; updateFile writes the
        // change before the project is loaded again.
        platform::IniFile Ini(cfg());
        Ini.eraseSection("Environment");
        Ini.updateFile();
    }
    Form->Model().LoadProject(project());
    settle();
    show::RegistryOptionStore Store(LayoutRegKey);
    const TLayoutScreen Screen{screen().width(), screen().height(), Form->frameGeometry().height()};
    // Without a layout in the file, the project takes the standard layout stored in the registry.
    EXPECT_EQ(layouts().CurrentLayout(), ReadLayout(Store, Screen));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(WindowLayoutsTest, AHostileSettingsFileThatCannotBeFittedOpensWithTheStandardLayout) {
    create();
    settle();
    // The standard layout as the start applied it, to compare with after the bad load.
    const TStoredLayout Standard = layouts().CurrentLayout();
    // Binary mode writes the bytes as they are, line ends included.
    std::ofstream(cfg(), std::ios::binary) << mainwin::testing::HostileLayoutCfg();
    Form->Model().LoadProject(project());
    settle();
    // When the file's places cannot be fitted, the whole layout equals the standard one.
    EXPECT_EQ(layouts().CurrentLayout(), Standard);
    expectEveryWindowOnScreen();
}

// What the issue found on a real desktop: negative values gave a main window
// one pixel wide whose menus could not be reached, 10^9 a controller window
// over the whole screen, text and numbers of 20 digits an arranger over the
// menu bar. Each is fitted to windows the user can reach.
TEST_F(WindowLayoutsTest, StoredPlacesGiveWindowsTheUserCanReach) {
    create();
    settle();
    // Looked up by object name; the checks below need its size hint and its position on the
    // screen.
    const QMenuBar* Menu = Form->findChild<QMenuBar*>("MainMenu");
    ASSERT_NE(Menu, nullptr);
    const struct {
        const char* What;
        const char* Cfg;
    } Cases[] = {
        {"negative values",
         "[MainWindow]\r\nLeft=-5\r\nTop=-5\r\nWidth=-300\r\n"
         "[ArrangerWindow]\r\nLeft=-10\r\nTop=-20\r\nWidth=-50\r\nVisibleTracks=-3\r\n"
         "[StatusWindow]\r\nValid=1\r\nLeft=-100\r\nTop=-100\r\nWidth=-10\r\nHeight=-10\r\nVisible=1\r\n"
         "[TitleEditor]\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\nHeight=-1\r\nVisible=1\r\n"},
        {"text and 20 digits",
         "[MainWindow]\r\nLeft=abc\r\nTop=99999999999999999999\r\nWidth=wide\r\n"
         "[ArrangerWindow]\r\nLeft=abc\r\nTop=99999999999999999999\r\nWidth=wide\r\n"
         "[SlideSorter]\r\nLeft=x\r\nTop=y\r\nWidth=300\r\nHeight=160\r\nVisible=1\r\n"},
        {"10^9", "[StatusWindow]\r\nValid=1\r\nLeft=0\r\nTop=0\r\nWidth=1000000000\r\nHeight=1000000000\r\n"},
    };
    for (const auto& Case : Cases) {
        // LayoutValid=1 in Environment makes the file count as holding a layout, so the sections
        // after it are read; each case overwrites the file before.
        std::ofstream(cfg(), std::ios::binary) << "[Environment]\r\nLayoutValid=1\r\n" << Case.Cfg;
        Form->Model().LoadProject(project());
        settle();
        // At least the menu bar's preferred width, so no menu is cut off.
        EXPECT_GE(Form->width(), Menu->sizeHint().width()) << Case.What << ": every menu shows";
        // The menu bar in screen coordinates, to compare with the windows' frames.
        const QRect MenuBar(Menu->mapToGlobal(QPoint(0, 0)), Menu->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), screen()).contains(MenuBar)) << Case.What;
        const std::pair<const char*, QWidget*> Windows[] = {
            {"arranger", Form->ArrangerForm()},    {"controller window", Form->HardwareWindow()},
            {"marker list", markerList()},         {"title editor", slides::TrayTitleForm},
            {"light table", slides::DiaPultForm},  {"tray window", slides::TrayForm},
            {"virtual screen", slides::VirtualScreen}};
        for (const auto& [Name, Window] : Windows) {
            if (!open(Window))
                continue;
            EXPECT_FALSE(Window->frameGeometry().intersects(MenuBar)) << Case.What << ": the " << Name;
            // Strictly less than the height below the menu bar, so a window 10^9 high fails.
            EXPECT_LT(Window->frameGeometry().height(), screen().height() - MenuBar.bottom())
                << Case.What << ": the " << Name << " covers the screen";
        }
        expectEveryWindowOnScreen();
    }
}

TEST_F(WindowLayoutsTest, ShowOrCloseOperationsRememberTheirPlacesWhileTheWindowsAreClosed) {
    create();
    TWindowLayouts& L = layouts();
    L.Layout1Click();
    settle();

    // The marker list: its item toggles it at its remembered place (on the
    // arranger's lanes, clear of every title bar and the rulers).
    L.ShowMarkerList(false, TRect{120, 430, 520, 630});
    Form->Model().ProjectModified = false;
    // The menu item's handler opens the list at the stored place and marks the project modified.
    L.MarkerListeClick();
    ASSERT_TRUE(open(markerList()));
    EXPECT_EQ(markerList()->geometry(), show::toQRect(TRect{120, 430, 520, 630}));
    EXPECT_TRUE(Form->Model().ProjectModified);
    // Moved while open; closing keeps this place.
    markerList()->move(140, 450);
    L.MarkerListeClick();
    EXPECT_FALSE(open(markerList()));
    L.ShowMarkerList(); // the marker commands' way: at its last place
    ASSERT_TRUE(open(markerList()));
    EXPECT_EQ(markerList()->pos(), QPoint(140, 450));
    L.ShowMarkerList(true, TRect{10, 20, 310, 220}); // an open list moves
    EXPECT_EQ(markerList()->geometry(), show::toQRect(TRect{10, 20, 310, 220}));

    // Closing keeps the last place for the next opening.
    L.ShowTitleEditor(true, TRect{50, 60, 250, 460});
    // The rectangle passed when closing is not stored; the last open place is kept.
    L.ShowTitleEditor(false, TRect{0, 0, 1, 1});
    settle();
    // After settle the title editor's global is null.
    EXPECT_EQ(slides::TrayTitleForm, nullptr);
    EXPECT_EQ(slides::TitleEditorRect, (TRect{50, 60, 250, 460}));
    // Reopened from the stored global.
    L.ShowTitleEditor(true, slides::TitleEditorRect);
    ASSERT_TRUE(open(slides::TrayTitleForm));
    EXPECT_EQ(slides::TrayTitleForm->frameGeometry(), show::toQRect(TRect{50, 60, 250, 460}));

    L.ShowTrayWindow(true, 30, 4, 600, 140);
    ASSERT_TRUE(open(slides::TrayForm));
    const QRect Tray = slides::TrayForm->frameGeometry();
    // Closed with zero width and top; the tray globals keep the values of the last opening.
    L.ShowTrayWindow(false, 0, 1, 0, 0);
    settle();
    // Reopened from the tray globals, in the call's order of left, rows, width and top.
    L.ShowTrayWindow(true, slides::TrayFormLeft, slides::TrayFormRows, slides::TrayFormWidth, slides::TrayFormTop);
    ASSERT_TRUE(open(slides::TrayForm));
    EXPECT_EQ(slides::TrayForm->frameGeometry(), Tray);
    EXPECT_EQ(slides::TrayFormRows, 4);

    // Shown and closed again within one step (a layout over another).
    L.ShowLightTable(true, TRect{100, 300, 400, 470});
    // Shown, closed and shown again before settle: the last call's place is the one used.
    L.ShowLightTable(false, TRect{});
    L.ShowLightTable(true, TRect{120, 310, 420, 480});
    ASSERT_TRUE(open(slides::DiaPultForm));
    EXPECT_EQ(slides::DiaPultForm->pos(), QPoint(120, 310));

    // The virtual screen keeps the place it is given even when closed.
    L.ShowVirtualScreen(true, 200, 250);
    ASSERT_TRUE(open(slides::VirtualScreen));
    EXPECT_EQ(slides::VirtualScreen->pos(), QPoint(200, 250));
    // Closed with a new place; SlideTools keeps it, and the next opening uses it.
    L.ShowVirtualScreen(false, 210, 260);
    settle();
    EXPECT_FALSE(open(slides::VirtualScreen));
    L.ShowVirtualScreen(true, Form->SlideTools().VirtualScreenPlace().X, Form->SlideTools().VirtualScreenPlace().Y);
    ASSERT_TRUE(open(slides::VirtualScreen));
    EXPECT_EQ(slides::VirtualScreen->pos(), QPoint(210, 260));

    // The main window stays on the screen whatever it is given, and takes
    // a width narrower than its tool bar's panels.
    L.SetPlacement(20, 30, 500);
    EXPECT_EQ(Form->frameGeometry(), QRect(20, 30, 500, Form->frameGeometry().height()));
    // Out-of-range values give left 0, a window moved up onto the screen's bottom edge, and a
    // width cut to the screen's.
    L.SetPlacement(-50, 100000, 100000);
    EXPECT_EQ(Form->frameGeometry().topLeft(), QPoint(0, screen().height() - Form->frameGeometry().height()));
    EXPECT_EQ(Form->frameGeometry().width(), screen().width());
    expectEveryWindowOnScreen();
}

TEST_F(WindowLayoutsTest, TheLayoutAndWindowMenusReachTheLayouts) {
    create();
    Form->MenuItem("Layout1").trigger();
    settle();
    EXPECT_FALSE(open(slides::TrayForm));
    Form->MenuItem("Layout2").trigger();
    EXPECT_TRUE(open(slides::TrayForm));
    EXPECT_FALSE(open(slides::VirtualScreen));
    Form->MenuItem("Layout3").trigger();
    EXPECT_TRUE(open(slides::VirtualScreen));
    Form->MenuItem("Layout4").trigger();
    EXPECT_TRUE(open(slides::DiaPultForm));
    EXPECT_FALSE(open(slides::TrayTitleForm));
    Form->MenuItem("SaveLayout").trigger(); // layout IV is the standard now
    Form->MenuItem("Layout5").trigger();
    EXPECT_TRUE(open(slides::TrayTitleForm));
    // The standard layout brings back IV, with the title editor closed and the light table open.
    Form->MenuItem("UserLayout").trigger();
    settle();
    EXPECT_FALSE(open(slides::TrayTitleForm));
    EXPECT_TRUE(open(slides::DiaPultForm));

    QAction& Item = Form->MenuItem("MarkerListe");
    Form->Model().ProjectModified = false;
    Item.trigger();
    EXPECT_TRUE(open(markerList()));
    EXPECT_TRUE(Form->Model().ProjectModified);
    // The Window menu sets its check marks as it is about to show; the signal is emitted by hand
    // here.
    emit Form->Menu("WindowMenu").aboutToShow();
    EXPECT_TRUE(Item.isChecked());
    Item.trigger();
    settle();
    EXPECT_FALSE(open(markerList()));
    emit Form->Menu("WindowMenu").aboutToShow();
    EXPECT_FALSE(Item.isChecked());
}

TEST_F(WindowLayoutsTest, AWindowTheWindowMenuOpensAtARememberedPlaceOverTheBarsStandsBelowThem) {
    create();
    // Layout I closes the virtual screen at (0, 0); the other places are
    // remembered from a main window that was lower than it is now.
    Form->MenuItem("Layout1").trigger();
    settle();
    // Each stored place has a top of 10, inside the main window's bars.
    layouts().ShowLightTable(false, TRect{200, 10, 700, 170});
    layouts().ShowTitleEditor(false, TRect{0, 10, 166, 500});
    layouts().ShowTrayWindow(false, 0, 3, 600, 10);
    layouts().ShowMarkerList(false, TRect{100, 10, 400, 160});
    // QRect::bottom() is the last row, so a top greater than it lies wholly below the bars.
    const int32_t BarsBottom = Form->frameGeometry().bottom();
    // The lambdas read the globals after each trigger, since a window's global may only be set
    // once its item opens it.
    const std::pair<const char*, QWidget* (*)()> Items[] = {
        {"VirtualScreenMenu", []() -> QWidget* { return slides::VirtualScreen; }},
        {"VirtualPult", []() -> QWidget* { return slides::DiaPultForm; }},
        {"TitleEditor", []() -> QWidget* { return slides::TrayTitleForm; }},
        {"VirtualTray", []() -> QWidget* { return slides::TrayForm; }}};
    for (const auto& [Item, Window] : Items) {
        Form->MenuItem(Item).trigger();
        ASSERT_TRUE(open(Window())) << Item;
        // The frame the window is to take starts below the bars.
        EXPECT_GT(show::PlannedFrameRect(*Window()).top(), BarsBottom) << Item;
    }
    Form->MenuItem("MarkerListe").trigger();
    ASSERT_TRUE(open(markerList()));
    EXPECT_GT(show::PlannedFrameRect(*markerList()).top(), BarsBottom);
}

TEST_F(WindowLayoutsTest, AProjectWithoutSettingsFileOpensAtTheArrangersDefaults) {
    create();
    // A locator position other than the default, saved with the project.
    arrangerForm().Model().LocateTo(12345);
    ASSERT_TRUE(Form->Model().SaveProject(project()));
    // Without its settings file the project opens at the arranger's defaults.
    fs::remove(cfg());
    Form->Model().LoadProject(project());
    settle();
    EXPECT_EQ(arrangerForm().Model().Locator(), 0) << "not where the project before stood";
}

} // namespace
