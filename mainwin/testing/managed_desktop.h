#pragma once
// The show program on a desktop with a window manager, for end-to-end tests:
// a private X server of a chosen size with openbox managing it, the program's
// windows found by their titles with the frames openbox drew, what covers
// what (the main window's bars, the title bars), the windows' stacking, and
// the main window's menus chosen as a hand chooses them.

#include "mainwin/testing/program_session.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mainwin::testing {

/// The windows a layout may show, by a part of their titles, in the order
/// layouts I to V add them.
inline const std::vector<std::string> ToolWindowTitles{
    "Controller", "Slide trays", "Virtual screen", "Light table", "Slide titles"};

/// The arranger's caption without a project.
inline const std::string NoProjectArranger = "KALEON :";

/// Arranger and the first Tools of ToolWindowTitles: the windows a layout
/// of that number shows.
std::vector<std::string> withTools(const std::string& Arranger, size_t Tools);

/// The window managers the desktop tests run under: openbox, Xfce's xfwm4
/// (without its compositor), which answers a window's own size requests
/// during a user's drag differently, and icewm, whose task bar reserves the
/// screen's foot as the panels of the large desktops do and which keeps its
/// own stacking of windows kept on top.
enum class TWindowManager { Openbox, Xfwm4, Icewm };

/// The window manager's name, for a failure's message.
const char* NameOf(TWindowManager Manager);

/// An X server of Width x Height pixels with a window manager (openbox by
/// default) managing its windows. xfwm4 keeps its settings through a
/// session bus: the desktop starts one of its own for it (dbus-daemon),
/// ended after the window manager. icewm reads its settings below the
/// home and shows its task bar along the screen's foot.
struct TManagedDesktop {
    TManagedDesktop(const std::filesystem::path& Home, int32_t ScreenWidth = 1600,
                    int32_t ScreenHeight = 1000, TWindowManager Manager = TWindowManager::Openbox);
    /// Whether the server runs and the window manager manages it.
    bool Running() const;
    const std::string& Display() const { return X.display(); }

    int32_t Width;
    int32_t Height;
    TWindowManager Manager;
    // Ended in the reverse order: the window manager, then its bus (and
    // xfconfd with it), then the server.
    platform::testsupport::XServer X;
    /// xfwm4's session bus; none under openbox.
    std::unique_ptr<platform::testsupport::StartedProgram> Bus;
    std::unique_ptr<platform::testsupport::StartedProgram> WindowManager;
};

/// A monitor of a screen split into several, as xrandr --setmonitor makes
/// them (a laptop's screen and a projector beside it).
struct TMonitor {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Left = 0;
    int32_t Top = 0;
};

/// Splits the desktop's screen into Monitors (the first takes the screen's
/// output) once its window manager runs, and waits until the server lists
/// them all; a program started afterwards sees them as its screens. They
/// last while a client of the server stays connected: the window manager
/// is one. False when xrandr is missing or the server did not take them.
bool SplitIntoMonitors(const TManagedDesktop& Desktop, const std::vector<TMonitor>& Monitors);

/// The work area the window manager states (_NET_WORKAREA of the first
/// desktop): the screen less what its panels reserve; none when it states
/// none.
std::optional<platform::testsupport::XWindow> WorkArea(const std::string& Display);

/// Whether Xvfb, openbox, xprop, xwininfo, xdotool and ffmpeg are there.
bool WindowManagerToolsInstalled();
inline constexpr const char* WindowManagerToolsMissing =
    "Xvfb, openbox, xprop, xwininfo, xdotool or ffmpeg is missing (scripts/install-deps installs "
    "them)";
/// Whether xfwm4 and a session bus (dbus-daemon) are there too.
bool Xfwm4Installed();
inline constexpr const char* Xfwm4Missing =
    "xfwm4 or dbus-daemon is missing (scripts/install-deps installs them)";
/// Whether icewm is there.
bool IcewmInstalled();
inline constexpr const char* IcewmMissing = "icewm is missing (scripts/install-deps installs it)";
/// Whether Manager can run here; Missing names what is not there.
bool WindowManagerInstalled(TWindowManager Manager);
const char* WindowManagerMissing(TWindowManager Manager);

/// A test on a fresh home (Home) with a desktop of 1600 x 1000 under
/// openbox (Desktop), skipped where the window manager's tools are missing.
class ManagedDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WindowManagerToolsInstalled())
            GTEST_SKIP() << WindowManagerToolsMissing;
        Home = platform::testsupport::useFreshHome();
        Desktop.emplace(Home);
        ASSERT_TRUE(Desktop->Running());
    }

    std::filesystem::path Home;
    std::optional<TManagedDesktop> Desktop;
};

/// ManagedDesktopTest with a generated project (Project) whose picture is
/// four plain quarters of DemoQuarters.
class DemoProjectDesktopTest : public ManagedDesktopTest {
protected:
    void SetUp() override {
        ManagedDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Project = WriteDemoProject(Home / "show", DemoPicture());
    }

    TDemoProject Project;
};

/// A tenth of a second: a wait's step.
void shortPause();

/// Until Done, asking by Ask at once and again every few seconds: a click
/// or key a busy program did not take (a menu not open yet when the keys
/// came) is given again. Ask(Again) must be harmless to repeat.
template <typename D, typename A> bool untilDoneAsking(D&& Done, A&& Ask) {
    std::optional<std::chrono::steady_clock::time_point> Asked;
    return platform::testsupport::untilDone(Done, [&] {
        if (!Asked || std::chrono::steady_clock::now() - *Asked > std::chrono::seconds(5)) {
            Ask(Asked.has_value());
            Asked = std::chrono::steady_clock::now();
        }
        shortPause();
    });
}

/// The text of the program's message box as a user copies it (selected
/// whole, copied, read back by xclip; another text than Previous, the last
/// box's); the box is closed with Return afterwards. Empty when no box
/// showed.
std::string ReadAndCloseMessage(const std::string& Display, const std::string& Previous = {});

/// The first shown window whose title holds Title when it has the keyboard;
/// nothing otherwise.
std::optional<platform::testsupport::XWindow> FocusedWindow(const std::string& Display,
                                                           const std::string& Title);

/// The first shown window whose title holds Title, once it shows with the
/// keyboard (a dialog a hand types into the moment it opens); nothing when
/// that did not come within the wait cap.
std::optional<platform::testsupport::XWindow> WaitForFocusedWindow(const std::string& Display,
                                                                   const std::string& Title);

/// The marker list window as Marker > Find Marker shows it, once it stands
/// still (below the main window's bars), with the middle of its first row
/// (pixels from the window's top); nothing when it did not show within the
/// wait cap.
struct TMarkerListShown {
    platform::testsupport::XWindow Window;
    int32_t FirstRowY = 0;
};
std::optional<TMarkerListShown> OpenMarkerList(TKaleonSession& Kaleon);

/// Chooses a menu item of the main window as a hand does with the keys:
/// the menu bar starts at the main window's inside, File is its first menu
/// (Right moves to the next ones); a click opens File with no item chosen,
/// a menu reached by the arrow keys comes with its first. Again, a menu an
/// earlier try left open is closed first.
bool chooseMenuItem(TKaleonSession& Kaleon, int Right, int Down, bool Again);

/// Chooses layout Layout (1 to 5) from the Layout menu, again while the
/// tool windows it shows (layout I the controller window, each further one
/// a tool window more) and no others have not come; false when they did
/// not within the wait cap.
bool chooseLayout(TKaleonSession& Kaleon, int Layout);

/// Clicks the main window's tool bar button Index (0 the first) of its
/// panel Panel (0 the speed buttons, 1 the audio controls): the panels
/// stand in that order from the left, their buttons 36 pixels wide.
bool clickToolButton(TKaleonSession& Kaleon, int Panel, int Index);

bool overlaps(const platform::testsupport::XWindow& A, const platform::testsupport::XWindow& B);
std::string placeText(const platform::testsupport::XWindow& W);

/// The frames of the windows shown whose titles hold Titles; empty when one
/// of them is not shown (or shown twice).
std::map<std::string, platform::testsupport::XWindow>
framesOf(const std::string& Display, const std::vector<std::string>& Titles);

/// What stands over the main window's frame (the arranger is the main
/// window's own part of the screen's width below it); empty when nothing.
std::string overBars(const std::map<std::string, platform::testsupport::XWindow>& Frames,
                     const platform::testsupport::XWindow& Main, const std::string& Arranger);

/// What covers the title bar of one of the windows whose titles hold
/// Titles (or the arranger's rulers): each window's frame against the
/// others' title bars; empty when nothing.
std::string coveredTitleBars(const std::string& Display, const std::vector<std::string>& Titles,
                             const std::string& Arranger);

/// Every frame lies on a screen of Width x Height; what does not, for a
/// failure's message.
std::string offScreen(const std::map<std::string, platform::testsupport::XWindow>& Frames,
                      int32_t Width, int32_t Height);

/// Which two frames lie on each other; empty when none.
std::string overlapping(const std::map<std::string, platform::testsupport::XWindow>& Frames);

/// How often each window is shown, and where: for a failure's message.
std::string shownWindows(const std::string& Display, const std::vector<std::string>& Titles);

/// Integer values by section, as a settings file holds them.
using TIniIntegers =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, int32_t>>>>;
/// Writes Values into the settings file File (made when missing), keeping
/// its other values.
void writeIniIntegers(const std::filesystem::path& File, const TIniIntegers& Values);
/// What differs between Values and the settings file File, a line per value
/// ("[Section] Key written -> read"); empty when the file holds them all.
std::string changedIniIntegers(const std::filesystem::path& File, const TIniIntegers& Values);

/// The windows the window manager manages, from the bottom of its stack to
/// the top; empty when it states none.
std::vector<uint32_t> stackingOrder(const std::string& Display);

/// The windows whose titles hold one of Titles that stand above Window in
/// the window manager's stack, for a failure's message; empty when none.
std::string standingAbove(const std::string& Display, const platform::testsupport::XWindow& Window,
                          const std::vector<std::string>& Titles);

/// A framed window whose title holds Title; none while none shows.
std::optional<platform::testsupport::XWindow> FramedWindow(const std::string& Display,
                                                           const std::string& Title);

/// The title under which stillFrames gives the main window's frame.
inline constexpr const char* MainWindowTitle = "main window";

/// The frames of the windows whose titles hold Titles, and of the main
/// window, once each shows once, framed, and none has moved for half a
/// second (the window manager and the program's own placing again are
/// done); empty when that did not come within the wait cap.
std::map<std::string, platform::testsupport::XWindow>
stillFrames(TKaleonSession& Kaleon, const std::vector<std::string>& Titles);

} // namespace mainwin::testing
