/*
 * Turns the program's edit masks into Qt input masks, and makes and fills the line edits that use
 * them.
 */
#include "arranger/ui/masked_edit.h"

#include <QSignalBlocker>

namespace arranger {

// Only the part before the first ';' counts, '9' becomes Qt's optional digit '0', and the result
// ends with a space as the blank character, so "  99:99.99;0;" gives "  00:00.00; ".
QString QtInputMask(const std::string& Mask) {
    const std::string mask = Mask.substr(0, Mask.find(';'));
    QString qt;
    for (char c : mask) {
        if (c == '9') {
            qt += QLatin1Char('0');
            continue;
        }
        // Any other character is a literal, escaped where Qt reads it as a
        // mask character.
        if (QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(QLatin1Char(c)))
            qt += QLatin1Char('\\');
        qt += QLatin1Char(c);
    }
    return qt + QStringLiteral("; ");
}

QLineEdit* MakeMaskedEdit(QWidget* Parent, const std::string& Mask, const char* Name) {
    auto* field = new QLineEdit(Parent);
    field->setObjectName(QString::fromLatin1(Name));
    field->setInputMask(QtInputMask(Mask));
    return field;
}

void SetFieldText(QLineEdit& Field, const std::string& Text) {
    const QSignalBlocker block(Field);
    Field.setText(QString::fromStdString(Text));
}

} // namespace arranger
