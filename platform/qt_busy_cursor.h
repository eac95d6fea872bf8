#pragma once
// Shows the busy cursor of code without windows (platform/busy_cursor.h) as
// the application's wait cursor. Window programs install it once after
// creating their application object.

#include "platform/busy_cursor.h"

namespace platform {

/// Installs a handler that sets and restores the application's override
/// cursor; returns the handler it replaces. Main thread.
BusyCursorHandler installQtBusyCursor();

} // namespace platform
