#pragma once
// The keys the arranger's windows hand to the main window's play keys, as
// the program numbers them (the virtual key codes of the original
// platform). Main thread.

#include <cstdint>

namespace arranger {

/// The program's number of a Qt key: Delete 46, Space 32, Enter 13, Escape
/// 27, F1.. 112.., letters and digits as their upper-case characters; 0 for
/// keys that are not passed on.
uint16_t PlayKeyNumber(int Key);

} // namespace arranger
