#pragma once
// The cell pattern of our time-code library: one 40 ms frame of 400 cells.
//
//   cells   0..29   sync: runs of 8, 4, 8, 4, 2, 2 and 2 cells, starting high
//   cells  30..399  185 bits in biphase mark, two cells a bit
//
// Biphase mark changes level at the start of every bit and again in its
// middle for a one, so the signal clocks itself and does not care about
// polarity; no data run is longer than two cells, so the sync's longer runs
// cannot occur inside the data and a decoder finds frames in a stream. The
// bits are the 21 payload bytes (block type, selection mask low and high
// byte, value low and high byte, the 16 data bytes), their CRC-16 (high byte
// first) and a closing bit chosen so that the frame ends low: the next
// frame's sync starts high, so every frame boundary is a level change. Bytes
// go out least significant bit first.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quinta {

inline constexpr std::array<int32_t, 7> SyncRuns{8, 4, 8, 4, 2, 2, 2};
inline constexpr int32_t SyncCells = 30;
inline constexpr int32_t PayloadSize = 21;
inline constexpr int32_t CrcSize = 2;
inline constexpr int32_t CodedBytes = PayloadSize + CrcSize;
/// The coded bytes and the closing bit.
inline constexpr int32_t FrameBits = CodedBytes * 8 + 1;
inline constexpr int32_t CellsPerBit = 2;
/// Version 1.00.
inline constexpr uint16_t LibraryVersion = 100;

/// CRC-16 with polynomial 0x1021 and initial value 0xFFFF, no final xor
/// ("123456789" gives 0x29B1).
constexpr uint16_t Crc16(const uint8_t* Bytes, std::size_t Count) {
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < Count; ++i) {
        crc = uint16_t(crc ^ (uint16_t(Bytes[i]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

} // namespace quinta
