// The canvas in the window library: the QImage over its own pixels, the copy
// to a widget, the painter facade (text, edges, hatch, focus frame,
// pictures) on both depths, and the font table.
#include "engine/tests/dib_canvas_fixtures.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/dib_canvas_image.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/mm_controls.h"
#include "engine/ui/qt_color.h"

#include <QFontInfo>
#include <QPainter>
#include <QWidget>

namespace {

using namespace dibtest;

// Runs over every canvas layout from allLayouts(), each a bit depth and row order, named by
// layoutName.
class CanvasImageTest : public ::testing::TestWithParam<Layout> {};

// The canvas is filled red, then a blue line crosses row 2, so the copy shows whether rows come
// out in screen order.
TEST_P(CanvasImageTest, TheImageIsAViewOfTheCanvasPixelsAndShowsTheirColours) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 13, 7);
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->SetDrawColor(RGBColor(255, 0, 0));
        canvas->DIBFillRect(TRect{0, 0, 13, 7});
        canvas->SetDrawColor(RGBColor(0, 0, 255));
        canvas->DIBLine(0, 2, 13, 2);
    }
    const QImage view = CanvasImage(*canvas);
    ASSERT_EQ(view.size(), QSize(13, 7));
    // Only the top-down layout must share the canvas memory with the QImage.
    if (l.rowOrder < 0) {
        EXPECT_EQ(view.constBits(), canvas->Bits()) << "a view, not a copy";
    }

    // White beforehand, so any pixel the copy missed would stay white.
    QImage shown(13, 7, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter dc(&shown);
        CopyToDC(dc, *canvas, TRect{0, 0, 13, 7}, 0, 0);
    }
    EXPECT_EQ(shown.pixel(5, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(5, 2), qRgb(0, 0, 255)) << "row 2 is the third from the top";
    EXPECT_EQ(shown.pixel(12, 6), qRgb(255, 0, 0));
}

// Destination pixel (2, 2) is one right of and one below the block's corner (1, 1). It shows the
// canvas pixel one right of and one below the source corner (3, 2), which is (4, 3).
TEST_P(CanvasImageTest, CopyToDCTakesTheBlockAtTheSourceCorner) {
    auto canvas = makeCanvas(GetParam(), 10, 10);
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->SetDrawColor(clWhite);
        // A single white pixel in an otherwise untouched canvas marks where the source corner
        // lands.
        canvas->DIBSetPixel(4, 3, canvas->ColorValue(clWhite));
    }
    QImage shown(6, 6, QImage::Format_RGB32);
    shown.fill(Qt::red);
    {
        QPainter dc(&shown);
        CopyToDC(dc, *canvas, TRect{1, 1, 3, 3}, 3, 2);
    }
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0)) << "outside the block";
    // The block's corner shows canvas pixel (3, 2), which was never drawn.
    EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 255, 255)) << "(4, 3) of the canvas";
    EXPECT_EQ(shown.pixel(4, 4), qRgb(255, 0, 0)) << "3 x 3 block only";
}

// Every inked pixel must lie in the text cell starting at (3, 2), with one pixel of slack on the
// left and right: x from 2 up to 3 + width + 1.
TEST_P(CanvasImageTest, EightBitTextUsesOnlyTheInkIndexInsideItsCell) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 80, 20);
    TMMCanvasPainter painter(*canvas);
    painter.SetFont("MS Sans Serif", 8);
    painter.SetTextColor(RGBColor(255, 0, 0));
    // The extent is measured before drawing and bounds the check below.
    const QSize extent = painter.TextExtent("Wave 12");
    {
        TDIBDrawingScope drawing(*canvas);
        painter.TextOut(3, 2, "Wave 12");
    }
    const uint32_t ink = canvas->ColorValue(RGBColor(255, 0, 0));
    const PixelSet inked = inkedPixels(*canvas);
    ASSERT_FALSE(inked.empty());
    for (auto [x, y] : inked) {
        EXPECT_GE(x, 2);
        EXPECT_LT(x, 3 + extent.width() + 1);
        EXPECT_GE(y, 2);
        EXPECT_LT(y, 2 + extent.height());
        if (l.bits == 8) {
            EXPECT_EQ(pixelAt(*canvas, x, y), ink) << "no blended colours at 8 bits";
        }
    }
}

// TextRect fills the rectangle with the background and draws the text at offset (8, 2) inside it.
// Nothing may land outside the rectangle.
TEST_P(CanvasImageTest, TextRectKeepsTheTextInsideItsRectangleOverItsBackground) {
    auto canvas = makeCanvas(GetParam(), 60, 20);
    TMMCanvasPainter painter(*canvas);
    painter.SetFont("Small Fonts", 7);
    painter.SetTextColor(clWhite);
    painter.SetTextBackground(RGBColor(255, 0, 0));
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->SetDrawColorIndex(0);
        painter.TextRect(TRect{10, 4, 20, 12}, 8, 2, "Marker 12");
        // Checked inside the scope: drawing the text must not change the colour index set before
        // it.
        EXPECT_EQ(TMMDIBCanvas::DrawState().Color, 0u) << "the drawing colour is kept";
    }
    const uint32_t red = canvas->ColorValue(RGBColor(255, 0, 0));
    const PixelSet inked = inkedPixels(*canvas);
    EXPECT_EQ(inked, block(10, 4, 20, 12)) << "the rectangle is filled, nothing beyond it";
    int whites = 0;
    // Pixels other than the red background are glyph pixels.
    for (auto [x, y] : inked)
        whites += pixelAt(*canvas, x, y) != red;
    EXPECT_GT(whites, 5) << "glyphs over the background";
}

// Outer raised cut plus border width 1 plus inner lowered cut take 3 pixels a side. So {0, 0, 16,
// 10} leaves an inner rectangle of {3, 3, 13, 7}.
TEST_P(CanvasImageTest, ABevelOnTheCanvasLooksAsOnTheScreen) {
    TMMBevel bevel;
    bevel.SetBevelOuter(TBevelCut::bvRaised);
    bevel.SetBevelInner(TBevelCut::bvLowered);
    bevel.SetBorderWidth(1);
    auto canvas = makeCanvas(GetParam(), 16, 10);
    {
        TDIBDrawingScope drawing(*canvas);
        TRect inner;
        bevel.PaintBevel(*canvas, TRect{0, 0, 16, 10}, inner, true);
        EXPECT_EQ(inner, (TRect{3, 3, 13, 7}));
    }
    QImage screen(16, 10, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QPainter painter(&screen);
        // The same bevel is drawn through the Qt adapter straight onto a QImage, as reference
        // pixels.
        TMMQtBevelCanvas qtCanvas(painter);
        TRect inner;
        bevel.PaintBevel(qtCanvas, TRect{0, 0, 16, 10}, inner, true);
    }
    // Not filled, because the copy below covers all 16 x 10 pixels.
    QImage shown(16, 10, QImage::Format_RGB32);
    {
        QPainter dc(&shown);
        CopyToDC(dc, *canvas, TRect{0, 0, 16, 10}, 0, 0);
    }
    EXPECT_EQ(shown, screen);
}

// Both hatches repeat every 8 pixels. Rising pixels satisfy (x + y) & 7 == 7, e.g. (7, 0) and (0,
// 7). Falling pixels satisfy (x - y) & 7 == 0, e.g. (3, 11). Every other pixel must stay 0.
TEST_P(CanvasImageTest, HatchFocusFrameAndEdgesDrawTheirPatterns) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 24, 16);
    TMMCanvasPainter painter(*canvas);
    TDIBDrawingScope drawing(*canvas);
    painter.Hatch(TRect{0, 0, 24, 8}, THatchStyle::bsBDiagonal, clWhite);
    painter.Hatch(TRect{0, 8, 24, 16}, THatchStyle::bsFDiagonal, clWhite);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const bool rising = ((x + y) & 7) == 7, falling = ((x - y) & 7) == 0;
            ASSERT_EQ(pixelAt(*canvas, x, y) != 0, y < 8 ? rising : falling) << x << "," << y;
        }

    const std::vector<uint32_t> before = snapshot(*canvas);
    painter.FocusRect(TRect{2, 2, 10, 7});
    const std::vector<uint32_t> framed = snapshot(*canvas);
    EXPECT_NE(framed, before);
    // The frame is dotted: its corner pixel changes while the next one along, (3, 2), does not.
    EXPECT_NE(pixelAt(*canvas, 2, 2), before[2 * 24 + 2]) << "dotted, from the corner";
    EXPECT_EQ(pixelAt(*canvas, 3, 2), before[2 * 24 + 3]);
    EXPECT_EQ(pixelAt(*canvas, 5, 4), before[4 * 24 + 5]) << "only the ring";
    // The second call gives the same corners in the other order and must still restore every
    // pixel.
    painter.FocusRect(TRect{10, 7, 2, 2});
    EXPECT_EQ(snapshot(*canvas), before) << "a second call erases it";

    canvas->SetDrawColorIndex(0);
    // Cleared to index 0, so each edge's colours can be read alone.
    canvas->DIBClear();
    // A raised edge: light at (1, 1), shadow at (4, 4), black at the outer corner (5, 5).
    painter.DrawEdge(TRect{0, 0, 6, 6}, true);
    EXPECT_EQ(pixelAt(*canvas, 1, 1), canvas->ColorValue(clWhite)) << "raised: light inside";
    EXPECT_EQ(pixelAt(*canvas, 5, 5), canvas->ColorValue(clBlack));
    EXPECT_EQ(pixelAt(*canvas, 4, 4), canvas->ColorValue(clBtnShadow));
    painter.DrawEdge(TRect{0, 0, 6, 6}, false);
    EXPECT_EQ(pixelAt(*canvas, 0, 0), canvas->ColorValue(clBtnShadow)) << "sunken";
}

// The 2 x 2 picture is red and silver on top, blue and white below. Stretched into 6 x 4, each
// picture pixel covers 3 x 2: columns 0-2 and 3-5, rows 0-1 and 2-3. So (2, 1) is red, (3, 1)
// silver, (0, 3) blue and (5, 2) white, with exact colour values and no blends.
TEST_P(CanvasImageTest, PicturesAreCopiedStretchedAndCutOutWithoutBlending) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 20, 12);
    TMMCanvasPainter painter(*canvas);
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(192, 192, 192));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 255));
    const uint32_t red = canvas->ColorValue(RGBColor(255, 0, 0));
    const uint32_t blue = canvas->ColorValue(RGBColor(0, 0, 255));
    const uint32_t white = canvas->ColorValue(clWhite);
    const uint32_t silver = canvas->ColorValue(clSilver);
    TDIBDrawingScope drawing(*canvas);
    painter.StretchBitmap(TRect{0, 0, 6, 4}, picture);
    EXPECT_EQ(pixelAt(*canvas, 2, 1), red);
    EXPECT_EQ(pixelAt(*canvas, 3, 1), silver);
    EXPECT_EQ(pixelAt(*canvas, 0, 3), blue);
    EXPECT_EQ(pixelAt(*canvas, 5, 2), white);
    // Silver is the transparent colour, so picture pixel (1, 0) at canvas (11, 5) keeps its
    // earlier value 0.
    painter.DrawTransparentBitmap(10, 5, picture, clSilver);
    EXPECT_EQ(pixelAt(*canvas, 10, 5), red);
    EXPECT_EQ(pixelAt(*canvas, 11, 5), 0u) << "the transparent colour is left out";
    EXPECT_EQ(pixelAt(*canvas, 11, 6), white);
    // Drawn unscaled at (18, 10), so (19, 10) is picture pixel (1, 0).
    painter.DrawBitmap(18, 10, picture);
    EXPECT_EQ(pixelAt(*canvas, 19, 10), silver);
    // The source rectangle starts at the picture's right column, silver over white, and stretches
    // it into the destination.
    painter.StretchBitmap(TRect{14, 0, 16, 4}, picture, TRect{1, 0, 2, 2});
    EXPECT_EQ(pixelAt(*canvas, 15, 0), silver) << "a part of the picture";
    EXPECT_EQ(pixelAt(*canvas, 14, 3), white);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CanvasImageTest, ::testing::ValuesIn(allLayouts()), layoutName);

/// A panel that shows its canvas as the lanes do: one copy in paintEvent.
class CanvasView : public QWidget {
public:
    // The lanes' pattern: the canvas is owned by the widget and copied once per paint, the full
    // widget size from the canvas corner.
    TMMDIBCanvas canvas;
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        CopyToDC(dc, canvas, TRect{0, 0, width(), height()}, 0, 0);
    }
};

// The animated colour changes after the pixels are drawn. The grab must still show it, because
// 8-bit indexes go through the colour table when the canvas is copied.
TEST(CanvasViewTest, APaintEventShowsTheEightBitCanvasThroughItsColourTable) {
    CanvasView view;
    view.resize(30, 12);
    view.canvas.SetSize(30, 12);
    view.canvas.SetAnimatedColors(1);
    {
        TDIBDrawingScope drawing(view.canvas);
        view.canvas.SetDrawColor(RGBColor(0, 255, 0));
        view.canvas.DIBFillRect(TRect{0, 0, 30, 12});
        view.canvas.SetDrawColorIndex(uint32_t(view.canvas.AnimatedIndex(0)));
        view.canvas.DIBFillRect(TRect{0, 0, 5, 5});
    }
    view.canvas.SetAnimatedColor(0, RGBColor(255, 0, 255));
    // grab() renders through paintEvent, so this tests the real paint path.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(20, 8), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 0, 255)) << "an animated entry shows its new colour";
}

// The 3 x 2 picture is red at top left, yellow at bottom right, blue elsewhere. Stretched to 6 x
// 4, each pixel covers 2 x 2: (1, 1) shows (0, 0), (5, 3) shows (2, 1), and (3, 0) shows (1, 0).
TEST(PackedDIBImageTest, DrawDIBStretchesFourEightAndTwentyFourBitDIBs) {
    for (int32_t bits : {4, 8, 24}) {
        for (int32_t rowOrder : {-1, 1}) {
            QImage picture(3, 2, QImage::Format_RGB32);
            picture.fill(qRgb(0, 0, 255));
            picture.setPixel(0, 0, qRgb(255, 0, 0));
            picture.setPixel(2, 1, qRgb(255, 255, 0));
            const TPackedDIB dib = CreateDIBFromBitmap(picture, nullptr, bits, rowOrder);
            ASSERT_NE(dib, nullptr);
            // The round trip must give back the picture exactly, so even at 4 and 8 bits these
            // three colours are held without loss.
            EXPECT_EQ(PackedDIBImage(dib.get()).convertToFormat(QImage::Format_RGB32), picture)
                << bits << " bits, row order " << rowOrder;
            QImage shown(6, 4, QImage::Format_RGB32);
            {
                QPainter dc(&shown);
                DrawDIB(dib.get(), dc, TRect{0, 0, 6, 4});
            }
            EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0)) << bits;
            EXPECT_EQ(shown.pixel(5, 3), qRgb(255, 255, 0)) << bits;
            EXPECT_EQ(shown.pixel(3, 0), qRgb(0, 0, 255)) << bits;
        }
    }
}

// Pixels holds each pixel's colour resolved through the table as 0xRRGGBB. Pixel 0 has index 1, so
// it is 0x040506. ColorTable keeps the table's order.
TEST(PackedDIBImageTest, AnIndexedPictureBecomesABackgroundWithItsColourTable) {
    QImage picture(2, 1, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    picture.setPixel(0, 0, 1);
    picture.setPixel(1, 0, 0);
    const TDIBBackground background = BackgroundOf(picture);
    EXPECT_EQ(background.Pixels, (std::vector<uint32_t>{0x040506, 0x010203}));
    EXPECT_EQ(background.ColorTable, (std::vector<uint32_t>{0x010203, 0x040506}));
}

// The lanes measure and draw their texts through the painter's per-font
// store: what it hands back must be what the font itself gives, whichever
// font, depth or text was asked for before, and after the store starts afresh.
TEST(CanvasTextStoreTest, ExtentsAndGlyphsAreThoseOfTheFontAskedFor) {
    // The second round comes after every font and text has been stored. A stored entry of the
    // wrong font or text would show there.
    struct Font {
        const char* name;
        int32_t points;
        bool bold;
    };
    const Font fonts[] = {{"Small Fonts", 7, false}, {"MS Sans Serif", 8, false}, {"MS Sans Serif", 8, true},
                          {"MS Sans Serif", 12, false}};
    const QString texts[] = {"0:01.000", " Wave 12 ", "WWWW", "iiii"};
    auto canvas = makeCanvas({24, -1}, 200, 30);
    TMMCanvasPainter painter(*canvas);
    for (int32_t round = 0; round < 2; ++round)
        for (const Font& f : fonts)
            for (const QString& text : texts) {
                painter.SetFont(f.name, f.points, f.bold);
                // Reference values: advance width and line height of the substituted font itself.
                const QFontMetrics metrics(SubstituteFont(f.name, f.points, f.bold));
                EXPECT_EQ(painter.TextExtent(text), QSize(metrics.horizontalAdvance(text), metrics.height()))
                    << f.name << " " << f.points << (f.bold ? " bold " : " ") << text.toStdString();
            }
    // A QFont handed in directly, as a window's font would be, rather than a panel font name.
    QFont italic = SubstituteFont("Arial", 10);
    italic.setItalic(true);
    painter.SetFont(italic);
    EXPECT_EQ(painter.TextWidth("Wave"), QFontMetrics(italic).horizontalAdvance("Wave")) << "a font of a window";

    painter.SetFont("MS Sans Serif", 8);
    // Asks for MaxTexts + 1 distinct texts (0 through MaxTexts), one more than the store holds, so
    // it must start afresh.
    for (int32_t n = 0; n <= TFontTexts::MaxTexts; ++n)
        painter.TextWidth(QString::number(n));
    EXPECT_EQ(painter.TextWidth("WWWW"), QFontMetrics(SubstituteFont("MS Sans Serif", 8)).horizontalAdvance("WWWW"))
        << "after the store started afresh";
}

TEST(CanvasTextStoreTest, TheSameTextKeepsItsLookPerFontAndDepth) {
    // Each call uses a fresh canvas and painter. Equal results across calls mean the stored glyphs
    // depend only on font and text.
    const auto drawn = [](int32_t bits, bool bold) {
        auto canvas = makeCanvas({bits, -1}, 80, 20);
        TMMCanvasPainter painter(*canvas);
        painter.SetFont("MS Sans Serif", 8, bold);
        painter.SetTextColor(RGBColor(255, 0, 0));
        {
            TDIBDrawingScope drawing(*canvas);
            painter.TextOut(2, 2, "Wave 12");
        }
        return inkedPixels(*canvas);
    };
    const PixelSet regular = drawn(24, false);
    EXPECT_NE(drawn(24, true), regular) << "each font draws its own glyphs";
    EXPECT_EQ(drawn(24, false), regular);

    // Each depth keeps its own glyphs of a text: the unantialiased ones
    // asked for first must not reach the 24-bit canvas, nor the reverse.
    const auto canvasWith = [](int32_t bits) {
        auto canvas = makeCanvas({bits, -1}, 80, 20);
        TMMCanvasPainter painter(*canvas);
        painter.SetFont("MS Sans Serif", 8);
        painter.SetTextColor(RGBColor(255, 0, 0));
        {
            TDIBDrawingScope drawing(*canvas);
            painter.TextOut(2, 2, "Depth 12");
        }
        return canvas;
    };
    // The 8-bit canvas is drawn, then the 24-bit one, then 8 bits again. The repeat must match the
    // first, so the 24-bit glyphs never reach the 8-bit canvas.
    const PixelSet indexed = inkedPixels(*canvasWith(8));
    const auto deep = canvasWith(24);
    const uint32_t ink = deep->ColorValue(RGBColor(255, 0, 0));
    int32_t blended = 0;
    // Inked pixels that are not exactly the ink colour are antialiased blends.
    for (auto [x, y] : inkedPixels(*deep))
        blended += pixelAt(*deep, x, y) != ink;
    EXPECT_GT(blended, 0) << "antialiased at 24 bits";
    EXPECT_EQ(inkedPixels(*canvasWith(8)), indexed);
}

// The table maps panel font names, compared without regard to case, to pixel sizes. Unknown names
// fall back to points at 96 dpi: 9 x 96 / 72 = 12.
TEST(FontSubstitutesTest, PanelFontsBecomeDejaVuSansAtTheirCharacterHeights) {
    EXPECT_EQ(SubstitutePixelSize("Small Fonts", 7), 9);
    EXPECT_EQ(SubstitutePixelSize("ms sans serif", 8), 11);
    EXPECT_EQ(SubstitutePixelSize("MS Sans Serif", 10), 13);
    EXPECT_EQ(SubstitutePixelSize("Unknown", 9), 12) << "9 pt at 96 dots per inch";
    const QFont font = SubstituteFont("Small Fonts", 7);
    EXPECT_EQ(font.pixelSize(), 9);
    // QFontInfo reports the family actually resolved, so a missing DejaVu Sans would fail here.
    EXPECT_EQ(QFontInfo(font).family(), QString("DejaVu Sans")) << "the pinned font is installed";
    // Each table entry must agree with SubstitutePixelSize for its own name and size.
    for (const TFontSubstitute& entry : FontSubstitutes())
        EXPECT_EQ(SubstitutePixelSize(entry.Name, entry.PointSize), entry.PixelSize) << entry.Name;
}

} // namespace
