// The arranger window's geometry: whole lanes whatever edge is dragged, the
// layouts' placing, the zoom's 2 ms per pixel and the paging that keeps a
// time in sight.

#include "arranger/arranger_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace arranger;

/// A decorated window on a 1280 x 1024 screen: caption 20, frame 4, ruler
/// block 69, status bar 19 (the fixed part is 20 + 8 + 69 + 19 = 116).
TWindowMetrics metrics() {
    TWindowMetrics m;
    m.CaptionHeight = 20;
    m.FrameHeight = 4;
    m.StatusBarHeight = 19;
    m.ScreenWidth = 1280;
    m.ScreenHeight = 1024;
    return m;
}

TEST(ArrangerGeometry, LanesAndHeightsConvertBothWays) {
    const TWindowMetrics m = metrics();
    EXPECT_EQ(HeightForLanes(m, 2), 216);
    EXPECT_EQ(LanesForHeight(m, 216), 2);
    EXPECT_EQ(LanesForHeight(m, 265), 2); // a lane is whole or not at all
    EXPECT_EQ(LanesForHeight(m, 266), 3);
    EXPECT_EQ(LanesForHeight(m, 100), 0); // (100 - 116) div 50 truncates toward zero
    EXPECT_EQ(MaxLanes(m), 18);           // (1024 - 116) div 50
    const TSizeLimits limits = ArrangerSizeLimits(m);
    EXPECT_EQ(limits.MinWidth, 459);
    EXPECT_EQ(limits.MinHeight, 216);
    EXPECT_EQ(limits.MaxWidth, 1280);
    EXPECT_EQ(limits.MaxHeight, HeightForLanes(m, 18));
}

TEST(ArrangerGeometry, DraggingTheTopKeepsTheBottomAndSnapsToWholeLanes) {
    const TWindowMetrics m = metrics();
    struct Case {
        TSizingEdge edge;
        int32_t top, bottom;
        int32_t wantTop, wantBottom;
    };
    const Case cases[] = {
        // 400 high: (400 - 116) div 50 = 5 lanes, 366 high.
        {TSizingEdge::Top, 100, 500, 134, 500},
        {TSizingEdge::Bottom, 100, 500, 100, 466},
        // Narrower than two lanes: held at two (216).
        {TSizingEdge::Top, 450, 500, 284, 500},
        {TSizingEdge::Bottom, 450, 500, 450, 666},
        // Taller than the screen holds: held at 18 lanes (1016).
        {TSizingEdge::Bottom, 0, 2000, 0, 1016},
        // The side edges leave the height alone.
        {TSizingEdge::Side, 100, 517, 100, 517},
    };
    for (const Case& c : cases) {
        int32_t top = c.top;
        int32_t bottom = c.bottom;
        SnapSizing(m, c.edge, top, bottom);
        EXPECT_EQ(top, c.wantTop) << c.top << ".." << c.bottom;
        EXPECT_EQ(bottom, c.wantBottom) << c.top << ".." << c.bottom;
    }
}

TEST(ArrangerGeometry, PlaceWindowHoldsTheWindowOnTheScreen) {
    const TWindowMetrics m = metrics();
    struct Case {
        int32_t left, top, width, lanes;
        TWindowBounds want;
    };
    const Case cases[] = {
        {0, 100, 1280, 5, {0, 100, 1280, HeightForLanes(m, 5) + 19}},
        // 0 lanes: as many as fit below the top ((1024 - 100 - 116) div 50 = 16).
        {0, 100, 1280, 0, {0, 100, 1280, HeightForLanes(m, 16) + 19}},
        // Too many lanes, too wide, too far right, too low: one lane stays
        // on the screen below the caption (top 1024 - 166 - 28 = 830).
        {900, 2000, 5000, 40, {0, 830, 1280, HeightForLanes(m, 1) + 19}},
        {1000, -5, 400, 3, {880, 0, 400, HeightForLanes(m, 3) + 19}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceWindow(m, c.left, c.top, c.width, c.lanes), c.want)
            << c.left << "," << c.top << "," << c.width << "," << c.lanes;
}

// A screen that is a monitor's work area beside another (a projector at
// 1280) or below a panel (26 at the top): the same rules, from its corner.
TEST(ArrangerGeometry, PlaceWindowHoldsTheWindowOnTheWorkAreaItStandsOn) {
    TWindowMetrics m = metrics();
    m.ScreenLeft = 1280;
    m.ScreenTop = 26;
    EXPECT_EQ(PlaceWindow(m, 1280, 126, 1280, 5), (TWindowBounds{1280, 126, 1280, HeightForLanes(m, 5) + 19}));
    // Left of it and above its top: onto its corner; lanes fit below it.
    EXPECT_EQ(PlaceWindow(m, 100, 0, 800, 0), (TWindowBounds{1280, 26, 800, HeightForLanes(m, 18) + 19}));
    // Past its right and bottom edges: back onto it.
    EXPECT_EQ(PlaceWindow(m, 2400, 2000, 400, 3),
              (TWindowBounds{2160, 26 + 830, 400, HeightForLanes(m, 1) + 19}));
}

TEST(ArrangerGeometry, InitialBoundsFillTheScreenBelowTheMainWindow) {
    const TWindowMetrics m = metrics();
    // (1024 - 19 - 115 - 116) div 50 = 15 lanes.
    EXPECT_EQ(InitialArrangerBounds(m), (TWindowBounds{0, 115, 1280, HeightForLanes(m, 15)}));
}

TEST(ArrangerGeometry, ZoomNeverShowsLessThanTwoMsPerPixel) {
    struct Case {
        int32_t from, to, width, rangeMax;
        int32_t wantFrom, wantTo;
    };
    const Case cases[] = {
        {1000, 1500, 1000, 900000, 1000, 3000},       // widened to the right
        {1000, 90000, 1000, 900000, 1000, 90000},     // wide enough already
        {5000, 4000, 1000, 900000, 3000, 5000},       // leftward: to := from - 2 w, then ordered
        {1500, 1200, 1000, 900000, 0, 2000},          // leftward past 0: moved right to start at 0
        {899500, 899800, 1000, 900000, 898000, 900000}, // at the range end the start moves
        {700, 700, 0, 900000, 700, 702},              // width 0: still never an empty span
        {0, 50, 1000, 100, 0, 100},                   // a range narrower than the span
    };
    for (const Case& c : cases) {
        int32_t from = c.from;
        int32_t to = c.to;
        LimitZoomRange(from, to, c.width, 0, c.rangeMax);
        EXPECT_EQ(from, c.wantFrom) << c.from << ".." << c.to;
        EXPECT_EQ(to, c.wantTo) << c.from << ".." << c.to;
    }
}

TEST(ArrangerGeometry, ScrollToShowPagesByFourFifthsWhilePlaying) {
    // A 1000-pixel lane showing 10000..20000 of 0..900000.
    const TScrollView view{10000, 20000, 0, 900000};
    int32_t lo = 0;
    int32_t hi = 0;
    // Past four fifths: the time lands at one fifth of the new view.
    ASSERT_TRUE(ScrollToShow(view, 801, 1000, 18010, true, false, lo, hi));
    EXPECT_EQ(lo, 16010);
    EXPECT_EQ(hi, 26010);
    // At four fifths exactly nothing happens.
    EXPECT_FALSE(ScrollToShow(view, 800, 1000, 18000, true, false, lo, hi));
    // Before one fifth it pages back so the time lands at four fifths.
    ASSERT_TRUE(ScrollToShow(view, 150, 1000, 11500, true, false, lo, hi));
    EXPECT_EQ(lo, 3500);
    EXPECT_EQ(hi, 13500);
    // NoScroll: the view does not follow.
    EXPECT_FALSE(ScrollToShow(view, 801, 1000, 18010, true, true, lo, hi));
    // At the range end there is nowhere to go.
    EXPECT_FALSE(ScrollToShow({890000, 900000, 0, 900000}, 900, 1000, 899000, true, false, lo, hi));
    // Paging back near the start stops at the range's start.
    ASSERT_TRUE(ScrollToShow({2000, 12000, 0, 900000}, 10, 1000, 2100, true, false, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10000);
}

TEST(ArrangerGeometry, ScrollToShowMovesHalfAViewWithinFivePixelsOfAnEdgeWhileDragging) {
    const TScrollView view{10000, 20000, 0, 900000};
    int32_t lo = 0;
    int32_t hi = 0;
    EXPECT_FALSE(ScrollToShow(view, 995, 1000, 19950, false, false, lo, hi));
    ASSERT_TRUE(ScrollToShow(view, 996, 1000, 19960, false, false, lo, hi));
    EXPECT_EQ(lo, 14960);
    EXPECT_EQ(hi, 24960);
    ASSERT_TRUE(ScrollToShow(view, 4, 1000, 10040, false, false, lo, hi));
    EXPECT_EQ(lo, 5040);
    EXPECT_EQ(hi, 15040);
    EXPECT_FALSE(ScrollToShow(view, 5, 1000, 10050, false, false, lo, hi));
    // NoScroll is for following the playback only.
    EXPECT_TRUE(ScrollToShow(view, 996, 1000, 19960, false, true, lo, hi));
}

} // namespace
