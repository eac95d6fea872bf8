/*
 * Updates the CRC one bit at a time, most significant first; AddBytes feeds each byte through
 * AddBits in order.
 */
#include "encoder/crc16.h"

namespace encoder {

namespace {
constexpr uint16_t Polynomial = 0x8005; // x^15 + x^2 + 1; x^16 is the carry
}

void TCrc16::AddBits(uint32_t Value, int32_t Count) {
    for (int32_t bit = Count - 1; bit >= 0; --bit) {
        const bool in = ((Value >> bit) & 1u) != 0;
        const bool top = (m_crc & 0x8000u) != 0;
        m_crc = uint16_t(m_crc << 1);
        // The polynomial is XORed in only when the incoming bit differs from the bit just shifted
        // out of the top.
        if (in != top)
            m_crc ^= Polynomial;
    }
}

void TCrc16::AddBytes(std::span<const uint8_t> Bytes) {
    for (uint8_t byte : Bytes)
        AddBits(byte, 8);
}

} // namespace encoder
