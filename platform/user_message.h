#pragma once
// Messages for the user from code that has no windows of its own (the
// message boxes of the port and link code). The window programs install a
// handler that shows a message box; without one the text goes to standard
// error. Tests install a handler that records the texts.

#include <functional>
#include <string_view>

namespace platform {

using UserMessageHandler = std::function<void(std::string_view text)>;

/// Shows the text and returns when the user has seen it. Main thread.
void showUserMessage(std::string_view text);

/// Installs the handler (nullptr: standard error). Returns the previous one.
UserMessageHandler setUserMessageHandler(UserMessageHandler handler);

} // namespace platform
