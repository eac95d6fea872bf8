// The direct routines' pixel rules on both depths and both row orders: the
// edge cases as a table of exact pixel sets, then seeded invariants (nothing
// outside the clip changes; a line draws max(|dx|, |dy|) pixels; block
// copies match a memmove model).
#include "engine/tests/dib_canvas_fixtures.h"

#include <cmath>
#include <functional>
#include <random>

namespace {

using namespace dibtest;

// One edge case: the draw callback runs on a fresh canvas with the ink already chosen, and
// expected lists every pixel that inkedPixels must then report, so an extra or a missing pixel
// both fail.
struct PixelCase {
    const char* name;
    std::function<void(TMMDIBCanvas&)> draw;
    PixelSet expected;
};

// Builds the pixels {x, y} for each listed x in the single row y; column does the same with x
// fixed.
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

PixelSet unite(std::initializer_list<PixelSet> sets) {
    PixelSet s;
    for (const PixelSet& part : sets)
        s.insert(part.begin(), part.end());
    return s;
}

// Built once on the first call and shared by every layout the suite runs. Each expectation follows
// from the case's arguments: DIBLine(0, 0, 4, 2) has |dx| = 4 and |dy| = 2, so it draws four
// pixels and leaves out (4, 2).
const std::vector<PixelCase>& pixelCases() {
    static const std::vector<PixelCase> cases = {
        {"a line from a point to itself draws nothing",
         [](TMMDIBCanvas& c) { c.DIBLine(5, 5, 5, 5); },
         {}},
        {"a horizontal line leaves out its right end",
         [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 3, 0); }, row(0, {0, 1, 2})},
        {"a horizontal line drawn leftwards is the same",
         [](TMMDIBCanvas& c) { c.DIBLine(3, 0, 0, 0); }, row(0, {0, 1, 2})},
        {"a vertical line leaves out its lower end", [](TMMDIBCanvas& c) { c.DIBLine(2, 4, 2, 1); },
         column(2, {1, 2, 3})},
        {"a diagonal draws one pixel a step", [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 3, 3); },
         PixelSet{{0, 0}, {1, 1}, {2, 2}}},
        {"a shallow line follows Bresenham's error terms",
         [](TMMDIBCanvas& c) { c.DIBLine(0, 0, 4, 2); }, PixelSet{{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {"a steep line is walked from its left end, leaving out the right one",
         [](TMMDIBCanvas& c) { c.DIBLine(1, 4, 0, 0); }, PixelSet{{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"LineTo draws from the pen and moves it",
         [](TMMDIBCanvas& c) {
             // The first LineTo draws (1..3, 1) and leaves the pen at (4, 1). The second then
             // draws (4, 1) and (4, 2) and leaves out (4, 3).
             c.DIBMoveTo(1, 1);
             c.DIBLineTo(4, 1);
             c.DIBLineTo(4, 3);
         },
         unite({row(1, {1, 2, 3}), column(4, {1, 2})})},
        {"a dashed row over 3 pixels draws nothing",
         [](TMMDIBCanvas& c) { c.DIBHorzDashLine(0, 3, 1); },
         {}},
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
         [](TMMDIBCanvas& c) {
             // TRect takes Left, Top, Right, Bottom, so {5, 4, 2, 1} has both pairs reversed and
             // must fill the same block as {2, 1, 5, 4}.
             c.DIBFillRect(TRect{5, 4, 2, 1});
         },
         block(2, 1, 5, 4)},
        {"a frame: rows Top and Bottom - 1, columns Left and Right - 1",
         [](TMMDIBCanvas& c) { c.DIBFrameRect(1, 1, 5, 4); },
         unite({row(1, {1, 2, 3, 4}), row(3, {1, 2, 3, 4}), column(1, {2}), column(4, {2})})},
        {"a dotted pattern: every second pixel of every second row from the corner",
         [](TMMDIBCanvas& c) {
             // Over Left 1 to Right 6 and Top 1 to Bottom 5, the dots fall on columns 1, 3, 5 of
             // rows 1 and 3, counted from the rectangle's own corner.
             c.DIBPatternRect(TRect{1, 1, 6, 5}, true);
         },
         unite({row(1, {1, 3, 5}), row(3, {1, 3, 5})})},
        {"a pattern without Dotted fills",
         [](TMMDIBCanvas& c) {
             c.DIBPatternRect(TRect{1, 1, 3, 3}, false);
         },
         block(1, 1, 3, 3)},
        {"an arc of 10 to 11 degrees sets a single pixel",
         [](TMMDIBCanvas& c) { c.DIBArc(8, 6, 10, 11, 3, 3); }, PixelSet{{10, 6}}},
        {"a line across the clip draws only inside it",
         [](TMMDIBCanvas& c) {
             // Right and Bottom are exclusive, so the row from x 0 to 10 keeps only x 2 to 5.
             c.SetClipRect(TRect{2, 2, 6, 6});
             c.DIBLine(0, 4, 10, 4);
         },
         row(4, {2, 3, 4, 5})},
        {"a steep line ending on the clip's right edge writes nothing on that edge",
         [](TMMDIBCanvas& c) {
             // The clip's Right of 3 excludes column 3, so the expected set stops at column 2 even
             // though the unclipped line would go on towards (3, 10).
             c.SetClipRect(TRect{0, 0, 3, 12});
             c.DIBLine(0, 0, 3, 10);
         },
         PixelSet{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}}},
        {"a vertical line on the clip's right edge is dropped",
         [](TMMDIBCanvas& c) {
             // x = 3 equals the clip's exclusive Right, so the whole column lies outside.
             c.SetClipRect(TRect{0, 0, 3, 12});
             c.DIBLine(3, 0, 3, 10);
         },
         {}},
        {"a filled ellipse: spans with their right ends included",
         [](TMMDIBCanvas& c) { c.DIBFillEllipse(5, 5, 2, 1); },
         unite({row(4, {4, 5, 6}), row(5, {3, 4, 5, 6, 7}), row(6, {4, 5, 6})})},
        {"a pixel outside the clip is not set",
         [](TMMDIBCanvas& c) {
             // With clip {0, 0, 4, 4}, (4, 1) sits on the exclusive Right edge and is skipped,
             // while (3, 3) is the last pixel inside.
             c.SetClipRect(TRect{0, 0, 4, 4});
             c.DIBSetPixel(4, 1, TMMDIBCanvas::DrawState().Color);
             c.DIBSetPixel(3, 3, TMMDIBCanvas::DrawState().Color);
         },
         PixelSet{{3, 3}}},
    };
    return cases;
}

// Parameterised by a Layout of bit depth and row order. Every TEST_P below runs once per entry of
// allLayouts.
class DIBPixelRules : public ::testing::TestWithParam<Layout> {};

// Each case gets a new 16 x 12 canvas. The drawing scope closes before inkedPixels reads the
// result, and the case name tags any failure.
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

// Starts from a blank canvas. Column 1 ends up with the complement of the ink, column 2 with the
// ink, and column 3 (drawn by DIBXorLine) with the complement. all masks the complement to the
// depth's 8 or 24 bits. A full-canvas XOR fill then turns column 2 to 0 and untouched pixels to
// ink. Repeating the fill with swapped corners and then each line restores every pixel.
TEST_P(DIBPixelRules, ExclusiveOrRoutinesCombineAndUndoThemselves) {
    const Layout l = GetParam();
    const uint32_t ink = inkFor(l);
    const uint32_t all = l.bits == 8 ? 0xFFu : 0xFFFFFFu;
    auto canvas = makeCanvas(l, 12, 8);
    TDIBDrawingScope drawing(*canvas);
    canvas->SetDrawColorIndex(ink);
    canvas->DIBVertInvertLine(1, 0, 8);
    canvas->DIBVertXorLine(2, 8, 0);
    canvas->DIBXorLine(3, 0, 3, 8);
    EXPECT_EQ(pixelAt(*canvas, 1, 7), ~ink & all) << "with the complement of the colour";
    EXPECT_EQ(pixelAt(*canvas, 2, 7), ink) << "with the colour";
    EXPECT_EQ(pixelAt(*canvas, 3, 6), ~ink & all);
    canvas->DIBXorFillRect(TRect{0, 0, 12, 8});
    EXPECT_EQ(pixelAt(*canvas, 2, 3), 0u);
    EXPECT_EQ(pixelAt(*canvas, 5, 5), ink);
    canvas->DIBXorFillRect(TRect{12, 8, 0, 0});
    canvas->DIBVertInvertLine(1, 0, 8);
    canvas->DIBVertXorLine(2, 8, 0);
    canvas->DIBXorLine(3, 0, 3, 8);
    EXPECT_TRUE(inkedPixels(*canvas).empty());
}

// The clip is only 1 x 1, yet every pixel must take the ink. On 8 bits a 13-pixel row fills a
// 16-byte stride, so bytes 13 and 15 are first-row padding and get the ink as well. On 24 bits a
// row of 39 bytes pads to 40, and byte 39 must stay 0.
TEST_P(DIBPixelRules, ClearFillsEveryPixelRegardlessOfTheClip) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 13, 5);
    TDIBDrawingScope drawing(*canvas);
    canvas->SetClipRect(TRect{2, 2, 3, 3});
    canvas->SetDrawColorIndex(inkFor(l));
    canvas->DIBClear();
    EXPECT_EQ(inkedPixels(*canvas), block(0, 0, 13, 5));
    if (l.bits == 8) {
        EXPECT_EQ(canvas->Bits()[13], inkFor(l)) << "the fill bytes of a row too";
        EXPECT_EQ(canvas->Bits()[15], inkFor(l));
    } else {
        EXPECT_EQ(canvas->Bits()[39], 0) << "a 24-bit row keeps its fill byte";
    }
}

// Each line starts and ends far outside clip {3, 2, 11, 9} and has to be cut on several sides. The
// test needs some pixels drawn, and all of them inside the clip.
TEST_P(DIBPixelRules, DiagonalLinesClippedAtEveryEdgeStayInside) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 16, 12);
    TDIBDrawingScope drawing(*canvas);
    canvas->SetDrawColorIndex(inkFor(l));
    canvas->SetClipRect(TRect{3, 2, 11, 9});
    canvas->DIBLine(-20, -15, 30, 25);
    canvas->DIBLine(30, -7, -10, 20);
    canvas->DIBLine(7, -40, 8, 40);
    const PixelSet inked = inkedPixels(*canvas);
    EXPECT_FALSE(inked.empty());
    for (auto [x, y] : inked) {
        EXPECT_TRUE(x >= 3 && x < 11 && y >= 2 && y < 9) << x << "," << y;
    }
}

// On a 4 x 6 top-down 8-bit canvas, the column at y 2 writes bytes 11 to 14 to rows 2 to 5, and 15
// falls off the bottom. At y -2 only rows 0 to 2 lie inside. These take 11, 12 and 13, starting
// from the first byte rather than skipping two, and row 3 stays 0.
TEST(DIBVertBytesTest, EightBitColumnsTakeTheBytesAndStartWithTheFirstWhenCutAtTheTop) {
    const uint8_t column[] = {11, 12, 13, 14, 15};
    auto canvas = makeCanvas({8, -1}, 4, 6);
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->DIBVertBytes(1, 2, column, 5);
        canvas->DIBVertBytes(2, -2, column, 5);
    }
    EXPECT_EQ(pixelAt(*canvas, 1, 2), 11u);
    EXPECT_EQ(pixelAt(*canvas, 1, 5), 14u) << "cut at the bottom";
    EXPECT_EQ(pixelAt(*canvas, 2, 0), 11u);
    EXPECT_EQ(pixelAt(*canvas, 2, 2), 13u);
    EXPECT_EQ(pixelAt(*canvas, 2, 3), 0u) << "only as many rows as lie inside";

    auto deep = makeCanvas({24, -1}, 4, 6);
    {
        TDIBDrawingScope drawing(*deep);
        deep->DIBVertBytes(1, 0, column, 5);
    }
    EXPECT_TRUE(inkedPixels(*deep).empty()) << "24-bit canvases take no bytes";
}

// --- Seeded invariants --------------------------------------------------------

// Every byte of the canvas's memory that lies outside the clipped pixels.
std::vector<bool> outsideClip(const TMMDIBCanvas& c, const TRect& clip) {
    // biHeight is negative for top-down rows, hence the absolute value. bpp is the number of bytes
    // one pixel takes.
    const int32_t w = c.DIBInfo()->biWidth, h = std::abs(c.DIBInfo()->biHeight);
    const int32_t bpp = c.DIBInfo()->biBitCount / 8;
    // Every byte starts as outside, so row padding and any pixel not cleared below must stay
    // unchanged.
    std::vector<bool> outside(size_t(c.Stride()) * size_t(h), true);
    // The clip is intersected with the canvas, so a clip reaching past an edge never indexes past
    // the buffer.
    for (int32_t y = std::max(clip.Top, 0); y < std::min(clip.Bottom, h); ++y)
        for (int32_t x = std::max(clip.Left, 0); x < std::min(clip.Right, w); ++x)
            for (int32_t b = 0; b < bpp; ++b)
                outside[size_t(pixelAddress(c, x, y) - c.Bits()) + size_t(b)] = false;
    return outside;
}

TEST_P(DIBPixelRules, RandomDrawingChangesNothingOutsideTheClip) {
    const Layout l = GetParam();
    // The seed folds in the layout, so each layout replays its own fixed sequence.
    std::mt19937 rng(20240 + l.bits + l.rowOrder);
    auto canvas = makeCanvas(l, 61, 37);
    const size_t bytes = size_t(canvas->Stride()) * 37;
    // One pick in 20 is -16384 and one is 16384. The rest lie within 40 pixels of the canvas on
    // either side, to exercise both extreme and near-edge clipping.
    auto coord = [&](int32_t size) {
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 19)(rng);
        if (pick == 0)
            return -16384;
        if (pick == 1)
            return 16384;
        return std::uniform_int_distribution<int32_t>(-40, size + 40)(rng);
    };
    // A 9 x 7 picture of random 32-bit words with a stride of 36 bytes, drawn by the last routine
    // kind.
    std::vector<uint32_t> pictureBits(9 * 7);
    for (uint32_t& p : pictureBits)
        p = rng();
    const TPixelView picture{reinterpret_cast<const uint8_t*>(pictureBits.data()), 9, 7, 9 * 4};
    const std::vector<uint8_t> column(64, 0x5A);

    TDIBDrawingScope drawing(*canvas);
    // Random contents make almost any stray write show up as a changed byte.
    for (size_t i = 0; i < bytes; ++i)
        canvas->Bits()[i] = uint8_t(rng());
    for (int round = 0; round < 6000; ++round) {
        TRect clipAsked{coord(61), coord(37), coord(61), coord(37)};
        // One round in ten keeps the corners unsorted, which can leave an inverted, empty clip.
        if (rng() % 10 != 0) { // mostly a real clip; sometimes an empty one
            if (clipAsked.Left > clipAsked.Right)
                std::swap(clipAsked.Left, clipAsked.Right);
            if (clipAsked.Top > clipAsked.Bottom)
                std::swap(clipAsked.Top, clipAsked.Bottom);
        }
        canvas->SetClipRect(clipAsked);
        // The check uses the clip as the canvas stored it, not as it was asked for.
        const TRect clip = canvas->GetClipRect();
        canvas->SetDrawColorIndex(rng());
        const std::vector<uint8_t> before(canvas->Bits(), canvas->Bits() + bytes);
        const int32_t a = coord(61), b = coord(37), c = coord(61), d = coord(37);
        // Kinds 0 to 21 are listed cases. 22 falls to default and draws the bitmap.
        const int kind = std::uniform_int_distribution<int>(0, 22)(rng);
        switch (kind) {
        case 0:
            canvas->DIBLine(a, b, c, d);
            break;
        case 1:
            canvas->DIBXorLine(a, b, c, d);
            break;
        case 2:
            canvas->DIBMoveTo(a, b);
            canvas->DIBLineTo(c, d);
            break;
        case 3:
            canvas->DIBHorzLine(a, c, b);
            break;
        case 4:
            canvas->DIBHorzDashLine(a, c, b);
            break;
        case 5:
            // d may be negative, so the gap passed ranges from -4 to 4.
            canvas->DIBHorzDotLine(a, c, b, d % 5);
            break;
        case 6:
            canvas->DIBVertLine(a, b, d);
            break;
        case 7:
            canvas->DIBVertDashLine(a, b, d);
            break;
        case 8:
            canvas->DIBVertDotLine(a, b, d, c % 5);
            break;
        case 9:
            canvas->DIBVertXorLine(a, b, d);
            break;
        case 10:
            canvas->DIBVertInvertLine(a, b, d);
            break;
        case 11:
            canvas->DIBVertBytes(a, b, column.data(), int32_t(column.size()));
            break;
        case 12:
            canvas->DIBFrameRect(a, b, c, d);
            break;
        case 13:
            canvas->DIBFillRect(TRect{a, b, c, d});
            break;
        case 14:
            canvas->DIBXorFillRect(TRect{a, b, c, d});
            break;
        case 15:
            canvas->DIBPatternRect(TRect{a, b, c, d}, true);
            break;
        case 16:
            // Source and destination are the same buffer, so overlapping copies are exercised too.
            canvas->DIBCopyBits(canvas->Bits(), a, b, std::abs(c - a), std::abs(d - b), c, d);
            break;
        case 17:
            // Radii are kept below 300.
            canvas->DIBArc(a, b, c, d, std::abs(c - a) % 300, std::abs(d - b) % 300);
            break;
        case 18:
            canvas->DIBFillEllipse(a, b, std::abs(c - a) % 300, std::abs(d - b) % 300);
            break;
        case 19:
            canvas->DIBSetPixel(a, b, rng());
            break;
        case 20:
            canvas->DIBHatchRect(TRect{a, b, c, d}, THatchStyle(rng() % 6));
            break;
        case 21:
            canvas->DIBFocusRect(TRect{a, b, c, d});
            break;
        default:
            canvas->DIBDrawBitmap(picture, TRect{0, 0, 9, 7}, TRect{a, b, c, d}, 0);
            break;
        }
        // Any byte outside the clipped pixels that differs from its copy taken before the call
        // fails the round. The message carries enough to replay it.
        const std::vector<bool> outside = outsideClip(*canvas, clip);
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_TRUE(!outside[i] || canvas->Bits()[i] == before[i])
                << "round " << round << ", routine " << kind << ", byte " << i << ", clip "
                << clip.Left << "," << clip.Top << "," << clip.Right << "," << clip.Bottom
                << ", arguments " << a << "," << b << "," << c << "," << d;
    }
}

// The clip is the line's own bounding box, so clipping cannot remove a pixel. That way the count
// must equal max(|dx|, |dy|). For (3, 5) to (7, 2), dx is 4 and dy is 3, so four pixels are drawn.
// (7, 2) is left out and (3, 5) is drawn.
TEST_P(DIBPixelRules, ALineInsideTheClipDrawsMaxOfDxAndDyPixelsWithoutItsRightEnd) {
    const Layout l = GetParam();
    std::mt19937 rng(777 + l.bits);
    auto canvas = makeCanvas(l, 50, 40);
    TDIBDrawingScope drawing(*canvas);
    for (int round = 0; round < 400; ++round) {
        // The full clip has to be in force for DIBClear to blank the canvas with colour 0 before
        // each round.
        canvas->SetClipRect(TRect{0, 0, 50, 40});
        canvas->SetDrawColorIndex(0);
        canvas->DIBClear();
        const int32_t x1 = rng() % 50, y1 = rng() % 40, x2 = rng() % 50, y2 = rng() % 40;
        canvas->SetClipRect(
            TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
        canvas->SetDrawColorIndex(inkFor(l));
        canvas->DIBLine(x1, y1, x2, y2);
        const PixelSet inked = inkedPixels(*canvas);
        EXPECT_EQ(int32_t(inked.size()), std::max(std::abs(x2 - x1), std::abs(y2 - y1)))
            << x1 << "," << y1 << " to " << x2 << "," << y2;
        const bool vertical = x1 == x2;
        // A vertical line leaves out the end with the larger y, any other line the end with the
        // larger x. When both ends coincide, nothing is drawn and the check is vacuous.
        const auto leftOut = vertical ? (y1 > y2 ? std::pair{x1, y1} : std::pair{x2, y2})
                                      : (x1 > x2 ? std::pair{x1, y1} : std::pair{x2, y2});
        EXPECT_EQ(inked.count(leftOut), 0u) << "the end with the larger coordinate";
        if (!inked.empty()) {
            const auto drawnEnd =
                leftOut == std::pair{x1, y1} ? std::pair{x2, y2} : std::pair{x1, y1};
            EXPECT_EQ(inked.count(drawnEnd), 1u) << "the other end is drawn";
        }
    }
}

// Each round refills every pixel with a random 24-bit value, then copies a block inside the canvas
// under a random clip and compares the result with the model.
TEST_P(DIBPixelRules, OverlappingBlockCopiesMatchAMemmoveModel) {
    const Layout l = GetParam();
    std::mt19937 rng(4242 + l.bits + l.rowOrder);
    auto canvas = makeCanvas(l, 23, 17);
    TDIBDrawingScope drawing(*canvas);
    for (int round = 0; round < 2000; ++round) {
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x) {
                canvas->SetClipRect(TRect{0, 0, 23, 17});
                // The clip from the previous round would otherwise stop some pixels from being
                // set.
                canvas->DIBSetPixel(x, y, rng() & 0xFFFFFF);
            }
        // Returns a value from -5 to size + 4.
        auto pick = [&](int32_t size) { return int32_t(rng() % (size + 10)) - 5; };
        // Right and Bottom come from independent picks plus 8, so the clip can also be inverted or
        // empty.
        const TRect clip{pick(23), pick(17), pick(23) + 8, pick(17) + 8};
        canvas->SetClipRect(clip);
        const TRect c = canvas->GetClipRect();
        const int32_t dx = pick(23), dy = pick(17), sx = pick(23), sy = pick(17);
        // w runs from -2 to 17 and h from -2 to 13. Zero or negative sizes leave the model
        // unchanged.
        const int32_t w = int32_t(rng() % 20) - 2, h = int32_t(rng() % 16) - 2;
        const std::vector<uint32_t> before = snapshot(*canvas);
        std::vector<uint32_t> expected = before;
        auto inside = [&](int32_t x, int32_t y) {
            return x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
        };
        // Every source pixel is read from before, so overlap behaves as memmove would. A pixel is
        // copied only when both its source and its destination lie in the stored clip. snapshot is
        // indexed as y * 23 + x.
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (inside(dx + i, dy + j) && inside(sx + i, sy + j))
                    expected[size_t((dy + j) * 23 + dx + i)] =
                        before[size_t((sy + j) * 23 + sx + i)];
        canvas->DIBCopyBits(canvas->Bits(), dx, dy, w, h, sx, sy);
        ASSERT_EQ(snapshot(*canvas), expected)
            << "round " << round << ": " << w << "x" << h << " from " << sx << "," << sy << " to "
            << dx << "," << dy;
    }
}

// --- Ellipses beyond 32-bit intermediates ---------------------------------------

// A circle of radius 5000 whose top lies in row 10 of a 2000 x 60 canvas:
// its weights pass 32 bits.
constexpr int32_t r = 5000, cx = 1000, cy = 10 + r;

// Draws into a 2000 x 60 canvas with the ink and returns it once the drawing scope has closed.
std::unique_ptr<TMMDIBCanvas> topOfLargeCircle(const Layout& l,
                                               const std::function<void(TMMDIBCanvas&)>& draw) {
    auto canvas = makeCanvas(l, 2000, 60);
    TDIBDrawingScope drawing(*canvas);
    canvas->SetDrawColorIndex(inkFor(l));
    draw(*canvas);
    return canvas;
}

// Rows 0 to 9 lie above the circle and must stay empty. Every row from 10 on must hold one
// unbroken span, symmetric about cx.
TEST_P(DIBPixelRules, ALargeFilledCircleFollowsItsRadius) {
    const auto canvas =
        topOfLargeCircle(GetParam(), [](TMMDIBCanvas& c) { c.DIBFillEllipse(cx, cy, r, r); });
    for (int32_t y = 0; y < 60; ++y) {
        const double dy = y - cy;
        std::vector<int32_t> xs;
        for (int32_t x = 0; x < 2000; ++x)
            if (pixelAt(*canvas, x, y) != 0)
                xs.push_back(x);
        if (y < 10) {
            EXPECT_TRUE(xs.empty()) << "row " << y;
            continue;
        }
        ASSERT_FALSE(xs.empty()) << "row " << y;
        // The row's end lies where the circle crosses the row's band.
        auto halfWidthAt = [&](double rowOffset) {
            const double d = std::abs(dy) + rowOffset;
            return d >= r ? 0.0 : std::sqrt(double(r) * r - d * d);
        };
        EXPECT_EQ(int32_t(xs.size()), xs.back() - xs.front() + 1) << "one span, row " << y;
        EXPECT_EQ(xs.front() + xs.back(), 2 * cx) << "centred, row " << y;
        EXPECT_GE(xs.back() - cx, halfWidthAt(0.5) - 1) << "row " << y;
        EXPECT_LE(xs.back() - cx, halfWidthAt(-0.5) + 1) << "row " << y;
    }
}

// A full arc must contain the top pixel (cx, 10), be mirror-symmetric about cx, and keep every
// pixel within 1.5 of radius 5000.
TEST_P(DIBPixelRules, ALargeArcDrawsTheOutlineBetweenItsAngles) {
    const PixelSet whole = inkedPixels(
        *topOfLargeCircle(GetParam(), [](TMMDIBCanvas& c) { c.DIBArc(cx, cy, 0, 360, r, r); }));
    ASSERT_TRUE(whole.count({cx, 10})) << "the top of the circle";
    std::set<int32_t> rows;
    for (auto [x, y] : whole) {
        rows.insert(y);
        EXPECT_TRUE(whole.count({2 * cx - x, y})) << "symmetric";
        EXPECT_NEAR(std::hypot(x - cx, y - cy), r, 1.5) << x << "," << y;
    }
    // The top is row 10, so rows 10 to 59 make 50 rows.
    EXPECT_EQ(rows.size(), 50u) << "the outline crosses every row from its top down";

    const PixelSet part = inkedPixels(
        *topOfLargeCircle(GetParam(), [](TMMDIBCanvas& c) { c.DIBArc(cx, cy, 10, 85, r, r); }));
    ASSERT_FALSE(part.empty());
    // The view shows the circle's top, from about 82 to 98 degrees: the arc
    // ends at 85 degrees, right of the centre.
    const double reach = r * std::cos(85 * M_PI / 180);
    for (auto [x, y] : part) {
        EXPECT_GE(x - cx, reach - 1.5) << "only up to 85 degrees";
        EXPECT_TRUE(whole.count({x, y})) << "on the outline";
    }
    for (auto [x, y] : whole) {
        if (x - cx >= reach + 1.5) {
            EXPECT_TRUE(part.count({x, y})) << "the outline right of 85 degrees: " << x << "," << y;
        }
    }
}

// layoutName gives each instantiation its readable test name.
INSTANTIATE_TEST_SUITE_P(Layouts, DIBPixelRules, ::testing::ValuesIn(allLayouts()), layoutName);

} // namespace
