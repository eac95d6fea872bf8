#pragma once
// Pixel access of the canvas's direct routines: addresses from the drawing
// state, runs and columns clipped to its clip rectangle. Internal to the
// canvas's sources. Coordinates are 64-bit so that sums of caller values
// never wrap.

#include "engine/mm_dib_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace engine::dib {

/// How a pixel is combined with the value: replaced or exclusive-or.
enum class Op { Set, Xor };

inline uint8_t* pixelAt(const TDIBDrawState& s, int64_t x, int64_t y) {
    return s.Origin + ptrdiff_t(y) * s.RowStep + ptrdiff_t(x) * s.BytesPerPixel;
}

inline bool insideClip(const TDIBDrawState& s, int64_t x, int64_t y) {
    return x >= s.ClipRect.Left && x < s.ClipRect.Right && y >= s.ClipRect.Top &&
           y < s.ClipRect.Bottom;
}

/// A 24-bit pixel holds blue, green, red; the value is a colour reference.
inline void put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

inline void xor24(uint8_t* p, uint32_t v) {
    p[0] ^= uint8_t(v >> 16);
    p[1] ^= uint8_t(v >> 8);
    p[2] ^= uint8_t(v);
}

inline uint32_t get24(const uint8_t* p) {
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

template <int Bpp, Op O> inline void apply(uint8_t* p, uint32_t v) {
    if constexpr (Bpp == 1) {
        if constexpr (O == Op::Set)
            *p = uint8_t(v);
        else
            *p ^= uint8_t(v);
    } else {
        if constexpr (O == Op::Set)
            put24(p, v);
        else
            xor24(p, v);
    }
}

/// N pixels from p to the right, replaced by v: 8-bit runs go through
/// memset (whole words at a time), 24-bit runs double a written prefix.
inline void fillRun(int bytesPerPixel, uint8_t* p, int64_t n, uint32_t v) {
    if (n <= 0)
        return;
    if (bytesPerPixel == 1) {
        std::memset(p, uint8_t(v), size_t(n));
        return;
    }
    const int64_t first = n < 8 ? n : 8;
    for (int64_t i = 0; i < first; ++i)
        put24(p + 3 * i, v);
    int64_t done = first;
    while (done < n) {
        const int64_t chunk = done < n - done ? done : n - done;
        std::memcpy(p + 3 * done, p, size_t(3 * chunk));
        done += chunk;
    }
}

inline void xorRun(int bytesPerPixel, uint8_t* p, int64_t n, uint32_t v) {
    if (bytesPerPixel == 1) {
        const uint8_t b = uint8_t(v);
        for (int64_t i = 0; i < n; ++i)
            p[i] ^= b;
    } else {
        for (int64_t i = 0; i < n; ++i)
            xor24(p + 3 * i, v);
    }
}

/// Pixels x1 .. x2 - 1 of row y, clipped.
inline void spanH(const TDIBDrawState& s, int64_t x1, int64_t x2, int64_t y, Op op, uint32_t v) {
    if (y < s.ClipRect.Top || y >= s.ClipRect.Bottom)
        return;
    if (x1 < s.ClipRect.Left)
        x1 = s.ClipRect.Left;
    if (x2 > s.ClipRect.Right)
        x2 = s.ClipRect.Right;
    if (x1 >= x2)
        return;
    uint8_t* p = pixelAt(s, x1, y);
    if (op == Op::Set)
        fillRun(s.BytesPerPixel, p, x2 - x1, v);
    else
        xorRun(s.BytesPerPixel, p, x2 - x1, v);
}

/// Rows y1 .. y2 - 1 of column x, clipped.
inline void spanV(const TDIBDrawState& s, int64_t x, int64_t y1, int64_t y2, Op op, uint32_t v) {
    if (x < s.ClipRect.Left || x >= s.ClipRect.Right)
        return;
    if (y1 < s.ClipRect.Top)
        y1 = s.ClipRect.Top;
    if (y2 > s.ClipRect.Bottom)
        y2 = s.ClipRect.Bottom;
    uint8_t* p = pixelAt(s, x, y1);
    const ptrdiff_t step = s.RowStep;
    if (s.BytesPerPixel == 1) {
        const uint8_t b = uint8_t(v);
        for (int64_t y = y1; y < y2; ++y, p += step) {
            if (op == Op::Set)
                *p = b;
            else
                *p ^= b;
        }
    } else {
        for (int64_t y = y1; y < y2; ++y, p += step) {
            if (op == Op::Set)
                put24(p, v);
            else
                xor24(p, v);
        }
    }
}

/// One pixel, clipped.
inline void plot(const TDIBDrawState& s, int64_t x, int64_t y, Op op, uint32_t v) {
    if (!insideClip(s, x, y))
        return;
    uint8_t* p = pixelAt(s, x, y);
    if (s.BytesPerPixel == 1)
        op == Op::Set ? apply<1, Op::Set>(p, v) : apply<1, Op::Xor>(p, v);
    else
        op == Op::Set ? apply<3, Op::Set>(p, v) : apply<3, Op::Xor>(p, v);
}

/// The value that inverts every bit of a pixel.
inline uint32_t invertValue(const TDIBDrawState& s) {
    return s.BytesPerPixel == 1 ? 0xFFu : 0xFFFFFFu;
}

/// A rectangle with its corners ordered.
inline TRect normalized(const TRect& r) {
    TRect n = r;
    if (n.Left > n.Right)
        std::swap(n.Left, n.Right);
    if (n.Top > n.Bottom)
        std::swap(n.Top, n.Bottom);
    return n;
}

/// A rectangle cut to the clip.
inline TRect clipped(const TDIBDrawState& s, const TRect& r) {
    TRect c = r;
    c.Left = std::max(c.Left, s.ClipRect.Left);
    c.Top = std::max(c.Top, s.ClipRect.Top);
    c.Right = std::min(c.Right, s.ClipRect.Right);
    c.Bottom = std::min(c.Bottom, s.ClipRect.Bottom);
    return c;
}

} // namespace engine::dib
