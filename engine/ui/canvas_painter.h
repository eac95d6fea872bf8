#pragma once
// TMMCanvasPainter: what the lanes draw on a TMMDIBCanvas beyond its direct
// routines, in one small facade: text and its extent, 3-D edges, hatching,
// the focus frame, and pictures (plain, transparent, stretched). It works on
// both depths: at 8 bits text is drawn unantialiased (a glyph pixel takes
// the colour's palette index where its coverage is at least one half) and
// pictures take their nearest palette entries; at 24 bits text is
// antialiased over the pixels below it.
//
// Fonts come from the one substitution table (engine/ui/font_substitutes.h);
// the default is the panels' "MS Sans Serif" 8. Drawing calls act only
// between the canvas's BeginDrawing and EndDrawing and stay inside its clip
// rectangle; extents work at any time. Main thread (needs the application
// object for fonts).

#include "engine/mm_color.h"
#include "engine/mm_dib_canvas.h"
#include "engine/mm_rect.h"
#include "engine/ui/font_texts.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {

class TMMCanvasPainter {
public:
    explicit TMMCanvasPainter(TMMDIBCanvas& Canvas);

    TMMDIBCanvas& Canvas() { return m_canvas; }

    // --- Text ---------------------------------------------------------------

    const QFont& Font() const { return m_texts->Font(); }
    void SetFont(const QFont& Font);
    /// The table's stand-in for a named font and size ("Small Fonts", 7).
    void SetFont(std::string_view Name, int32_t PointSize, bool Bold = false);
    TColor TextColor() const { return m_textColor; }
    void SetTextColor(TColor Color) { m_textColor = Color; }
    /// The colour that fills a text's cell first; none (the default) leaves
    /// the pixels between the glyphs alone.
    std::optional<TColor> TextBackground() const { return m_textBackground; }
    void SetTextBackground(std::optional<TColor> Color) { m_textBackground = Color; }

    /// Width (advance) and height (ascent + descent) of Text in the font.
    QSize TextExtent(const QString& Text) const { return QSize(TextWidth(Text), TextHeight(Text)); }
    int32_t TextWidth(const QString& Text) const { return m_texts->Width(Text); }
    int32_t TextHeight(const QString&) const { return m_texts->Height(); }

    /// Text with the top left of its cell at (X, Y).
    void TextOut(int32_t X, int32_t Y, const QString& Text);
    /// The same, cut to Rect; with a background Rect is filled first.
    void TextRect(const TRect& Rect, int32_t X, int32_t Y, const QString& Text);

    // --- Frames and patterns ------------------------------------------------

    /// Width rings: top and left in TopColor, bottom and right in
    /// BottomColor; Rect shrinks by Width.
    void Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);
    /// The classic two-ring edge: raised (light top left) or sunken.
    void DrawEdge(const TRect& Rect, bool Raised);
    /// Hatch lines of Style in Color; the gaps keep their pixels.
    void Hatch(const TRect& Rect, THatchStyle Style, TColor Color);
    /// The dotted, inverting focus frame (a second call erases it).
    void FocusRect(const TRect& Rect);

    // --- Pictures -------------------------------------------------------------

    /// The whole picture with its top left at (X, Y).
    void DrawBitmap(int32_t X, int32_t Y, const QImage& Bitmap);
    /// The same, leaving out the pixels of TransparentColor.
    void DrawTransparentBitmap(int32_t X, int32_t Y, const QImage& Bitmap, TColor TransparentColor);
    /// SrcRect of the picture (the whole picture when empty) stretched into
    /// DstRect without blending.
    void StretchBitmap(const TRect& DstRect, const QImage& Bitmap, const TRect& SrcRect = {});

private:
    void drawText(int32_t X, int32_t Y, const QString& Text, const TRect& Limit);
    void drawPicture(const QImage& Bitmap, const TRect& SrcRect, const TRect& DstRect,
                     std::optional<TColor> Transparent);

    TMMDIBCanvas& m_canvas;
    std::shared_ptr<TFontTexts> m_texts; // never null
    TColor m_textColor = clBlack;
    std::optional<TColor> m_textBackground;
};

} // namespace engine
