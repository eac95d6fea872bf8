#pragma once
// What the program asks of an X11 window manager about the stacking of its
// windows, beyond what Qt asks: whether the window manager keeps a window
// in its top layer, a window brought to the top of its layer as a pager
// brings it, and the presses of the pointer on the program's windows (a
// press on a window a modal dialog blocks reaches the program only here).
// On another window system nothing is kept above, nothing is restacked and
// no press is heard. Main thread.

#include <functional>
#include <memory>

class QObject;
class QWindow;

namespace platform {

/// Whether the window manager states that it keeps Window above the
/// others (_NET_WM_STATE_ABOVE), whatever the program asked since.
bool windowManagerKeepsAbove(const QWindow& Window);

/// Asks the window manager to stack Window at the top of its layer, as a
/// pager asks it (_NET_RESTACK_WINDOW): a window manager that raises a
/// modal dialog only with the window it belongs to restacks it so.
void restackOnTop(const QWindow& Window);

/// Calls Pressed with the program's top-level window that a pointer
/// button or a touch went down on, as the event loop takes the press in
/// (before Qt drops it for a window a modal dialog blocks), for as long as
/// the returned object lives.
std::unique_ptr<QObject> watchPresses(std::function<void(QWindow& Pressed)> Pressed);

} // namespace platform
