#pragma once
// Masked edit fields of the editors: the program's masks ("  99:99.99;0;":
// '9' an optional digit, every other character a literal shown in place)
// as Qt input masks, and the fields made from them. The field's full text,
// literals and blanks included, goes to the models, which read it. Main
// thread only.

#include <QLineEdit>
#include <QString>

#include <string>

class QWidget;

namespace arranger {

/// "  99:99.99;0;" as Qt's "  00:00.00; ": optional digits, literals kept,
/// blanks for missing digits.
QString QtInputMask(const std::string& Mask);

/// A field under the mask, named Name, overwriting as the user types.
QLineEdit* MakeMaskedEdit(QWidget* Parent, const std::string& Mask, const char* Name);

/// Shows Text in a field without announcing it as the user's edit.
void SetFieldText(QLineEdit& Field, const std::string& Text);

} // namespace arranger
