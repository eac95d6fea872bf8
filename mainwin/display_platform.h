#pragma once
// Which of Qt's platforms the show program asks for. The window layouts
// place every window by its geometry: X11 honours that, Wayland lets no
// program place its windows. So on a Wayland desktop that also offers X11
// (Xwayland, DISPLAY set) the program runs on X11. A platform the user
// chose (QT_QPA_PLATFORM, "-platform") is kept.

#include <functional>
#include <optional>
#include <string>

namespace mainwin {

/// The environment as the choice reads it: a variable's value, empty when unset.
using TEnvironment = std::function<std::string(const char* Name)>;

/// "xcb" when the program should be told to use X11; none when Qt's own
/// choice (or the user's) stands. PlatformArgument: "-platform" was given.
std::optional<std::string> PreferredPlatform(const TEnvironment& Environment, bool PlatformArgument);

} // namespace mainwin
