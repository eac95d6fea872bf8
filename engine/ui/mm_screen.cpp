/*
 * Reads screen and frame metrics from the application's style, maps points between widgets through
 * screen coordinates, and toggles focus frames on the screen. It also reads bitmap pixels, draws
 * bitmaps with one colour keyed out, and builds sized fonts for horizontal or rotated text. Each
 * routine stands alone and keeps no state between calls.
 */
#include "engine/ui/mm_screen.h"

#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"
#include "engine/ui/screen_frames.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace engine {

int32_t SizingFrameHeight() {
    return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
}

int32_t CaptionFrameHeight() {
    // The title bar plus one sizing frame above and one below.
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * SizingFrameHeight();
}

int32_t GetScreenColorDepth() {
    // Without a primary screen the pointer is null, and the depth reported is 0.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

QPoint MapControlPoint(const QWidget* Target, const QWidget* Source, QPoint Point) {
    // A null Source means Point is already in screen coordinates, and a null Target leaves the
    // result in them.
    const QPoint global = Source ? Source->mapToGlobal(Point) : Point;
    return Target ? Target->mapFromGlobal(global) : global;
}

void DrawScreenFocusRect(QObject* Control, const TRect& Rect) {
    auto* widget = qobject_cast<QWidget*>(Control);
    // A default rectangle marks that no frame is wanted.
    if (!widget || Rect == TRect{})
        return;
    // Corners are ordered first: Left 30 and Right 10 give left 10 and width 20.
    const int32_t left = std::min(Rect.Left, Rect.Right);
    const int32_t top = std::min(Rect.Top, Rect.Bottom);
    const QRect local(left, top, std::max(Rect.Left, Rect.Right) - left,
                      std::max(Rect.Top, Rect.Bottom) - top);
    // The frame is toggled in screen coordinates, so drawing the same rectangle twice removes it
    // again.
    toggleScreenFrame(local.translated(widget->mapToGlobal(QPoint(0, 0))));
}

void GetBitmapSize(const QImage& Bitmap, int32_t& Width, int32_t& Height) {
    Width = Bitmap.width();
    Height = Bitmap.height();
}

TColor GetBitmapPixel(const QImage& Bitmap, QPoint Point) {
    if (Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0)
        return clInvalidColor;
    // Clamping picks the nearest edge pixel: (-5, 200) in a 100 x 50 bitmap reads (0, 49).
    const int x = std::clamp(Point.x(), 0, Bitmap.width() - 1);
    const int y = std::clamp(Point.y(), 0, Bitmap.height() - 1);
    return fromQRgb(Bitmap.pixel(x, y));
}

TColor GetBitmapTransparentColor(const QImage& Bitmap) {
    // The row index is height - 1, so an empty bitmap goes through GetBitmapPixel's empty check
    // and gives clInvalidColor.
    return GetBitmapPixel(Bitmap, QPoint(0, Bitmap.height() - 1));
}

void DrawTransparentBitmapRect(QPainter& DC, const QImage& Bitmap, int32_t X, int32_t Y,
                               const TRect& SourceRect, TColor TransparentColor) {
    const QRect wanted(SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height());
    // Clipping to the bitmap: a wanted rectangle starting at x = -3 is read from x = 0.
    const QRect source = wanted.intersected(Bitmap.rect());
    if (source.isEmpty())
        return;
    // The mask of the monochrome method, as an alpha channel: transparent
    // where the bitmap has the transparent colour, opaque elsewhere.
    QImage piece = Bitmap.copy(source).convertToFormat(QImage::Format_ARGB32);
    // Only the colour bits are compared, which is why the bitmap's own alpha plays no part.
    const QRgb key = toQColor(TransparentColor).rgb() & RGB_MASK;
    for (int y = 0; y < piece.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
        // Pixels matching the key become fully transparent (0); every other pixel keeps its colour
        // and is forced fully opaque.
        for (int x = 0; x < piece.width(); ++x)
            line[x] = (line[x] & RGB_MASK) == key ? 0u : (line[x] | ~RGB_MASK);
    }
    DC.save();
    // Source-over lets the zero-alpha pixels leave the destination as it was, whatever mode the
    // painter had.
    DC.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A source rectangle that started outside the bitmap keeps its offset.
    DC.drawImage(QPoint(X + source.left() - wanted.left(), Y + source.top() - wanted.top()), piece);
    DC.restore();
}

void DrawTransparentBitmap(QPainter& DC, const QImage& Bitmap, int32_t X, int32_t Y,
                           TColor TransparentColor) {
    // The whole bitmap, as a rectangle from (0, 0) to its width and height.
    DrawTransparentBitmapRect(DC, Bitmap, X, Y, TRect{0, 0, Bitmap.width(), Bitmap.height()},
                              TransparentColor);
}

QFont fontWithHeight(const QString& name, int32_t height) {
    // Every named font draws in the family of the one font table.
    (void)name;
    // The name is ignored, so every name gives the same family at the requested size.
    QFont font(QString::fromLatin1(SubstituteFamily));
    font.setStyleHint(QFont::SansSerif);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A positive height is the whole cell (ascent + descent).
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        if (cell > height) {
            // Shrinks in proportion first, then one pixel at a time: height 20 with a cell of 24
            // tries 20*20/24, about 17, and steps down until the cell fits. Size 1 is the floor.
            int size = std::max(1, static_cast<int>(std::lround(double(height) * height / cell)));
            font.setPixelSize(size);
            while (size > 1 && QFontMetrics(font).height() > height)
                font.setPixelSize(--size);
        }
    }
    return font;
}

void DrawRotatedText(QPainter& Canvas, int32_t X, int32_t Y, int32_t Orientation, int32_t Height,
                     const QString& FontName, const QString& Text) {
    Canvas.save();
    Canvas.setFont(fontWithHeight(FontName, Height));
    const QFontMetrics metrics = Canvas.fontMetrics();
    Canvas.translate(X, Y);
    // Qt's y axis points down, so -90 degrees turns the text counter-clockwise; orientation 1
    // moves the start left by the text's width.
    if (Orientation == 2)
        Canvas.rotate(-90);
    else if (Orientation == 1)
        Canvas.translate(-metrics.horizontalAdvance(Text), 0);
    // The baseline is placed at the ascent, so the text's top edge lies on the origin line.
    Canvas.drawText(QPoint(0, metrics.ascent()), Text);
    Canvas.restore();
}

} // namespace engine
