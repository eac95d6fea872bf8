#pragma once
// Where a slider's thumb goes for a position, and which position a pixel
// stands for. The position itself is kept by the slider exactly as set
// (any value of its range): the scale only maps positions to pixels and
// back, so a value a project stores survives being shown. Logarithmic
// scales spread the low positions over more pixels, as a volume fader
// does: the offset of a position p is log10(1 + 9u) of the travel, u being
// p's fraction of the range.

#include <cstdint>

namespace engine {

/// Pixel offset 0..Travel of Position (held to Min..Max) on a slider over
/// Min..Max.
int32_t SliderPositionToOffset(int32_t Position, int32_t Min, int32_t Max, int32_t Travel,
                               bool Logarithmic);

/// The position at a pixel offset (held to 0..Travel), rounded to the
/// nearest; SliderPositionToOffset of the result gives the offset back.
int32_t SliderOffsetToPosition(int32_t Offset, int32_t Min, int32_t Max, int32_t Travel,
                               bool Logarithmic);

} // namespace engine
