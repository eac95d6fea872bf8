// The canvas's area routines: pixels, rectangles, patterns, clearing, block
// copies and byte columns.
#include "engine/dib_pixels.h"
#include "engine/mm_dib_canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace engine {

using dib::Op;

void TMMDIBCanvas::DIBSetPixel(int32_t X, int32_t Y, uint32_t Color) {
    if (!m_drawing)
        return;
    dib::plot(s_drawState, X, Y, Op::Set, Color);
}

int64_t TMMDIBCanvas::DIBGetPixel(int32_t X, int32_t Y) const {
    // The 64-bit result keeps -1 apart from every one-byte index and 24-bit value.
    if (!m_drawing || !dib::insideClip(s_drawState, X, Y))
        return -1;
    const uint8_t* p = dib::pixelAt(s_drawState, X, Y);
    // One byte per pixel gives the palette index; otherwise the 24-bit value.
    return s_drawState.BytesPerPixel == 1 ? *p : dib::get24(p);
}

void TMMDIBCanvas::DIBFillRect(const TRect& Rect) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect r = dib::clipped(s, dib::normalized(Rect));
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    // One row is filled; the others copy it.
    uint8_t* first = dib::pixelAt(s, r.Left, r.Top);
    // Row width in bytes, e.g. 10 pixels at 3 bytes each give 30.
    const size_t bytes = size_t(r.Right - r.Left) * size_t(s.BytesPerPixel);
    dib::fillRun(s.BytesPerPixel, first, r.Right - r.Left, s.Color);
    uint8_t* p = first;
    for (int32_t y = r.Top + 1; y < r.Bottom; ++y) {
        // RowStep may be negative, so stepping by it follows canvas rows whichever way they lie in
        // memory.
        p += s.RowStep;
        std::memcpy(p, first, bytes);
    }
}

void TMMDIBCanvas::DIBXorFillRect(const TRect& Rect) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect r = dib::clipped(s, dib::normalized(Rect));
    // When the clip leaves no height, no rows are visited.
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        dib::spanH(s, r.Left, r.Right, y, Op::Xor, s.Color & dib::invertValue(s));
}

void TMMDIBCanvas::DIBPatternRect(const TRect& Rect, bool Dotted) {
    // Without dots the rectangle is filled solid.
    if (!Dotted) {
        DIBFillRect(Rect);
        return;
    }
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect n = dib::normalized(Rect);
    const TRect r = dib::clipped(s, n);
    // The dots keep their places relative to the rectangle's corner.
    const int32_t x0 = r.Left + ((r.Left - n.Left) & 1);
    for (int32_t y = r.Top + ((r.Top - n.Top) & 1); y < r.Bottom; y += 2)
        for (int32_t x = x0; x < r.Right; x += 2)
            dib::plot(s, x, y, Op::Set, s.Color);
}

void TMMDIBCanvas::DIBClear() {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    // One-byte canvases are cleared as a whole, row padding included, ignoring the clip;
    // three-byte canvases fill each row's Width pixels.
    if (s.BytesPerPixel == 1) {
        std::memset(s.Bits, uint8_t(s.Color), size_t(s.Stride) * size_t(s.Height));
        return;
    }
    for (int32_t y = 0; y < s.Height; ++y)
        dib::fillRun(3, dib::pixelAt(s, 0, y), s.Width, s.Color);
}

void TMMDIBCanvas::DIBVertBytes(int32_t X, int32_t Y, const uint8_t* Source, int32_t Count) {
    if (!m_drawing || !Source || Count <= 0)
        return;
    const TDIBDrawState& s = s_drawState;
    // Only one-byte-per-pixel canvases take the bytes.
    if (s.BytesPerPixel != 1 || X < s.ClipRect.Left || X >= s.ClipRect.Right)
        return;
    const int64_t top = std::max<int64_t>(Y, s.ClipRect.Top);
    // Summed in 64 bits so that Y + Count cannot overflow; e.g. Y 5, Count 10 and a clip of rows 0
    // to 8 write rows 5 to 7.
    const int64_t bottom = std::min<int64_t>(int64_t(Y) + Count, s.ClipRect.Bottom);
    uint8_t* p = dib::pixelAt(s, X, top);
    for (int64_t y = top; y < bottom; ++y, p += s.RowStep)
        *p = *Source++;
}

void TMMDIBCanvas::DIBCopyBits(const uint8_t* Source, int32_t DstX, int32_t DstY, int32_t Width,
                               int32_t Height, int32_t SrcX, int32_t SrcY) {
    if (!m_drawing || !Source || Width <= 0 || Height <= 0)
        return;
    const TDIBDrawState& s = s_drawState;
    const TRect& clip = s.ClipRect;
    int64_t dx = DstX, dy = DstY, sx = SrcX, sy = SrcY, w = Width, h = Height;
    // Both blocks are cut to the clip; the cut moves both corners alike.
    for (int64_t* corner : {&dx, &sx}) {
        if (*corner < clip.Left) {
            const int64_t cut = clip.Left - *corner;
            dx += cut;
            sx += cut;
            w -= cut;
        }
    }
    for (int64_t* corner : {&dy, &sy}) {
        if (*corner < clip.Top) {
            const int64_t cut = clip.Top - *corner;
            dy += cut;
            sy += cut;
            h -= cut;
        }
    }
    // The right and bottom edges limit both blocks alike.
    w = std::min({w, clip.Right - dx, clip.Right - sx});
    h = std::min({h, clip.Bottom - dy, clip.Bottom - sy});
    if (w <= 0 || h <= 0)
        return;
    // Source must share the canvas's origin offset and row step.
    const uint8_t* sourceOrigin = Source + (s.Origin - s.Bits);
    const size_t bytes = size_t(w) * size_t(s.BytesPerPixel);
    const ptrdiff_t offsetX = ptrdiff_t(s.BytesPerPixel);
    auto dstRow = [&](int64_t i) { return dib::pixelAt(s, dx, dy + i); };
    auto srcRow = [&](int64_t i) {
        return sourceOrigin + ptrdiff_t(sy + i) * s.RowStep + ptrdiff_t(sx) * offsetX;
    };
    // Rows go from the far end when the target lies behind the source in
    // memory, so no row is overwritten before it is copied.
    const bool descending =
        reinterpret_cast<uintptr_t>(dstRow(0)) > reinterpret_cast<uintptr_t>(srcRow(0));
    const bool rowsAscendInMemory = s.RowStep > 0;
    for (int64_t k = 0; k < h; ++k) {
        // With RowStep positive and the target higher in memory, rows run from h - 1 down; a
        // negative RowStep reverses this. memmove handles overlap within a row.
        const int64_t i = descending == rowsAscendInMemory ? h - 1 - k : k;
        std::memmove(dstRow(i), srcRow(i), bytes);
    }
}

} // namespace engine
