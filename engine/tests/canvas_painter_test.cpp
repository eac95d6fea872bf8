// The canvas in the window library: the QImage over its own pixels, the copy
// to a widget, the painter facade (text, edges, hatch, focus frame,
// pictures) on both depths, and the font table.
#include "engine/tests/dib_canvas_fixtures.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/dib_canvas_image.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"

#include <QFontInfo>
#include <QPainter>
#include <QWidget>

namespace {

using namespace dibtest;

class CanvasImageTest : public ::testing::TestWithParam<Layout> {};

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
    if (l.rowOrder < 0) {
        EXPECT_EQ(view.constBits(), canvas->Bits()) << "a view, not a copy";
    }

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

TEST_P(CanvasImageTest, CopyToDCTakesTheBlockAtTheSourceCorner) {
    auto canvas = makeCanvas(GetParam(), 10, 10);
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->SetDrawColor(clWhite);
        canvas->DIBSetPixel(4, 3, canvas->ColorValue(clWhite));
    }
    QImage shown(6, 6, QImage::Format_RGB32);
    shown.fill(Qt::red);
    {
        QPainter dc(&shown);
        CopyToDC(dc, *canvas, TRect{1, 1, 3, 3}, 3, 2);
    }
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0)) << "outside the block";
    EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 255, 255)) << "(4, 3) of the canvas";
    EXPECT_EQ(shown.pixel(4, 4), qRgb(255, 0, 0)) << "3 x 3 block only";
}

TEST_P(CanvasImageTest, EightBitTextUsesOnlyTheInkIndexInsideItsCell) {
    const Layout l = GetParam();
    auto canvas = makeCanvas(l, 80, 20);
    TMMCanvasPainter painter(*canvas);
    painter.SetFont("MS Sans Serif", 8);
    painter.SetTextColor(RGBColor(255, 0, 0));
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

INSTANTIATE_TEST_SUITE_P(Layouts, CanvasImageTest, ::testing::ValuesIn(allLayouts()),
                         layoutName);

TEST(FontSubstitutesTest, PanelFontsBecomeDejaVuSansAtTheirCharacterHeights) {
    EXPECT_EQ(SubstitutePixelSize("Small Fonts", 7), 9);
    EXPECT_EQ(SubstitutePixelSize("ms sans serif", 8), 11);
    EXPECT_EQ(SubstitutePixelSize("MS Sans Serif", 10), 13);
    EXPECT_EQ(SubstitutePixelSize("Unknown", 9), 12) << "9 pt at 96 dots per inch";
    const QFont font = SubstituteFont("Small Fonts", 7);
    EXPECT_EQ(font.pixelSize(), 9);
    EXPECT_EQ(QFontInfo(font).family(), QString("DejaVu Sans")) << "the pinned font is installed";
    for (const TFontSubstitute& entry : FontSubstitutes())
        EXPECT_EQ(SubstitutePixelSize(entry.Name, entry.PointSize), entry.PixelSize) << entry.Name;
}

} // namespace
