// Drawing on the canvas beyond the direct routines: bevel frames, hatching,
// the focus frame and pictures. Each keeps the drawing colour it found.
#include "engine/dib_color_cache.h"
#include "engine/dib_pixels.h"
#include "engine/mm_dib_canvas.h"

#include <vector>

namespace engine {

namespace {

using dib::Op;

// Restores the drawing colour at the end of a scope.
class ColorKeeper {
public:
    explicit ColorKeeper(uint32_t& Color) : m_color(Color), m_saved(Color) {}
    ~ColorKeeper() { m_color = m_saved; }
    ColorKeeper(const ColorKeeper&) = delete;
    ColorKeeper& operator=(const ColorKeeper&) = delete;

private:
    uint32_t& m_color;
    uint32_t m_saved;
};

} // namespace

void TMMDIBCanvas::Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
    if (m_drawing) {
        const ColorKeeper keep(s_drawState.Color);
        const uint32_t top = ColorValue(TopColor);
        const uint32_t bottom = ColorValue(BottomColor);
        // Ring by ring: the top row and left column in the top colour, then
        // the right column and the bottom row, corners included, in the
        // bottom colour.
        for (int32_t ring = 0; ring < Width; ++ring) {
            const int32_t l = Rect.Left + ring, t = Rect.Top + ring;
            const int32_t r = Rect.Right - 1 - ring, b = Rect.Bottom - 1 - ring;
            if (r < l || b < t)
                break;
            SetDrawColorIndex(top);
            DIBHorzLine(l, r, t);
            DIBVertLine(l, t, b);
            SetDrawColorIndex(bottom);
            DIBVertLine(r, t, b + 1);
            DIBHorzLine(l, r + 1, b);
        }
    }
    InflateRect(Rect, -Width, -Width);
}

void TMMDIBCanvas::DIBHatchRect(const TRect& Rect, THatchStyle Style) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect r = dib::clipped(s, dib::normalized(Rect));
    const bool rows = Style == THatchStyle::bsHorizontal || Style == THatchStyle::bsCross;
    const bool columns = Style == THatchStyle::bsVertical || Style == THatchStyle::bsCross;
    const bool falling = Style == THatchStyle::bsFDiagonal || Style == THatchStyle::bsDiagCross;
    const bool rising = Style == THatchStyle::bsBDiagonal || Style == THatchStyle::bsDiagCross;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        if (rows && (y & 7) == 0) {
            dib::spanH(s, r.Left, r.Right, y, Op::Set, s.Color);
            continue;
        }
        // The first column of each pattern in this row, then every eighth.
        auto every8 = [&](int32_t phase) {
            for (int32_t x = r.Left + ((phase - r.Left) & 7); x < r.Right; x += 8)
                dib::plot(s, x, y, Op::Set, s.Color);
        };
        if (columns)
            every8(0);
        if (falling)
            every8(y & 7);
        if (rising)
            every8((7 - y) & 7);
    }
}

void TMMDIBCanvas::DIBFocusRect(const TRect& Rect) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect n = dib::normalized(Rect);
    if (n.Left >= n.Right || n.Top >= n.Bottom)
        return;
    const uint32_t v = dib::invertValue(s);
    // Every second pixel of the ring, each inverted once.
    auto dot = [&](int32_t x, int32_t y) {
        if (((x + y) & 1) == 0)
            dib::plot(s, x, y, Op::Xor, v);
    };
    for (int32_t x = n.Left; x < n.Right; ++x) {
        dot(x, n.Top);
        if (n.Bottom - 1 > n.Top)
            dot(x, n.Bottom - 1);
    }
    for (int32_t y = n.Top + 1; y < n.Bottom - 1; ++y) {
        dot(n.Left, y);
        if (n.Right - 1 > n.Left)
            dot(n.Right - 1, y);
    }
}

void TMMDIBCanvas::DIBDrawBitmap(const TPixelView& Bitmap, const TRect& SrcRect,
                                 const TRect& DstRect, std::optional<TColor> TransparentColor) {
    if (!m_drawing || Bitmap.Empty())
        return;
    const int64_t sw = SrcRect.Width(), sh = SrcRect.Height();
    const int64_t dw = DstRect.Width(), dh = DstRect.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect r = dib::clipped(s, DstRect);
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    // Each target pixel takes the source pixel under its centre: colours
    // are kept, never blended.
    std::vector<int32_t> sourceColumn(size_t(r.Right - r.Left));
    for (int32_t x = r.Left; x < r.Right; ++x)
        sourceColumn[size_t(x - r.Left)] =
            int32_t(SrcRect.Left + (2 * (x - DstRect.Left) + 1) * sw / (2 * dw));
    const std::optional<TColor> transparent =
        TransparentColor ? std::optional<TColor>(ColorToRGB(*TransparentColor)) : std::nullopt;
    DIBColorCache nearest(m_info ? DIBColorTable(m_info.get()) : nullptr, m_info ? 256 : 0);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const int64_t sy = SrcRect.Top + (2 * (y - DstRect.Top) + 1) * sh / (2 * dh);
        if (sy < 0 || sy >= Bitmap.Height)
            continue;
        uint8_t* p = dib::pixelAt(s, r.Left, y);
        for (int32_t x = r.Left; x < r.Right; ++x, p += s.BytesPerPixel) {
            const int32_t sx = sourceColumn[size_t(x - r.Left)];
            if (sx < 0 || sx >= Bitmap.Width)
                continue;
            const TColor c = ColorOfPixel(Bitmap.Pixel(sx, int32_t(sy)));
            if (transparent && c == *transparent)
                continue;
            if (s.BytesPerPixel == 1)
                *p = uint8_t(nearest.index(c));
            else
                dib::put24(p, c);
        }
    }
}

} // namespace engine
