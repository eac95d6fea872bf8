#pragma once
// Shows the messages of code without windows (platform/user_message.h) in a
// message box. Window programs install it once after creating their
// application object; tools and tests keep standard error or a recorder.

#include "platform/user_message.h"

namespace platform {

/// A modal message box with the text and an OK button, titled with the
/// application's display name; returns when the user has closed it. Called
/// from another thread it shows the box on the main thread and waits.
UserMessageHandler qtUserMessageHandler();

/// Installs qtUserMessageHandler(); returns the handler it replaces.
UserMessageHandler installQtUserMessages();

} // namespace platform
