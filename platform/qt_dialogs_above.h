#pragma once
// Keeps a modal dialog or message box above the program's kept-on-top
// windows (the controller window, the marker list, the virtual screen when
// the options ask for it). A window manager stacks windows kept on top in
// a layer above every other, a dialog included, so a question could open
// under them with its buttons out of reach. While a modal window is shown,
// the kept-on-top windows stand in the normal layer, also one that shows
// only while it is open; they go back on top when the last one closes.
// Window programs install it once after creating their application object.

class QApplication;

namespace platform {

/// Installs the watch on the application's windows (once; a second call
/// does nothing). Main thread.
void installDialogsAbove(QApplication& App);

} // namespace platform
