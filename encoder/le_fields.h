#pragma once
// Little-endian fields appended to the bytes of a record being built (the
// wave format records the encoder tool writes and hands down its chains).

#include <cstdint>
#include <vector>

namespace encoder {

inline void putLe16(std::vector<uint8_t>& Out, uint16_t Value) {
    Out.push_back(uint8_t(Value & 0xFF));
    Out.push_back(uint8_t(Value >> 8));
}

inline void putLe32(std::vector<uint8_t>& Out, uint32_t Value) {
    putLe16(Out, uint16_t(Value & 0xFFFF));
    putLe16(Out, uint16_t(Value >> 16));
}

} // namespace encoder
