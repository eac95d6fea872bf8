#pragma once
// The mappings between values and pixels that the time-line panels and the
// scroll panel draw and hit-test with. They are evaluated inside paint and
// mouse handlers, so they never raise: products are formed in 128 bits, an
// empty value range or a panel too narrow to have a span divides by 1
// instead of 0, and pixel results are held to -16384..16384 (the range the
// drawing routines accept), value results to the 32-bit range.

#include <cstdint>

namespace arranger {

/// Pixel results are held to +-PixelLimit.
inline constexpr int32_t PixelLimit = 16384;

/// a*b/c with MulDivRound's rounding (halves away from zero), formed wide;
/// a divisor of 0 counts as 1.
int64_t MulDivRoundWide(int64_t a, int64_t b, int64_t c);

/// The value held to the 32-bit range.
int32_t SaturateInt32(int64_t Value);

/// The column of time T on a strip Width pixels wide that shows
/// DispMin..DispMax: DispMin on column 0, DispMax on column Width - 1.
int64_t TimeToColumnRaw(int32_t T, int32_t DispMin, int32_t DispMax, int32_t Width);
/// TimeToColumnRaw held to -16384..16384.
int32_t TimeToColumn(int32_t T, int32_t DispMin, int32_t DispMax, int32_t Width);
/// The time at column X: DispMin + X * (DispMax - DispMin) / (Width - 1),
/// rounded as MulDivRound, held to the 32-bit range.
int32_t ColumnToTime(int32_t X, int32_t DispMin, int32_t DispMax, int32_t Width);

/// LinearInterpolateRound's value, ((X - X0)*Y1 + (X1 - X)*Y0) / (X1 - X0)
/// rounded to nearest (halves to even), held to Lo..Hi. For X0 = X1 the
/// divisor is 1: the result is Y0 + (X - X0)*(Y1 - Y0).
int32_t InterpolateHeld(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1, int32_t Lo,
                        int32_t Hi);

} // namespace arranger
