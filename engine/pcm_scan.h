#pragma once
// Scans over raw PCM buffers of 8 or 16 bits, mono or stereo: trigger
// crossings, peaks and minimum/maximum pairs. They run on the audio thread
// and over whole files for waveform overviews: one pass over the buffer (the
// minimum/maximum scan a second one, up to the first extreme), no
// allocation, no locks. Counts are in bytes; a partial frame at the end is
// ignored. A missing format or buffer, or a format that is not 8/16-bit
// mono/stereo, finds nothing.

#include "engine/pcm_format.h"

#include <cstdint>

namespace engine {

/// Trigger slopes.
inline constexpr int32_t TriggerRising = 1;
inline constexpr int32_t TriggerFalling = 2;

/// Byte offset of the first sample at which the signal crosses Level
/// (percent of full scale) with the given slope, or -1. Channel (stereo
/// only): 0 = either channel (the first tested first), 1 = first, 2 = second.
/// A crossing between the last two frames of the buffer is not found.
int32_t FindLevelTrigger(const TWaveFormatEx* Format, const void* Data, int32_t Count, int32_t Level,
                         int32_t Slope, int32_t Channel);

/// Per channel the first sample of largest magnitude: the signed value for
/// 16 bits, the raw unsigned byte for 8 bits; 0 when no sample leaves the
/// centre. Mono gives the same value in both.
void FindPCMPeaks(const TWaveFormatEx* Format, const void* Data, int32_t Count, int16_t& Left, int16_t& Right);

/// Per channel the minimum and maximum in the order they occur (First is the
/// earlier extreme). 8-bit results are raw unsigned values 0..255. Mono gives
/// the same pair for both channels; a buffer without a whole frame gives the
/// centre (0, or 128 for 8 bits) for all four.
void FindPCMMinMax(const TWaveFormatEx* Format, const void* Data, int32_t Count, int16_t& LeftFirst,
                   int16_t& LeftSecond, int16_t& RightFirst, int16_t& RightSecond);

} // namespace engine
