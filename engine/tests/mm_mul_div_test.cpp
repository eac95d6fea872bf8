/*
 * Tests checked integer arithmetic: 32-bit multiply-then-divide (truncated and rounded), linear
 * interpolation, exact product comparison, a rounding 64-bit multiply-divide, a saturating
 * multiply-divide-add and a balance split into two levels. Most tests run a table of rows through
 * each function and stream the operands into the failure message, so a failing row can be found.
 * Many rows need an intermediate product wider than the result type, so they only pass if the
 * functions keep the full product. Division by zero and quotients that do not fit the result type
 * must throw EArithmeticFault.
 */
#include "engine/mm_mul_div.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// One row: a*b/c expected truncated toward zero and, separately, rounded to nearest with halves
// going away from zero.
struct MulDivCase {
    int32_t a, b, c;
    int32_t truncated, rounded;
};

TEST(MulDiv, TruncatesAndRoundsHalvesAwayFromZero) {
    // Worked rows: 7*3/2 = 10.5 truncates to 10 and rounds to 11. 5/3 = 1.67 rounds up to 2, while
    // 4/3 = 1.33 stays 1.
    const MulDivCase cases[] = {
        {7, 3, 2, 10, 11},  {-7, 3, 2, -10, -11},   {5, 1, 3, 1, 2},    {4, 1, 3, 1, 1},
        {-5, 1, 3, -1, -2}, {-4, 1, 3, -1, -1},     {1, 1, 2, 0, 1},    {-1, 1, 2, 0, -1},
        {0, 123, 7, 0, 0},  {10, 10, -3, -33, -33}, {5, 1, -2, -2, -3}, // negative divisors round
                                                                        // halves away from zero too
        {-5, 1, -2, 2, 3},
    };
    for (const MulDivCase& k : cases) {
        EXPECT_EQ(MulDiv32(k.a, k.b, k.c), k.truncated) << k.a << "*" << k.b << "/" << k.c;
        EXPECT_EQ(MulDivRound(k.a, k.b, k.c), k.rounded) << k.a << "*" << k.b << "/" << k.c;
    }
}

TEST(MulDiv, ProductsBeyond32BitsGiveTheExactQuotient) {
    // The product 4e18 is far beyond 32 bits, but the quotient 2e9 fits, so only the full product
    // gives the exact answer.
    EXPECT_EQ(MulDiv32(2000000000, 2000000000, 2000000000), 2000000000);
    EXPECT_EQ(MulDiv32(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(MulDiv32(INT32_MIN, INT32_MIN, INT32_MIN), INT32_MIN);
    EXPECT_EQ(MulDiv32(1 << 20, 1 << 20, 1 << 12), 1 << 28);
    // An hour of 44100 Hz sample positions rescaled to 48000 Hz; the product, about 7.6e12, needs
    // 43 bits.
    EXPECT_EQ(MulDiv32(44100 * 3600, 48000, 44100), 48000 * 3600);
    EXPECT_EQ(MulDivRound(2000000001, 3, 6), 1000000001); // 1000000000.5 rounds up
}

// With a 32-bit doubled remainder, 2*r wraps for divisors above 2^30 and the
// rounding goes the wrong way.
TEST(MulDiv, RoundingHoldsForDivisorsAboveABillion) {
    EXPECT_EQ(MulDivRound(1500000000, 1, 2000000000), 1);   // 0.75
    EXPECT_EQ(MulDivRound(-1500000000, 1, 2000000000), -1); // -0.75
    EXPECT_EQ(MulDivRound(1000000000, 1, 2000000000), 1);   // exactly 0.5
    EXPECT_EQ(MulDivRound(999999999, 1, 2000000000), 0);
    // (2^31 - 2) / (2^31 - 1) is just under 1 but above one half, so it rounds to 1; the doubled
    // remainder 2^32 - 4 does not fit in 32 bits.
    EXPECT_EQ(MulDivRound(INT32_MAX - 1, 1, INT32_MAX), 1);
    EXPECT_EQ(MulDivRound(INT32_MAX, 3, INT32_MAX - 1), 3);
}

TEST(MulDiv, DivideByZeroAndOverflowingQuotientsRaise) {
    EXPECT_THROW(MulDiv32(1, 1, 0), EArithmeticFault);
    EXPECT_THROW(MulDivRound(1, 1, 0), EArithmeticFault);
    EXPECT_THROW(MulDiv32(INT32_MAX, 2, 1), EArithmeticFault);
    // -INT32_MIN is 2^31, one more than INT32_MAX; reaching it through either a negative
    // multiplier or a negative divisor must fail.
    EXPECT_THROW(MulDiv32(INT32_MIN, -1, 1), EArithmeticFault);
    EXPECT_THROW(MulDiv32(INT32_MIN, 1, -1), EArithmeticFault);
    // 65535*65537/2 = 2147483647.5: the truncated quotient fits, the rounded one does not.
    EXPECT_EQ(MulDiv32(65535, 65537, 2), INT32_MAX);
    EXPECT_THROW(MulDivRound(65535, 65537, 2), EArithmeticFault);
}

struct InterpolateCase {
    int32_t x, x0, x1, y0, y1;
    int32_t truncated, rounded;
};

TEST(LinearInterpolate, HitsTheEndsAndTruncatesOrRoundsBetween) {
    // Worked row {3, 0, 11, 1000, 0}: 1000 + 3 * (0 - 1000) / 11 = 727.27, so both forms give 727.
    // {1, 0, 3, 0, 2} is 0.667, which truncates to 0 and rounds to 1.
    const InterpolateCase cases[] = {
        {0, 0, 10, 100, 200, 100, 100}, {10, 0, 10, 100, 200, 200, 200},
        {5, 0, 10, 100, 200, 150, 150}, {1, 0, 3, 0, 2, 0, 1}, // 0.667
        {1, 0, 4, 0, 2, 0, 0},                                 // 0.5 rounds to even
        {3, 0, 4, 0, 2, 1, 2},                                 // 1.5 rounds to even
        {1, 0, 3, 0, -2, 0, -1},                               // -0.667 truncates toward zero
        {15, 0, 10, 0, 100, 150, 150},                         // extrapolates beyond X1
        {5, 10, 0, 200, 100, 150, 150},                        // a falling X range
        {3, 0, 11, 1000, 0, 727, 727},
    };
    for (const InterpolateCase& k : cases) {
        EXPECT_EQ(LinearInterpolate(k.x, k.x0, k.x1, k.y0, k.y1), k.truncated)
            << k.x << " in " << k.x0 << ".." << k.x1;
        EXPECT_EQ(LinearInterpolateRound(k.x, k.x0, k.x1, k.y0, k.y1), k.rounded)
            << k.x << " in " << k.x0 << ".." << k.x1;
    }
}

TEST(LinearInterpolate, FullRangeDifferencesDoNotWrap) {
    // X1 - X0 and X - X0 need 33 bits.
    EXPECT_EQ(LinearInterpolate(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(LinearInterpolate(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(LinearInterpolate(0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(LinearInterpolateRound(0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(LinearInterpolate, EqualEndsOrOverflowingResultsRaise) {
    EXPECT_THROW(LinearInterpolate(5, 3, 3, 0, 10), EArithmeticFault);
    EXPECT_THROW(LinearInterpolateRound(5, 3, 3, 0, 10), EArithmeticFault);
    // x = 20 on a line rising INT32_MAX per unit asks for 20 * INT32_MAX, which no int32 holds.
    EXPECT_THROW(LinearInterpolate(20, 0, 1, 0, INT32_MAX), EArithmeticFault);
    EXPECT_THROW(LinearInterpolateRound(20, 0, 1, 0, INT32_MAX), EArithmeticFault);
    // The sum of the two products needs 65 bits here; it must not wrap into a small result.
    EXPECT_THROW(LinearInterpolate(INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MIN, INT32_MAX),
                 EArithmeticFault);
}

TEST(ProductsEqual, ComparesExactProductsBeyond32Bits) {
    // Expected to compare a*b with c*d as exact values: 65536^2 = 2^32 = 2^30 * 4, while 0 * 0
    // only matches it modulo 2^32.
    EXPECT_TRUE(ProductsEqual(65536, 65536, 1 << 30, 4));
    EXPECT_FALSE(ProductsEqual(65536, 65536, 0, 0)); // equal only modulo 2^32
    EXPECT_TRUE(ProductsEqual(-3, 4, 6, -2));
    EXPECT_FALSE(ProductsEqual(INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MAX));
}

TEST(MulDiv64, RoundsToNearestOverTheFull64BitRange) {
    EXPECT_EQ(MulDiv64(7, 3, 2), 10); // 10.5 rounds to even
    EXPECT_EQ(MulDiv64(11, 1, 2), 6); // 5.5 rounds to even
    EXPECT_EQ(MulDiv64(5, 1, 3), 2);
    EXPECT_EQ(MulDiv64(-5, 1, 3), -2);
    EXPECT_EQ(MulDiv64(int64_t{1} << 40, int64_t{1} << 20, int64_t{1} << 30), int64_t{1} << 30);
    EXPECT_EQ(MulDiv64(INT64_MAX, 1, 1), INT64_MAX);
    EXPECT_EQ(MulDiv64(INT64_MIN, 1, 1), INT64_MIN);
    // A sample position at 44100 Hz converted to 48000 Hz.
    EXPECT_EQ(MulDiv64(int64_t{44100} * 86400 * 10, 48000, 44100), int64_t{48000} * 86400 * 10);
}

TEST(MulDiv64, DivideByZeroAndOverflowRaise) {
    EXPECT_THROW(MulDiv64(1, 1, 0), EArithmeticFault);
    EXPECT_THROW(MulDiv64(INT64_MAX, 2, 1), EArithmeticFault);
    EXPECT_THROW(MulDiv64(INT64_MIN, -1, 1), EArithmeticFault);
}

// Operands are 64-bit so differences spanning the whole int32 range fit, such as full = 2^32 - 1.
// The rows expect a*b/c truncated toward zero, plus d, then clamped to int32.
TEST(MulDivAddSaturated, TruncatesThirtyThreeBitDifferencesAndHoldsTheResult) {
    const int64_t full = int64_t{INT32_MAX} - INT32_MIN; // 2^32 - 1
    EXPECT_EQ(MulDivAddSaturated(-int64_t{INT32_MIN}, 1000000, full, 0), 500000);
    // 500000 * (2^32 - 1) / 1e6 = 2147483647.5, which truncates to 2147483647; adding INT32_MIN
    // gives -1.
    EXPECT_EQ(MulDivAddSaturated(500000, full, 1000000, INT32_MIN), -1);
    EXPECT_EQ(MulDivAddSaturated(-7, 3, 2, 0), -10) << "toward zero";
    // (2^32 - 1)^2 clamps to INT32_MAX, and its negation plus 5 clamps to INT32_MIN; a zero
    // divisor still throws instead of saturating.
    EXPECT_EQ(MulDivAddSaturated(full, full, 1, 0), INT32_MAX);
    EXPECT_EQ(MulDivAddSaturated(-full, full, 1, 5), INT32_MIN);
    EXPECT_THROW(MulDivAddSaturated(1, 1, 0, 0), EArithmeticFault);
}

// One row: a negative balance keeps left at the volume and lowers right, and a positive balance
// does the reverse. The lowered side is volume * (range - |balance|) / range, rounded half away
// from zero: 81 * 50 / 100 = 40.5 gives 41. A range of zero or below leaves both sides at the
// volume.
struct BalanceCase {
    int32_t range, volume, balance;
    int32_t left, right;
};

TEST(BalanceToLevels, TheFarSideFallsOffWithTheBalance) {
    const BalanceCase cases[] = {
        {100, 80, -50, 80, 40},
        {100, 80, 100, 0, 80},
        {100, 80, -100, 80, 0},
        {100, 80, 0, 80, 80},
        {100, 80, 50, 40, 80},
        {100, 81, 50, 41, 81}, // 40.5 rounds away from zero
        {100, 81, -50, 81, 41},
        {3, 10, 1, 7, 10}, // 6.67 rounds to nearest
        {32768, 32768, -16384, 32768, 16384},
        {0, 80, 50, 80, 80}, // no range: both sides keep the volume
        {-5, 80, -50, 80, 80},
    };
    for (const BalanceCase& k : cases) {
        int32_t left = -1, right = -1;
        BalanceToLevels(k.range, k.volume, k.balance, left, right);
        EXPECT_EQ(left, k.left) << "range " << k.range << " balance " << k.balance;
        EXPECT_EQ(right, k.right) << "range " << k.range << " balance " << k.balance;
    }
}

} // namespace
