// The show program's windows on screens of several sizes under a window
// manager (openbox): the first start and layouts I to V on a small and a
// large screen, a project saved on a larger screen opened on a small one,
// and a first start with a larger font. Every frame stays on the screen,
// none covers another's title bar, and the windows of a layout lie beside
// and below each other, never on each other.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// Every frame of Frames (the main window's among them) on the screen,
/// none over another's title bar, and, for a layout, none on another.
void expectFitted(const TManagedDesktop& Desktop, const std::map<std::string, XWindow>& Frames,
                  const std::vector<std::string>& Titles, const std::string& Arranger,
                  bool Layout) {
    ASSERT_FALSE(Frames.empty()) << "the windows did not come to rest:"
                                 << shownWindows(Desktop.Display(), Titles);
    EXPECT_EQ(Frames.at(MainWindowTitle).width, Desktop.Width)
        << "the main window spans the screen";
    EXPECT_EQ(offScreen(Frames, Desktop.Width, Desktop.Height), "");
    EXPECT_EQ(coveredTitleBars(Desktop.Display(), Titles, Arranger), "");
    std::map<std::string, XWindow> Others = Frames;
    Others.erase(MainWindowTitle);
    EXPECT_EQ(overBars(Others, Frames.at(MainWindowTitle), ""), "");
    if (Layout)
        EXPECT_EQ(overlapping(Frames), "");
}

TEST(KaleonOnScreens, TheFirstStartAndEveryLayoutFitASmallAndALargeScreen) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    for (const auto& [Width, Height] : {std::pair{1280, 800}, std::pair{2560, 1440}}) {
        const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
        SCOPED_TRACE("a screen of " + Size);
        const fs::path Here = Home / Size;
        fs::create_directories(Here);
        const TManagedDesktop Desktop(Here, Width, Height);
        ASSERT_TRUE(Desktop.Running());
        // A first start: layout V, the standard layout.
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "kaleon", {});
        ASSERT_TRUE(Kaleon.Started());
        {
            SCOPED_TRACE("the first start");
            const std::vector<std::string> Titles =
                withTools(NoProjectArranger, ToolWindowTitles.size());
            expectFitted(Desktop, stillFrames(Kaleon, Titles), Titles, NoProjectArranger, true);
        }
        for (int Layout = 1; Layout <= 5; ++Layout) {
            SCOPED_TRACE("layout " + std::to_string(Layout));
            // Each layout shows one tool window more: I the controller
            // window, II the tray window, III the virtual screen, IV the
            // light table, V the title editor.
            const std::vector<std::string> Titles = withTools(NoProjectArranger, size_t(Layout));
            ASSERT_TRUE(chooseLayout(Kaleon, Layout))
                << shownWindows(Desktop.Display(),
                                withTools(NoProjectArranger, ToolWindowTitles.size()));
            expectFitted(Desktop, stillFrames(Kaleon, Titles), Titles, NoProjectArranger, true);
        }
    }
}

/// A layout saved on a 2560 x 1440 screen in the project's settings file:
/// the arranger 2500 wide at (40, 677), the controller window beside the
/// tool bar, the tray window top left, the light table at (1300, 474), the
/// virtual screen at (2200, 200) at a display scale of 1.6.
void writeLargerScreensLayout(const fs::path& Cfg) {
    writeIniIntegers(
        Cfg,
        {{"Environment", {{"LayoutValid", 1}}},
         {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 2560}}},
         {"ArrangerWindow", {{"Left", 40}, {"Top", 677}, {"Width", 2500}, {"VisibleTracks", 14}}},
         {"TrayEditor", {{"Left", 0}, {"Top", 165}, {"Width", 700}, {"Rows", 3}, {"Visible", 1}}},
         {"SlideSorter",
          {{"Left", 1300}, {"Top", 474}, {"Width", 1116}, {"Height", 102}, {"Visible", 1}}},
         {"StatusWindow",
          {{"Valid", 1},
           {"Left", 743},
           {"Top", 75},
           {"Width", 1811},
           {"Height", 64},
           {"Visible", 1}}},
         {"VirtualScreenWindow", {{"Left", 2200}, {"Top", 200}, {"Visible", 1}}},
         {"VirtualScreen", {{"ScreenScale", 1600}}}});
}

TEST(KaleonOnScreens, AProjectFromALargerScreenKeepsItsWindowsSizesClearOfEachOthersTitleBars) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home, 1280, 800);
    ASSERT_TRUE(Desktop.Running());
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    writeLargerScreensLayout(fs::path(Project.File).replace_extension(".cfg"));
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    const std::string Arranger = Project.File.filename().string();
    const std::vector<std::string> Titles{Arranger, "Controller", "Slide trays", "Light table",
                                          "Virtual screen"};
    const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
    expectFitted(Desktop, Frames, Titles, Arranger, false);
    // Moved onto this screen, each keeps its size: the virtual screen its
    // picture area of 192 x 128 at 1.6, the light table its cells.
    const std::vector<XWindow> Screen = findWindows(Desktop.Display(), "Virtual screen");
    ASSERT_EQ(Screen.size(), 1u);
    EXPECT_EQ((std::pair{Screen[0].width, Screen[0].height}), (std::pair{307, 205}))
        << "its frame " << placeText(Frames.at("Virtual screen"));
    const std::vector<XWindow> LightTable = findWindows(Desktop.Display(), "Light table");
    ASSERT_EQ(LightTable.size(), 1u);
    EXPECT_EQ((std::pair{LightTable[0].width, LightTable[0].height}), (std::pair{1116, 102}))
        << "its frame " << placeText(Frames.at("Light table"));
}

TEST(KaleonOnScreens, AFirstStartAtALargerFontGivesTheArrangerTheRoomTheScreenLeaves) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home, 1600, 1000);
    ASSERT_TRUE(Desktop.Running());
    // A font of 120 dpi scales every window by 1.25: a lane of 50 takes
    // 62.5 of the screen's pixels.
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon", {},
                          {{"QT_FONT_DPI", "120"}});
    ASSERT_TRUE(Kaleon.Started());
    const std::vector<std::string> Titles = withTools(NoProjectArranger, ToolWindowTitles.size());
    const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
    expectFitted(Desktop, Frames, Titles, NoProjectArranger, true);
    const XWindow& Arranger = Frames.at(NoProjectArranger);
    EXPECT_LT(Desktop.Height - (Arranger.top + Arranger.height), 63)
        << "a lane's room or more is left below " << placeText(Arranger);
}

} // namespace
