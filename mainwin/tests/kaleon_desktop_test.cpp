// The show program as a user starts it, `kaleon PROJECT.kl5`, under a
// private X server on the virtual sound device: on a project whose slide
// cue shows a picture at the locator, the virtual screen's window holds
// that picture (its pixels, read back from the server, are the picture
// mixer's for the locator's time), and after playing, what the card played
// is the mix of the same range, byte for byte, as sox makes it.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "arranger/arranger_geometry.h"
#include "control/show_file_lines.h"
#include "platform/ini_file.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// Within a few steps of each other in every channel.
bool near(uint32_t A, uint32_t B) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 4)
            return false;
    return true;
}

/// The centres of the picture's four quarters, as fractions of its size.
constexpr double Quarters[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

/// The window shows the mixed picture: each quarter's centre holds the
/// colour the mixer gave it, and that colour is no black.
bool showsPicture(const WindowPixels& Shown, const QImage& Mixed) {
    for (const auto& Q : Quarters) {
        const uint32_t Want = Mixed.pixel(int(Q[0] * Mixed.width()), int(Q[1] * Mixed.height())) & 0xFFFFFF;
        if (Want == 0 || !near(Shown.at(int(Q[0] * Shown.width), int(Q[1] * Shown.height)), Want))
            return false;
    }
    return true;
}

/// The quarters' centres, shown and wanted, for a failure's message.
std::string quarterColours(const std::optional<WindowPixels>& Shown, const QImage& Mixed) {
    std::string Text;
    char Line[64];
    for (const auto& Q : Quarters) {
        const uint32_t Want = Mixed.pixel(int(Q[0] * Mixed.width()), int(Q[1] * Mixed.height())) & 0xFFFFFF;
        const uint32_t Got = Shown ? Shown->at(int(Q[0] * Shown->width), int(Q[1] * Shown->height)) : 0xFFFFFFFFu;
        std::snprintf(Line, sizeof Line, " shown %06X, mixed %06X;", unsigned(Got), unsigned(Want));
        Text += Line;
    }
    return Text;
}

TEST(KaleonOnADesktop, TheVirtualScreenShowsTheSlideAtTheLocatorAndTheCardPlaysTheMix) {
    if (!xToolsInstalled())
        GTEST_SKIP() << "Xvfb, xwininfo, xdotool or ffmpeg is missing (scripts/install-deps installs them)";
    const fs::path Home = useFreshHome();
    XServer X(Home / "xvfb.log");
    ASSERT_FALSE(X.display().empty());
    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));
    const QImage Mixed = MixedPictureAt(Project, 0);

    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    // A first start: layout V, with the virtual screen among its windows.
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
    ASSERT_TRUE(Kaleon.WaitForWindow("KALEON Virtual screen", WaitCapMs)) << Kaleon.LogText() << X.state();

    // The screen's timer draws the locator's slides within a tick or two.
    // The main window takes the focus each time: a slide window that the
    // layout shows later may take it, and an active slide window shows its
    // own selection instead. Both windows are looked up afresh each round:
    // placing a layout may give a window a new native window on a slow
    // machine after it was first found.
    std::optional<WindowPixels> Shown;
    std::string Step;
    const auto Guard = std::chrono::steady_clock::now() + WaitCap;
    for (;;) {
        const auto Main = Kaleon.WaitForMainWindow(0);
        const auto Screen = Kaleon.WaitForWindow("KALEON Virtual screen", 0);
        Shown.reset();
        if (!Main || !Screen)
            Step = "a window is not shown";
        else if (!focusWindow(X.display(), *Main))
            Step = "the main window took no focus";
        else if (!(Shown = grabWindow(X.display(), *Screen)))
            Step = "the screen's grab failed";
        else if (showsPicture(*Shown, Mixed))
            break;
        else
            Step = "the screen shows other pixels";
        ASSERT_LT(std::chrono::steady_clock::now(), Guard)
            << "the virtual screen does not show the slide's picture (" << Step << "):"
            << quarterColours(Shown, Mixed) << "\n"
            << Kaleon.LogText() << X.state();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // Space in the main window plays from the locator; the stop cue ends it.
    const auto Main = Kaleon.WaitForMainWindow(WaitCapMs);
    ASSERT_TRUE(Main);
    ASSERT_TRUE(pressKeys(X.display(), *Main, {"space"}));
    const size_t Bytes = size_t(Project.StopMs) * 44100 / 1000 * 4;
    const auto PlayGuard = std::chrono::steady_clock::now() + WaitCap;
    while (Kaleon.Captured().size() < Bytes) {
        ASSERT_LT(std::chrono::steady_clock::now(), PlayGuard)
            << "played " << Kaleon.Captured().size() << " of " << Bytes << " bytes\n"
            << Kaleon.LogText();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // While it played the screen followed the show: the slide still stands.
    const auto Screen = Kaleon.WaitForWindow("KALEON Virtual screen", WaitCapMs);
    ASSERT_TRUE(Screen);
    ASSERT_TRUE((Shown = grabWindow(X.display(), *Screen)));
    EXPECT_TRUE(showsPicture(*Shown, Mixed));

    // The program ends as its close button ends it; the card played nothing
    // past the stop.
    Kaleon.Process().signal(SIGTERM);
    ASSERT_EQ(Kaleon.Process().wait(WaitCapMs), std::optional<int>(0)) << Kaleon.LogText();
    const std::vector<uint8_t> Played = Kaleon.Captured();
    const fs::path Mix = Home / "mix.raw";
    ASSERT_EQ(runProgramTo({"sox", Project.Wave.string(), "-t", "raw", "-", "pad",
                            std::to_string(Project.SampleStartMs / 1000.0),
                            std::to_string((Project.StopMs - Project.SampleStartMs) / 1000.0 - 1.0)},
                           Mix),
              0);
    const std::vector<uint8_t> Expected = [&] {
        std::ifstream In(Mix, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
    }();
    ASSERT_EQ(Expected.size(), Bytes);
    ASSERT_EQ(Played.size(), Bytes);
    const auto Mismatch = std::mismatch(Played.begin(), Played.end(), Expected.begin());
    EXPECT_TRUE(Mismatch.first == Played.end()) << "first difference at byte " << (Mismatch.first - Played.begin());
}

} // namespace

// The show program under a window manager (openbox), saved, quit and started
// again three times: every window's frame comes back where it was, the
// project keeps what it was saved with, the marker lines on the ruler and
// on the lanes stand at the same x, and neither the first start nor layouts
// I to V leave a window over the main window's menu and tool bar.
namespace {

/// The marker list's window, by a part of its title.
const char* const MarkerList = "Marker list";

/// The frames' places and sizes by title (window ids change each start).
using TPlaces = std::map<std::string, std::array<int32_t, 4>>;
TPlaces placesOf(const std::map<std::string, XWindow>& Frames) {
    TPlaces Places;
    for (const auto& [Title, Frame] : Frames)
        Places[Title] = {Frame.left, Frame.top, Frame.width, Frame.height};
    return Places;
}

/// The x of every marker line the window shows: the centres of the runs of
/// the markers' colour in each row (a ruler's flag is a run of seven
/// pixels around its line, a lane's dotted line one pixel).
std::set<int32_t> markerLines(const WindowPixels& Shown, uint32_t Colour) {
    std::set<int32_t> Lines;
    for (int32_t Y = 0; Y < Shown.height; ++Y)
        for (int32_t X = 0; X < Shown.width;) {
            int32_t End = X;
            while (End < Shown.width && near(Shown.at(End, Y), Colour))
                ++End;
            if (End > X)
                Lines.insert((X + End - 1) / 2);
            X = End + 1;
        }
    return Lines;
}

/// The project file's lines as the program reads them, without the
/// identification line: each save enciphers the lines and names itself from
/// the time of the save.
std::vector<std::string> projectLines(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    std::vector<std::string> Lines = control::DecipherShowFile(std::string(std::istreambuf_iterator<char>(In), {}));
    std::erase_if(Lines, [](const std::string& Line) { return Line.starts_with("KaleonID"); });
    return Lines;
}

TEST(KaleonOnADesktop, WindowsComeBackWhereTheyWereAndLayoutsKeepOffTheMainWindowsBars) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home);
    ASSERT_TRUE(Desktop.Running());
    const XServer& X = Desktop.X;
    const int32_t ScreenWidth = Desktop.Width;
    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));
    std::vector<std::string> FirstSaved;

    // The arranger's caption names the project.
    const std::string Arranger = Project.File.filename().string();
    std::vector<std::string> Shown{Arranger};
    Shown.insert(Shown.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    std::map<std::string, XWindow> Saved;
    for (int Round = 0; Round < 4; ++Round) {
        SCOPED_TRACE("start " + std::to_string(Round + 1));
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon", {Project.File.string()});
        ASSERT_TRUE(Kaleon.Started());
        const auto Main = Kaleon.WaitForMainWindow(WaitCapMs);
        ASSERT_TRUE(Main) << Kaleon.LogText();
        std::optional<XWindow> MainFrame;
        std::map<std::string, XWindow> Frames;
        // Every window shows, framed. At the first start layout V is placed
        // again below the main window's real height once the window manager
        // framed it (the main window then spans the screen); after a
        // restart, each window stands where it was saved.
        const auto placed = [&] {
            const auto Now = Kaleon.WaitForMainWindow(0); // at its present size
            MainFrame = Now ? frameOf(X.display(), *Now) : std::nullopt;
            Frames = framesOf(X.display(), Shown);
            if (!MainFrame || Frames.empty())
                return false;
            return Saved.empty() ? MainFrame->width == ScreenWidth && overBars(Frames, *MainFrame, Arranger).empty()
                                 : placesOf(Frames) == placesOf(Saved);
        };
        // At the first start no window covers another's title bar either.
        const auto placedFirst = [&] {
            return placed() && (Round > 0 || coveredTitleBars(X.display(), Shown, Arranger).empty());
        };
        ASSERT_TRUE(untilDone(placedFirst, shortPause)) << [&] {
            std::string Text = "the windows are not where they belong:";
            if (MainFrame)
                Text += "\n  the main window at " + placeText(*MainFrame) + overBars(Frames, *MainFrame, Arranger) +
                        coveredTitleBars(X.display(), Shown, Arranger);
            for (const auto& [Title, Frame] : Saved)
                Text += "\n  saved " + placeText(Frame) +
                        (Frames.count(Title) ? ", now " + placeText(Frames[Title]) : ", not shown");
            return Text + "\n" + Kaleon.LogText();
        }();
        EXPECT_EQ(overBars(Frames, *MainFrame, Arranger), "");

        // Time maps to x alike on the ruler and on every lane: each marker
        // is one line through the arranger.
        const auto ArrangerWindow = Kaleon.WaitForWindow(Arranger, WaitCapMs);
        ASSERT_TRUE(ArrangerWindow);
        std::set<int32_t> Lines;
        ASSERT_TRUE(untilDone(
            [&] {
                const std::optional<WindowPixels> Pixels = grabWindow(X.display(), *ArrangerWindow);
                return Pixels && (Lines = markerLines(*Pixels, Project.MarkerColour)).size() == Project.MarkerMs.size();
            },
            shortPause))
            << Lines.size() << " marker lines for " << Project.MarkerMs.size() << " markers";
        if (Round == 3)
            break;

        // File is the first menu, Marker the third, Layout the fourth.
        const auto menu = [&](int Right, int Down, bool Again) { return chooseMenuItem(Kaleon, Right, Down, Again); };
        if (Round == 0) {
            for (int Layout = 1; Layout <= 5; ++Layout) {
                SCOPED_TRACE("layout " + std::to_string(Layout));
                // Each layout shows one window more: I the controller window
                // and the arranger, II the tray window, III the virtual
                // screen, IV the light table, V the title editor. Once the
                // others are closed, none stands over the bars, and none
                // covers another's title bar (or the arranger's rulers).
                std::vector<std::string> Expected{Arranger};
                Expected.insert(Expected.end(), ToolWindowTitles.begin(),
                                ToolWindowTitles.begin() + Layout);
                const auto laidOut = [&] {
                    Frames = framesOf(X.display(), Expected);
                    for (const std::string& Tool : ToolWindowTitles)
                        if (std::find(Expected.begin(), Expected.end(), Tool) == Expected.end() &&
                            !findWindows(X.display(), Tool).empty())
                            return false;
                    return !Frames.empty() && overBars(Frames, *MainFrame, Arranger).empty() &&
                           coveredTitleBars(X.display(), Expected, Arranger).empty();
                };
                ASSERT_TRUE(untilDoneAsking(laidOut, [&](bool Again) { menu(3, Layout - 1, Again); }))
                    << shownWindows(X.display(), Shown) << overBars(Frames, *MainFrame, Arranger)
                    << coveredTitleBars(X.display(), Expected, Arranger) << "\n"
                    << Kaleon.LogText();
                if (Layout != 1)
                    continue;
                // Layout I closed the virtual screen at (0, 0): Window >
                // Virtual screen (the Window menu's seventh item) opens it
                // below the bars.
                const std::vector<std::string> Screen{"Virtual screen"};
                ASSERT_TRUE(untilDoneAsking(
                    [&] {
                        Frames = framesOf(X.display(), Screen);
                        return !Frames.empty() && overBars(Frames, *MainFrame, Arranger).empty();
                    },
                    [&](bool Again) {
                        if (Again && !framesOf(X.display(), Screen).empty())
                            return; // open, though not yet in its place
                        menu(5, 6, Again);
                    }))
                    << shownWindows(X.display(), Screen) << overBars(Frames, *MainFrame, Arranger);
            }
            // The marker list (Marker > Find) comes back with the project.
            Shown.push_back(MarkerList);
            ASSERT_TRUE(untilDoneAsking([&] { return !framesOf(X.display(), Shown).empty(); }, [&](bool Again) { menu(2, 0, Again); }))
                << "no marker list\n"
                << Kaleon.LogText();
        }

        // File > Save (its fifth item), then the program ends as its close
        // button ends it: nothing is left to ask. The save stores where the
        // windows stand, so it waits until none moves any more (the marker
        // list just opened may still be placed below the bars).
        ASSERT_FALSE(stillFrames(Kaleon, Shown).empty()) << shownWindows(X.display(), Shown);
        const auto Before = fs::last_write_time(Project.File);
        ASSERT_TRUE(untilDoneAsking([&] { return fs::last_write_time(Project.File) != Before; }, [&](bool Again) { menu(0, 5, Again); }))
            << Kaleon.LogText();
        ASSERT_TRUE(placed());
        Saved = Frames;
        Kaleon.Process().signal(SIGTERM);
        ASSERT_EQ(Kaleon.Process().wait(WaitCapMs), std::optional<int>(0)) << Kaleon.LogText();
        // Lane titles, markers and every element come back as saved: a
        // project saved again unchanged is the same file.
        const fs::path Copy = Home / ("saved-" + std::to_string(Round + 1) + ".kl5");
        fs::copy_file(Project.File, Copy);
        if (Round == 0)
            FirstSaved = projectLines(Project.File);
        else
            EXPECT_EQ(projectLines(Project.File), FirstSaved)
                << "the project changed by saving it again: saved-1.kl5 and " << Copy.filename() << " in " << Home
                << " (KALEON_KEEP_TEST_HOME=1 keeps them)";
    }
}

/// The layout a project saved on a 1920 x 1200 screen keeps in its settings
/// file: an arranger 1901 pixels wide below the tray window and the light
/// table side by side, the controller window near the bottom, the virtual
/// screen at the right edge; the picture mixer at its largest (Bitmaps,
/// 1536 x 1024), and the options dialog opening at its Screen page.
void writeLargerScreensLayout(const fs::path& Cfg) {
    platform::IniFile Ini(Cfg);
    const std::pair<const char*, std::vector<std::pair<const char*, int32_t>>> Sections[] = {
        {"Environment", {{"LayoutValid", 1}}},
        {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 1920}}},
        {"ArrangerWindow", {{"Left", 19}, {"Top", 233}, {"Width", 1901}, {"VisibleTracks", 18}}},
        {"TrayEditor", {{"Left", 0}, {"Top", 75}, {"Width", 1200}, {"Rows", 3}, {"Visible", 1}}},
        {"SlideSorter", {{"Left", 1220}, {"Top", 75}, {"Width", 680}, {"Height", 133}, {"Visible", 1}}},
        {"StatusWindow", {{"Valid", 1}, {"Left", 700}, {"Top", 1080}, {"Width", 1210}, {"Height", 88}, {"Visible", 1}}},
        {"VirtualScreenWindow", {{"Left", 1700}, {"Top", 75}, {"Visible", 1}}},
        {"VirtualScreen", {{"PicMixBigMode", 1}, {"PicMixScale", 8}}},
        {"General", {{"OptionPage", 7}}}};
    for (const auto& [Section, Values] : Sections)
        for (const auto& [Key, Value] : Values)
            Ini.writeInteger(Section, Key, Value);
    Ini.updateFile();
}

// A start without a project gives every window back the frame it had at the
// first start (the standard layout, the virtual screen at its scale); a
// project saved on a larger screen opens with its own windows fitted to this
// one, off the main window's bars; the virtual screen at its largest picture
// size, and brought back from it by the options, stays off them too; the
// arranger's top edge dragged up or down leaves its bottom edge where it was.
TEST(KaleonOnADesktop, LayoutsFromElsewhereAreFittedAndEveryPlaceKeepsOffTheBars) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    const TManagedDesktop Desktop(Home);
    ASSERT_TRUE(Desktop.Running());
    const XServer& X = Desktop.X;
    const int32_t ScreenWidth = Desktop.Width, ScreenHeight = Desktop.Height;

    // Without a project the arranger's caption names none.
    std::vector<std::string> Standard{"KALEON :"};
    Standard.insert(Standard.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    TPlaces First;
    for (int Start = 0; Start < 2; ++Start) {
        SCOPED_TRACE("start " + std::to_string(Start + 1) + " without a project");
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon", {});
        ASSERT_TRUE(Kaleon.Started());
        std::optional<XWindow> MainFrame;
        std::map<std::string, XWindow> Frames;
        TPlaces Last;
        // Placed once framed, and still: the same places twice running.
        const auto settled = [&] {
            const auto Main = Kaleon.WaitForMainWindow(0);
            MainFrame = Main ? frameOf(X.display(), *Main) : std::nullopt;
            Frames = framesOf(X.display(), Standard);
            if (!MainFrame || Frames.empty() || MainFrame->width != ScreenWidth ||
                !overBars(Frames, *MainFrame, "").empty() ||
                !coveredTitleBars(X.display(), Standard, "KALEON :").empty()) {
                Last.clear();
                return false;
            }
            const bool Still = placesOf(Frames) == Last;
            Last = placesOf(Frames);
            return Still && (First.empty() || Last == First);
        };
        ASSERT_TRUE(untilDone(settled, [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); })) << [&] {
            std::string Text =
                shownWindows(X.display(), Standard) + coveredTitleBars(X.display(), Standard, "KALEON :");
            if (MainFrame)
                Text += overBars(Frames, *MainFrame, "");
            for (const auto& [Title, Place] : First)
                Text += "\n  at the first start " + Title + " at " + std::to_string(Place[0]) + "," +
                        std::to_string(Place[1]) + " " + std::to_string(Place[2]) + "x" + std::to_string(Place[3]);
            return Text + "\n" + Kaleon.LogText();
        }();
        if (Start == 0)
            First = Last;
        Kaleon.Process().signal(SIGTERM);
        ASSERT_EQ(Kaleon.Process().wait(WaitCapMs), std::optional<int>(0)) << Kaleon.LogText();
    }

    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));
    writeLargerScreensLayout(fs::path(Project.File).replace_extension(".cfg"));
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    const std::string Arranger = Project.File.filename().string();
    const std::string Screen = "Virtual screen";
    const std::vector<std::string> Fitted{Arranger, "Controller", "Slide trays", "Light table", Screen};
    std::optional<XWindow> MainFrame;
    std::map<std::string, XWindow> Frames;
    // The same windows open, each on the screen, none over the bars (nor
    // the arranger); the virtual screen at its largest.
    const auto offTheBars = [&](const std::vector<std::string>& Titles) {
        const auto Main = Kaleon.WaitForMainWindow(0);
        MainFrame = Main ? frameOf(X.display(), *Main) : std::nullopt;
        Frames = framesOf(X.display(), Titles);
        return MainFrame && !Frames.empty() && MainFrame->width == ScreenWidth &&
               offScreen(Frames, ScreenWidth, ScreenHeight).empty() && overBars(Frames, *MainFrame, "").empty();
    };
    const auto notOffTheBars = [&](const std::vector<std::string>& Titles) {
        std::string Text = shownWindows(X.display(), Titles) + offScreen(Frames, ScreenWidth, ScreenHeight);
        if (MainFrame)
            Text += overBars(Frames, *MainFrame, "");
        return Text + "\n" + Kaleon.LogText();
    };
    ASSERT_TRUE(untilDone(
        [&] { return offTheBars(Fitted) && Frames[Screen].width > ScreenWidth / 2; }, shortPause))
        << notOffTheBars(Fitted);

    // The options bring the picture mixer back to cache pictures: on the
    // Screen page, the focus goes back past Defaults, Help, Cancel, OK and
    // the mixer's sizes to the mode's buttons, then up to the first, and
    // Return is OK.
    const std::vector<std::string> Back{"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                        "shift+Tab", "Up",        "Return"};
    ASSERT_TRUE(untilDoneAsking([&] { return offTheBars({Screen}) && Frames[Screen].width < ScreenWidth / 4; },
                                [&](bool Again) {
                                    chooseMenuItem(Kaleon, 1, 0, Again);
                                    if (const auto Dialog = Kaleon.WaitForWindow("Options", WaitCapMs))
                                        pressKeys(X.display(), *Dialog, Back);
                                }))
        << notOffTheBars({Screen});

    // Alt and the right button resize a window under openbox from the edge
    // nearest the press: the top edge from the arranger's upper part, left
    // of the middle, where no window kept on top stands over it (the
    // virtual screen of the first start's arrangement this screen gets).
    for (const int32_t Dragged : {-120, 120}) {
        SCOPED_TRACE("the top edge dragged by " + std::to_string(Dragged));
        const auto Window = Kaleon.WaitForWindow(Arranger, WaitCapMs);
        ASSERT_TRUE(Window);
        const std::optional<XWindow> Before = frameOf(X.display(), *Window);
        ASSERT_TRUE(Before);
        const int32_t Left = Before->left + Before->width / 8, Top = Before->top + Before->height / 5;
        ASSERT_TRUE(dragAt(X.display(), Left, Top, Left, Top + Dragged, 3, {"alt"}));
        std::optional<XWindow> After;
        ASSERT_TRUE(untilDone(
            [&] {
                const auto Now = Kaleon.WaitForWindow(Arranger, 0);
                After = Now ? frameOf(X.display(), *Now) : std::nullopt;
                return After && After->top != Before->top && After->top + After->height == Before->top + Before->height;
            },
            shortPause))
            << "before " << placeText(*Before) << ", after "
            << (After ? placeText(*After) : "none");
    }
}

} // namespace
