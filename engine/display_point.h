#pragma once
// The points of a waveform overview: per pixel (or per stretch of a wave)
// the minimum and maximum of each channel in the order they occur. They are
// scanned from PCM bytes, merged pairwise into coarser points and stored in
// ".SDD" files (engine/wave_display_data.h). Any thread.

#include "engine/pcm_format.h"

#include <cstdint>

namespace engine {

/// One pixel of an overview: per channel the minimum and the maximum in the
/// order they occur. Mono data give right = left.
struct TDisplayPoint {
    int16_t LeftFirst = 0;
    int16_t RightFirst = 0;
    int16_t LeftSecond = 0;
    int16_t RightSecond = 0;
    bool operator==(const TDisplayPoint&) const = default;
};

/// The point of PCM bytes (8 or 16 bits, mono or stereo): 8-bit values
/// widened to value * 256 - 32768; a partial frame at the end is ignored.
TDisplayPoint ScanDisplayPoint(const TWaveFormatEx& Format, const uint8_t* Data, int32_t Bytes);

/// The point of two neighbouring stretches, A the earlier: per channel the
/// earlier of the first minimum and the first maximum comes first.
TDisplayPoint MergeDisplayPoints(const TDisplayPoint& A, const TDisplayPoint& B);

/// Out[j] = MergeDisplayPoints(In[2j], In[2j + 1]) for j < Pairs. Out may
/// be In (each point is read before its place is written).
void MergeDisplayPointPairs(const TDisplayPoint* In, int64_t Pairs, TDisplayPoint* Out);

/// A point as stored, little-endian, PointSize bytes: stereo (8: left
/// first, right first, left second, right second), mono (4: first, second).
void PutDisplayPoint(uint8_t* Out, const TDisplayPoint& P, int32_t PointSize);
/// Count points stored one after the other.
void PutDisplayPoints(uint8_t* Out, const TDisplayPoint* In, int64_t Count, int32_t PointSize);
/// A stored point; a mono one (first, second) becomes (first, first, second, second).
TDisplayPoint GetDisplayPoint(const uint8_t* In, int32_t PointSize);

} // namespace engine
