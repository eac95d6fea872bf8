#include "arranger/ui/input_query.h"

#include <QApplication>
#include <QInputDialog>

namespace arranger {

namespace {
TInputQueryHook& hook() {
    static TInputQueryHook installed;
    return installed;
}
} // namespace

TInputQueryHook SetInputQueryHook(TInputQueryHook Hook) {
    return std::exchange(hook(), std::move(Hook));
}

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    if (hook())
        return hook()(Caption, Prompt, Value);
    bool ok = false;
    const QString text = QInputDialog::getText(
        QApplication::activeWindow(), QString::fromStdString(Caption), QString::fromStdString(Prompt),
        QLineEdit::Normal, QString::fromStdString(Value), &ok);
    if (ok)
        Value = text.toStdString();
    return ok;
}

} // namespace arranger
