#pragma once
// termios2 access for the termios serial backend (see serial_line_settings.cpp).

#include "platform/serial_device.h"

namespace platform::detail {

/// Raw mode and the given line settings on an open terminal. 0 or errno.
int applyLineSettings(int fd, const SerialLineSettings& settings);
/// The output rate the terminal holds, in bits per second. 0 or errno.
int readLineRate(int fd, int& rate);

} // namespace platform::detail
