/*
 * Draws text, edges, hatching, focus frames and pictures onto a TMMDIBCanvas, mostly by handing
 * work to the canvas's own DIB routines. Text goes through drawText, which takes a coverage mask
 * from the shared TFontTexts and writes pixels one by one, clipped to a half-open limit rectangle.
 * Fills and hatches set the canvas's draw colour and then put back the saved draw state, so the
 * painter leaves the canvas colour as it found it. Pictures reach the canvas through PixelViewOf,
 * which may convert them into a local holder for the duration of the call.
 */
#include "engine/ui/canvas_painter.h"

#include "engine/ui/dib_canvas_image.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// The widest int32 rectangle: TextOut limits text to nothing beyond the canvas's own clip.
constexpr TRect kUnlimited{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::max()};

// Fills a rectangle in a colour and gives the canvas its drawing colour back.
void fillKeepingColor(TMMDIBCanvas& canvas, const TRect& rect, TColor color) {
    // The draw state's colour value is put back with SetDrawColorIndex, so later direct drawing on
    // the canvas keeps its colour.
    const uint32_t saved = TMMDIBCanvas::DrawState().Color;
    canvas.SetDrawColor(color);
    canvas.DIBFillRect(rect);
    canvas.SetDrawColorIndex(saved);
}

uint8_t blend(uint8_t over, uint8_t under, int alpha) {
    // Rounds to the nearest value: alpha 255 gives over, alpha 0 gives under, and over 255, under
    // 0, alpha 128 gives (32640 + 127) / 255 = 128.
    return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

} // namespace

TMMCanvasPainter::TMMCanvasPainter(TMMDIBCanvas& Canvas)
    : m_canvas(Canvas), m_texts(TFontTexts::OfSubstitute("MS Sans Serif", 8, false)) {}

void TMMCanvasPainter::SetFont(const QFont& Font) {
    // A new TFontTexts is looked up only when the font differs; the same font keeps the current
    // object.
    if (Font != m_texts->Font())
        m_texts = TFontTexts::Of(Font);
}

void TMMCanvasPainter::SetFont(std::string_view Name, int32_t PointSize, bool Bold) {
    m_texts = TFontTexts::OfSubstitute(Name, PointSize, Bold);
}

void TMMCanvasPainter::TextOut(int32_t X, int32_t Y, const QString& Text) {
    if (m_textBackground && m_canvas.Drawing()) {
        // The background covers the text's advance by the font height, from the cell's top left.
        const QSize size = TextExtent(Text);
        fillKeepingColor(m_canvas, TRect{X, Y, X + size.width(), Y + size.height()},
                         *m_textBackground);
    }
    drawText(X, Y, Text, kUnlimited);
}

void TMMCanvasPainter::TextRect(const TRect& Rect, int32_t X, int32_t Y, const QString& Text) {
    if (m_textBackground && m_canvas.Drawing())
        fillKeepingColor(m_canvas, Rect, *m_textBackground);
    drawText(X, Y, Text, Rect);
}

void TMMCanvasPainter::drawText(int32_t X, int32_t Y, const QString& Text, const TRect& Limit) {
    // Outside BeginDrawing/EndDrawing or for empty text nothing is drawn; the background is also
    // only filled while drawing.
    if (!m_canvas.Drawing() || Text.isEmpty())
        return;
    const bool indexed = m_canvas.DIBInfo() && m_canvas.DIBInfo()->biBitCount == 8;
    const TFontTexts::TGlyphMask glyphs = m_texts->Glyphs(Text, indexed);
    const QImage& mask = glyphs.Mask;
    const QRect& box = glyphs.Box;
    const uint32_t ink8 = m_canvas.ColorValue(m_textColor);
    const TColor inkRGB = ColorToRGB(m_textColor);
    // Mask row 0 lies at the cell top Y plus the ascent, less the box top.
    const int32_t originX = X + box.left();
    // For example Y = 10, Ascent 11 and box.top() -9 put mask row 0 at y = 12.
    const int32_t originY = Y + m_texts->Ascent() + box.top();
    const int32_t maskWidth = mask.width(), maskHeight = mask.height();
    for (int32_t my = 0; my < maskHeight; ++my) {
        const int32_t y = originY + my;
        // Limit is half-open: Top and Left are drawn, Bottom and Right are not.
        if (y < Limit.Top || y >= Limit.Bottom)
            continue;
        const uint8_t* coverage = mask.constScanLine(my);
        for (int32_t mx = 0; mx < maskWidth; ++mx) {
            const int alpha = coverage[mx];
            const int32_t x = originX + mx;
            if (alpha == 0 || x < Limit.Left || x >= Limit.Right)
                continue;
            if (indexed) {
                // On 8-bit canvases coverage is thresholded at 128, so a pixel is either the ink's
                // palette index or untouched.
                if (alpha >= 128)
                    m_canvas.DIBSetPixel(x, y, ink8);
                continue;
            }
            const int64_t under = m_canvas.DIBGetPixel(x, y);
            // A negative read means there is no pixel to blend with, and that glyph pixel is
            // skipped.
            if (under < 0)
                continue;
            const TColor below = TColor(under);
            m_canvas.DIBSetPixel(x, y,
                                 RGBColor(blend(redOf(inkRGB), redOf(below), alpha),
                                          blend(greenOf(inkRGB), greenOf(below), alpha),
                                          blend(blueOf(inkRGB), blueOf(below), alpha)));
        }
    }
}

void TMMCanvasPainter::Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
    m_canvas.Frame3D(Rect, TopColor, BottomColor, Width);
}

void TMMCanvasPainter::DrawEdge(const TRect& Rect, bool Raised) {
    // Frame3D shrinks its rectangle, so a copy is used and the second ring lands one pixel inside
    // the first.
    TRect r = Rect;
    if (Raised) {
        m_canvas.Frame3D(r, clSystemColor | 22, clSystemColor | 21, 1);
        m_canvas.Frame3D(r, clBtnHighlight, clBtnShadow, 1);
    } else {
        m_canvas.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
        m_canvas.Frame3D(r, clSystemColor | 21, clSystemColor | 22, 1);
    }
}

void TMMCanvasPainter::Hatch(const TRect& Rect, THatchStyle Style, TColor Color) {
    if (!m_canvas.Drawing())
        return;
    const uint32_t saved = TMMDIBCanvas::DrawState().Color;
    m_canvas.SetDrawColor(Color);
    m_canvas.DIBHatchRect(Rect, Style);
    m_canvas.SetDrawColorIndex(saved);
}

void TMMCanvasPainter::FocusRect(const TRect& Rect) {
    m_canvas.DIBFocusRect(Rect);
}

void TMMCanvasPainter::drawPicture(const QImage& Bitmap, const TRect& SrcRect, const TRect& DstRect,
                                   std::optional<TColor> Transparent) {
    // Holder keeps a converted copy alive until DIBDrawBitmap has read it.
    QImage holder;
    const TPixelView view = PixelViewOf(Bitmap, holder);
    m_canvas.DIBDrawBitmap(view, SrcRect, DstRect, Transparent);
}

void TMMCanvasPainter::DrawBitmap(int32_t X, int32_t Y, const QImage& Bitmap) {
    const TRect whole{0, 0, Bitmap.width(), Bitmap.height()};
    drawPicture(Bitmap, whole, TRect{X, Y, X + Bitmap.width(), Y + Bitmap.height()}, std::nullopt);
}

void TMMCanvasPainter::DrawTransparentBitmap(int32_t X, int32_t Y, const QImage& Bitmap,
                                             TColor TransparentColor) {
    const TRect whole{0, 0, Bitmap.width(), Bitmap.height()};
    drawPicture(Bitmap, whole, TRect{X, Y, X + Bitmap.width(), Y + Bitmap.height()},
                TransparentColor);
}

void TMMCanvasPainter::StretchBitmap(const TRect& DstRect, const QImage& Bitmap,
                                     const TRect& SrcRect) {
    // An empty (default) SrcRect stands for the whole picture.
    const TRect source =
        SrcRect == TRect{} ? TRect{0, 0, Bitmap.width(), Bitmap.height()} : SrcRect;
    drawPicture(Bitmap, source, DstRect, std::nullopt);
}

} // namespace engine
