#pragma once
// Whether a window program has somewhere to show its windows. Without a
// display (no DISPLAY, no Wayland session, no Qt platform chosen) Qt aborts
// with its own platform message and a core; the programs ask first and say
// so themselves.

namespace platform {

/// "-platform" among the program's arguments: Qt's own choice, which says
/// what is wrong itself.
bool HasPlatformArgument(int argc, char** argv);

/// Whether a display is there for Qt to show windows on: a Qt platform
/// chosen (QT_QPA_PLATFORM or "-platform"), X11 (DISPLAY) or Wayland.
bool DisplayReachable(int argc, char** argv);

} // namespace platform
