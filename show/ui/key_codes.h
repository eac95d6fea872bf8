#pragma once
// Windows key codes for Qt keys: the program's shared key handlers (the
// main window's play keys) take the codes the system's key messages carry,
// Space 32, Enter 13, F4 115, letters and digits as their upper-case
// characters. Any thread.

#include <cstdint>

namespace show {

/// The Windows key code of a Qt key (Qt::Key), 0 for a key without one.
uint16_t WindowsKeyCode(int QtKey);

} // namespace show
