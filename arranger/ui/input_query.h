#pragma once
// The one-line text question ("rename this lane"): a caption, a prompt and
// a text to edit. Windows ask through InputQuery; tests and other hosts
// answer through a hook instead of a dialog. Main thread only.

#include "platform/text_encoding.h"

#include <functional>
#include <string>

namespace arranger {

/// True when the user confirmed; Value then holds the text (UTF-8).
using TInputQueryHook =
    std::function<bool(const std::string& Caption, const std::string& Prompt, std::string& Value)>;

/// Installs the answer to every later question; an empty hook restores the
/// dialog. Returns the hook that was installed.
TInputQueryHook SetInputQueryHook(TInputQueryHook Hook);

/// Asks for a text: the hook when one is installed, else a modal dialog
/// whose field takes only what Field holds.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                const platform::TStoredTextField& Field = {});

} // namespace arranger
