/*
 * Builds the default dialog hooks and holds the set in force. makeDefaults fills each
 * TCutterDialogs member with a lambda: Qt file dialogs for file names, platform::askQuestion for
 * questions, a critical message box for errors and QMenu::popup for menus. CutterDialogs hands out
 * one function-local static, built from those defaults on its first call. InstallCutterDialogs
 * overwrites every member with fresh defaults, which drops any replacement a caller made.
 */
#include "cutter/ui/cutter_services.h"

#include "cutter/cutter_form_model.h"

#include "platform/qt_question.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace cutter {

namespace {

/// "Wave-Files(*.wav)|*.wav|Region-Files(*.cut)|*.cut" as Qt's ";;" list.
QString qtFilter(const std::string& Filter) {
    // Splits on '|' into alternating description and pattern parts;
    // "Wave-Files(*.wav)|*.wav|Region-Files(*.cut)|*.cut" gives four parts and ends as "Wave-Files
    // (*.wav);;Region-Files (*.cut)".
    QStringList parts = QString::fromStdString(Filter).split('|');
    QStringList filters;
    // Stopping at i + 1 < size drops a trailing description that has no pattern after it.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].section('(', 0, 0) + " (" + parts[i + 1].replace(';', ' ') + ")";
    return filters.join(";;");
}

// A cancelled Qt dialog returns an empty name, which becomes no value.
std::optional<std::string> chosen(const QString& Name) {
    if (Name.isEmpty())
        return std::nullopt;
    return Name.toStdString();
}

TCutterDialogs makeDefaults() {
    TCutterDialogs d;
    d.OpenFileName = [](QWidget* parent, const std::string& title, const std::string& filter) {
        return chosen(QFileDialog::getOpenFileName(parent, QString::fromStdString(title), {}, qtFilter(filter)));
    };
    d.SaveFileName = [](QWidget* parent, const std::string& filter, const std::string& extension) {
        // The dialog is built by hand so that the default suffix can be set; it is appended to a
        // name typed without one.
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(qtFilter(filter));
        dialog.setDefaultSuffix(QString::fromStdString(extension));
        // A rejected dialog or an empty selection gives no value.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? chosen(dialog.selectedFiles().first())
                   : std::nullopt;
    };
    d.YesNoCancel = [](QWidget* parent, const std::string& text) {
        return platform::askQuestion(parent, "Cutter", text, platform::TButtons::YesNoCancel);
    };
    d.YesNo = [](QWidget* parent, const std::string& text) {
        // Only Yes counts as true; any other answer gives false.
        return platform::askQuestion(parent, "Cutter", text, platform::TButtons::YesNo) == TAnswer::Yes;
    };
    d.Error = [](QWidget* parent, const std::string& text) {
        QMessageBox::critical(parent, "Cutter", QString::fromStdString(text));
    };
    d.Popup = [](QMenu* menu, const QPoint& global) { menu->popup(global); };
    return d;
}

} // namespace

TCutterDialogs& CutterDialogs() {
    // Built once, on the first call; later calls return the same object.
    static TCutterDialogs dialogs = makeDefaults();
    return dialogs;
}

void InstallCutterDialogs() {
    CutterDialogs() = makeDefaults();
}

} // namespace cutter
