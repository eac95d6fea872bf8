#pragma once
// How the program's dialogs, questions and messages open: modal to the
// whole program, as exec() makes them, but without exec()'s loop of its
// own, so the caller returns at once and hears the end through the
// dialog's finished signal.
//
// QDialog::open() makes a dialog modal to its parent window only: every
// other window of the program stays usable under it (a second command can
// start while a question about the first is up), and the window manager's
// focus, given to the blocked parent by the click that opened the dialog,
// leaves the keyboard in no field of the dialog. Main thread.

class QDialog;

namespace platform {

/// Shows Dialog modal to the program, every other window blocked until it
/// closes, with the keyboard in it (its first field, or the one it chose).
void openModal(QDialog& Dialog);

} // namespace platform
