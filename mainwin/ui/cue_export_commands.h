#pragma once
// The main window's cue-file and CompactFlash exports: the File menu's
// Export (the exchange file ".klx"), its ".qno" export (the time-code track
// file) and "TOLP/SURN", which opens the CompactFlash export dialog over
// the main window. The main window is the dialog's host: its two exports
// write the cue file and the mixdowns' whole-show render renders the show.
// Main thread.

#include <QPointer>

#include <cstdint>
#include <memory>

namespace mainwin {

class TMainExportLink;
class TMainForm;
class TTOLPDlg;

class TCueExportCommands {
public:
    /// Connects the menu items ExportItem, ExportQNO and TOLPSURN1.
    explicit TCueExportCommands(TMainForm& Form);
    /// An open export dialog goes first (ending its render).
    ~TCueExportCommands();
    TCueExportCommands(const TCueExportCommands&) = delete;
    TCueExportCommands& operator=(const TCueExportCommands&) = delete;

    void ExportItemClick();
    void ExportQNOClick();
    /// Creates the dialog and opens it modal (platform/qt_modal.h); it
    /// frees itself when it closes.
    void TOLPSURN1Click();

    /// The open dialog; null when none (or closed and not yet freed).
    TTOLPDlg* TOLPDlg() const;
    /// Closes an open dialog as its title bar would (a render ends).
    void CloseDialog();
    /// The process id of the encoder tool the last export started (0: none).
    int64_t LastToolId() const { return m_toolId; }

private:
    TMainForm& m_form;
    std::unique_ptr<TMainExportLink> m_link;
    QPointer<TTOLPDlg> m_dialog;
    int64_t m_toolId = 0;
};

} // namespace mainwin
