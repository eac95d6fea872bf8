// Where an indicator the user adds goes: the first free place of its
// raster, row by row, inside the panel's width, or below a full panel.

#include "control/indicator_place.h"

#include <gtest/gtest.h>

using control::FirstFreeIndicatorPlace;
using engine::TPoint;
using engine::TRect;

TEST(IndicatorPlace, TheFirstFreePlaceOfTheRasterRowByRow) {
    // Three 72 by 36 projectors fill a 216-wide panel's first row.
    const std::vector<TRect> ThreeProjectors = {
        {0, 0, 72, 36}, {72, 0, 144, 36}, {144, 0, 216, 36}};
    // Each case gives the indicators already shown, the new indicator's size and raster, the panel
    // width, and the expected top-left corner.
    struct Case {
        const char* What;
        std::vector<TRect> Shown;
        int32_t Width, Height, GridX, GridY, PanelWidth;
        TPoint Place;
    } Cases[] = {
        {"an empty panel", {}, 72, 36, 8, 4, 216, {0, 0}},
        {"beside the first", {{0, 0, 72, 36}}, 72, 36, 8, 4, 216, {72, 0}},
        {"a gap on the raster", {{0, 0, 72, 36}, {150, 0, 222, 36}}, 72, 36, 8, 4, 240, {72, 0}},
        {"a gap too narrow is passed",
         {{0, 0, 72, 36}, {100, 0, 172, 36}},
         72,
         36,
         8,
         4,
         240,
         {0, 36}},
        {"a full row: below it", ThreeProjectors, 72, 36, 8, 4, 216, {0, 36}},
        {"a relay beside a fourth projector",
         {{0, 0, 72, 36}, {72, 0, 144, 36}, {144, 0, 216, 36}, {0, 36, 72, 72}},
         28,
         36,
         4,
         4,
         216,
         {72, 36}},
        {"a moved indicator leaves room above it", {{0, 20, 72, 56}}, 28, 16, 4, 4, 216, {0, 0}},
        {"below on the raster", {{0, 0, 30, 37}}, 30, 36, 8, 4, 30, {0, 40}},
        {"a panel narrower than the indicator", {}, 72, 36, 8, 4, 10, {0, 0}},
        {"a raster of 0 is taken as 1", {{0, 0, 5, 5}}, 5, 5, 0, 0, 10, {5, 0}},
    };
    // Worked cases follow. In "a gap too narrow", 72 to 100 leaves only 28 for a width of 72, and
    // the next raster x after 172 is 176, where 176 + 72 = 248 exceeds 240, so the place is
    // (0,36). In "below on the raster", the shown bottom of 37 is rounded up to 40, the next
    // multiple of 4. In "a moved indicator", a 16-high relay at y 0 ends before the shown top of
    // 20.
    for (const Case& C : Cases)
        EXPECT_EQ(
            FirstFreeIndicatorPlace(C.Shown, C.Width, C.Height, C.GridX, C.GridY, C.PanelWidth),
            C.Place)
            << C.What;
}
