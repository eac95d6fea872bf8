/*
 * Checks the engine's floating-point helpers: min, max and limiting with bounds given in either
 * order, modulo with a truncated quotient, flooring to a 32-bit integer that throws on NaN,
 * infinity or overflow, nearest and truncating conversions that clamp instead of throwing, and
 * logarithms and powers.
 */
#include "engine/mm_math.h"
#include "engine/mm_mul_div.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;

namespace {

TEST(FloatRoutines, LimitsTakeLoFirstAndRangesEitherWayRound) {
    EXPECT_EQ(MinFloat(1.5, -2), -2);
    EXPECT_EQ(MaxFloat(1.5, -2), 1.5);
    EXPECT_EQ(LimitFloat(-1, 0, 10), 0);
    EXPECT_EQ(LimitFloat(11, 0, 10), 10);
    EXPECT_EQ(LimitFloat(5, 0, 10), 5);
    // lo above hi: lo when value < lo, else hi.
    EXPECT_EQ(LimitFloat(5, 10, 0), 10);
    EXPECT_EQ(LimitFloat(15, 10, 0), 0);
    // LimitFloatRange orders the bounds first, so 5 passes and the other values clamp to 0 and 10.
    EXPECT_EQ(LimitFloatRange(5, 10, 0), 5);
    EXPECT_EQ(LimitFloatRange(-5, 10, 0), 0);
    EXPECT_EQ(LimitFloatRange(15, 10, 0), 10);
}

TEST(FloatRoutines, FloatModTruncatesTheQuotient) {
    EXPECT_DOUBLE_EQ(FloatMod(7.5, 2), 1.5);
    // -7.5 / 2 = -3.75 truncates to -3, which leaves -7.5 + 6 = -1.5; a floored quotient would
    // give 0.5 instead.
    EXPECT_DOUBLE_EQ(FloatMod(-7.5, 2), -1.5); // sign of x, not floored
    EXPECT_DOUBLE_EQ(FloatMod(7.5, -2), 1.5);
    EXPECT_TRUE(std::isnan(FloatMod(1, 0)));
}

TEST(FloatRoutines, FloorIntGoesDownForNegativeFractions) {
    const struct {
        double x;
        int32_t floor;
    } cases[] = {{2.7, 2},
                 {-2.7, -3},
                 {-2.0, -2},
                 {0.0, 0},
                 {-0.5, -1},
                 {2147483647.9, INT32_MAX},
                 {-2147483648.0, INT32_MIN}};
    for (const auto& k : cases)
        EXPECT_EQ(FloorInt(k.x), k.floor) << k.x;
}

TEST(FloatRoutines, FloorIntRaisesForNaNAndResultsBeyond32Bits) {
    EXPECT_THROW(FloorInt(std::numeric_limits<double>::quiet_NaN()), EArithmeticFault);
    EXPECT_THROW(FloorInt(2147483648.0), EArithmeticFault);
    // -2147483648.5 floors to -2147483649, one below INT32_MIN.
    EXPECT_THROW(FloorInt(-2147483648.5), EArithmeticFault);
    EXPECT_THROW(FloorInt(std::numeric_limits<double>::infinity()), EArithmeticFault);
}

TEST(FloatRoutines, ClampedConversionsHoldHugeValuesAndNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ties go to the even neighbour, so 2.5 gives 2 and -3.5 gives -4.
    EXPECT_EQ(NearestIntClamped(2.5), 2) << "halves to even";
    EXPECT_EQ(NearestIntClamped(-3.5), -4);
    EXPECT_EQ(NearestIntClamped(1e300), INT32_MAX);
    EXPECT_EQ(NearestIntClamped(-inf), INT32_MIN);
    // With explicit bounds, NaN gives the low bound, while TruncIntClamped maps NaN to 0.
    EXPECT_EQ(NearestIntClamped(nan, -5, 5), -5);
    EXPECT_EQ(NearestIntClamped(20000.4, -16384, 16384), 16384);
    EXPECT_EQ(TruncIntClamped(-7.9), -7);
    EXPECT_EQ(TruncIntClamped(inf), INT32_MAX);
    EXPECT_EQ(TruncIntClamped(nan), 0);
}

TEST(FloatRoutines, LogarithmsAndPowers) {
    EXPECT_DOUBLE_EQ(LnFloat(std::exp(2.0)), 2.0);
    EXPECT_DOUBLE_EQ(Log2Float(1024), 10);
    EXPECT_DOUBLE_EQ(Log10Float(0.001), -3);
    EXPECT_NEAR(PowerFloat(10, 0.5), std::sqrt(10.0), 1e-12);
    EXPECT_NEAR(PowerFloat(2, -3), 0.125, 1e-15);
    EXPECT_EQ(PowerFloat(0, 2), 0);
    // The result is NaN even though -8 has the real cube root -2.
    EXPECT_TRUE(std::isnan(PowerFloat(-8, 1.0 / 3))); // the base must be positive
    EXPECT_EQ(LnFloat(0), -std::numeric_limits<double>::infinity());
}

} // namespace
