#pragma once
// A directory entry as the dissolve controller sends it for one memory
// place, for tests: 62 bytes with the place number, the show's name, its
// event count, date, clock, tolerance ("0R3s" reads "0.3s") and, at
// positions 54..57 and 58..61, the place's start address twice.

#include <cstdio>
#include <string>

namespace control::testing {

/// Copy, when given, is the second copy of the address (a damaged entry).
inline std::string MemoryEntry(char Nr, const char* Name, int Address, int Copy = -1) {
    char text[80];
    std::snprintf(text, sizeof text, "%c   %-8.8s  0042      05-MAR-24      int      0R3s %04X%04X ",
                  Nr, Name, unsigned(Address), unsigned(Copy < 0 ? Address : Copy));
    return text;
}

} // namespace control::testing
