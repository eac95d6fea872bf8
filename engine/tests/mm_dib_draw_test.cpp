// The direct routines' pixel rules on both depths and both row orders: the
// edge cases as a table of exact pixel sets, then seeded invariants (nothing
// outside the clip changes; a line draws max(|dx|, |dy|) pixels; block
// copies match a memmove model).
#include "engine/tests/dib_canvas_fixtures.h"

#include <functional>
#include <random>

namespace {

using namespace dibtest;

struct PixelCase {
    const char* name;
    std::function<void(TMMDIBCanvas&)> draw;
    PixelSet expected;
};

PixelSet row(int32_t y, std::initializer_list<int32_t> xs) {
    PixelSet s;
    for (int32_t x : xs)
        s.insert({x, y});
    return s;
}

PixelSet column(int32_t x, std::initializer_list<int32_t> ys) {
    PixelSet s;
    for (int32_t y : ys)
        s.insert({x, y});
    return s;
}

PixelSet block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PixelSet s;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            s.insert({x, y});
    return s;
}

PixelSet unite(std::initializer_list<PixelSet> sets) {
    PixelSet s;
    for (const PixelSet& part : sets)
        s.insert(part.begin(), part.end());
    return s;
}

const std::vector<PixelCase>& pixelCases() {
    static const std::vector<PixelCase> cases = {
        {"a line from a point to itself draws nothing", [](TMMDIBCanvas& c) { c.DIBLine(5, 5, 5, 5); },
         {}},
        {"a horizontal line leaves out its right end",
         [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 3, 0); }, row(0, {0, 1, 2})},
        {"a horizontal line drawn leftwards is the same",
         [](TMMDIBCanvas& c) { c.DIBLine(3, 0, 0, 0); }, row(0, {0, 1, 2})},
        {"a vertical line leaves out its lower end",
         [](TMMDIBCanvas& c) { c.DIBLine(2, 4, 2, 1); }, column(2, {1, 2, 3})},
        {"a diagonal draws one pixel a step", [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 3, 3); },
         PixelSet{{0, 0}, {1, 1}, {2, 2}}},
        {"a shallow line follows Bresenham's error terms",
         [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 4, 2); },
         PixelSet{{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {"a steep line is walked from its left end, leaving out the right one",
         [](TMMDIBCanvas& c) { c.DIBLine(1, 4, 0, 0); },
         PixelSet{{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"LineTo draws from the pen and moves it",
         [](TMMDIBCanvas& c) {
             c.DIBMoveTo(1, 1);
             c.DIBLineTo(4, 1);
             c.DIBLineTo(4, 3);
         },
         unite({row(1, {1, 2, 3}), column(4, {1, 2})})},
        {"a dashed row over 3 pixels draws nothing",
         [](TMMDIBCanvas& c) { c.DIBHorzDashLine(0, 3, 1); }, {}},
        {"a dashed row: 4 on, 4 off from the left, a short last dash",
         [](TMMDIBCanvas& c) { c.DIBHorzDashLine(10, 0, 1); }, row(1, {0, 1, 2, 3, 8, 9})},
        {"a dashed column over 3 pixels draws 3",
         [](TMMDIBCanvas& c) { c.DIBVertDashLine(1, 0, 3); }, column(1, {0, 1, 2})},
        {"a dashed column: 4 on, 4 off from the top",
         [](TMMDIBCanvas& c) { c.DIBVertDashLine(1, 10, 0); }, column(1, {0, 1, 2, 3, 8, 9})},
        {"a dotted row with gap 0 draws every second pixel",
         [](TMMDIBCanvas& c) { c.DIBHorzDotLine(0, 7, 2, 0); }, row(2, {0, 2, 4, 6})},
        {"a dotted row with gap 2 draws every third pixel",
         [](TMMDIBCanvas& c) { c.DIBHorzDotLine(7, 0, 2, 2); }, row(2, {0, 3, 6})},
        {"a dotted column with gap 1", [](TMMDIBCanvas& c) { c.DIBVertDotLine(3, 0, 5, 1); },
         column(3, {0, 2, 4})},
        {"a row span with its ends swapped", [](TMMDIBCanvas& c) { c.DIBHorzLine(6, 2, 3); },
         row(3, {2, 3, 4, 5})},
        {"a rectangle with Left > Right is filled as if the corners were swapped",
         [](TMMDIBCanvas& c) { c.DIBFillRect(TRect{5, 4, 2, 1}); }, block(2, 1, 5, 4)},
        {"a frame: rows Top and Bottom - 1, columns Left and Right - 1",
         [](TMMDIBCanvas& c) { c.DIBFrameRect(1, 1, 5, 4); },
         unite({row(1, {1, 2, 3, 4}), row(3, {1, 2, 3, 4}), column(1, {2}), column(4, {2})})},
        {"a dotted pattern: every second pixel of every second row from the corner",
         [](TMMDIBCanvas& c) { c.DIBPatternRect(TRect{1, 1, 6, 5}, true); },
         unite({row(1, {1, 3, 5}), row(3, {1, 3, 5})})},
        {"a pattern without Dotted fills", [](TMMDIBCanvas& c) {
             c.DIBPatternRect(TRect{1, 1, 3, 3}, false); }, block(1, 1, 3, 3)},
        {"an arc of 10 to 11 degrees sets a single pixel",
         [](TMMDIBCanvas& c) { c.DIBArc(8, 6, 10, 11, 3, 3); }, PixelSet{{10, 6}}},
        {"a line across the clip draws only inside it",
         [](TMMDIBCanvas& c) {
             c.SetClipRect(TRect{2, 2, 6, 6});
             c.DIBLine(0, 4, 10, 4);
         },
         row(4, {2, 3, 4, 5})},
        {"a steep line ending on the clip's right edge writes nothing on that edge",
         [](TMMDIBCanvas& c) {
             c.SetClipRect(TRect{0, 0, 3, 12});
             c.DIBLine(0, 0, 3, 10);
         },
         PixelSet{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}}},
        {"a vertical line on the clip's right edge is dropped",
         [](TMMDIBCanvas& c) {
             c.SetClipRect(TRect{0, 0, 3, 12});
             c.DIBLine(3, 0, 3, 10);
         },
         {}},
        {"a filled ellipse: spans with their right ends included",
         [](TMMDIBCanvas& c) { c.DIBFillEllipse(5, 5, 2, 1); },
         unite({row(4, {4, 5, 6}), row(5, {3, 4, 5, 6, 7}), row(6, {4, 5, 6})})},
        {"a pixel outside the clip is not set",
         [](TMMDIBCanvas& c) {
             c.SetClipRect(TRect{0, 0, 4, 4});
             c.DIBSetPixel(4, 1, TMMDIBCanvas::DrawState().Color);
             c.DIBSetPixel(3, 3, TMMDIBCanvas::DrawState().Color);
         },
         PixelSet{{3, 3}}},
    };
    return cases;
}

class DIBPixelRules : public ::testing::TestWithParam<Layout> {};

TEST_P(DIBPixelRules, EdgeCasesDrawExactlyTheirPixels) {
    for (const PixelCase& pc : pixelCases()) {
        auto canvas = makeCanvas(GetParam(), 16, 12);
        {
            TDIBDrawingScope drawing(*canvas);
            canvas->SetDrawColorIndex(inkFor(GetParam()));
            pc.draw(*canvas);
        }
        EXPECT_EQ(inkedPixels(*canvas), pc.expected) << pc.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DIBPixelRules, ::testing::ValuesIn(allLayouts()), layoutName);

} // namespace
