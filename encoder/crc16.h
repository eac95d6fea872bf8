#pragma once
// The CRC-16 that protects MPEG audio frames: polynomial x^16 + x^15 + x^2 + 1,
// start value 0xFFFF, most significant bit first, no final inversion.

#include <cstdint>
#include <span>

namespace encoder {

class TCrc16 {
public:
    void Reset() { m_crc = 0xFFFF; }
    /// Adds the lowest Count bits of Value (0..32), the most significant first.
    void AddBits(uint32_t Value, int32_t Count);
    void AddBytes(std::span<const uint8_t> Bytes);
    uint16_t Value() const { return m_crc; }

private:
    uint16_t m_crc = 0xFFFF;
};

} // namespace encoder
