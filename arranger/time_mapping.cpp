/*
 * Maps times to pixel columns and back, and interpolates values. Products are formed in 128 bits
 * and every result is held to a range, so no input overflows or divides by zero. MulDivRoundWide
 * is the shared core, and hold64 pins its quotient to 64 bits before the callers narrow it.
 */
#include "arranger/time_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arranger {

namespace {
__extension__ typedef __int128 Int128;

int64_t hold64(Int128 value) {
    if (value > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}
} // namespace

// Rounds halves away from zero: q and r both truncate toward zero and share the product's sign, so
// 2*r/c adds ±1 exactly when |r| is at least half of |c|; 5/2 gives 3 and -5/2 gives -3.
int64_t MulDivRoundWide(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        c = 1;
    const Int128 product = Int128{a} * b;
    const Int128 q = product / c;
    const Int128 r = product % c;
    return hold64(q + (2 * r) / c);
}

int32_t SaturateInt32(int64_t Value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t TimeToColumnRaw(int32_t T, int32_t DispMin, int32_t DispMax, int32_t Width) {
    // With DispMin 0, DispMax 1000 and Width 101, time 500 lands on column 500*100/1000 = 50.
    return MulDivRoundWide(int64_t{T} - DispMin, int64_t{Width} - 1, int64_t{DispMax} - DispMin);
}

int32_t TimeToColumn(int32_t T, int32_t DispMin, int32_t DispMax, int32_t Width) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(TimeToColumnRaw(T, DispMin, DispMax, Width), -PixelLimit, PixelLimit));
}

int32_t ColumnToTime(int32_t X, int32_t DispMin, int32_t DispMax, int32_t Width) {
    return SaturateInt32(DispMin +
                         MulDivRoundWide(X, int64_t{DispMax} - DispMin, int64_t{Width} - 1));
}

int32_t InterpolateHeld(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1, int32_t Lo,
                        int32_t Hi) {
    long double value;
    if (X1 == X0) {
        value = static_cast<long double>(Y0) +
                (static_cast<long double>(X) - X0) * (static_cast<long double>(Y1) - Y0);
    } else {
        const long double span = static_cast<long double>(X1) - X0;
        value = ((static_cast<long double>(X) - X0) * Y1 + (static_cast<long double>(X1) - X) * Y0) /
                span;
    }
    // nearbyint rounds in the default mode: to nearest, halves to even.
    const long double rounded = std::nearbyint(value);
    // Compared while still long double, so a value beyond the int32 range is held before the cast;
    // X 5 between X0 0 and X1 10 with Y0 0 and Y1 5 gives 2.5, which rounds to 2.
    if (rounded < Lo)
        return Lo;
    if (rounded > Hi)
        return Hi;
    return static_cast<int32_t>(rounded);
}

} // namespace arranger
