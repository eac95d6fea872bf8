#pragma once
// Text controls that feed a stored text field take only what the field
// holds (platform/text_encoding.h): a character the field's encoding lacks
// is refused as it is typed or pasted (a paste keeps the rest of its text),
// and no more than the field's length goes in, so what the user sees is
// what is saved. A refusal beeps. Main thread.

#include "platform/text_encoding.h"

class QLineEdit;
class QPlainTextEdit;

namespace platform {

/// Edit takes only what Field holds from now on.
void KeepStorable(QLineEdit& Edit, const TStoredTextField& Field);
/// Edit takes only what Field holds from now on; Tab moves to the next
/// control (no field keeps a tab).
void KeepStorable(QPlainTextEdit& Edit, const TStoredTextField& Field);

} // namespace platform
