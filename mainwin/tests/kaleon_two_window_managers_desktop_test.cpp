// The show program's windows under two window managers, openbox and xfwm4,
// which answer a window's own size requests differently while the user
// holds an edge. A project spread over a 3840 x 2160 screen is opened on a
// 1366 x 768 one: every frame lies on the screen and none covers another's
// title bar, the marker list included once it opens; saved there unchanged,
// it keeps its places for the large screen, where it opens as it was. Then
// an edge of the arranger, the light table and the tray window is dragged,
// held still half a second and let go: each window draws the whole size
// the window manager gives it, snapped to whole lanes or cells.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "arranger/arranger_geometry.h"
#include "platform/ini_file.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// The layout a user spread over a 3840 x 2160 screen: the tray window top
/// left, the controller window, the virtual screen at three times its
/// picture area and the light table beside it, the title editor at the
/// right, the arranger below, 16 lanes high; the marker list closed at
/// layout V's place. Its second picture folder lies on that machine only.
const TIniIntegers LargeScreensLayout{
    {"Environment", {{"LayoutValid", 1}}},
    {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 3840}}},
    {"TrayEditor", {{"Left", 0}, {"Top", 180}, {"Width", 2300}, {"Rows", 4}, {"Visible", 1}}},
    {"StatusWindow",
     {{"Valid", 1}, {"Left", 2400}, {"Top", 180}, {"Width", 500}, {"Height", 88}, {"Visible", 1}}},
    {"VirtualScreenWindow", {{"Left", 3200}, {"Top", 180}, {"Visible", 1}}},
    {"SlideSorter",
     {{"Left", 2400}, {"Top", 400}, {"Width", 716}, {"Height", 340}, {"Visible", 1}}},
    {"TitleEditor",
     {{"Left", 3500}, {"Top", 800}, {"Width", 300}, {"Height", 1000}, {"Visible", 1}}},
    {"ArrangerWindow", {{"Left", 0}, {"Top", 1200}, {"Width", 3301}, {"VisibleTracks", 16}}},
    {"FindMarkerWindow",
     {{"Left", 100}, {"Top", 100}, {"Width", 300}, {"Height", 150}, {"Visible", 0}}},
    {"VirtualScreen", {{"ScreenScale", 3000}}}};
const std::string ElsewhereBitmaps = "/media/show-machine/Bitmaps/";

std::vector<std::string> withArranger(const std::string& Arranger,
                                      std::vector<std::string> Titles) {
    Titles.insert(Titles.begin(), Arranger);
    return Titles;
}

int32_t valueOf(const std::string& Section, const std::string& Key) {
    for (const auto& [Name, Keys] : LargeScreensLayout)
        for (const auto& [K, Value] : Keys)
            if (Name == Section && K == Key)
                return Value;
    return INT32_MIN;
}

/// The frame's corner of the window whose title holds Title stands where
/// the layout placed it (Section's Left and Top); what does not, for a
/// failure's message.
std::string misplaced(const std::map<std::string, XWindow>& Frames, const std::string& Title,
                      const std::string& Section) {
    const XWindow& Frame = Frames.at(Title);
    const std::pair Stored{valueOf(Section, "Left"), valueOf(Section, "Top")};
    if (std::pair{Frame.left, Frame.top} == Stored)
        return "";
    return "\n  " + placeText(Frame) + " stands not at " + std::to_string(Stored.first) + "," +
           std::to_string(Stored.second);
}

/// The lines of Text (coveredTitleBars') but those that end with Ending.
std::string withoutLinesEnding(const std::string& Text, const std::string& Ending) {
    std::string Kept;
    size_t Start = 0;
    while (Start < Text.size()) {
        const size_t End = std::min(Text.find('\n', Start + 1), Text.size());
        const std::string Line = Text.substr(Start, End - Start);
        if (Line.find(Ending) == std::string::npos)
            Kept += Line;
        Start = End;
    }
    return Kept;
}

/// Every frame on the screen and none over another's title bar or the main
/// window's bars. The marker list stays on top of the others: no frame
/// covers its title bar, where it lies.
void expectClear(const TManagedDesktop& Desktop, std::map<std::string, XWindow> Frames,
                 const std::vector<std::string>& Titles, const std::string& Arranger) {
    ASSERT_FALSE(Frames.empty()) << "the windows did not come to rest:"
                                 << shownWindows(Desktop.Display(), Titles);
    EXPECT_EQ(offScreen(Frames, Desktop.Width, Desktop.Height), "");
    EXPECT_EQ(withoutLinesEnding(coveredTitleBars(Desktop.Display(), Titles, Arranger),
                                 "covers Marker list's title bar"),
              "");
    const XWindow Main = Frames.at(MainWindowTitle);
    Frames.erase(MainWindowTitle);
    EXPECT_EQ(overBars(Frames, Main, ""), "");
}

/// A window's edge the user drags: the bottom or the right one.
enum class TEdge { Bottom, Right };

/// A window snapped as its own rules snap it: its inside's size.
using TSnapped = std::function<bool(int32_t Width, int32_t Height)>;

/// Where the pixels along the dragged edge of the inside first differ from
/// Before's; empty when they show the same (the window drew its whole
/// size: the strip along that edge is its status bar or last cells, as
/// before the drag). Strip pixels deep, along the whole edge.
std::string edgeDiffers(const WindowPixels& Before, const WindowPixels& After, TEdge Edge) {
    constexpr int32_t Strip = 3;
    if (Edge == TEdge::Bottom ? After.width != Before.width : After.height != Before.height)
        return "the other side changed too";
    for (int32_t Depth = 1; Depth <= Strip; ++Depth)
        for (int32_t Along = 0; Along < (Edge == TEdge::Bottom ? After.width : After.height);
             ++Along) {
            const auto at = [&](const WindowPixels& P) {
                return Edge == TEdge::Bottom ? P.at(Along, P.height - Depth)
                                             : P.at(P.width - Depth, Along);
            };
            if (at(Before) != at(After))
                return "at " + std::to_string(Along) + " along, " + std::to_string(Depth) +
                       " in from the edge";
        }
    return "";
}

/// Drags Title's edge by By pixels (away from the inside when positive),
/// holds it still half a second and lets go; then the window's inside is
/// snapped (Snapped) and shows along that edge what it showed before.
void expectDrawnWholeAfterAHeldDrag(const std::string& Display, const std::string& Title,
                                    TEdge Edge, int32_t By, const TSnapped& Snapped) {
    SCOPED_TRACE(Title + "'s " + (Edge == TEdge::Bottom ? "bottom" : "right") + " edge");
    const std::vector<XWindow> Shown = findWindows(Display, Title);
    ASSERT_EQ(Shown.size(), 1u);
    const XWindow Inside = Shown.front();
    const std::optional<XWindow> Frame = frameOf(Display, Inside);
    ASSERT_TRUE(Frame.has_value());
    const std::optional<WindowPixels> Before = grabWindow(Display, Inside);
    ASSERT_TRUE(Before.has_value());
    // Two pixels inside the frame's border below or right of the inside.
    const int32_t X =
        Edge == TEdge::Right ? Frame->left + Frame->width - 2 : Inside.left + Inside.width / 2;
    const int32_t Y =
        Edge == TEdge::Bottom ? Frame->top + Frame->height - 2 : Inside.top + Inside.height / 2;
    ASSERT_TRUE(dragAt(Display, X, Y, Edge == TEdge::Right ? X + By : X,
                       Edge == TEdge::Bottom ? Y + By : Y, 1, {}, 500));
    std::optional<WindowPixels> After;
    std::string Differs = "not grabbed";
    const bool Whole = untilDone(
        [&] {
            After = grabWindow(Display, Inside);
            if (!After || !Snapped(After->width, After->height))
                return false;
            Differs = edgeDiffers(*Before, *After, Edge);
            return Differs.empty();
        },
        shortPause);
    ASSERT_TRUE(After.has_value());
    EXPECT_TRUE(Whole) << "the window was " << Before->width << "x" << Before->height << ", now "
                       << After->width << "x" << After->height
                       << (Snapped(After->width, After->height) ? ", snapped" : ", not snapped")
                       << "; its edge differs " << Differs;
}

/// Opening the project names its second picture folder, which this machine
/// lacks, with the folder used in its place: the box is closed as a user
/// closes it.
void closeFolderNotice(const std::string& Display) {
    std::optional<XWindow> Box;
    ASSERT_TRUE(untilDone([&] { return (Box = MessageBoxShown(Display)).has_value(); }, shortPause));
    ASSERT_TRUE(untilDoneAsking([&] { return !MessageBoxShown(Display).has_value(); },
                                [&](bool) { pressKeys(Display, *Box, {"Return"}); }));
}

/// The project saved on the large screen, opened and saved unchanged on a
/// 1366 x 768 screen under Manager, its windows fitted clear of each
/// other's title bars; then the held drags; then opened on the large screen
/// again.
void runOnTwoScreens(TWindowManager Manager) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    if (Manager == TWindowManager::Xfwm4 && !Xfwm4Installed())
        GTEST_SKIP() << Xfwm4Missing;
    const fs::path Home = useFreshHome();
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    const fs::path Cfg = fs::path(Project.File).replace_extension(".cfg");
    writeIniIntegers(Cfg, LargeScreensLayout);
    {
        platform::IniFile Ini(Cfg);
        Ini.writeString("Path", "AltPicPath", ElsewhereBitmaps);
        Ini.updateFile();
    }
    const std::string Arranger = Project.File.filename().string();
    // The layout shows every tool window.
    const std::vector<std::string> Titles = withArranger(Arranger, ToolWindowTitles);
    {
        SCOPED_TRACE(std::string("1366 x 768 under ") + NameOf(Manager));
        const fs::path Here = Home / "small";
        fs::create_directories(Here);
        const TManagedDesktop Desktop(Here, 1366, 768, Manager);
        ASSERT_TRUE(Desktop.Running());
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "kaleon",
                              {Project.File.string()});
        ASSERT_TRUE(Kaleon.Started());
        closeFolderNotice(Desktop.Display());
        {
            SCOPED_TRACE("the project's layout fitted");
            expectClear(Desktop, stillFrames(Kaleon, Titles), Titles, Arranger);
        }
        {
            SCOPED_TRACE("saved unchanged");
            const fs::file_time_type Written = fs::last_write_time(Cfg);
            ASSERT_TRUE(untilDoneAsking([&] { return fs::last_write_time(Cfg) != Written; },
                                        [&](bool) { clickToolButton(Kaleon, 0, 2); }));
            EXPECT_EQ(changedIniIntegers(Cfg, LargeScreensLayout), "");
            EXPECT_EQ(platform::IniFile(Cfg).readString("Path", "AltPicPath", ""),
                      ElsewhereBitmaps);
        }
        {
            SCOPED_TRACE("the marker list opened by Marker > Find Marker");
            ASSERT_TRUE(
                untilDoneAsking([&] { return Kaleon.WaitForWindow("Marker list", 0).has_value(); },
                                [&](bool Again) { chooseMenuItem(Kaleon, 2, 0, Again); }));
            std::vector<std::string> WithList = Titles;
            WithList.push_back("Marker list");
            expectClear(Desktop, stillFrames(Kaleon, WithList), WithList, Arranger);
            // Closed again (kept on top, it may lie over an edge dragged below).
            ASSERT_TRUE(
                untilDoneAsking([&] { return !Kaleon.WaitForWindow("Marker list", 0).has_value(); },
                                [&](bool) {
                                    if (const auto List = Kaleon.WaitForWindow("Marker list", 0))
                                        pressKeys(Desktop.Display(), *List, {"alt+F4"});
                                }));
        }
        // The arranger reaches down to the screen's bottom: its edge goes
        // up. Its inside holds its rulers, its status bar and whole lanes;
        // the light table's whole cells 34 high; the tray window's columns
        // 52 wide beside 72 of spin buttons and tray letters.
        expectDrawnWholeAfterAHeldDrag(
            Desktop.Display(), Arranger, TEdge::Bottom, -30, [](int32_t, int32_t H) {
                return (H - arranger::ArrangerTopHeight - 19) % arranger::LaneHeight == 0;
            });
        expectDrawnWholeAfterAHeldDrag(Desktop.Display(), "Light table", TEdge::Bottom, 20,
                                       [](int32_t, int32_t H) { return H % 34 == 0; });
        expectDrawnWholeAfterAHeldDrag(Desktop.Display(), "Slide trays", TEdge::Right, -30,
                                       [](int32_t W, int32_t) { return (W - 72) % 52 == 0; });
    }
    {
        SCOPED_TRACE(std::string("3840 x 2160 under ") + NameOf(Manager));
        const fs::path Here = Home / "large";
        fs::create_directories(Here);
        const TManagedDesktop Desktop(Here, 3840, 2160, Manager);
        ASSERT_TRUE(Desktop.Running());
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Desktop.Display(), Here / "kaleon",
                              {Project.File.string()});
        ASSERT_TRUE(Kaleon.Started());
        closeFolderNotice(Desktop.Display());
        const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
        ASSERT_FALSE(Frames.empty()) << shownWindows(Desktop.Display(), Titles);
        EXPECT_EQ(misplaced(Frames, Arranger, "ArrangerWindow") +
                      misplaced(Frames, "Slide trays", "TrayEditor") +
                      misplaced(Frames, "Controller", "StatusWindow") +
                      misplaced(Frames, "Virtual screen", "VirtualScreenWindow") +
                      misplaced(Frames, "Light table", "SlideSorter") +
                      misplaced(Frames, "Slide titles", "TitleEditor"),
                  "");
        EXPECT_EQ(Frames.at(Arranger).width, valueOf("ArrangerWindow", "Width"));
        EXPECT_EQ(Frames.at(MainWindowTitle).width, 3840);
    }
}

TEST(KaleonOnTwoWindowManagers,
     UnderOpenboxALargeScreensLayoutFitsAndIsKeptAndHeldEdgesAreDrawnWhole) {
    runOnTwoScreens(TWindowManager::Openbox);
}

TEST(KaleonOnTwoWindowManagers,
     UnderXfwm4ALargeScreensLayoutFitsAndIsKeptAndHeldEdgesAreDrawnWhole) {
    runOnTwoScreens(TWindowManager::Xfwm4);
}

} // namespace
