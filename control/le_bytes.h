#pragma once
// Little-endian numbers in the byte records of the old show file and the
// controller's memory.

#include <cstdint>

namespace control {

inline void putLe16(uint8_t* Out, uint32_t Value) {
    Out[0] = uint8_t(Value);
    Out[1] = uint8_t(Value >> 8);
}

inline void putLe32(uint8_t* Out, uint32_t Value) {
    putLe16(Out, Value & 0xFFFF);
    putLe16(Out + 2, Value >> 16);
}

inline uint32_t le32(const uint8_t* Bytes) {
    return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 |
           uint32_t(Bytes[3]) << 24;
}

} // namespace control
