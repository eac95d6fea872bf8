/*
 * Checks TScrollPanelModel without a window. The fixture is the model's view, so locator moves
 * land in lines, and the track, size and end callbacks are logged as the kind followed by the
 * window's min and max. On the 1207-pixel bar with the range 0..120000, value v maps to pixel 3 +
 * v / 100, and every expected number below follows that. Each test drives the model through its
 * calls and reads the result back through getters and the log.
 */
#include "arranger/scroll_panel_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arranger {
namespace {

using B = TMouseButton;

/// A horizontal bar whose track (pixels 3..1203) shows 100 ms a pixel over
/// two minutes.
class ScrollPanelTest : public ::testing::Test, public TScrollPanelView {
protected:
    void SetUp() override {
        bar.SetSize(1207);
        bar.SetView(this);
        // Builds one logging callback per kind; what points to a string literal, so it outlives
        // the fixture.
        const auto record = [this](const char* what) {
            return [this, what](TScrollPanelModel&, int32_t min, int32_t max) {
                log.push_back(std::string(what) + " " + std::to_string(min) + " " +
                              std::to_string(max));
            };
        };
        bar.OnTrack = record("track");
        bar.OnTrackSize = record("size");
        bar.OnTrackEnd = record("end");
    }
    // The model passes the old and new locator pixel, with -1 for a hidden line.
    void LocatorMoved(int32_t from, int32_t to) override { lines.push_back({from, to}); }

    TScrollPanelModel bar;
    std::vector<std::string> log;
    std::vector<std::pair<int32_t, int32_t>> lines;
};

TEST_F(ScrollPanelTest, AnEmptyWindowGrowsByOneInsideTheRange) {
    // An empty window widens by one unit, upwards unless that would leave the range, as 120000
    // shows. Every SetSliderRange here reports an end.
    bar.SetSliderRange(5000, 5000);
    EXPECT_EQ(bar.SliderMin(), 5000);
    EXPECT_EQ(bar.SliderMax(), 5001);
    bar.SetSliderRange(120000, 120000);
    EXPECT_EQ(bar.SliderMin(), 119999);
    EXPECT_EQ(bar.SliderMax(), 120000);
    bar.SetSliderRange(200000, -50); // ordered and held into the range
    EXPECT_EQ(bar.SliderMin(), 0);
    EXPECT_EQ(bar.SliderMax(), 120000);
    EXPECT_EQ(log, (std::vector<std::string>{"end 5000 5001", "end 119999 120000", "end 0 120000"}));
}

TEST_F(ScrollPanelTest, ANarrowSliderIsDrawnAndHitFifteenPixelsWide) {
    // Pixels 603..605 are widened to a 15-pixel span centred on 604, 597..611, split as five
    // pixels each of lower edge, body and upper edge.
    bar.SetSliderRange(60000, 60200); // pixels 603..605
    int32_t p, q;
    bar.SliderPixels(p, q);
    EXPECT_EQ(p, 597);
    EXPECT_EQ(q, 611);
    const std::pair<int32_t, uint8_t> zones[] = {{596, szTrack},     {597, szLowerEdge},
                                                 {601, szLowerEdge}, {602, szBody},
                                                 {606, szBody},      {607, szUpperEdge},
                                                 {611, szUpperEdge}, {612, szTrack},
                                                 {2, szNone},        {1204, szNone}};
    // Pixels 2 and 1204 lie outside the 3..1203 track and hit nothing.
    for (const auto& [pixel, zone] : zones)
        EXPECT_EQ(bar.ZoneAt(pixel), zone) << pixel;
    // Without sizing, the edges count as body.
    bar.SetSizeable(false);
    EXPECT_EQ(bar.ZoneAt(597), szBody);
    // At the end of the range the spread stays inside it.
    bar.SetSliderRange(119900, 120000);
    bar.SliderPixels(p, q);
    EXPECT_EQ(p, 1188);
    EXPECT_EQ(q, 1203);
}

TEST_F(ScrollPanelTest, TheLocatorLineVanishesOutsideTheRange) {
    bar.SetLocator(60000);
    EXPECT_EQ(bar.LocatorPixel(), 603);
    // 60040 maps to 603.4, the same pixel, so LocatorMoved is not called. The later -1 adds
    // nothing either, because the line is already hidden.
    bar.SetLocator(60040); // same pixel: nothing to redraw
    bar.SetLocator(130000);
    EXPECT_EQ(bar.LocatorPixel(), -1);
    bar.SetLocator(-1);
    EXPECT_EQ(lines, (std::vector<std::pair<int32_t, int32_t>>{{-1, 603}, {603, -1}}));
}

TEST_F(ScrollPanelTest, DoubleClicksShowTheWholeRangeAndGoBack) {
    bar.SetSliderRange(0, 120000);
    log.clear();
    bar.DoubleClick(600, 5); // nothing saved: nothing changes
    EXPECT_TRUE(log.empty());
    bar.SetSliderRange(30000, 45000);
    // The first double click, inside 303..453, saves 30000..45000 and shows 0..120000. The second,
    // on the now full-width slider, swaps back and saves the whole range.
    bar.DoubleClick(400, 5);
    EXPECT_EQ(bar.SliderMax() - bar.SliderMin(), 120000);
    bar.DoubleClick(800, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"end 30000 45000", "end 0 120000", "end 30000 45000"}));
    EXPECT_EQ(bar.SavedMin(), 0);
    bar.DoubleClick(100, 5); // off the slider
    EXPECT_EQ(bar.SliderMin(), 30000);
}

TEST_F(ScrollPanelTest, DragsMoveAndResizeTheWindow) {
    bar.SetSliderRange(30000, 45000); // pixels 303..453
    log.clear();
    // Body: grabbed 50 pixels in, moved 100 pixels right, then far left.
    bar.MouseDown(B::mbLeft, 0, 353, 5);
    EXPECT_TRUE(bar.Pressed());
    bar.MouseMove(0, 453, 5);
    bar.MouseMove(0, -200, 5);
    bar.MouseUp(B::mbLeft, 0, -200, 5);
    EXPECT_FALSE(bar.Pressed());
    // Upper edge: never closer than 15 pixels' worth to the lower end.
    bar.MouseDown(B::mbLeft, 0, 153, 5);
    bar.MouseMove(0, 4, 5);
    bar.MouseUp(B::mbLeft, 0, 4, 5);
    // Track: centred on the click.
    bar.MouseDown(B::mbLeft, 0, 903, 5);
    bar.MouseUp(B::mbLeft, 0, 903, 5);
    // Other buttons and the second press of a double click do nothing.
    bar.MouseDown(B::mbRight, 0, 603, 5);
    bar.MouseDown(B::mbLeft, ssDouble, 603, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"track 40000 55000", "track 0 15000", "end 0 15000",
                                             "size 0 1500", "end 0 1500", "end 89250 90750",
                                             "end 89250 90750"}));
}

TEST_F(ScrollPanelTest, ACancelledPressEndsOnlyALeftDrag) {
    bar.SetSliderRange(30000, 45000); // pixels 303..453
    log.clear();
    bar.MouseDown(B::mbRight, 0, 353, 5);
    bar.CancelMode(353, 5);
    EXPECT_TRUE(log.empty()) << "a right press ends without a word";
    bar.MouseDown(B::mbLeft, 0, 353, 5);
    bar.MouseMove(0, 453, 5);
    // Cancelling a left drag reports the current window as an end and releases the press; later
    // moves and cancels add nothing.
    bar.CancelMode(453, 5);
    EXPECT_FALSE(bar.Pressed());
    bar.MouseMove(0, 553, 5);
    bar.CancelMode(553, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"track 40000 55000", "end 40000 55000"}));
}

TEST_F(ScrollPanelTest, TheRangeDoesNotHoldTheSliderAndMappingNeverRaises) {
    bar.SetSliderRange(82500, 97500);
    // Reversed bounds are put in order, and the slider keeps 82500..97500 though it lies outside
    // the new range.
    bar.SetRange(10000, 0);
    EXPECT_EQ(bar.RangeMin(), 0);
    EXPECT_EQ(bar.RangeMax(), 10000);
    EXPECT_EQ(bar.SliderMin(), 82500);
    bar.SetRange(5, 5);
    // An empty range maps to the first track pixel, and a huge value comes out at 16384.
    EXPECT_EQ(bar.ValueToPixel(5), 3);
    EXPECT_EQ(bar.ValueToPixel(2000000000), 16384);
    bar.SetSize(1);
    EXPECT_NO_THROW(bar.PixelToValue(0));
    bar.SetSize(7); // track of one pixel: 3..3
    EXPECT_NO_THROW(bar.PixelToValue(3));
}

TEST_F(ScrollPanelTest, VerticalBarsCountDownwards) {
    bar.SetKind(TScrollPanelKind::spVertical);
    bar.SetRange(0, 28);
    bar.SetSize(3 + 28 * 10 + 4); // 10 pixels a lane
    bar.SetSliderRange(0, 5);
    log.clear();
    // Vertical bars use the second coordinate. y 33 is lane 3, at 3 + 3 × 10; moving to 83 adds 50
    // pixels, five lanes, giving 5..10.
    bar.MouseDown(B::mbLeft, 0, 900, 33); // lane 3, three lanes into the slider
    bar.MouseMove(0, 900, 83);
    bar.MouseUp(B::mbLeft, 0, 900, 83);
    EXPECT_EQ(log, (std::vector<std::string>{"track 5 10", "end 5 10"}));
}

} // namespace
} // namespace arranger
