/*
 * Exercises the screen helpers through Qt: style metrics, mapping points between widgets, reading
 * sizes and pixels of a QImage, drawing a bitmap with one colour keyed out, and drawing text in
 * several orientations. The bitmap tests share sampleBitmap and canvas, so every expected pixel
 * follows from a 4 x 3 source drawn onto a grey 10 x 10 destination at a given offset. The text
 * tests draw black onto white and compare only the bounding box of the ink, which keeps them
 * within a few pixels of tolerance across font rasterisers.
 */
#include "engine/ui/mm_screen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Opaque ARGB values, the form QImage::pixel returns for Format_RGB32 images, so they compare
// directly with dest.pixel.
constexpr QRgb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, grey = 0xFF808080;

TEST(ScreenMetrics, CaptionFrameHeightIsCaptionPlusTwoFrames) {
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GT(caption, 0);
    EXPECT_GE(SizingFrameHeight(), 0);
    // The caption frame is the title bar plus one sizing frame above and one below it; with a zero
    // sizing frame it equals the title bar alone.
    EXPECT_EQ(CaptionFrameHeight(), caption + 2 * SizingFrameHeight());
    EXPECT_GT(GetScreenColorDepth(), 0);
}

TEST(MapControlPoint, GoesThroughScreenCoordinates) {
    QWidget window;
    window.setGeometry(100, 50, 400, 300);
    auto* a = new QWidget(&window);
    a->setGeometry(10, 20, 100, 100);
    auto* b = new QWidget(&window);
    b->setGeometry(200, 5, 100, 100);
    window.show();
    // The first control is the target and the second the source: a's (3, 4) is (13, 24) in the
    // window, which is (13 - 200, 24 - 5) = (-187, 19) in b.
    EXPECT_EQ(MapControlPoint(b, a, QPoint(3, 4)), QPoint(10 + 3 - 200, 20 + 4 - 5));
    EXPECT_EQ(MapControlPoint(a, b, QPoint(0, 0)), QPoint(190, -15));
    EXPECT_EQ(MapControlPoint(a, a, QPoint(7, 8)), QPoint(7, 8));
    // A null target leaves the result in screen coordinates, and a null source on the next line
    // takes the given point as a screen point.
    EXPECT_EQ(MapControlPoint(nullptr, a, QPoint(0, 0)), a->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(MapControlPoint(a, nullptr, a->mapToGlobal(QPoint(5, 6))), QPoint(5, 6));
}

/// A 4 x 3 bitmap: the last row is blue (the transparent colour), the rest
/// red with one green pixel.
QImage sampleBitmap() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(red);
    // (2, 1) is the only pixel outside the last row that is not red; drawn at (3, 4) it lands at
    // (5, 5).
    image.setPixel(2, 1, green);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 2, blue);
    return image;
}

TEST(Bitmaps, SizePixelsAndTransparentColour) {
    const QImage bitmap = sampleBitmap();
    int32_t w = 0, h = 0;
    GetBitmapSize(bitmap, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(GetBitmapPixel(bitmap, QPoint(2, 1)), RGBColor(0, 255, 0));
    EXPECT_EQ(GetBitmapPixel(bitmap, QPoint(0, 0)), RGBColor(255, 0, 0));   // blue in the high byte
    EXPECT_EQ(GetBitmapPixel(bitmap, QPoint(-5, 99)), RGBColor(0, 0, 255)); // clamped to (0, 2)
    EXPECT_EQ(GetBitmapPixel(bitmap, QPoint(99, -5)), RGBColor(255, 0, 0));
    // The sample's last row is blue, and that is the colour reported as transparent.
    EXPECT_EQ(GetBitmapTransparentColor(bitmap), RGBColor(0, 0, 255));
    // A null image has no pixel and no size: the read gives clInvalidColor and the size below
    // comes back as 0 x 0.
    EXPECT_EQ(GetBitmapPixel(QImage(), QPoint(0, 0)), clInvalidColor);
    GetBitmapSize(QImage(), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

QImage canvas() {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(grey);
    return image;
}

TEST(Bitmaps, TransparentPixelsLeaveTheDestination) {
    const QImage bitmap = sampleBitmap();
    QImage dest = canvas();
    {
        QPainter painter(&dest);
        // Drawn at (3, 4), the 4 x 3 bitmap covers columns 3..6 and rows 4..6 of the canvas.
        DrawTransparentBitmap(painter, bitmap, 3, 4, GetBitmapTransparentColor(bitmap));
    }
    EXPECT_EQ(dest.pixel(3, 4), red);
    EXPECT_EQ(dest.pixel(5, 5), green);
    EXPECT_EQ(dest.pixel(6, 5), red);
    for (int x = 3; x < 7; ++x)
        EXPECT_EQ(dest.pixel(x, 6), grey) << x; // the blue row is transparent
    // Pixels just beside the bitmap's columns keep the canvas grey.
    EXPECT_EQ(dest.pixel(2, 4), grey);
    EXPECT_EQ(dest.pixel(7, 4), grey);
}

TEST(Bitmaps, SourceRectanglesAreCopiedAndClipped) {
    const QImage bitmap = sampleBitmap();
    QImage dest = canvas();
    {
        QPainter painter(&dest);
        // Columns 2..3 of rows 1..2: green, red, then the transparent row.
        DrawTransparentBitmapRect(painter, bitmap, 0, 0, TRect{2, 1, 4, 3}, RGBColor(0, 0, 255));
        // Starts one column left of the bitmap: the part inside keeps its place.
        DrawTransparentBitmapRect(painter, bitmap, 5, 5, TRect{-1, 0, 2, 1}, RGBColor(0, 0, 255));
    }
    // The rectangle's right and bottom are exclusive: {2, 1, 4, 3} copies two columns and two
    // rows, so (2, 0) stays grey and row 1, taken from the blue row, stays grey too.
    EXPECT_EQ(dest.pixel(0, 0), green);
    EXPECT_EQ(dest.pixel(1, 0), red);
    EXPECT_EQ(dest.pixel(0, 1), grey);
    EXPECT_EQ(dest.pixel(2, 0), grey);
    // The rectangle's column -1 lies outside the bitmap, so (5, 5) keeps grey while bitmap columns
    // 0 and 1 land at x = 6 and 7.
    EXPECT_EQ(dest.pixel(5, 5), grey);
    EXPECT_EQ(dest.pixel(6, 5), red);
    EXPECT_EQ(dest.pixel(7, 5), red);
    EXPECT_EQ(dest.pixel(8, 5), grey);
}

TEST(Bitmaps, SchemeColoursResolveBeforeTheComparison) {
    QImage bitmap(2, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(192, 192, 192)); // the button face of the scheme
    bitmap.setPixel(1, 0, red);
    QImage dest = canvas();
    {
        QPainter painter(&dest);
        // clBtnFace is a scheme colour, not an RGB value; it resolves to (192, 192, 192) before
        // pixels are compared, so the first pixel is keyed out.
        DrawTransparentBitmap(painter, bitmap, 0, 0, clBtnFace);
    }
    EXPECT_EQ(dest.pixel(0, 0), grey);
    EXPECT_EQ(dest.pixel(1, 0), red);
}

/// The bounding box of the pixels that are not white.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Renders into a fresh white 300 x 300 image, so the returned box depends only on orientation,
// anchor, height and text.
QRect drawnText(int orientation, int x, int y, int height = 20,
                const QString& text = QStringLiteral("Kaleon text")) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        DrawRotatedText(painter, x, y, orientation, height, "DejaVu Sans", text);
    }
    return inkBox(image);
}

TEST(DrawRotatedText, HorizontalTextStartsOrEndsAtX) {
    const QRect left = drawnText(0, 100, 50);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_GE(left.left(), 100);
    EXPECT_LE(left.left(), 104);
    EXPECT_GE(left.top(), 50);
    EXPECT_LE(left.bottom(), 70); // within the 20-pixel cell
    EXPECT_GT(left.width(), left.height());

    // Orientation 1 ends the text at x instead of starting it there, keeping the same top and,
    // within a pixel, the same width.
    const QRect right = drawnText(1, 200, 50);
    EXPECT_LE(right.right(), 200);
    EXPECT_GE(right.right(), 195);
    EXPECT_EQ(right.top(), left.top());
    EXPECT_NEAR(right.width(), left.width(), 1);
}

TEST(DrawRotatedText, OrientationTwoReadsUpwardsFromItsLowerStart) {
    const QRect box = drawnText(2, 100, 250);
    const QRect flat = drawnText(0, 100, 50);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.height(), box.width());
    EXPECT_GE(box.left(), 100);
    EXPECT_LE(box.right(), 120);
    EXPECT_LE(box.bottom(), 250);
    EXPECT_GE(box.bottom(), 245);
    // Rotated, the text runs as many pixels down as the flat text runs across.
    EXPECT_NEAR(box.height(), flat.width(), 1);
    // The top of the glyphs faces left: the ink sits where the flat text's ink sat below its top.
    EXPECT_EQ(box.left() - 100, flat.top() - 50);
}

TEST(DrawRotatedText, PositiveHeightsAreTheWholeCellNegativeOnesTheCharacter) {
    for (int height : {8, 12, 20, 33}) {
        const QFont cell = fontWithHeight("DejaVu Sans", height);
        // A positive height picks a font whose line height fits the cell, at most two pixels short
        // of it, while a negative one sets the pixel size of the characters.
        EXPECT_LE(QFontMetrics(cell).height(), height) << height;
        EXPECT_GE(QFontMetrics(cell).height(), height - 2) << height;
        EXPECT_EQ(fontWithHeight("DejaVu Sans", -height).pixelSize(), height);
        EXPECT_LT(cell.pixelSize(), height) << height; // the cell is taller than the characters
    }
    // A height of 0 still yields the requested family.
    EXPECT_EQ(fontWithHeight("DejaVu Sans", 0).family(), QFont("DejaVu Sans").family());
}

} // namespace
