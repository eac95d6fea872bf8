/*
 * Wires three main-window menu items to the cue-file exports and to a single CompactFlash export
 * dialog. The dialog is created on demand, parented to the main window and held in a QPointer, so
 * a freed dialog reads as null. A second click raises the open dialog instead of making another.
 * The export link, owned here, is passed as both of the dialog's first two arguments.
 */
#include "mainwin/ui/cue_export_commands.h"

#include "mainwin/cf_export_link.h"
#include "mainwin/cue_file_exports.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/tolp_form.h"
#include "platform/qt_modal.h"

#include <QAction>
#include <QFileDialog>

namespace mainwin {

TCueExportCommands::TCueExportCommands(TMainForm& Form)
    : m_form(Form), m_link(std::make_unique<TMainExportLink>(Form.Model(), Form)) {
    QObject::connect(&Form.MenuItem("ExportItem"), &QAction::triggered, &Form, [this] { ExportItemClick(); });
    QObject::connect(&Form.MenuItem("ExportQNO"), &QAction::triggered, &Form, [this] { ExportQNOClick(); });
    QObject::connect(&Form.MenuItem("TOLPSURN1"), &QAction::triggered, &Form, [this] { TOLPSURN1Click(); });
}

TCueExportCommands::~TCueExportCommands() {
    // The dialog's render runs through the link: both go before it.
    delete m_dialog.data();
}

TTOLPDlg* TCueExportCommands::TOLPDlg() const {
    // A closed dialog is on its way out (deleteLater).
    return m_dialog && m_dialog->isVisible() ? m_dialog.data() : nullptr;
}

void TCueExportCommands::ExportItemClick() {
    mainwin::ExportItemClick(m_form.Model(), m_form);
}

void TCueExportCommands::ExportQNOClick() {
    mainwin::ExportQNOClick(m_form.Model(), m_form);
}

void TCueExportCommands::TOLPSURN1Click() {
    // The existing visible dialog is raised instead of opening a second one.
    if (TTOLPDlg* open = TOLPDlg()) {
        open->raise();
        return;
    }
    TTOLPDlgHooks hooks;
    hooks.FileName = [this](const TFileDialog& Dialog, bool Save) {
        return Save ? m_form.AskSaveName(Dialog) : m_form.AskOpenName(Dialog);
    };
    hooks.PickFolder = [this](const std::string& Title, const std::string& Folder) -> std::optional<std::string> {
        // The folder dialog is parented to the export dialog. An empty result, as from a cancel,
        // becomes none.
        const QString chosen = QFileDialog::getExistingDirectory(m_dialog.data(), QString::fromStdString(Title),
                                                                 QString::fromStdString(Folder));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    };
    hooks.Message = [this](const std::string& Text) { m_form.ShowMessage(Text, TMessageKind::Error); };
    // Keeps the tool's process id for LastToolId. Nothing here resets it, so it holds the last
    // started id.
    hooks.ToolStarted = [this](int64_t Id) { m_toolId = Id; };
    m_dialog = new TTOLPDlg(*m_link, *m_link, std::move(hooks), &m_form);
    platform::openModal(*m_dialog);
}

void TCueExportCommands::CloseDialog() {
    if (TTOLPDlg* open = TOLPDlg())
        open->reject();
}

} // namespace mainwin
