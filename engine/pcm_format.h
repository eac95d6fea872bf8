#pragma once
// The wave format record and the PCM layout: samples are interleaved by
// frame, left first; 8-bit samples are unsigned around 128, 16-bit samples
// signed little-endian.

#include "platform/wave_format_ex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

using platform::WAVE_FORMAT_PCM;
/// The coded formats the conversion layer also writes.
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 0x02;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 0x06;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 0x07;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;
inline constexpr uint16_t WAVE_FORMAT_GSM610 = 0x31;
/// MPEG audio Layer I/II and Layer III in wave files.
inline constexpr uint16_t WAVE_FORMAT_MPEG = 0x50;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x55;
/// 32- or 64-bit floating-point samples, full scale at -1.0 and 1.0.
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
/// A record whose sub-format GUID in the extra bytes names the samples.
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

/// The format record as a format chunk stores it (18 bytes on disk; the
/// in-memory layout is not the file layout). The devices take it unchanged.
using TWaveFormatEx = platform::WaveFormatEx;

/// True for PCM with 8 or 16 bits, 1 or 2 channels and 4000..100000 Hz.
/// Block align and byte rate are not checked.
bool IsValidPCMFormat(const TWaveFormatEx* Format);

/// A PCM format: block align = channels * bits div 8, byte rate = block align * rate.
void InitPCMFormat(TWaveFormatEx& Format, int32_t Bits, int32_t Channels, int32_t SampleRate);

/// The mixer's list of source buffers for one cycle: Count entries in use
/// out of Sources.size(), all cleared at allocation.
struct TSourceList {
    int32_t Count = 0;
    std::vector<const void*> Sources;
};

/// A cleared list with room for Count sources. Throws std::bad_alloc.
/// Allocates: call before the audio thread starts.
std::unique_ptr<TSourceList> AllocSourceList(int32_t Count);

/// Value clamped to -32768..32767.
constexpr int16_t ClipSample16(int32_t Value) {
    return static_cast<int16_t>(Value < -32768 ? -32768 : (Value > 32767 ? 32767 : Value));
}

} // namespace engine
