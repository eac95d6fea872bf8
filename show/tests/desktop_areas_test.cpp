// The desktop's work areas: which one a window stands on.
#include "show/desktop_areas.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
using namespace show;

// AreaIndexFor picks the area with the largest overlap, or the nearest area when none overlaps.
// The cases include an empty frame and frames at both ends of the int32 range, where any overflow
// in the overlap or distance arithmetic would show.
TEST(DesktopAreas, AWindowStandsOnTheAreaItSharesMostWithElseTheNearest) {
    // A laptop's screen less a task bar, a projector beside it.
    const TDesktopAreas areas{{0, 0, 1600, 874}, {1600, 0, 2880, 1024}};
    const struct {
        const char* what;
        TRect frame;
        size_t area;
    } cases[] = {
        {"on the laptop", {100, 100, 500, 400}, 0},
        {"on the projector", {1900, 200, 2100, 360}, 1},
        {"across both, more on the projector", {1500, 100, 1900, 300}, 1},
        {"across both, more on the laptop", {1300, 100, 1700, 300}, 0},
        {"below the laptop, nearer the projector's lower part", {1500, 950, 1550, 1000}, 1},
        {"far right of everything", {5000, 100, 5200, 300}, 1},
        {"far up left", {-900, -900, -800, -800}, 0},
        {"an empty frame counts by its corner", {2000, 500, 2000, 500}, 1},
        {"at the end of the range", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 1},
        {"at the start of the range", {INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaIndexFor(areas, c.frame), c.area) << c.what;
    // With no areas at all, AreaFor gives a 1024 by 768 rectangle at the origin.
    EXPECT_EQ(AreaFor({}, {100, 100, 200, 200}), (TRect{0, 0, 1024, 768}));
    EXPECT_EQ(Shifted({1, 2, 3, 4}, 10, -2), (TRect{11, 0, 13, 2}));
    // Shifted saturates rather than wrapping: INT32_MAX - 1 plus 10 gives INT32_MAX, and so does
    // the right edge.
    EXPECT_EQ(Shifted({INT32_MAX - 1, 0, INT32_MAX, 1}, 10, 0), (TRect{INT32_MAX, 0, INT32_MAX, 1}));
}

} // namespace
