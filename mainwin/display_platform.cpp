#include "mainwin/display_platform.h"

namespace mainwin {

// Returns "xcb" only when neither -platform nor QT_QPA_PLATFORM chose a platform, the session
// looks like Wayland and DISPLAY offers X11; otherwise none.
std::optional<std::string> PreferredPlatform(const TEnvironment& Environment, bool PlatformArgument) {
    if (PlatformArgument || !Environment("QT_QPA_PLATFORM").empty())
        return std::nullopt;
    const bool Wayland = !Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland";
    if (Wayland && !Environment("DISPLAY").empty())
        return "xcb";
    return std::nullopt;
}

} // namespace mainwin
