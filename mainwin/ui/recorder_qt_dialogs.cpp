/*
 * Shows the recorder's save dialog and message boxes through Qt, each over the active modal widget
 * when there is one, else over the parent given at construction. File names pass through
 * QFile::encodeName and QFile::decodeName, so they convert between Qt strings and the byte strings
 * the recorder holds.
 */
#include "mainwin/ui/recorder_qt_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace mainwin::ui {

// m_parent is a QPointer, so a deleted parent yields null and the dialog opens without a parent.
QWidget* TRecorderQtDialogs::parent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return m_parent;
}

std::optional<std::string> TRecorderQtDialogs::AskSaveFileName(const std::filesystem::path& Folder) {
    QFileDialog dialog(parent(), "Wave Datei-Namen angeben");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QFile::decodeName(Folder.c_str()));
    dialog.setNameFilter("Wave-Files(*.wav)");
    dialog.setDefaultSuffix("wav");
    // The recorder asks itself before a file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog or an empty selection gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

bool TRecorderQtDialogs::AskYesNo(const std::string& Text) {
    // No is the default button, so pressing Enter answers no.
    return QMessageBox::question(parent(), QApplication::applicationDisplayName(), QString::fromStdString(Text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TRecorderQtDialogs::ShowWarning(const std::string& Text) {
    QMessageBox::warning(parent(), QApplication::applicationDisplayName(), QString::fromStdString(Text), QMessageBox::Ok);
}

} // namespace mainwin::ui
