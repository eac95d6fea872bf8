/*
 * Keeps one program-wide hook in a function-local static and asks for a text through either that
 * hook or a modal QInputDialog on the active window.
 */
#include "arranger/ui/input_query.h"

#include "platform/qt_stored_text.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace arranger {

namespace {
TInputQueryHook& hook() {
    static TInputQueryHook installed;
    return installed;
}
} // namespace

TInputQueryHook SetInputQueryHook(TInputQueryHook Hook) {
    // The old hook is returned so that a test can put it back afterwards.
    return std::exchange(hook(), std::move(Hook));
}

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                const platform::TStoredTextField& Field) {
    if (hook())
        return hook()(Caption, Prompt, Value);
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(Caption));
    dialog.setLabelText(QString::fromStdString(Prompt));
    dialog.setTextValue(QString::fromStdString(Value));
    // If the dialog has no line edit, the field's limit is not applied.
    if (QLineEdit* edit = dialog.findChild<QLineEdit*>())
        platform::KeepStorable(*edit, Field);
    // On cancel, Value keeps the text it came in with.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = dialog.textValue().toStdString();
    return true;
}

} // namespace arranger
