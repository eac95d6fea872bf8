#pragma once
// Format arithmetic the whole engine uses (samples, bytes and milliseconds
// of a wave format), the size and copy of a format record, and the format's
// names for display.
//
// The conversions round half away from zero (MulDivRound); those that give
// bytes round up to whole blocks. A missing format, or one whose rate or byte
// rate is 0, converts everything to 0.

#include "engine/pcm_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

int32_t BytesToSamples(const TWaveFormatEx* Format, int32_t Bytes);
int32_t SamplesToBytes(const TWaveFormatEx* Format, int32_t Samples);
int32_t BytesPerSample(const TWaveFormatEx* Format);
int32_t BytesToMs(const TWaveFormatEx* Format, int32_t Bytes);
int32_t SamplesToMs(const TWaveFormatEx* Format, int32_t Samples);
int32_t MsToSamples(const TWaveFormatEx* Format, int32_t Ms);
int32_t MsToBytes(const TWaveFormatEx* Format, int32_t Ms);
int64_t SamplesToBytes64(const TWaveFormatEx* Format, int64_t Samples);
int64_t SamplesToMs64(const TWaveFormatEx* Format, int64_t Samples);

/// Bytes of the record in a format chunk: 0 for none, 18 for PCM, else 18 + cbSize.
int32_t GetFormatSize(const TWaveFormatEx* Format);

/// A format record with the extra bytes that follow it in a format chunk.
struct WaveFormatBlock {
    TWaveFormatEx Format;
    std::vector<uint8_t> Extra; // cbSize bytes
};

/// A copy of the format and its cbSize extra bytes (missing ones are zero);
/// a PCM copy has no extra bytes and cbSize 0. Nothing for no format.
std::optional<WaveFormatBlock> CopyWaveFormat(const TWaveFormatEx* Format, std::span<const uint8_t> Extra = {});

/// Whether the samples are plain integer PCM: the PCM tag, or an extensible
/// record (WAVE_FORMAT_EXTENSIBLE, Extra its cbSize bytes) whose sub-format
/// is PCM, as other tools write 16-bit stereo too. False for no format.
bool IsPCMRecord(const TWaveFormatEx* Format, std::span<const uint8_t> Extra);

/// The name of the format tag ("PCM", "IMA ADPCM", ...), "Unknown" for none
/// or an unlisted tag.
std::string GetFormatTagName(const TWaveFormatEx* Format);

/// "44.100 kHz, 16 Bit, Stereo" with the user's decimal and list separators;
/// "Unknown" for no format.
std::string GetFormatText(const TWaveFormatEx* Format);

/// The separators GetFormatText uses: the user's numeric locale, read on
/// every call; when it cannot be read the values last read stay ("," and "."
/// at start).
struct FormatSeparators {
    char list = ',';
    char decimal = '.';
};
FormatSeparators formatTextSeparators();

} // namespace engine
