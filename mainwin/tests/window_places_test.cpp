// Where the windows of a layout may stand, as tables: a stored place fitted
// to a smaller screen and off the main window's bars, and the windows of a
// fixed layout moved down until none lies on another.
#include "mainwin/window_places.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace mainwin;

/// A band of menu and tool bar 75 high across a 1600 x 1000 screen.
constexpr TRect Bars{0, 0, 1600, 75};

TEST(WindowPlaces, AStoredPlaceIsFittedToTheScreenKeepingWhatItCan) {
    const struct {
        const char* what;
        TRect stored;
        TMinSize min;
        std::optional<TRect> fitted;
    } cases[] = {
        {"on the screen and off the bars: kept", {100, 200, 500, 400}, {120, 60}, TRect{100, 200, 500, 400}},
        {"from a wider screen: narrowed at the screen's edge, its place kept",
         {1100, 100, 1900, 260}, {200, 100}, TRect{1100, 100, 1600, 260}},
        {"narrowed no further than its smallest width, then moved onto the screen",
         {1500, 100, 1900, 260}, {200, 100}, TRect{1400, 100, 1600, 260}},
        {"from a taller screen: lowered at the screen's bottom",
         {0, 700, 300, 1190}, {100, 100}, TRect{0, 700, 300, 1000}},
        {"wider than the screen from a place left of it", {-300, 100, 1700, 200}, {0, 0}, TRect{0, 100, 1600, 200}},
        {"raised to its smallest size", {10, 100, 20, 110}, {140, 64}, TRect{10, 100, 150, 164}},
        {"over the bars: below them", {300, 20, 600, 220}, {0, 0}, TRect{300, 75, 600, 275}},
        {"over the bars and as tall as the screen: below them, lowered to the room",
         {0, 0, 400, 1000}, {100, 300}, TRect{0, 75, 400, 1000}},
        {"10^9 pixels: the screen below the bars", {0, 0, 1000000000, 1000000000}, {0, 0}, TRect{0, 75, 1600, 1000}},
        {"places at the ends of the range", {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 50}, {0, 0},
         TRect{1590, 75, 1600, 125}},
        {"a smallest width wider than the screen", {0, 100, 300, 200}, {1601, 10}, std::nullopt},
        {"a smallest height taller than the room below the bars", {0, 100, 300, 200}, {100, 926}, std::nullopt},
    };
    for (const auto& c : cases) {
        TRect rect = c.stored;
        const bool fitted = FitPlace(rect, c.min, Bars, 1600, 1000);
        ASSERT_EQ(fitted, c.fitted.has_value()) << c.what;
        EXPECT_EQ(rect, c.fitted.value_or(c.stored)) << c.what;
        if (fitted) {
            TRect again = rect;
            EXPECT_TRUE(FitPlace(again, c.min, Bars, 1600, 1000)) << c.what;
            EXPECT_EQ(again, rect) << c.what << ": a fitted place fits as it is";
        }
    }
    // A main window at the screen's bottom: a window goes above its bars.
    TRect above{0, 900, 300, 1000};
    EXPECT_TRUE(FitPlace(above, {0, 0}, TRect{0, 925, 1600, 1000}, 1600, 1000));
    EXPECT_EQ(above, (TRect{0, 825, 300, 925}));
}

std::string rectText(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "-" + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

TEST(WindowPlaces, AWindowOfAFixedLayoutGoesDownTillItLiesOnNoneBeforeIt) {
    // The controller window kept on top just below the main window, 88
    // inside and 25 of frame high.
    const TRect Controller{690, 75, 1592, 188};
    const TRect Tray{0, 75, 716, 229};
    const struct {
        const char* what;
        TRect window;
        int32_t minHeight;
        std::vector<TRect> placed;
        int32_t top;
    } cases[] = {
        {"beside the others: stays", {0, 75, 600, 229}, 63, {Controller}, 75},
        {"under the controller window: below it", {0, 75, 1600, 229}, 63, {Controller}, 188},
        {"over the tray's title bar: below the tray", {600, 60, 900, 200}, 63, {Tray}, 229},
        {"over the tray's inside only: below it too", {100, 150, 400, 300}, 63, {Tray}, 229},
        {"the arranger, its rulers under the virtual screen's bottom", {166, 229, 1600, 1000}, 213,
         {Tray, {716, 75, 924, 300}}, 300},
        {"moved below one window onto another: below that one too", {0, 75, 1600, 229}, 63,
         {Controller, {0, 190, 400, 300}}, 300},
        {"touching edges: stays", {0, 229, 1600, 1000}, 213, {Tray}, 229},
        {"nothing placed before it: stays", {0, 75, 1600, 229}, 63, {}, 75},
        {"room below for its smallest height only: goes there", {0, 75, 1600, 1000}, 213, {{0, 75, 1600, 787}},
         787},
        {"no room below for its smallest height: stays", {0, 75, 1600, 1000}, 213, {{0, 75, 1600, 800}}, 75},
    };
    for (const auto& c : cases) {
        const int32_t top = TopClearOf(c.window, c.minHeight, c.placed, 1000);
        EXPECT_EQ(top, c.top) << c.what << ": " << rectText(c.window);
        if (top != c.window.Top) {
            const TRect moved{c.window.Left, top, c.window.Right, top + c.window.Height()};
            EXPECT_EQ(TopClearOf(moved, c.minHeight, c.placed, 1000), top) << c.what << ": where it went is clear";
        }
    }
}

} // namespace
