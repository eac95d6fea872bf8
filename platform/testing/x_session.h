#pragma once
// Programs under a real X server for the end-to-end tests: a started
// program with an environment of its own and its output in a log file, a
// private Xvfb on a free display, the windows the server shows (found by
// title with xwininfo), their pixels as the server holds them (ffmpeg's
// x11grab) and keys pressed into them (xdotool). Everything starts by
// argument vector, never through a shell.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::testsupport {

/// A started program; ended (SIGKILL) by the destructor when still running.
class StartedProgram {
public:
    /// Args[0] is looked up in PATH; the environment is ours with Changes
    /// applied (an empty value sets the variable empty); standard output and
    /// error go to Log (appended); KeepFd >= 0 becomes the program's
    /// descriptor 3.
    StartedProgram(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Changes,
                   const std::filesystem::path& Log, int KeepFd = -1);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    void signal(int Number);
    /// The exit status once it ended within TimeoutMs (-1 when it died of a
    /// signal); nullopt while it still runs.
    std::optional<int> wait(int TimeoutMs);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

/// Whether Xvfb, xwininfo, xdotool and ffmpeg are there.
bool xToolsInstalled();

/// A private Xvfb without a window manager on a free display, ended by the
/// destructor.
class XServer {
public:
    explicit XServer(const std::filesystem::path& Log, const std::string& Screen = "1280x1024x24");
    ~XServer();
    /// ":N"; empty when the server did not start.
    const std::string& display() const { return m_display; }
    /// Whether the server still runs, and what it logged: for a failure's
    /// message.
    std::string state();

private:
    std::filesystem::path m_log;
    std::unique_ptr<StartedProgram> m_server;
    std::string m_display;
};

/// A window the server shows.
struct XWindow {
    uint32_t id = 0;
    std::string title;
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const XWindow&) const = default;
};

/// The viewable windows whose title holds Title, as xwininfo lists them.
std::vector<XWindow> findWindows(const std::string& Display, const std::string& Title);

/// The pixels of a window as the server shows them: rgb24 rows, top-down.
struct WindowPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
    /// The pixel at (X, Y) as 0xRRGGBB.
    uint32_t at(int32_t X, int32_t Y) const;
};
/// The window's pixels at its present size; nullopt when it is gone or
/// the grab failed.
std::optional<WindowPixels> grabWindow(const std::string& Display, const XWindow& Window);

/// Gives the window the input focus (without a window manager, the X call
/// itself). False when xdotool failed.
bool focusWindow(const std::string& Display, const XWindow& Window);
/// Gives the window the input focus and presses the keys (xdotool names:
/// "space", "Return", "ctrl+s"). False when xdotool failed.
bool pressKeys(const std::string& Display, const XWindow& Window, const std::vector<std::string>& Keys);
/// Presses the keys into whatever has the focus (an open menu keeps it).
bool pressKeys(const std::string& Display, const std::vector<std::string>& Keys);
/// Moves the pointer to (X, Y) of the screen and clicks Button (1 left, 3
/// right) Count times, as a hand's double click when twice.
bool clickAt(const std::string& Display, int32_t X, int32_t Y, int Button = 1, int Count = 1);
/// Types Text into whatever has the focus, as keys.
bool typeText(const std::string& Display, const std::string& Text);
/// The window that has the input focus; nullopt when xdotool failed.
std::optional<uint32_t> focusedWindow(const std::string& Display);
/// Whether the window places itself past the window manager, as menus and
/// tool tips do (override-redirect).
bool isOverrideRedirect(const std::string& Display, const XWindow& Window);
/// A drag as a hand makes it: Keys held down (xdotool names: "alt"),
/// Button pressed at (X, Y), the pointer moved to (ToX, ToY) in a few
/// steps, held still there HoldMs, Button and Keys let go. A window
/// manager's Alt + right-button drag resizes a window from the edge nearest
/// the press.
bool dragAt(const std::string& Display, int32_t X, int32_t Y, int32_t ToX, int32_t ToY, int Button,
            const std::vector<std::string>& Keys, int HoldMs = 200);

/// The window's frame as the window manager states it drew it: its place
/// and outer size; none while no window manager framed it.
std::optional<XWindow> frameOf(const std::string& Display, const XWindow& Window);
/// Whether a window manager manages the display's screen (xprop finds its
/// check window on the root).
bool windowManagerRunning(const std::string& Display);

} // namespace platform::testsupport
