#pragma once
// A press that comes as a dialog closes counts where the user made it.
//
// A dialog's popups (a file name field's completion list, a combo box's
// list) hold the mouse while they are open, so the window system hands
// them every press wherever it lands. The toolkit closes such a popup only
// when the dialog itself goes, which may be a while after it closed (the
// work its answer starts runs first): a press on another window meanwhile,
// a double click on a tray slot right after Enter in the previous picture
// dialog, went to the popup and was lost with it. So a modal window that
// closes closes the popups opened over it at once.
//
// A press the window system routed before the program saw the dialog
// close (to the dialog where it stood, or to its popup) reaches a window
// that is closed by the time it is handled: it goes to the window under
// the pointer instead, as the user meant it, unless a modal window blocks
// that one.
//
// Window programs install it once after creating their application object.

class QApplication;

namespace platform {

/// Installs the watch on the application's windows (once; a second call
/// does nothing). Main thread.
void installClosedDialogs(QApplication& App);

} // namespace platform
