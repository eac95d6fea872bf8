#pragma once
// The one service through which the arranger's editors show dialogs and
// ask the user: modal dialogs, questions, messages and the picture open
// dialog with its preview. Nothing here runs a nested event loop: each call
// returns at once and hands the user's answer to a callback after the
// dialog has closed and returned (from the event loop, so the callback may
// open dialogs and process events; it is dropped when the parent is gone). The default service shows the platform's dialogs; tests
// install their own, which answers at once or keeps the dialog for the
// test to fill and close. Main thread only.

#include "arranger/editor_host.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace arranger {

class TEditorDialogs {
public:
    virtual ~TEditorDialogs() = default;

    /// Shows Dialog modal for the whole program; Done gets whether it was
    /// accepted once it has closed. The dialog is not deleted here (Done
    /// may delete it; a dialog deleted before Done runs drops it).
    virtual void ShowModal(QDialog& Dialog, std::function<void(bool Accepted)> Done);
    /// Asks Text with Buttons; Done gets the button chosen (closing the box
    /// answers No, or Cancel where there is one).
    virtual void Ask(QWidget* Parent, const std::string& Text, TButtons Buttons,
                     std::function<void(TAnswer)> Done);
    /// Shows Text (an error when Error) until the user closes it.
    virtual void Inform(QWidget* Parent, const std::string& Text, bool Error);
    /// The picture open dialog with a preview of the picture under the
    /// cursor; several files may be chosen unless Choice says one, and it
    /// opens in Choice's folder when that exists. Filter is in the
    /// program's form: "Windows Bitmaps (*.bmp)|*.bmp|...". Done gets the
    /// chosen files (none when cancelled).
    virtual void OpenPictures(QWidget* Parent, const std::string& Title, const std::string& Filter,
                              std::function<void(std::vector<std::string> Files)> Done,
                              const TPictureChoice& Choice = {});
};

/// The installed service (the platform's dialogs unless a test installed one).
TEditorDialogs& EditorDialogs();
/// Installs Service (not owned); null restores the default.
void SetEditorDialogs(TEditorDialogs* Service);

/// A filter of the program's form ("Text|*.a|Text|*.b;*.c") as Qt's name
/// filters ("Text (*.a)", ...).
QStringList FileDialogFilters(const std::string& Filter);

} // namespace arranger
