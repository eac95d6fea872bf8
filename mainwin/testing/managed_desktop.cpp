/*
 * Test helpers that run the program under a real window manager on a virtual X server and check
 * where its windows end up. TManagedDesktop starts the X server and then openbox, icewm or xfwm4
 * (the last behind its own session bus), and Running waits until the manager is up. The other
 * functions query the server through command-line tools and the testsupport window calls, drive
 * the program by clicks and key presses, and turn window frames into text listing overlaps,
 * covered title bars, windows off the screen or windows stacked above another; an empty text means
 * the check passed. Most waits poll with untilDone and pause with shortPause between tries.
 */
#include "mainwin/testing/managed_desktop.h"

#include "arranger/arranger_geometry.h"
#include "mainwin/main_model.h"
#include "platform/ini_file.h"

#include "platform/testing/wait_cap.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>

namespace mainwin::testing {

using platform::testsupport::findWindows;
using platform::testsupport::frameOf;
using platform::testsupport::XWindow;

namespace {

/// Whether a menu of the main window is open: menus are windows of their
/// own with the main window's title and no frame.
bool menuOpen(const std::string& Display, const XWindow& Main) {
    // Only windows whose title equals the main window's exactly are kept; any of them other than
    // the main window counts as an open menu.
    for (const XWindow& W : findWindows(Display, Main.title))
        if (W.title == Main.title && W.id != Main.id)
            return true;
    return false;
}

/// Whether icewm's task bar took the screen's foot: the first desktop's
/// work area is shorter than the screen. A program started before would
/// see the whole screen.
bool taskBarPlaced(const std::string& Display, int32_t ScreenHeight) {
    const std::optional<XWindow> Area = WorkArea(Display);
    // A missing or zero-height work area counts as not placed. Example: a 768-high screen with a
    // 738-high work area counts as placed.
    return Area && Area->height > 0 && Area->height < ScreenHeight;
}

/// The monitors the server lists ("xrandr --listmonitors"): their count,
/// and the first one's output name.
std::pair<int, std::string> listedMonitors(const std::string& Display) {
    const platform::testsupport::ProgramResult Listed =
        platform::testsupport::runProgram({"xrandr", "-display", Display, "--listmonitors"});
    // When xrandr exits with an error, the result is no monitors and no output name.
    if (Listed.exitCode != 0)
        return {0, ""};
    // "Monitors: 2", then " 0: +*MONITOR0 1600/423x900/238+0+0  screen".
    std::istringstream Lines(Listed.out);
    std::string Line;
    int Count = 0;
    std::string FirstOutput;
    while (std::getline(Lines, Line)) {
        // The header line is skipped. Every other line counts as one monitor, and the last
        // space-separated word of the first one is taken as its output name.
        if (Line.rfind("Monitors:", 0) == 0)
            continue;
        const size_t Last = Line.find_last_of(' ');
        if (Count == 0 && Last != std::string::npos)
            FirstOutput = Line.substr(Last + 1);
        ++Count;
    }
    return {Count, FirstOutput};
}

} // namespace

std::optional<XWindow> WorkArea(const std::string& Display) {
    const platform::testsupport::ProgramResult Area =
        platform::testsupport::runProgram({"xprop", "-display", Display, "-root", "_NET_WORKAREA"});
    // The numbers after '=' are comma-separated, four per desktop; only the first four, which
    // belong to the first desktop, are read.
    const size_t Equals = Area.out.find('=');
    if (Area.exitCode != 0 || Equals == std::string::npos)
        return std::nullopt;
    std::istringstream Values(Area.out.substr(Equals + 1));
    int32_t Field[4] = {};
    char Comma = 0;
    // Fewer than four numbers, or a missing comma between them, gives no work area.
    for (int I = 0; I < 4; ++I)
        if (!(Values >> Field[I]) || (I < 3 && !(Values >> Comma)))
            return std::nullopt;
    XWindow W;
    W.title = "the work area";
    W.left = Field[0];
    W.top = Field[1];
    W.width = Field[2];
    W.height = Field[3];
    return W;
}

bool SplitIntoMonitors(const TManagedDesktop& Desktop, const std::vector<TMonitor>& Monitors) {
    using platform::testsupport::runProgram;
    // Needs xrandr and a running desktop. Only the first listed monitor's output name is read; it
    // goes to the first new monitor, and every other monitor gets "none".
    if (runProgram({"which", "xrandr"}).exitCode != 0 || !Desktop.Running())
        return false;
    const std::string Output = listedMonitors(Desktop.Display()).second;
    for (size_t I = 0; I < Monitors.size(); ++I) {
        const TMonitor& M = Monitors[I];
        // Sizes in millimetres too: a monitor of 96 dots an inch.
        const std::string Geometry =
            std::to_string(M.Width) + "/" + std::to_string(M.Width * 254 / 960) + "x" +
            std::to_string(M.Height) + "/" + std::to_string(M.Height * 254 / 960) + "+" +
            std::to_string(M.Left) + "+" + std::to_string(M.Top);
        // Example: a 1600x900 monitor at 0,0 gives "1600/423x900/238+0+0", because 1600*254/960 =
        // 423 and 900*254/960 = 238 after integer division.
        if (runProgram({"xrandr", "-display", Desktop.Display(), "--setmonitor",
                        "MONITOR" + std::to_string(I), Geometry, I == 0 ? Output : "none"})
                .exitCode != 0)
            return false;
    }
    // A new monitor may be listed only later, so success waits until the server lists exactly as
    // many monitors as were asked for.
    return platform::testsupport::untilDone(
        [&] { return listedMonitors(Desktop.Display()).first == int(Monitors.size()); },
        shortPause);
}

const char* NameOf(TWindowManager Manager) {
    // Icewm breaks out of the switch, so the return after it also covers a value outside the enum.
    switch (Manager) {
    case TWindowManager::Openbox:
        return "openbox";
    case TWindowManager::Xfwm4:
        return "xfwm4";
    case TWindowManager::Icewm:
        break;
    }
    return "icewm";
}

// X is built from its log path and a screen spec such as "1024x768x24". Each window manager below
// runs on X.display().
TManagedDesktop::TManagedDesktop(const std::filesystem::path& Home, int32_t ScreenWidth,
                                 int32_t ScreenHeight, TWindowManager WindowManagerToRun)
    : Width(ScreenWidth), Height(ScreenHeight), Manager(WindowManagerToRun),
      X(Home / "xvfb.log",
        std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24") {
    using platform::testsupport::StartedProgram;
    if (Manager == TWindowManager::Openbox) {
        WindowManager = std::make_unique<StartedProgram>(
            std::vector<std::string>{"openbox"}, std::map<std::string, std::string>{{"DISPLAY", X.display()}},
            Home / "openbox.log");
        return;
    }
    if (Manager == TWindowManager::Icewm) {
        // Its own settings below this home, none of the user's; no session
        // manager, no sound of its own.
        WindowManager = std::make_unique<StartedProgram>(
            std::vector<std::string>{"icewm"},
            std::map<std::string, std::string>{{"DISPLAY", X.display()},
                                               {"HOME", Home.string()},
                                               {"XDG_CONFIG_HOME", (Home / "config").string()},
                                               {"ICEWM_PRIVCFG", (Home / "icewm").string()}},
            Home / "icewm.log");
        return;
    }
    // xfwm4 reads its settings from xfconfd, which the bus starts on
    // demand; its settings go below this home. No accessibility bus.
    const std::filesystem::path Socket = Home / "session-bus";
    const std::string Address = "unix:path=" + Socket.string();
    Bus = std::make_unique<StartedProgram>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + Address},
        std::map<std::string, std::string>{{"HOME", Home.string()}}, Home / "dbus.log");
    // xfwm4 is started only after the bus socket exists (or untilDone has given up), so that it
    // can reach its settings service.
    platform::testsupport::untilDone([&] { return std::filesystem::exists(Socket); }, shortPause);
    WindowManager = std::make_unique<StartedProgram>(
        std::vector<std::string>{"xfwm4", "--compositor=off", "--sm-client-disable"},
        std::map<std::string, std::string>{{"DISPLAY", X.display()},
                                           {"HOME", Home.string()},
                                           {"XDG_CONFIG_HOME", (Home / "config").string()},
                                           {"DBUS_SESSION_BUS_ADDRESS", Address},
                                           {"NO_AT_BRIDGE", "1"}},
        Home / "xfwm4.log");
}


bool TManagedDesktop::Running() const {
    // An empty display means the X server did not start. For icewm the desktop counts as running
    // only once the task bar has shrunk the work area, so a program started afterwards sees the
    // final work area.
    return !X.display().empty() &&
           platform::testsupport::untilDone(
               [&] {
                   return platform::testsupport::windowManagerRunning(X.display()) &&
                          (Manager != TWindowManager::Icewm || taskBarPlaced(X.display(), Height));
               },
               shortPause);
}

bool Xfwm4Installed() {
    using platform::testsupport::runProgram;
    // xfwm4 also needs dbus-daemon, because its desktop starts a session bus first.
    return runProgram({"which", "xfwm4"}).exitCode == 0 &&
           runProgram({"which", "dbus-daemon"}).exitCode == 0;
}

bool IcewmInstalled() {
    return platform::testsupport::runProgram({"which", "icewm"}).exitCode == 0;
}

bool WindowManagerInstalled(TWindowManager Manager) {
    switch (Manager) {
    case TWindowManager::Openbox:
        return WindowManagerToolsInstalled();
    case TWindowManager::Xfwm4:
        return WindowManagerToolsInstalled() && Xfwm4Installed();
    case TWindowManager::Icewm:
        break;
    }
    return WindowManagerToolsInstalled() && IcewmInstalled();
}

const char* WindowManagerMissing(TWindowManager Manager) {
    // Missing common tools are reported first, because every manager needs them.
    if (!WindowManagerToolsInstalled())
        return WindowManagerToolsMissing;
    return Manager == TWindowManager::Xfwm4 ? Xfwm4Missing : IcewmMissing;
}

bool WindowManagerToolsInstalled() {
    using platform::testsupport::runProgram;
    return platform::testsupport::xToolsInstalled() &&
           runProgram({"which", "openbox"}).exitCode == 0 &&
           runProgram({"which", "xprop"}).exitCode == 0;
}

void shortPause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::optional<platform::testsupport::XWindow> FocusedWindow(const std::string& Display,
                                                           const std::string& Title) {
    const std::vector<platform::testsupport::XWindow> Shown =
        platform::testsupport::findWindows(Display, Title);
    // Only the first window found with the title is compared with the focused window.
    if (Shown.empty() || platform::testsupport::focusedWindow(Display) != Shown.front().id)
        return std::nullopt;
    return Shown.front();
}

std::optional<TMarkerListShown> OpenMarkerList(TKaleonSession& Kaleon) {
    using namespace platform::testsupport;
    // Chosen again while the list does not show: a busy program may open
    // the menu after the keys came.
    if (!untilDoneAsking([&] { return Kaleon.WaitForWindow("Marker list", 0).has_value(); },
                         [&](bool Again) { chooseMenuItem(Kaleon, 2, 0, Again); }) ||
        stillFrames(Kaleon, {"Marker list"}).empty())
        return std::nullopt;
    const std::optional<XWindow> List = Kaleon.WaitForWindow("Marker list", WaitCapMs);
    if (!List)
        return std::nullopt;
    // The first row is the first one, below the header, that is white or in
    // the chosen row's colour.
    std::optional<int32_t> FirstRow;
    untilDone(
        [&] {
            const std::optional<WindowPixels> Shown = grabWindow(Kaleon.Display(), *List);
            if (!Shown)
                return false;
            // Scans downward from Y 4, ten pixels in from the right edge. The row is placed six
            // pixels below the first matching line; for example, a match at Y 20 gives FirstRow
            // 26.
            for (int32_t Y = 4; Y < Shown->height && !FirstRow; ++Y) {
                const uint32_t P = Shown->at(Shown->width - 10, Y);
                // A pixel matches when it is exactly 0xFFFFFF, or when its low byte exceeds its
                // bits from 16 up by more than 40.
                if (P == 0xFFFFFF || int32_t(P & 0xFF) > int32_t(P >> 16) + 40)
                    FirstRow = Y + 6;
            }
            return FirstRow.has_value();
        },
        shortPause);
    if (!FirstRow)
        return std::nullopt;
    return TMarkerListShown{*List, *FirstRow};
}

std::optional<platform::testsupport::XWindow> WaitForFocusedWindow(const std::string& Display,
                                                                   const std::string& Title) {
    std::optional<platform::testsupport::XWindow> Window;
    // Keeps the last look, so the result is empty if untilDone ends before the window has the
    // focus.
    platform::testsupport::untilDone(
        [&] { return (Window = FocusedWindow(Display, Title)).has_value(); }, shortPause);
    return Window;
}

bool chooseMenuItem(TKaleonSession& Kaleon, int Right, int Down, bool Again) {
    const std::string& Display = Kaleon.Display();
    // Example: Right 3, Down 1 presses Right, Right, Right, Down, Return, which picks the second
    // item of the fourth menu counting from the one the click opens.
    std::vector<std::string> Keys(size_t(Right), "Right");
    Keys.insert(Keys.end(), size_t(Down), "Down");
    Keys.push_back("Return");
    // On a retry, two Escapes close any menu that the previous try left open.
    if (Again)
        platform::testsupport::pressKeys(Display, {"Escape", "Escape"});
    // Where the main window's inside is now: found before the window
    // manager framed it, it stood where the title bar is now.
    const auto Now = Kaleon.WaitForMainWindow(0);
    if (!Now || !platform::testsupport::clickAt(Display, Now->left + 15, Now->top + 8))
        return false;
    // Keys before the menu is open would go to the main window.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // After two seconds the keys are pressed even if no menu was seen.
    while (!menuOpen(Display, *Now) && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return platform::testsupport::pressKeys(Display, Keys);
}

std::vector<std::string> withTools(const std::string& Arranger, size_t Tools) {
    std::vector<std::string> Titles{Arranger};
    // Asking for more tools than there are titles is capped at the list's size.
    Titles.insert(Titles.end(), ToolWindowTitles.begin(),
                  ToolWindowTitles.begin() + std::ptrdiff_t(std::min(Tools, ToolWindowTitles.size())));
    return Titles;
}

bool chooseLayout(TKaleonSession& Kaleon, int Layout) {
    const auto shown = [&] {
        // Layout n shows exactly the first n tool windows. A tool shown when it should be hidden,
        // or hidden when it should be shown, means the layout is not there yet.
        for (size_t Tool = 0; Tool < ToolWindowTitles.size(); ++Tool)
            if ((Tool < size_t(Layout)) ==
                findWindows(Kaleon.Display(), ToolWindowTitles[Tool]).empty())
                return false;
        return true;
    };
    // Layout n is item n-1 of the fourth menu.
    return untilDoneAsking(shown,
                           [&](bool Again) { chooseMenuItem(Kaleon, 3, Layout - 1, Again); });
}

bool clickToolButton(TKaleonSession& Kaleon, int Panel, int Index) {
    // Each panel has margins of 3 around buttons 36 wide, 1 apart, and
    // overlaps the one before it by a pixel; the speed buttons' panel holds
    // 13. The buttons run from below the menu bar past the window's bottom
    // edge, SYNC over the feed's state: three fifths down the inside is on
    // each of them.
    constexpr int32_t Margin = 3, Button = 36, Step = Button + 1, SpeedButtons = 13;
    // 2*3 + 13*37 - 1 = 486 is the speed panel's width; the next panel starts one pixel before its
    // end, at 485.
    constexpr int32_t SpeedPanelWidth = 2 * Margin + SpeedButtons * Step - 1;
    const int32_t PanelLeft = Panel == 0 ? 0 : SpeedPanelWidth - 1;
    const auto Main = Kaleon.WaitForMainWindow(0);
    // Example: panel 1, index 2 clicks at x = left + 485 + 3 + 74 + 18 = left + 580, three fifths
    // of the way down the window's inside.
    return Main && platform::testsupport::clickAt(Kaleon.Display(),
                                                  Main->left + PanelLeft + Margin + Index * Step +
                                                      Button / 2,
                                                  Main->top + Main->height * 3 / 5);
}

bool overlaps(const XWindow& A, const XWindow& B) {
    // Edges that only touch do not overlap: a window ending at x 100 and one starting at x 100 are
    // apart.
    return A.left < B.left + B.width && B.left < A.left + A.width && A.top < B.top + B.height &&
           B.top < A.top + A.height;
}

std::string placeText(const XWindow& W) {
    return W.title + " at " + std::to_string(W.left) + "," + std::to_string(W.top) + " " +
           std::to_string(W.width) + "x" + std::to_string(W.height);
}

std::map<std::string, XWindow> framesOf(const std::string& Display,
                                        const std::vector<std::string>& Titles) {
    std::map<std::string, XWindow> Frames;
    for (const std::string& Title : Titles) {
        const std::vector<XWindow> Found = findWindows(Display, Title);
        std::optional<XWindow> Frame;
        // Any title found other than exactly once, or found without a frame, empties the whole
        // map, and callers read that as not ready.
        if (Found.size() != 1 || !(Frame = frameOf(Display, Found.front())))
            return {};
        Frames[Title] = *Frame;
    }
    return Frames;
}

std::string overBars(const std::map<std::string, XWindow>& Frames, const XWindow& Main,
                     const std::string& Arranger) {
    std::string Text;
    for (const auto& [Title, Frame] : Frames)
        if (Title != Arranger && overlaps(Frame, Main))
            Text +=
                "\n  " + placeText(Frame) + " covers the main window's bars, " + placeText(Main);
    return Text;
}

std::string coveredTitleBars(const std::string& Display, const std::vector<std::string>& Titles,
                             const std::string& Arranger) {
    // The top of each window that no other window may cover: its title bar
    // (from its frame's top to its inside's), the arranger's with its
    // rulers.
    struct TGuardedTop {
        XWindow Frame;
        XWindow Strip;
    };
    std::vector<TGuardedTop> Tops;
    for (const std::string& Title : Titles)
        for (const XWindow& W : findWindows(Display, Title))
            if (const std::optional<XWindow> Frame = frameOf(Display, W)) {
                XWindow Strip = *Frame;
                Strip.title = Title + "'s title bar";
                // Example: a frame top at 100 with the inside at 124 gives a 24-pixel strip; the
                // arranger's strip adds ArrangerTopHeight.
                Strip.height =
                    W.top - Frame->top + (Title == Arranger ? arranger::ArrangerTopHeight : 0);
                Tops.push_back({*Frame, Strip});
            }
    std::string Text;
    // Every ordered pair is checked, so each window's frame must miss every other window's strip;
    // a window's own strip is skipped by comparing addresses.
    for (const TGuardedTop& Over : Tops)
        for (const TGuardedTop& Under : Tops)
            if (&Over != &Under && overlaps(Over.Frame, Under.Strip))
                Text += "\n  " + placeText(Over.Frame) + " covers " + placeText(Under.Strip);
    return Text;
}

std::string offScreen(const std::map<std::string, XWindow>& Frames, int32_t Width, int32_t Height) {
    std::string Text;
    // A frame that reaches the right or bottom edge exactly still fits: left 0 with width 1024
    // passes on a 1024-wide screen.
    for (const auto& [Title, Frame] : Frames)
        if (Frame.left < 0 || Frame.top < 0 || Frame.left + Frame.width > Width ||
            Frame.top + Frame.height > Height)
            Text += "\n  " + placeText(Frame) + " leaves the screen";
    return Text;
}

std::string overlapping(const std::map<std::string, XWindow>& Frames) {
    std::string Text;
    // Each unordered pair is checked once, in title order.
    for (auto A = Frames.begin(); A != Frames.end(); ++A)
        for (auto B = std::next(A); B != Frames.end(); ++B)
            if (overlaps(A->second, B->second))
                Text += "\n  " + placeText(A->second) + " lies on " + placeText(B->second);
    return Text;
}

std::string shownWindows(const std::string& Display, const std::vector<std::string>& Titles) {
    std::string Text = "shown:";
    for (const std::string& Title : Titles) {
        const std::vector<XWindow> Found = findWindows(Display, Title);
        Text += "\n  " + Title + ": " + std::to_string(Found.size());
        for (const XWindow& W : Found)
            if (const std::optional<XWindow> Frame = frameOf(Display, W))
                Text += ", " + placeText(*Frame);
    }
    return Text;
}

void writeIniIntegers(const std::filesystem::path& File, const TIniIntegers& Values) {
    platform::IniFile Ini(File);
    for (const auto& [Section, Keys] : Values)
        for (const auto& [Key, Value] : Keys)
            Ini.writeInteger(Section, Key, Value);
    Ini.updateFile();
}

std::string changedIniIntegers(const std::filesystem::path& File, const TIniIntegers& Values) {
    platform::IniFile Ini(File);
    std::string Text;
    // INT32_MIN is the default for a missing key, so a missing key is listed as a change unless
    // INT32_MIN was the expected value.
    for (const auto& [Section, Keys] : Values)
        for (const auto& [Key, Value] : Keys)
            if (const int32_t Saved = Ini.readInteger(Section, Key, INT32_MIN); Saved != Value)
                Text += "\n  [" + Section + "] " + Key + " " + std::to_string(Value) + " -> " +
                        std::to_string(Saved);
    return Text;
}

std::vector<uint32_t> stackingOrder(const std::string& Display) {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x4000fc".
    const platform::testsupport::ProgramResult Root = platform::testsupport::runProgram(
        {"xprop", "-display", Display, "-root", "_NET_CLIENT_LIST_STACKING"});
    const size_t Ids = Root.out.find('#');
    std::vector<uint32_t> Order;
    if (Root.exitCode != 0 || Ids == std::string::npos)
        return Order;
    std::istringstream In(Root.out.substr(Ids + 1));
    std::string Id;
    // The list is split at commas; stoul skips leading spaces and accepts the 0x prefix in base
    // 16.
    while (std::getline(In, Id, ','))
        Order.push_back(uint32_t(std::stoul(Id, nullptr, 16)));
    return Order;
}

std::string standingAbove(const std::string& Display, const XWindow& Window,
                          const std::vector<std::string>& Titles) {
    // The EWMH stacking list runs from bottom to top, so a later place means higher in the stack.
    const std::vector<uint32_t> Order = stackingOrder(Display);
    const auto place = [&](uint32_t Id) { return std::find(Order.begin(), Order.end(), Id); };
    const auto WindowAt = place(Window.id);
    if (WindowAt == Order.end())
        return "\n  " + placeText(Window) + " is not stacked";
    std::string Text;
    // Comparing iterators into the same vector compares positions, so At > WindowAt means W stands
    // higher.
    for (const std::string& Title : Titles)
        for (const XWindow& W : findWindows(Display, Title))
            if (const auto At = place(W.id); At != Order.end() && At > WindowAt)
                Text += "\n  " + placeText(W) + " stands above " + placeText(Window);
    return Text;
}

std::optional<XWindow> FramedWindow(const std::string& Display, const std::string& Title) {
    // Returns the first window with this title that has a frame; unframed windows, such as menus,
    // are passed over.
    for (const XWindow& W : findWindows(Display, Title))
        if (frameOf(Display, W))
            return W;
    return std::nullopt;
}

std::map<std::string, XWindow> stillFrames(TKaleonSession& Kaleon,
                                           const std::vector<std::string>& Titles) {
    // Last holds the previous look. The frames count as still only when two looks 500 ms apart are
    // equal, the main window's frame included.
    std::map<std::string, XWindow> Last, Now;
    const auto still = [&] {
        Now = framesOf(Kaleon.Display(), Titles);
        const auto Main = Kaleon.WaitForMainWindow(0);
        const std::optional<XWindow> MainFrame =
            Main ? frameOf(Kaleon.Display(), *Main) : std::nullopt;
        if (Now.empty() || !MainFrame) {
            // A failed look clears Last, so two good looks in a row are needed and a good look is
            // never matched against a stale one.
            Last.clear();
            return false;
        }
        Now[MainWindowTitle] = *MainFrame;
        const bool Same = Now == Last;
        Last = Now;
        return Same;
    };
    if (!platform::testsupport::untilDone(
            still, [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }))
        return {};
    return Now;
}

std::string ReadAndCloseMessage(const std::string& Display, const std::string& Previous) {
    using namespace platform::testsupport;
    std::optional<XWindow> Box;
    // If no message box appears before untilDone gives up, the result is an empty text.
    if (!untilDone([&] { return (Box = MessageBoxShown(Display)).has_value(); }, shortPause))
        return {};
    std::string Text;
    untilDone(
        [&] {
            // Into the text (right of a box's icon, on its first line): it
            // is selected whole and copied as a user copies a file's name.
            // Where the box is now: a busy window manager may place it
            // after it was first found.
            if (const std::optional<XWindow> Now = MessageBoxShown(Display);
                Now && Now->id == Box->id)
                Box = Now;
            if (!clickAt(Display, Box->left + 100, Box->top + 25) ||
                !pressKeys(Display, *Box, {"ctrl+a", "ctrl+c"}))
                return false;
            const ProgramResult Copied =
                runProgram({"xclip", "-display", Display, "-selection", "clipboard", "-o"});
            // Previous lets a caller skip the clipboard left by the last message: an unchanged
            // copy counts as not copied yet.
            if (Copied.exitCode != 0 || Copied.out.empty() || Copied.out == Previous)
                return false;
            Text = Copied.out;
            return true;
        },
        shortPause);
    // The wait below ends once no box is shown, or a different box is.
    pressKeys(Display, *Box, {"Return"});
    untilDone(
        [&] {
            const std::optional<XWindow> Shown = MessageBoxShown(Display);
            return !Shown || Shown->id != Box->id;
        },
        shortPause);
    return Text;
}

} // namespace mainwin::testing
