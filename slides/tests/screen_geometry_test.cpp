// The virtual screen's size rules without a window: placing and scaling
// within the desktop, the drag limits, the edge rules that keep the picture
// area's proportions, and the display scale a resize stores.
#include "slides/screen_geometry.h"

#include "show/settings.h"
#include "slides/virtual_screen_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace slides;
using engine::TRect;

constexpr TScreenMetrics Metrics{8, 31, 1600, 1200};

/// A window asked for at a place, picture area and scale on a desktop, and
/// where it is to stand.
struct TPlacing {
    const char* what;
    int32_t left, top, width, height;
    double scale;
    TScreenMetrics metrics;
    TRect window;
};

TEST(ScreenGeometry, PicMixScaleTwoDragsBetweenOneAndThreeTimesThePictureArea) {
    const TScreenSizeLimits limits = ScreenSizeLimits(192, 128, 2, Metrics);
    EXPECT_EQ(limits.MinTrack, (engine::TPoint{8 + 386, 31 + 258}));
    EXPECT_EQ(limits.MaxTrack, (engine::TPoint{8 + 1154, 31 + 770}));
    EXPECT_EQ(limits.MaxSize, (engine::TPoint{1600, 1200}));
}

// A placing after a drag (or after a late report of the window system's,
// which looks like one) keeps the window its smallest size and on the desktop.
TEST(ScreenGeometry, EveryPlacingIsHeldOnTheDesktopAtItsSmallestSizeOrMore) {
    const TScreenMetrics desktop{8, 31, 1600, 1000};
    // The smallest size of a picture area larger than the desktop keeps its
    // proportions: (1600 - 8 - 2) / 1794 = 0.8863 gives 1590 x 963 and the
    // bevel.
    const TScreenSizeLimits limits = ScreenSizeLimits(1794, 1087, 1, desktop);
    EXPECT_EQ(HoldOnDesktop({715, 30, 715 + 214, 30 + 157}, limits, desktop),
              (TRect{0, 4, 1600, 1000}));
    const TScreenSizeLimits small = ScreenSizeLimits(192, 128, 1, desktop);
    EXPECT_EQ(HoldOnDesktop({1500, 950, 1500 + 300, 950 + 200}, small, desktop),
              (TRect{1300, 800, 1600, 1000}));
    EXPECT_EQ(HoldOnDesktop({-40, -3, 10, 20}, small, desktop), (TRect{0, 0, 8 + 194, 31 + 130}));
}

// The desktop is the work area of the monitor the window stands on: a
// projector right of a laptop, the main window's bars on the laptop.
TEST(ScreenGeometry, OnAProjectorBesideTheLaptopTheWindowKeepsToTheProjector) {
    TScreenMetrics projector{8, 31, 1280, 1024, {0, 0, 1600, 75}};
    projector.DesktopLeft = 1600;
    const TScreenSizeLimits limits = ScreenSizeLimits(192, 128, 1, projector);
    EXPECT_EQ(limits.MaxTrack, (engine::TPoint{8 + 576 + 2, 31 + 384 + 2})) << "the laptop's bars are not here";
    // At least the smallest drag size, 8 + 192 + 2 by 31 + 128 + 2.
    EXPECT_EQ(HoldOnDesktop({1900, 200, 1900 + 202, 200 + 161}, limits, projector),
              (TRect{1900, 200, 2102, 361}));
    EXPECT_EQ(HoldOnDesktop({2800, -20, 2800 + 202, 141}, limits, projector),
              (TRect{2880 - 202, 0, 2880, 161}));
    EXPECT_EQ(ScreenGeometry(1900, 10, 192, 128, 2.0, {}, projector),
              (TRect{1900, 10, 1900 + 384 + 8, 10 + 256 + 31}));
    EXPECT_EQ(ScreenGeometry(1500, 10, 192, 128, 1.0, {}, projector),
              (TRect{1600, 10, 1600 + 192 + 8, 10 + 128 + 31}));
}

// Scaled alike across and down: a drag limit of another shape than the
// picture area's would give the picture another shape too.
TEST(ScreenGeometry, DragSizesOfAPictureAreaLargerThanTheDesktopStayOnItAtItsProportions) {
    // 1800 x 1120 in 1600 x 1000: (1000 - 31 - 2) / 1120 = 0.8634 is the
    // smaller scale: 1554 x 967 and the bevel.
    const TScreenSizeLimits limits = ScreenSizeLimits(900, 560, 2, {8, 31, 1600, 1000});
    EXPECT_EQ(limits.MinTrack, (engine::TPoint{8 + 1554 + 2, 31 + 967 + 2}));
    EXPECT_EQ(limits.MaxTrack, limits.MinTrack);
    // 900 x 128: at most (1600 - 8 - 2) / 900 = 1.7667 times, 1590 x 226.
    const TScreenSizeLimits wide = ScreenSizeLimits(900, 128, 1, {8, 31, 1600, 1000});
    EXPECT_EQ(wide.MinTrack, (engine::TPoint{8 + 902, 31 + 130}));
    EXPECT_EQ(wide.MaxTrack, (engine::TPoint{1600, 31 + 226 + 2}));
    // A window placed below scale 1 (clear of another window) may be dragged
    // down to that size.
    const TScreenSizeLimits placed = ScreenSizeLimits(192, 128, 8, {8, 31, 1600, 1000}, 0.5);
    EXPECT_EQ(placed.MinTrack, (engine::TPoint{8 + 768 + 2, 31 + 512 + 2}));
    EXPECT_EQ(ScreenSizeLimits(192, 128, 1, {8, 31, 1600, 1000}, 0.5).MinTrack,
              (engine::TPoint{8 + 96 + 2, 31 + 64 + 2}));
}

TEST(ScreenGeometry, TheScaleIsAtLeastOneAndAtMostWhatFitsFromThePlaceAndTheWindowOnTheDesktop) {
    const TPlacing cases[] = {
        {"scale 0.5 gives 1",
         10,
         20,
         192,
         128,
         0.5,
         Metrics,
         {10, 20, 10 + 192 + 8, 20 + 128 + 31}},
        {"scale 1.5", 0, 0, 192, 128, 1.5, Metrics, {0, 0, 288 + 8, 192 + 31}},
        // 640 x 480: from (100, 50) kx = (640 - 100 - 8) / 192 = 2.77,
        // ky = (480 - 50 - 31) / 128 = 3.12; the smaller wins
        {"scale 10 on a small desktop",
         100,
         50,
         192,
         128,
         10,
         {8, 31, 640, 480},
         {100, 50, 100 + 532 + 8, 50 + 355 + 31}},
        // kx = (800 - 8) / 384 = 2.0625 is below ky = (600 - 31) / 256 = 2.22
        {"the width limits the scale", 0, 0, 384, 256, 3, {8, 31, 800, 600}, {0, 0, 800, 528 + 31}},
        // ky = (400 - 31) / 256 = 1.44140625 is below kx: 384 x ky = 553.5 -> 554
        {"the height limits the scale",
         0,
         0,
         384,
         256,
         3,
         {8, 31, 800, 400},
         {0, 0, 554 + 8, 369 + 31}},
        // With room for the panel's bevel, which the smallest drag size adds.
        {"a place past the desktop is held inside",
         5000,
         5000,
         192,
         128,
         1,
         Metrics,
         {1600 - 192 - 8 - 2, 1200 - 128 - 31 - 2, 1600 - 2, 1200 - 2}},
        {"a negative place is held at 0",
         -300,
         -7,
         192,
         128,
         1,
         Metrics,
         {0, 0, 192 + 8, 128 + 31}},
        // A picture area larger than the desktop is shown at the scale that
        // fits with the bevel: (1600 - 8 - 2) / 2000 = 0.795; 128 x 0.795 =
        // 101.8 -> 102.
        {"a board wider than the desktop",
         100,
         100,
         2000,
         128,
         1,
         Metrics,
         {0, 100, 1590 + 8, 100 + 102 + 31}},
        {"a board wider than the desktop placed left of it",
         -900,
         100,
         2000,
         128,
         3,
         Metrics,
         {0, 100, 1590 + 8, 100 + 102 + 31}},
        // What the options' Bitmaps mode gave on a 1600 x 1000 desktop: the
        // window fits from the top-left corner, its title bar on the screen.
        {"a large picture area on a small desktop",
         500,
         -40,
         1794,
         1087,
         1,
         {8, 31, 1600, 1000},
         {0, 0, 8 + 1590, 31 + 963}},
        {"no scale at all",
         0,
         0,
         192,
         128,
         std::numeric_limits<double>::quiet_NaN(),
         Metrics,
         {0, 0, 200, 159}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenGeometry(c.left, c.top, c.width, c.height, c.scale, {0, 0}, c.metrics),
                  c.window)
            << c.what;
    }
}

// What the desktop showed: after the options switched from the largest
// bitmaps back to cache pictures, the window stood at (54, 0) over the main
// window's menu and tool bar. Every place the window is given keeps off
// them; a picture area too tall for the room below them is shown smaller.
TEST(ScreenGeometry, APlaceTheWindowIsGivenKeepsOffTheMainWindowsBars) {
    constexpr TScreenMetrics WithBars{8, 31, 1600, 1000, {0, 0, 1600, 75}};
    const struct {
        const char* what;
        int32_t left, top, width, height;
        TScreenMetrics metrics;
        TRect window;
    } cases[] = {
        // (1000 - 75 - 31 - 2) / 1024 = 0.871...: 1536 x 0.871 = 1338, 1024 x 0.871 = 892.
        {"the largest bitmaps", 0, 0, 1536, 1024, WithBars, {0, 75, 1338 + 8, 75 + 892 + 31}},
        // A settings file's sizes written in hexadecimal, at their largest.
        {"a picture area of 16384 x 16384",
         54,
         0,
         16384,
         16384,
         WithBars,
         {0, 75, 892 + 8, 75 + 892 + 31}},
        {"cache pictures at the corner the largest bitmaps had",
         54,
         0,
         192,
         128,
         WithBars,
         {54, 75, 54 + 200, 75 + 159}},
        {"below the bars: kept", 54, 300, 192, 128, WithBars, {54, 300, 54 + 200, 300 + 159}},
        {"beside a narrow main window: kept",
         900,
         0,
         192,
         128,
         {8, 31, 1600, 1000, {0, 0, 800, 75}},
         {900, 0, 900 + 200, 159}},
        {"no bars", 54, 0, 192, 128, {8, 31, 1600, 1000}, {54, 0, 54 + 200, 159}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenGeometry(c.left, c.top, c.width, c.height, 1, {0, 0}, c.metrics), c.window) << c.what;

    // Nor may a drag make it taller than the room below the bars.
    const TScreenSizeLimits limits = ScreenSizeLimits(192, 128, 8, WithBars);
    EXPECT_EQ(limits.MinTrack, (engine::TPoint{8 + 1338 + 2, 1000 - 75}));
    EXPECT_EQ(limits.MaxTrack, limits.MinTrack);
}

// What the desktop showed at 1280 x 800: the largest bitmaps made the window
// reach under the controller window (kept on top too), which covered its
// close button. A place the window is given keeps clear of the other window
// kept on top: it ends before it, or goes below or beside it, wherever the
// picture area is shown largest, and keeps its corner where that is as
// large.
TEST(ScreenGeometry, APlaceTheWindowIsGivenKeepsClearOfTheOtherWindowKeptOnTop) {
    constexpr TScreenMetrics Desktop{8, 31, 1280, 800, {0, 0, 1280, 75}, {743, 75, 1276, 160}};
    const TPlacing cases[] = {
        // Below it (800 - 160 - 31 - 2) / 1024 = 0.5928 beats its left
        // (743 - 8 - 2) / 1536 = 0.4772: 910.5 -> 910 x 607.
        {"the largest bitmaps go below it",
         553,
         184,
         1536,
         1024,
         1,
         Desktop,
         {0, 160, 910 + 8, 160 + 607 + 31}},
        {"a place clear of it is kept",
         553,
         184,
         192,
         128,
         1.02,
         Desktop,
         {553, 184, 553 + 196 + 8, 184 + 131 + 31}},
        // Ending before it would leave (743 - 600 - 8 - 2) / 192 = 0.69.
        {"a small window over it goes below it",
         600,
         100,
         192,
         128,
         1,
         Desktop,
         {600, 160, 600 + 192 + 8, 160 + 128 + 31}},
        // Before it 335 / 192 = 1.745 of the 1.8 wanted; below it 0.52.
        {"more room before it than below it: the corner stays",
         400,
         100,
         192,
         128,
         1.8,
         {8, 31, 1280, 800, {0, 0, 1280, 75}, {743, 75, 1276, 700}},
         {400, 100, 743, 100 + 223 + 31}},
        {"beside it where there is more room than below",
         0,
         100,
         192,
         128,
         1,
         {8, 31, 1280, 800, {}, {0, 100, 400, 700}},
         {400, 100, 400 + 192 + 8, 100 + 128 + 31}},
        {"no room clear of it: kept",
         0,
         0,
         192,
         128,
         1,
         {8, 31, 1280, 800, {}, {0, 0, 1280, 800}},
         {0, 0, 192 + 8, 128 + 31}},
    };
    for (const auto& c : cases) {
        double shown = 0;
        const TRect window =
            ScreenGeometry(c.left, c.top, c.width, c.height, c.scale, {0, 0}, c.metrics, &shown);
        EXPECT_EQ(window, c.window) << c.what << ": " << window.Left << "," << window.Top << " "
                                    << window.Width() << "x" << window.Height();
        EXPECT_NEAR(shown, double(c.window.Width() - 8) / c.width, 0.51 / c.width)
            << c.what; // rounded to pixels
    }
}

// The picture keeps its proportions in a panel of any shape: as large as
// fits, centred.
TEST(ScreenGeometry, ThePictureStandsInThePanelAtItsOwnProportions) {
    const struct {
        int32_t insideWidth, insideHeight, width, height;
        TRect picture;
    } cases[] = {
        {192, 128, 192, 128, {0, 0, 192, 128}},
        {1274, 714, 1536, 1024, {101, 0, 101 + 1071, 714}}, // what the desktop stretched
        {192, 200, 192, 128, {0, 36, 192, 164}},
        {385, 128, 192, 128, {96, 0, 96 + 192, 128}},
        {100, 100, 0, 128, {0, 0, 100, 100}}, // no picture: the whole inside
        {0, 50, 192, 128, {0, 0, 0, 50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureRect(c.insideWidth, c.insideHeight, c.width, c.height), c.picture)
            << c.insideWidth << "x" << c.insideHeight << " for " << c.width << "x" << c.height;
}

// A settings file may hold any picture area; the window shows one the
// screen designer could have made (a board of at least one slide's screen),
// never a strip a pixel wide.
TEST(ScreenGeometry, APictureAreaOfASettingsFileIsHeldToOneTheScreenDesignerMakes) {
    const TScreenMetrics Small{4, 26, 1366, 768};
    const struct {
        const char* what;
        int32_t realX, realY, picMixScale;
        engine::TPoint area;
    } cases[] = {
        {"the standard area", 192, 128, 1, {192, 128}},
        {"a pixel wide and higher than any screen", 1, 1000000, 1, {192, 2048}},
        {"four by two thousand", 4, 2048, 1, {192, 2048}},
        {"wider than any screen and a pixel high", 1000000, 1, 1, {2048, 128}},
        {"none at all", 0, -5, 0, {192, 128}},
        {"the largest board at the largest scale", 2048, 2048, 8, {8 * 2048, 8 * 2048}},
    };
    for (const auto& c : cases) {
        show::TSettings settings;
        settings.RealSizeX = c.realX;
        settings.RealSizeY = c.realY;
        settings.PicMixScale = c.picMixScale;
        const engine::TPoint area = PictureArea(settings);
        EXPECT_EQ(area, c.area) << c.what;
        // On a small screen the window holds the area at its proportions:
        // never narrower than an eleventh of its height, nor lower than a
        // seventeenth of its width.
        const TRect window = ScreenGeometry(0, 0, area.X, area.Y, 1, {0, 0}, Small);
        EXPECT_GE((window.Width() - Small.F) * 11, window.Height() - Small.C) << c.what;
        EXPECT_GE((window.Height() - Small.C) * 17, window.Width() - Small.F) << c.what;
    }
}

TEST(ScreenGeometry, MinusOneKeepsTheCurrentCoordinate) {
    EXPECT_EQ(ScreenGeometry(-1, 40, 192, 128, 1, {77, 88}, Metrics),
              (TRect{77, 40, 77 + 200, 40 + 159}));
    EXPECT_EQ(ScreenGeometry(10, -1, 192, 128, 1, {77, 88}, Metrics),
              (TRect{10, 88, 10 + 200, 88 + 159}));
}

TEST(ScreenGeometry, ScaledSizesRoundHalvesToEven) {
    // 192 x 1.0078125 = 193.5 -> 194; 4 x 1.125 = 4.5 -> 4
    EXPECT_EQ(ScreenGeometry(0, 0, 192, 128, 1.0078125, {0, 0}, Metrics).Width(), 194 + 8);
    EXPECT_EQ(ScreenGeometry(0, 0, 4, 128, 1.125, {0, 0}, Metrics).Width(), 4 + 8);
}

// Every edge rule keeps the picture area at RealSizeX : RealSizeY and moves
// only the sides it names.
TEST(ScreenGeometry, EachEdgeRuleKeepsTheProportions) {
    const int32_t F = 8, C = 31;
    // Dragged to a picture area of 300 x 100 (kx = 1.5625, ky = 0.78125,
    // k = 1.10485): 212 x 141 after the rule.
    const TRect dragged{100, 200, 100 + 300 + F, 200 + 100 + C};
    const int32_t w = 212 + F, h = 141 + C;
    const struct {
        TSizingEdge edge;
        TRect kept;
    } cases[] = {
        {TSizingEdge::Left, {dragged.Right - w, 200, dragged.Right, 200 + h}},
        {TSizingEdge::BottomLeft, {dragged.Right - w, 200, dragged.Right, 200 + h}},
        {TSizingEdge::Right, {100, 200, 100 + w, 200 + h}},
        {TSizingEdge::Bottom, {100, 200, 100 + w, 200 + h}},
        {TSizingEdge::BottomRight, {100, 200, 100 + w, 200 + h}},
        {TSizingEdge::Top, {100, dragged.Bottom - h, 100 + w, dragged.Bottom}},
        {TSizingEdge::TopRight, {100, dragged.Bottom - h, 100 + w, dragged.Bottom}},
        {TSizingEdge::TopLeft,
         {dragged.Right - w, dragged.Bottom - h, dragged.Right, dragged.Bottom}},
    };
    for (const auto& c : cases) {
        const TRect kept = KeepAspect(dragged, c.edge, 192, 128, F, C);
        EXPECT_EQ(kept, c.kept) << int(c.edge);
        const double ratio = double(kept.Width() - F) / (kept.Height() - C);
        EXPECT_NEAR(ratio, 192.0 / 128.0, 0.01) << int(c.edge);
    }
}

TEST(ScreenGeometry, DraggingTheRightEdgeMakesTheHeightFollow) {
    // From 192 x 128 to 384 wide: k = sqrt(2 x 1) = 1.414 -> 272 x 181.
    const TRect kept = KeepAspect({0, 0, 384 + 8, 128 + 31}, TSizingEdge::Right, 192, 128, 8, 31);
    EXPECT_EQ(kept, (TRect{0, 0, 272 + 8, 181 + 31}));
}

TEST(ScreenGeometry, ARectangleSmallerThanItsFrameCollapsesToTheFrame) {
    const TRect kept = KeepAspect({50, 50, 52, 60}, TSizingEdge::BottomRight, 192, 128, 8, 31);
    EXPECT_EQ(kept, (TRect{50, 50, 58, 81}));
}

TEST(ScreenGeometry, TheDraggedEdgeIsTheSidesThatMoved) {
    const TRect before{100, 100, 400, 300};
    const struct {
        TRect after;
        std::optional<TSizingEdge> edge;
    } cases[] = {
        {{100, 100, 400, 300}, std::nullopt},
        {{150, 130, 450, 330}, std::nullopt}, // moved, not sized
        {{90, 100, 400, 300}, TSizingEdge::Left},
        {{100, 100, 420, 300}, TSizingEdge::Right},
        {{100, 90, 400, 300}, TSizingEdge::Top},
        {{100, 100, 400, 320}, TSizingEdge::Bottom},
        {{90, 90, 400, 300}, TSizingEdge::TopLeft},
        {{100, 90, 420, 300}, TSizingEdge::TopRight},
        {{90, 100, 400, 320}, TSizingEdge::BottomLeft},
        {{100, 100, 420, 320}, TSizingEdge::BottomRight},
        {{90, 100, 410, 300}, TSizingEdge::Right}, // both sides moved: the far one counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(DraggedEdge(before, c.after), c.edge)
            << c.after.Left << "," << c.after.Top << "," << c.after.Right << "," << c.after.Bottom;
}

TEST(ScreenGeometry, TheDisplayScaleIsThePanelOverTheBitmapRoundedHalfToEven) {
    const struct {
        int32_t panel, bitmap, scale;
    } cases[] = {{192, 192, 1000},  {288, 192, 1500},  {1001, 2000, 500},
                 {1003, 2000, 502}, {2001, 4000, 500}, {100, 0, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenScaleFor(c.panel, c.bitmap), c.scale) << c.panel << "/" << c.bitmap;
}

} // namespace
