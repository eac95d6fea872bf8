/*
 * Out-of-line members of the multiply-divide family. The two raise helpers build the
 * EArithmeticFault message from the routine's name. The exact routines form their expressions in
 * 128-bit integers, and the rounding ones use long double followed by nearbyint and a range check.
 */
#include "engine/mm_mul_div.h"

#include <cmath>
#include <string>

namespace engine {

namespace {
// (X - X0) needs 33 bits and each product 64; their sum needs 65, so the
// expression is formed in 128 bits.
__extension__ typedef __int128 Int128;
} // namespace

namespace detail {

void raiseDivideByZero(const char* routine) {
    throw EArithmeticFault(std::string(routine) + ": division by zero");
}

void raiseResultOverflow(const char* routine) {
    throw EArithmeticFault(std::string(routine) + ": result out of range");
}

} // namespace detail

int32_t LinearInterpolate(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    // The span is taken in 64 bits because X1 - X0 of two extreme int32 values needs 33 bits.
    const int64_t span = int64_t{X1} - X0;
    if (span == 0)
        detail::raiseDivideByZero("LinearInterpolate");
    // Example: X=5, X0=0, X1=10, Y0=100, Y1=200 gives (5*200 + 5*100)/10 = 1500/10 = 150; the
    // 128-bit division truncates toward zero.
    const Int128 sum = Int128{int64_t{X} - X0} * Y1 + Int128{int64_t{X1} - X} * Y0;
    const Int128 quotient = sum / span;
    if (quotient < INT32_MIN || quotient > INT32_MAX)
        detail::raiseResultOverflow("LinearInterpolate");
    return static_cast<int32_t>(quotient);
}

int32_t MulDivAddSaturated(int64_t a, int64_t b, int64_t c, int64_t d) {
    if (c == 0)
        detail::raiseDivideByZero("MulDivAddSaturated");
    // Even INT64_MIN*INT64_MIN, which is 2^126, fits the signed 128-bit product, so only the final
    // clamp limits the result.
    const Int128 value = Int128{a} * b / c + d;
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

int32_t LinearInterpolateRound(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    const long double span = static_cast<long double>(X1) - X0;
    if (span == 0)
        detail::raiseDivideByZero("LinearInterpolateRound");
    const long double value =
        ((static_cast<long double>(X) - X0) * Y1 + (static_cast<long double>(X1) - X) * Y0) / span;
    // nearbyint rounds in the default mode: to nearest, halves to even.
    const long double rounded = std::nearbyint(value);
    // The range check follows rounding, so 2147483647.4 still passes and becomes INT32_MAX.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
        detail::raiseResultOverflow("LinearInterpolateRound");
    return static_cast<int32_t>(rounded);
}

int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        detail::raiseDivideByZero("MulDiv64");
    const long double value =
        static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c);
    const long double rounded = std::nearbyint(value);
    // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
    constexpr long double limit = 9223372036854775808.0L;
    if (!(rounded >= -limit && rounded < limit))
        detail::raiseResultOverflow("MulDiv64");
    return static_cast<int64_t>(rounded);
}

void BalanceToLevels(int32_t Range, int32_t Volume, int32_t Balance, int32_t& Left,
                     int32_t& Right) {
    Left = Volume;
    Right = Volume;
    if (Range <= 0)
        return;
    // Example: with Range 100 and Volume 80, Balance -25 leans left, so Right = MulDivRound(80,
    // 75, 100) = 60 and Left stays 80. Balance 50 gives Left = 40 and Right 80.
    if (Balance <= 0)
        Right = MulDivRound(Volume, Range + Balance, Range);
    else
        Left = MulDivRound(Volume, Range - Balance, Range);
}

} // namespace engine
