/*
 * Checks the arranger's time-to-pixel mapping against the engine's checked arithmetic. Wide
 * rounding must match MulDivRound wherever that routine answers. Times must map to columns and
 * back on a 1201-pixel strip. Empty ranges and one-pixel strips must map without raising, with
 * results held to PixelLimit. The held interpolation must match LinearInterpolateRound inside its
 * limits.
 */
#include "arranger/time_mapping.h"
#include "engine/mm_mul_div.h"

#include <gtest/gtest.h>

#include <climits>

namespace arranger {
namespace {

TEST(TimeMappingTest, WideRoundingAgreesWithTheCheckedRoutineWhereItAnswers) {
    // INT_MAX / 3 and INT_MIN / 3 make products that overflow 32 bits, so the wide path is
    // exercised, not just small values.
    const int32_t values[] = {0, 1, -1, 2, -2, 3, 599, 600, 601, 1200, -1201, 120000, -120000,
                              65535, INT_MAX / 3, INT_MIN / 3};
    for (int32_t a : values)
        for (int32_t b : values)
            for (int32_t c : values) {
                if (c == 0)
                    continue;
                int32_t expected;
                try {
                    expected = engine::MulDivRound(a, b, c);
                } catch (const engine::EArithmeticFault&) {
                    continue; // the quotient does not fit 32 bits
                }
                EXPECT_EQ(MulDivRoundWide(a, b, c), expected) << a << " " << b << " " << c;
            }
}

TEST(TimeMappingTest, ColumnsOfAStripOf1201Pixels) {
    struct Case {
        int32_t time;
        int32_t column;
    };
    // 120000 ms over 1200 column steps is 100 ms a column: 50 rounds up to column 1, 49 down to 0,
    // and -100 gives -1.
    const Case cases[] = {{0, 0}, {60000, 600}, {120000, 1200}, {50, 1}, {49, 0}, {-100, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeToColumn(c.time, 0, 120000, 1201), c.column) << c.time;
    EXPECT_EQ(ColumnToTime(1200, 0, 120000, 1201), 120000);
    EXPECT_EQ(ColumnToTime(600, 0, 120000, 1201), 60000);
    // Neighbouring columns are 120000 / 1200 = 100 ms apart.
    EXPECT_EQ(ColumnToTime(1, 0, 120000, 1201) - ColumnToTime(0, 0, 120000, 1201), 100);
}

// A squeezed window gives lanes one pixel, and an owner may store an empty
// range: the mapping is used inside paint handlers and must not raise.
TEST(TimeMappingTest, DegenerateStripsMapWithDivisorOneAndHoldPixels) {
    // The empty range 5000..5000 is divided by one. The start gives column 0. One ms later gives 1
    // × 799 = 799. 1000 ms later gives 799000, which is held to PixelLimit.
    EXPECT_EQ(TimeToColumn(5000, 5000, 5000, 800), 0);
    EXPECT_EQ(TimeToColumn(5001, 5000, 5000, 800), 799);
    EXPECT_EQ(TimeToColumn(6000, 5000, 5000, 800), PixelLimit);
    // A one-pixel strip also divides by one, so each column spans the whole 120000 range and
    // column 3 gives 360000.
    EXPECT_EQ(ColumnToTime(0, 0, 120000, 1), 0);
    EXPECT_EQ(ColumnToTime(3, 0, 120000, 1), 360000);
    // 100 times the full 32-bit span cannot fit, so the result is held to INT_MAX.
    EXPECT_EQ(ColumnToTime(100, INT_MIN, INT_MAX, 1), INT_MAX);
    EXPECT_EQ(TimeToColumn(INT_MAX, INT_MIN, INT_MIN + 1, 2000), PixelLimit);
    EXPECT_EQ(TimeToColumn(INT_MIN, INT_MAX - 1, INT_MAX, 2000), -PixelLimit);
    // The raw form applies no hold, so it can return more than PixelLimit.
    EXPECT_GT(TimeToColumnRaw(INT_MAX, 0, 1, 1201), PixelLimit);
}

TEST(TimeMappingTest, InterpolationAgreesWithLinearInterpolateRoundAndHolds) {
    const int32_t xs[] = {0, 1, 7, 15000, 60000, 119999, 120000, -5};
    for (int32_t x : xs)
        EXPECT_EQ(InterpolateHeld(x, 0, 120000, 3, 396, INT_MIN, INT_MAX),
                  engine::LinearInterpolateRound(x, 0, 120000, 3, 396))
            << x;
    EXPECT_EQ(InterpolateHeld(200, 3, 396, 0, 120000, INT_MIN, INT_MAX),
              engine::LinearInterpolateRound(200, 3, 396, 0, 120000));
    // The empty source range 50..50 divides by one: 77 gives 3 + 27 × 7 = 192, held to the upper
    // limit 100. The start 50 itself gives the low target 3.
    EXPECT_EQ(InterpolateHeld(77, 50, 50, 3, 10, -100, 100), 100);
    EXPECT_EQ(InterpolateHeld(50, 50, 50, 3, 10, -100, 100), 3);
    EXPECT_EQ(InterpolateHeld(INT_MAX, 0, 1, 0, 400, -PixelLimit, PixelLimit), PixelLimit);
}

} // namespace
} // namespace arranger
