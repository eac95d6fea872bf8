#pragma once
// Holds a modal dialog's frame (its title bar and border, not only its
// inside) to the work area of the screen it opens on: what the panels
// leave of the monitor, QScreen::availableGeometry.
//
// Qt places a dialog whose frame it does not know yet (one made anew for
// each use never is framed) by its inside: centred over a main window at
// the screen's top, held to the screen by its inside, its title bar stood
// above the screen under a window manager that keeps the place asked for
// (icewm), with nothing left to grab it by. So before it maps, a dialog is
// placed (centred over the window it opens over, where Qt would centre
// it) with the frame margins the window manager gave it before, or gave
// the window it opens over (a window manager frames a program's windows
// alike): its frame inside the work area, made smaller where the dialog
// allows it when it is larger, else its top-left corner in the area. Once the window manager has framed it, and for a few seconds
// after, a frame that still leaves the work area is moved back into it.
// Window programs install it once after creating their application object.

class QApplication;

namespace platform {

/// Installs the watch on the application's windows (once; a second call
/// does nothing). Main thread.
void installDialogsOnScreen(QApplication& App);

} // namespace platform
