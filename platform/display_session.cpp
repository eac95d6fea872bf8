/*
 * Decides from the arguments and environment whether Qt has a display, so a program can report a
 * missing one before Qt starts.
 */
#include "platform/display_session.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool set(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value;
}

} // namespace

bool HasPlatformArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform")
            return true;
    return false;
}

bool DisplayReachable(int argc, char** argv) {
    if (HasPlatformArgument(argc, argv))
        return true;
    const char* Session = std::getenv("XDG_SESSION_TYPE");
    // An empty variable counts as unset, and the session type must be exactly "wayland".
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY") ||
           (Session && std::string_view(Session) == "wayland");
}

} // namespace platform
