#pragma once
// The wave format record: what a wave device and the engine's chain agree
// on before a buffer moves (the system's WAVEFORMATEX). The engine knows it
// as TWaveFormatEx.

#include <cstdint>

namespace platform {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

/// The format record as a format chunk stores it (18 bytes on disk; the
/// in-memory layout is not the file layout).
struct WaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0; // extra bytes that follow in the format chunk

    bool operator==(const WaveFormatEx&) const = default;
};

} // namespace platform
