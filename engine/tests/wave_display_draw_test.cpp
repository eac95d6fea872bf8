// Drawing overviews and fade curves into the canvas: the exact pixels of
// spikes and lines, one channel and two, and of a fade curve with its
// handles, clipped to its rectangle.
#include "engine/tests/dib_canvas_fixtures.h"
#include "engine/wave_display_draw.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace dibtest;

const Layout TrueColour{24, -1};
constexpr TColor Ink = 0x123456;

PixelSet column(int32_t x, int32_t from, int32_t to) {
    PixelSet s;
    for (int32_t y = from; y < to; ++y)
        s.insert({x, y});
    return s;
}

PixelSet unite(std::initializer_list<PixelSet> sets) {
    PixelSet s;
    for (const PixelSet& part : sets)
        s.insert(part.begin(), part.end());
    return s;
}

PixelSet drawn(int32_t w, int32_t h, const std::vector<TDisplayPoint>& points, bool lines, bool twoChannels,
               std::optional<TRect> rect = std::nullopt) {
    auto canvas = makeCanvas(TrueColour, w, h);
    {
        TDIBDrawingScope scope(*canvas);
        DrawDisplayData(*canvas, rect.value_or(TRect{0, 0, w, h}), points, Ink, lines, twoChannels);
    }
    return inkedPixels(*canvas);
}

constexpr TDisplayPoint Silent{0, 0, 0, 0};
constexpr TDisplayPoint Full{-32767, -32767, 32767, 32767};

// Using the formula above, 32767 reaches row 19 - 17 - 1 = 1 and fills rows 1 to 18. 16384 gives
// 16384 * 17 / 32767 = 8 after truncation, so row 10. Silence still marks row 18. A negative
// -32767 counts as much as a positive one.
TEST(DrawDisplayData, MergedSpikesRiseFromTheBottomByTheLargestMagnitude) {
    // Height 20: a spike of m reaches 19 - m * 17 / 32767 - 1.
    EXPECT_EQ(drawn(3, 20, {Silent, {32767, 0, -32767, 0}, {0, -16384, 0, 100}}, false, false),
              unite({column(0, 18, 19), column(1, 1, 19), column(2, 10, 19)}));
}

// By the expected pixels, the first and third fields drive the left channel and the second and
// fourth the right. The first point fills rows 1 to 7 on the left and marks only row 18 on the
// right. The second point marks only row 7 on the left and fills rows 12 to 18 on the right.
TEST(DrawDisplayData, TwoChannelSpikesStandOnTheirOwnBases) {
    // Height 20: halves of 9, the left base at row 8, the right one at 19.
    EXPECT_EQ(drawn(2, 20, {{32767, 0, 100, 0}, {0, -32767, 0, 32767}}, false, true),
              unite({column(0, 1, 8), column(0, 18, 19), column(1, 7, 8), column(1, 12, 19)}));
}

// In line mode, silence is one row per column in each channel's middle, not a one-pixel spike at
// its base.
TEST(DrawDisplayData, LinesOfSilenceAreFlatInEachChannelsMiddle) {
    // Two channels in height 24: halves of 10 with bases 10 and 22, silence 4 up.
    EXPECT_EQ(drawn(3, 24, {Silent, Silent, Silent}, true, true),
              unite({PixelSet{{0, 6}, {1, 6}, {2, 6}}, PixelSet{{0, 18}, {1, 18}, {2, 18}}}));
    // Merged in height 20: a band of 18 above row 19, silence 8 up.
    EXPECT_EQ(drawn(3, 20, {Silent, Silent, Silent}, true, false), (PixelSet{{0, 11}, {1, 11}, {2, 11}}));
}

// Column 1 spans the full range, so every row from 2 to 18 must be inked. The set's first pixel
// must lie in column 0, and no pixel may rise above row 2.
TEST(DrawDisplayData, ALineRunsFromEachPixelsMinimumToItsMaximum) {
    // Height 20: the band of 18 above row 19 maps -32767 to row 19 and 32767 to row 2.
    const PixelSet pixels = drawn(3, 20, {Silent, Full, Silent}, true, false);
    for (const auto& p : column(1, 2, 19))
        EXPECT_TRUE(pixels.count(p)) << "row " << p.second;
    EXPECT_EQ(pixels.begin()->first, 0);
    for (const auto& [x, y] : pixels)
        EXPECT_GE(y, 2) << "above the band at " << x;
}

// A rectangle from x 1 to x 1 has no width, so nothing is drawn. A four-column rectangle given
// only two points fills columns 2 and 3 and leaves 4 and 5 blank.
TEST(DrawDisplayData, OnlyTheRectangleAndThePointsGivenAreDrawn) {
    EXPECT_TRUE(drawn(4, 20, {Full, Full}, false, false, TRect{1, 0, 1, 20}).empty());
    const PixelSet twoColumns = drawn(6, 20, {Full, Full}, false, false, TRect{2, 0, 6, 20});
    EXPECT_EQ(twoColumns, unite({column(2, 1, 19), column(3, 1, 19)}));
}

TEST(DrawFadeEnvelope, ALineThroughTheVisitedPointsAndHandlesInsideTheRectangle) {
    constexpr TColor Line = 0x0000FF, Fill = 0x00FF00, Frame = 0xFF0000, SelFill = 0x00FFFF,
                     SelFrame = 0xFF00FF;
    TMMFadeList list;
    struct P {
        int32_t position, level;
        bool selected;
    };
    // The view is positions 100 to 300. Point 50 lies before it, two points share 150 with the
    // second not after the first, 250 is selected, and 350 and 400 lie past it.
    for (const P& p : {P{50, 16384, false}, P{150, 32768, false}, P{150, 0, false}, P{250, 0, true},
                       P{350, 16384, false}, P{400, 0, false}}) {
        TMMFadePoint point;
        point.Position = p.position;
        point.Level = p.level;
        point.Selected = p.selected;
        list.Add(point);
    }
    auto canvas = makeCanvas(TrueColour, 40, 40);
    // By the formula below, 150 at full level maps to (10, 5), 250 at level 0 to (20, 25), 50 at
    // half level to (0, 15), and 350 at half level to (30, 15).
    const TRect rect{5, 5, 26, 26};
    {
        TDIBDrawingScope scope(*canvas);
        // The clip is wider than rect, so any ink outside rect would show the drawing failing to
        // clip to rect itself. The clip must be handed back unchanged.
        canvas->SetClipRect(TRect{0, 0, 30, 30});
        DrawFadeEnvelope(*canvas, 100, 300, SelFill, Fill, SelFrame, Frame, Line, 4, &list, rect);
        EXPECT_EQ(canvas->GetClipRect(), (TRect{0, 0, 30, 30})) << "the clip comes back";
    }
    // x = 5 + (position - 100) * 20 / 200, y = 5 + (32768 - level) * 20 / 32768.
    for (const auto& [x, y] : inkedPixels(*canvas))
        EXPECT_TRUE(x >= 5 && x < 26 && y >= 5 && y < 26) << x << ", " << y << " lies outside";
    // The size-4 handle centred on (10, 5) fills x 10. The pixels two away, at x 8 and 12, are its
    // frame.
    EXPECT_EQ(pixelAt(*canvas, 10, 6), Fill) << "the handle at position 150";
    EXPECT_EQ(pixelAt(*canvas, 8, 6), Frame);
    EXPECT_EQ(pixelAt(*canvas, 12, 6), Frame);
    EXPECT_EQ(pixelAt(*canvas, 20, 24), SelFill) << "the selected handle at 250";
    EXPECT_EQ(pixelAt(*canvas, 18, 24), SelFrame);
    // (15, 15) is the midpoint of (10, 5) and (20, 25).
    EXPECT_EQ(pixelAt(*canvas, 15, 15), Line) << "between 150 and 250";
    // The segment from (0, 15) to (10, 5) crosses x 5 at y 10. The one from (20, 25) to (30, 15)
    // crosses x 25 at y 20.
    EXPECT_EQ(pixelAt(*canvas, 5, 10), Line) << "from the point before the view, clipped";
    EXPECT_EQ(pixelAt(*canvas, 25, 20), Line) << "towards the point after it, clipped";
    // Joining the second point at 150 would draw x 10 from y 5 to 25. (10, 20) lies on that stroke
    // and must stay blank.
    EXPECT_EQ(pixelAt(*canvas, 10, 20), 0u) << "a point not after its predecessor is left out";
}

TEST(DrawFadeEnvelope, NothingForAnEmptyViewOrList) {
    TMMFadeList list;
    TMMFadePoint point;
    point.Position = 10;
    point.Level = 16384;
    list.Add(point);
    auto canvas = makeCanvas(TrueColour, 20, 20);
    {
        TDIBDrawingScope scope(*canvas);
        DrawFadeEnvelope(*canvas, 100, 100, Ink, Ink, Ink, Ink, Ink, 4, &list, TRect{0, 0, 20, 20});
        DrawFadeEnvelope(*canvas, 100, 50, Ink, Ink, Ink, Ink, Ink, 4, &list, TRect{0, 0, 20, 20});
        // In turn: an empty view, a view ending before it starts, a rectangle with no width, and
        // no list. Each must leave the canvas blank.
        DrawFadeEnvelope(*canvas, 0, 100, Ink, Ink, Ink, Ink, Ink, 4, &list, TRect{3, 0, 3, 20});
        DrawFadeEnvelope(*canvas, 0, 100, Ink, Ink, Ink, Ink, Ink, 4, nullptr, TRect{0, 0, 20, 20});
    }
    EXPECT_TRUE(inkedPixels(*canvas).empty());
}

} // namespace
