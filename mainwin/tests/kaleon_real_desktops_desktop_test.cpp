// The show program on desktops as users have them: under icewm, whose task
// bar reserves the screen's foot as the panels of the large desktops do;
// on a screen split into a laptop's monitor and a projector beside it; with
// the screen designer's larger board; at 1280 x 720 with a larger font.
// Every frame stays inside the work area it stands on, none covers another's
// title bar, a window the user put on the projector stays there, and the
// arranger's lane buttons keep their captions readable.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "arranger/arranger_geometry.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

bool inside(const XWindow& Frame, const XWindow& Area) {
    return Frame.left >= Area.left && Frame.top >= Area.top &&
           Frame.left + Frame.width <= Area.left + Area.width &&
           Frame.top + Frame.height <= Area.top + Area.height;
}

/// The frames that do not lie inside Area, for a failure's message.
std::string outside(const std::map<std::string, XWindow>& Frames, const XWindow& Area) {
    std::string Text;
    for (const auto& [Title, Frame] : Frames)
        if (!inside(Frame, Area))
            Text += "\n  " + placeText(Frame) + " is not inside " + placeText(Area);
    return Text;
}

/// Every frame inside the work area, none over another's title bar nor
/// over the main window's bars, and, for a layout, none on another.
void expectClearInside(const std::string& Display, const std::map<std::string, XWindow>& Frames,
                       const std::vector<std::string>& Titles, const std::string& Arranger,
                       const XWindow& Area, bool Layout) {
    ASSERT_FALSE(Frames.empty()) << "the windows did not come to rest:"
                                 << shownWindows(Display, Titles);
    EXPECT_EQ(outside(Frames, Area), "");
    EXPECT_EQ(coveredTitleBars(Display, Titles, Arranger), "");
    std::map<std::string, XWindow> Others = Frames;
    Others.erase(MainWindowTitle);
    EXPECT_EQ(overBars(Others, Frames.at(MainWindowTitle), ""), "");
    if (Layout) {
        EXPECT_EQ(overlapping(Frames), "");
    }
}

/// The first start and layouts I to V on a screen of Width x Height under
/// icewm: inside its work area, clear of each other's title bars.
void expectInsideTheWorkArea(const fs::path& Home, int32_t Width, int32_t Height);

TEST(KaleonOnRealDesktops, UnderIcewmTheFirstStartAndEveryLayoutStayInsideTheTaskBarsWorkArea) {
    if (!WindowManagerInstalled(TWindowManager::Icewm))
        GTEST_SKIP() << WindowManagerMissing(TWindowManager::Icewm);
    const fs::path Root = useFreshHome();
    for (const auto& [Width, Height] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
        SCOPED_TRACE("a screen of " + Size);
        const fs::path Home = Root / Size;
        fs::create_directories(Home);
        expectInsideTheWorkArea(Home, Width, Height);
    }
}

void expectInsideTheWorkArea(const fs::path& Home, int32_t Width, int32_t Height) {
    const TManagedDesktop Desktop(Home, Width, Height, TWindowManager::Icewm);
    ASSERT_TRUE(Desktop.Running());
    const std::optional<XWindow> Area = WorkArea(Desktop.Display());
    ASSERT_TRUE(Area && Area->height < Desktop.Height) << "icewm reserved no task bar";
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon", {});
    ASSERT_TRUE(Kaleon.Started());
    {
        SCOPED_TRACE("the first start");
        const std::vector<std::string> Titles =
            withTools(NoProjectArranger, ToolWindowTitles.size());
        expectClearInside(Desktop.Display(), stillFrames(Kaleon, Titles), Titles,
                          NoProjectArranger, *Area, true);
    }
    for (int Layout = 1; Layout <= 5; ++Layout) {
        SCOPED_TRACE("layout " + std::to_string(Layout));
        const std::vector<std::string> Titles = withTools(NoProjectArranger, size_t(Layout));
        ASSERT_TRUE(chooseLayout(Kaleon, Layout))
            << shownWindows(Desktop.Display(), withTools(NoProjectArranger, ToolWindowTitles.size()));
        expectClearInside(Desktop.Display(), stillFrames(Kaleon, Titles), Titles,
                          NoProjectArranger, *Area, true);
    }
}

/// A laptop's screen and a projector beside it, taller, as xrandr splits
/// one screen of 2880 x 1024.
const TMonitor Laptop{1600, 900, 0, 0};
const TMonitor Projector{1280, 1024, 1600, 0};

XWindow areaOf(const TMonitor& M) {
    XWindow W;
    W.title = "the monitor";
    W.left = M.Left;
    W.top = M.Top;
    W.width = M.Width;
    W.height = M.Height;
    return W;
}

TEST(KaleonOnRealDesktops, TheVirtualScreenDraggedOntoTheProjectorStaysThereAndFitsOneMonitorLater) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    if (runProgram({"which", "xrandr"}).exitCode != 0)
        GTEST_SKIP() << "xrandr is missing (scripts/install-deps installs it)";
    const fs::path Home = useFreshHome();
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    const fs::path Cfg = fs::path(Project.File).replace_extension(".cfg");
    const std::string Arranger = Project.File.filename().string();
    const std::vector<std::string> Titles = withTools(Arranger, ToolWindowTitles.size());
    std::optional<XWindow> OnProjector;
    {
        SCOPED_TRACE("a laptop with a projector");
        const fs::path Here = Home / "two";
        fs::create_directories(Here);
        const TManagedDesktop Desktop(Here, 2880, 1024);
        ASSERT_TRUE(SplitIntoMonitors(Desktop, {Laptop, Projector}));
        {
            TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "first",
                                  {Project.File.string()});
            ASSERT_TRUE(Kaleon.Started());
            // The project has no layout of its own: the first start's,
            // on the laptop, where the main window stands.
            std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
            expectClearInside(Desktop.Display(), Frames, Titles, Arranger, areaOf(Laptop), true);
            ASSERT_FALSE(Frames.empty());
            // Dragged by its title bar onto the projector and let go there.
            const XWindow Screen = Frames.at("Virtual screen");
            const int32_t X = Screen.left + 40, Y = Screen.top + 8;
            ASSERT_TRUE(dragAt(Desktop.Display(), X, Y, X + (Projector.Left + 300 - Screen.left),
                               Y + (200 - Screen.top), 1, {}));
            Frames = stillFrames(Kaleon, Titles);
            ASSERT_FALSE(Frames.empty());
            OnProjector = Frames.at("Virtual screen");
            EXPECT_TRUE(inside(*OnProjector, areaOf(Projector)))
                << placeText(*OnProjector) << " after it was let go on the projector";
            const fs::file_time_type Written =
                fs::exists(Cfg) ? fs::last_write_time(Cfg) : fs::file_time_type::min();
            ASSERT_TRUE(untilDoneAsking(
                [&] { return fs::exists(Cfg) && fs::last_write_time(Cfg) != Written; },
                [&](bool) { clickToolButton(Kaleon, 0, 2); }));
        }
        SCOPED_TRACE("started again");
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "again",
                              {Project.File.string()});
        ASSERT_TRUE(Kaleon.Started());
        const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
        ASSERT_FALSE(Frames.empty()) << shownWindows(Desktop.Display(), Titles);
        EXPECT_EQ(placeText(Frames.at("Virtual screen")), placeText(*OnProjector));
        EXPECT_EQ(coveredTitleBars(Desktop.Display(), Titles, Arranger), "");
    }
    SCOPED_TRACE("the laptop alone");
    const fs::path Here = Home / "one";
    fs::create_directories(Here);
    const TManagedDesktop Desktop(Here, Laptop.Width, Laptop.Height);
    ASSERT_TRUE(Desktop.Running());
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    expectClearInside(Desktop.Display(), stillFrames(Kaleon, Titles), Titles, Arranger,
                      areaOf(Laptop), false);
}

// A laptop whose projector stands left of it or above it: the laptop's
// monitor, the primary one, is not at the screen's corner. A first start
// opens on the laptop, not on the projector the audience sees.
TEST(KaleonOnRealDesktops, TheFirstStartOpensOnThePrimaryMonitorWhenAProjectorStandsLeftOfItOrAbove) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    if (runProgram({"which", "xrandr"}).exitCode != 0)
        GTEST_SKIP() << "xrandr is missing (scripts/install-deps installs it)";
    struct TCase {
        const char* Name;
        TMonitor Primary;
        TMonitor Beside;
        int32_t Width;
        int32_t Height;
    };
    // The first monitor takes the screen's output: Qt's primary screen.
    const TCase Cases[] = {
        {"the projector on the left", {1600, 900, 1280, 0}, {1280, 1024, 0, 0}, 2880, 1024},
        {"the projector above", {1600, 900, 0, 1024}, {1280, 1024, 0, 0}, 1600, 1924},
    };
    const fs::path Root = useFreshHome();
    const std::vector<std::string> Titles = withTools(NoProjectArranger, ToolWindowTitles.size());
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const fs::path Home = Root / (Case.Primary.Left ? "left" : "above");
        fs::create_directories(Home);
        const TManagedDesktop Desktop(Home, Case.Width, Case.Height);
        ASSERT_TRUE(SplitIntoMonitors(Desktop, {Case.Primary, Case.Beside}));
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon", {});
        ASSERT_TRUE(Kaleon.Started());
        expectClearInside(Desktop.Display(), stillFrames(Kaleon, Titles), Titles, NoProjectArranger,
                          areaOf(Case.Primary), true);
    }
}

TEST(KaleonOnRealDesktops, TheScreenDesignersLargerBoardLeavesEveryTitleBarFree) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home, 1600, 1000);
    ASSERT_TRUE(Desktop.Running());
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    // The user's arrangement for a board of one screen: the virtual screen
    // above the arranger beside the tray window. The screen designer's
    // board of three screens by three grows it where it stands, over the
    // arranger's title bar.
    writeIniIntegers(
        fs::path(Project.File).replace_extension(".cfg"),
        {{"Environment", {{"LayoutValid", 1}}},
         {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 1600}}},
         {"TrayEditor", {{"Left", 0}, {"Top", 160}, {"Width", 800}, {"Rows", 3}, {"Visible", 1}}},
         {"VirtualScreenWindow", {{"Left", 900}, {"Top", 160}, {"Visible", 1}}},
         {"ArrangerWindow", {{"Left", 0}, {"Top", 360}, {"Width", 1600}, {"VisibleTracks", 10}}},
         {"VirtualScreen", {{"RealSizeX", 576}, {"RealSizeY", 384}, {"ScreenScale", 1000}}}});
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    const std::string Arranger = Project.File.filename().string();
    const std::vector<std::string> Titles{Arranger, "Slide trays", "Virtual screen"};
    expectClearInside(Desktop.Display(), stillFrames(Kaleon, Titles), Titles, Arranger,
                      areaOf(TMonitor{Desktop.Width, Desktop.Height, 0, 0}), false);
}

/// Layout V as a first start on a 1920 x 1080 screen places it.
const TIniIntegers FullHdLayout{
    {"Environment", {{"LayoutValid", 1}}},
    {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 1920}}},
    {"ArrangerWindow", {{"Left", 168}, {"Top", 337}, {"Width", 1752}, {"VisibleTracks", 12}}},
    {"TrayEditor", {{"Left", 0}, {"Top", 179}, {"Width", 852}, {"Rows", 3}, {"Visible", 1}}},
    {"SlideSorter",
     {{"Left", 1088}, {"Top", 179}, {"Width", 816}, {"Height", 102}, {"Visible", 1}}},
    {"StatusWindow",
     {{"Valid", 1}, {"Left", 743}, {"Top", 90}, {"Width", 1171}, {"Height", 64}, {"Visible", 1}}},
    {"TitleEditor", {{"Left", 0}, {"Top", 337}, {"Width", 166}, {"Height", 718}, {"Visible", 1}}},
    {"VirtualScreenWindow", {{"Left", 880}, {"Top", 179}, {"Visible", 1}}}};

// Opened on a 1280 x 720 screen under icewm (whose frames are taller than
// those the layout was made with), a layout from a 1920 x 1080 one has no
// room: every window comes onto the work area clear of the others' title
// bars, the arranger with the room a first start there gives it; saved
// unchanged, the project keeps its places for the larger screen.
TEST(KaleonOnRealDesktops, AProjectFromAFullHdScreenGivesTheArrangerAFirstStartsRoomOnASmallOne) {
    if (!WindowManagerInstalled(TWindowManager::Icewm))
        GTEST_SKIP() << WindowManagerMissing(TWindowManager::Icewm);
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home, 1280, 720, TWindowManager::Icewm);
    ASSERT_TRUE(Desktop.Running());
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    writeIniIntegers(fs::path(Project.File).replace_extension(".cfg"), FullHdLayout);
    XWindow FirstStart;
    {
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "first", {});
        ASSERT_TRUE(Kaleon.Started());
        const std::vector<std::string> Titles = withTools(NoProjectArranger, ToolWindowTitles.size());
        const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
        ASSERT_FALSE(Frames.empty()) << shownWindows(Desktop.Display(), Titles);
        FirstStart = Frames.at(NoProjectArranger);
    }
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "project",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    const std::string Arranger = Project.File.filename().string();
    const std::vector<std::string> Titles = withTools(Arranger, ToolWindowTitles.size());
    const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
    const std::optional<XWindow> Area = WorkArea(Desktop.Display());
    ASSERT_TRUE(Area);
    expectClearInside(Desktop.Display(), Frames, Titles, Arranger, *Area, false);
    ASSERT_FALSE(Frames.empty());
    const XWindow& Shown = Frames.at(Arranger);
    EXPECT_GE(Shown.width, FirstStart.width) << placeText(Shown) << " against " << placeText(FirstStart);
    EXPECT_GE(Shown.height, FirstStart.height) << placeText(Shown) << " against " << placeText(FirstStart);
    // Saved unchanged here, it keeps its places for the larger screen.
    const fs::path Cfg = fs::path(Project.File).replace_extension(".cfg");
    const fs::file_time_type Written = fs::last_write_time(Cfg);
    ASSERT_TRUE(untilDoneAsking([&] { return fs::last_write_time(Cfg) != Written; },
                                [&](bool) { clickToolButton(Kaleon, 0, 2); }));
    EXPECT_EQ(changedIniIntegers(Cfg, FullHdLayout), "");
}

/// The rows of a column of the window's pixels (Left to Right) that hold a
/// lane button's caption (blue audio, red slide, green aux lanes), as runs
/// from top to bottom: [top, bottom).
std::vector<std::pair<int32_t, int32_t>> captionRuns(const WindowPixels& Pixels, int32_t Left,
                                                    int32_t Right, int32_t Top, int32_t Bottom) {
    const auto caption = [](uint32_t P) {
        const int R = int(P >> 16) & 0xFF, G = int(P >> 8) & 0xFF, B = int(P) & 0xFF;
        return B - std::max(R, G) > 60 || R - std::max(G, B) > 60 || G - std::max(R, B) > 40;
    };
    std::vector<std::pair<int32_t, int32_t>> Runs;
    for (int32_t Y = Top; Y < Bottom; ++Y) {
        bool Any = false;
        for (int32_t X = Left; X < Right && !Any; ++X)
            Any = caption(Pixels.at(X, Y));
        if (!Any)
            continue;
        if (!Runs.empty() && Runs.back().second == Y)
            Runs.back().second = Y + 1;
        else
            Runs.emplace_back(Y, Y + 1);
    }
    return Runs;
}

TEST(KaleonOnRealDesktops, AtALargerFontOnASmallScreenEveryLaneButtonIsAsTallAsItsCaption) {
    if (!WindowManagerInstalled(TWindowManager::Icewm))
        GTEST_SKIP() << WindowManagerMissing(TWindowManager::Icewm);
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home, 1280, 720, TWindowManager::Icewm);
    ASSERT_TRUE(Desktop.Running());
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Home / "kaleon", {},
                          {{"QT_FONT_DPI", "120"}});
    ASSERT_TRUE(Kaleon.Started());
    const std::vector<std::string> Titles = withTools(NoProjectArranger, ToolWindowTitles.size());
    ASSERT_FALSE(stillFrames(Kaleon, Titles).empty()) << shownWindows(Desktop.Display(), Titles);
    const std::optional<XWindow> Arranger = Kaleon.WaitForWindow(NoProjectArranger, WaitCapMs);
    ASSERT_TRUE(Arranger);
    const std::optional<WindowPixels> Pixels = grabWindow(Desktop.Display(), *Arranger);
    ASSERT_TRUE(Pixels);
    // The lane buttons stand at the window's right edge, below the rulers
    // and above the status bar (a font of 120 dpi scales both by 1.25). The
    // captions of 7 points are 8 pixels or more high there (a capital's
    // height): a caption that lost them cannot be read.
    constexpr int32_t CaptionHeight = 8;
    const int32_t Top = arranger::ArrangerTopHeight * 5 / 4;
    const int32_t Bottom = Pixels->height - 19 * 5 / 4;
    const int32_t Right = Pixels->width;
    // Columns of buttons: the stretches of the right part holding captions
    // (a caption's glyphs a few pixels apart belong to one).
    std::vector<std::pair<int32_t, int32_t>> Columns;
    for (int32_t X = Right - 140; X < Right; ++X) {
        if (captionRuns(*Pixels, X, X + 1, Top, Bottom).empty())
            continue;
        if (!Columns.empty() && X - Columns.back().second <= 4)
            Columns.back().second = X + 1;
        else
            Columns.emplace_back(X, X + 1);
    }
    std::string Faults;
    int Captions = 0;
    for (const auto& [Left, ColumnRight] : Columns) {
        const auto Runs = captionRuns(*Pixels, Left, ColumnRight, Top, Bottom);
        for (size_t I = 0; I < Runs.size(); ++I) {
            ++Captions;
            const int32_t Height = Runs[I].second - Runs[I].first;
            if (Height < CaptionHeight)
                Faults += "\n  a caption " + std::to_string(Height) + " pixels high at " +
                          std::to_string(Left) + "," + std::to_string(Runs[I].first);
            // The next button's caption starts a button's height lower: at
            // least the caption's and the buttons' edges.
            if (I + 1 < Runs.size() && Runs[I + 1].first - Runs[I].first < Height + 2)
                Faults += "\n  a button " + std::to_string(Runs[I + 1].first - Runs[I].first) +
                          " pixels high at " + std::to_string(Left) + "," +
                          std::to_string(Runs[I].first) + " for a caption of " +
                          std::to_string(Height);
        }
    }
    EXPECT_EQ(Captions, 28) << "captions told apart in " << Columns.size() << " columns" << Faults;
    EXPECT_EQ(Faults, "");
}

} // namespace
