/*
 * Checks the two mappings between a slider position inside a range and a pixel offset along its
 * travel, on a linear or a logarithmic scale. They must agree at both ends, clamp input beyond the
 * range or travel, invert each other for every pixel, rise with position, and return the low end
 * or zero when the range or the travel is empty.
 */
#include "engine/mm_slider_scale.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SliderScaleTest, EndsAndUnityLandWhereAVolumeFaderHasThem) {
    EXPECT_EQ(SliderPositionToOffset(0, 0, 32768, 80, true), 0);
    EXPECT_EQ(SliderPositionToOffset(32768, 0, 32768, 80, true), 80);
    // Halfway through the range, the logarithmic curve sits well above the linear midpoint of 40.
    EXPECT_EQ(SliderPositionToOffset(16384, 0, 32768, 80, true), 59); // log10(5.5) of 80
    EXPECT_EQ(SliderPositionToOffset(16384, 0, 32768, 80, false), 40);
    EXPECT_EQ(SliderPositionToOffset(40000, 0, 32768, 80, true), 80); // held
    EXPECT_EQ(SliderOffsetToPosition(0, 0, 32768, 80, true), 0);
    EXPECT_EQ(SliderOffsetToPosition(80, 0, 32768, 80, true), 32768);
    EXPECT_EQ(SliderOffsetToPosition(500, 0, 32768, 80, true), 32768);
}

TEST(SliderScaleTest, EveryPixelGivesAPositionThatMapsBackToIt) {
    for (const bool logarithmic : {true, false})
        for (const int32_t travel : {1, 7, 80, 240, 1000})
            for (int32_t offset = 0; offset <= travel; ++offset) {
                // Positions are derived from offsets, so the round trip must be exact even at a
                // travel of 1 pixel, where thousands of positions share each pixel.
                const int32_t position = SliderOffsetToPosition(offset, 0, 32768, travel, logarithmic);
                EXPECT_EQ(SliderPositionToOffset(position, 0, 32768, travel, logarithmic), offset)
                    << travel << " " << offset;
            }
}

TEST(SliderScaleTest, OffsetsRiseWithPositionAndDegenerateScalesDoNotFail) {
    int32_t previous = 0;
    for (int32_t position = 0; position <= 32768; ++position) {
        const int32_t offset = SliderPositionToOffset(position, 0, 32768, 80, true);
        EXPECT_GE(offset, previous);
        previous = offset;
    }
    // An empty range gives offset 0 and maps back to its low end; a zero travel also gives offset
    // 0.
    EXPECT_EQ(SliderPositionToOffset(5, 5, 5, 80, true), 0);
    EXPECT_EQ(SliderOffsetToPosition(3, 5, 5, 80, true), 5);
    EXPECT_EQ(SliderPositionToOffset(5, 0, 10, 0, true), 0);
}

} // namespace
} // namespace engine
