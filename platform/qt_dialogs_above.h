#pragma once
// Keeps every modal dialog, question and message box above the program's
// windows kept on top (the controller window, the marker list, the virtual
// screen when the options ask for it). A window manager stacks windows kept
// on top in a layer above every other, so a dialog opened in the normal
// layer opens under them, its buttons out of reach; and not every window
// manager takes a window out of that layer when asked (icewm keeps it
// there). So a modal window that opens while a window kept on top is shown
// stands in that layer itself, as it asks before it maps, which every
// window manager reads: a window maps at the top of its layer. It is
// transient for the window it was opened over (the active window when it
// has no parent of its own), so the window manager keeps it above that one
// as well.
// While a modal window is open, the windows kept on top are asked to leave
// the top layer too: where the window manager does so, a click on one of
// them (which raises a window within its layer) cannot bring it over the
// dialog. One that shows meanwhile maps in the normal layer. They are kept
// on top again once the last modal window has closed (a window manager
// takes a window into the top layer when asked); only their native windows
// change, so a flag the options dialog changed meanwhile is what comes
// back.
// Window programs install it once after creating their application object.

class QApplication;

namespace platform {

/// Installs the watch on the application's windows (once; a second call
/// does nothing). Main thread.
void installDialogsAbove(QApplication& App);

} // namespace platform
