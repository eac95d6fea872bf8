// The canvas's line routines: general lines (clipped, Bresenham), horizontal
// and vertical spans with their dash and dot patterns, frames.
#include "engine/dib_pixels.h"
#include "engine/mm_dib_canvas.h"

#include <cstdlib>
#include <utility>

namespace engine {

namespace {

using dib::Op;

constexpr int kBottom = 1;
constexpr int kTop = 2;
constexpr int kRight = 4;
constexpr int kLeft = 8;

// The edges a point lies beyond. Right is the exclusive edge: a point on it
// is inside, because the walk leaves out the end with the larger x.
int outcode(int64_t x, int64_t y, const TRect& clip) {
    int code = 0;
    if (y > clip.Bottom - 1)
        code |= kBottom;
    else if (y < clip.Top)
        code |= kTop;
    if (x > clip.Right)
        code |= kRight;
    else if (x < clip.Left)
        code |= kLeft;
    return code;
}

// Cohen-Sutherland: moves outside end points along the line onto the edges
// (bottom, top, right, left), intersections truncated. False when nothing
// of the line is left.
bool clipLine(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, const TRect& clip) {
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom)
        return false;
    int c1 = outcode(x1, y1, clip);
    int c2 = outcode(x2, y2, clip);
    // Every pass puts one point on an edge; a few passes always settle.
    for (int pass = 0; pass < 16; ++pass) {
        if ((c1 | c2) == 0)
            return true;
        if ((c1 & c2) != 0)
            return false;
        const bool first = c1 != 0;
        const int code = first ? c1 : c2;
        int64_t& x = first ? x1 : x2;
        int64_t& y = first ? y1 : y2;
        const int64_t dx = x2 - x1;
        const int64_t dy = y2 - y1;
        if (code & kBottom) {
            x += (clip.Bottom - 1 - y) * dx / dy;
            y = clip.Bottom - 1;
        } else if (code & kTop) {
            x += (clip.Top - y) * dx / dy;
            y = clip.Top;
        } else if (code & kRight) {
            y += (clip.Right - x) * dy / dx;
            x = clip.Right;
        } else {
            y += (clip.Left - x) * dy / dx;
            x = clip.Left;
        }
        (first ? c1 : c2) = outcode(x, y, clip);
    }
    return false;
}

// The walk from (x1, y1) with x1 < x2: max(|dx|, |dy|) pixels, the end point
// left out. A steep line stops when it reaches column clipRight, which only
// its end column can be.
template <int Bpp, Op O>
void walk(const TDIBDrawState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t v) {
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    const int64_t ady = dy < 0 ? -dy : dy;
    const ptrdiff_t rowStep = dy < 0 ? -ptrdiff_t(s.RowStep) : ptrdiff_t(s.RowStep);
    uint8_t* p = dib::pixelAt(s, x1, y1);
    if (dx >= ady) {
        const int64_t major = dx, minor = ady;
        int64_t error = 2 * minor - major;
        for (int64_t i = 0; i < major; ++i) {
            dib::apply<Bpp, O>(p, v);
            p += Bpp;
            if (error >= 0) {
                p += rowStep;
                error += 2 * (minor - major);
            } else {
                error += 2 * minor;
            }
        }
    } else {
        const int64_t major = ady, minor = dx;
        int64_t error = 2 * minor - major;
        int64_t x = x1;
        for (int64_t i = 0; i < major; ++i) {
            dib::apply<Bpp, O>(p, v);
            p += rowStep;
            if (error >= 0) {
                if (++x >= s.ClipRect.Right)
                    break;
                p += Bpp;
                error += 2 * (minor - major);
            } else {
                error += 2 * minor;
            }
        }
    }
}

// The runs of a dash or dot pattern over From .. To - 1: On pixels every
// Period, counted from From wherever the clip (ClipFrom .. ClipTo - 1)
// starts; only runs that reach into the clip are handed on.
template <class Draw>
void forEachRun(int64_t From, int64_t To, int64_t ClipFrom, int64_t ClipTo, int64_t Period,
                int64_t On, Draw draw) {
    int64_t at = From;
    if (at < ClipFrom)
        at += (ClipFrom - at) / Period * Period;
    for (; at < To && at < ClipTo; at += Period)
        draw(at, std::min(at + On, To));
}

} // namespace

void TMMDIBCanvas::lineImpl(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Invert) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    if (!clipLine(x1, y1, x2, y2, s.ClipRect))
        return;
    const Op op = Invert ? Op::Xor : Op::Set;
    const uint32_t v = Invert ? ~s.Color & dib::invertValue(s) : s.Color;
    if (x1 == x2) {
        if (x1 >= s.ClipRect.Right)
            return;
        dib::spanV(s, x1, std::min(y1, y2), std::max(y1, y2), op, v);
        return;
    }
    if (y1 == y2) {
        dib::spanH(s, std::min(x1, x2), std::max(x1, x2), y1, op, v);
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (s.BytesPerPixel == 1)
        Invert ? walk<1, Op::Xor>(s, x1, y1, x2, y2, v) : walk<1, Op::Set>(s, x1, y1, x2, y2, v);
    else
        Invert ? walk<3, Op::Xor>(s, x1, y1, x2, y2, v) : walk<3, Op::Set>(s, x1, y1, x2, y2, v);
}

void TMMDIBCanvas::DIBMoveTo(int32_t X, int32_t Y) {
    if (!m_drawing)
        return;
    s_drawState.PenX = X;
    s_drawState.PenY = Y;
}

void TMMDIBCanvas::DIBLineTo(int32_t X, int32_t Y) {
    if (!m_drawing)
        return;
    lineImpl(s_drawState.PenX, s_drawState.PenY, X, Y, false);
    s_drawState.PenX = X;
    s_drawState.PenY = Y;
}

void TMMDIBCanvas::DIBLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    lineImpl(X1, Y1, X2, Y2, false);
}

void TMMDIBCanvas::DIBXorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    lineImpl(X1, Y1, X2, Y2, true);
}

void TMMDIBCanvas::DIBHorzLine(int32_t X1, int32_t X2, int32_t Y) {
    if (!m_drawing)
        return;
    dib::spanH(s_drawState, std::min(X1, X2), std::max(X1, X2), Y, Op::Set, s_drawState.Color);
}

void TMMDIBCanvas::DIBHorzDashLine(int32_t X1, int32_t X2, int32_t Y) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    if (std::abs(int64_t(X2) - X1) < 4)
        return;
    forEachRun(std::min(X1, X2), std::max(X1, X2), s.ClipRect.Left, s.ClipRect.Right, 8, 4,
               [&](int64_t from, int64_t to) { dib::spanH(s, from, to, Y, Op::Set, s.Color); });
}

void TMMDIBCanvas::DIBHorzDotLine(int32_t X1, int32_t X2, int32_t Y, int32_t Gap) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    forEachRun(std::min(X1, X2), std::max(X1, X2), s.ClipRect.Left, s.ClipRect.Right,
               int64_t(std::max(Gap, 1)) + 1, 1,
               [&](int64_t from, int64_t to) { dib::spanH(s, from, to, Y, Op::Set, s.Color); });
}

void TMMDIBCanvas::DIBVertLine(int32_t X, int32_t Y1, int32_t Y2) {
    if (!m_drawing)
        return;
    dib::spanV(s_drawState, X, std::min(Y1, Y2), std::max(Y1, Y2), Op::Set, s_drawState.Color);
}

void TMMDIBCanvas::DIBVertDashLine(int32_t X, int32_t Y1, int32_t Y2) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    forEachRun(std::min(Y1, Y2), std::max(Y1, Y2), s.ClipRect.Top, s.ClipRect.Bottom, 8, 4,
               [&](int64_t from, int64_t to) { dib::spanV(s, X, from, to, Op::Set, s.Color); });
}

void TMMDIBCanvas::DIBVertDotLine(int32_t X, int32_t Y1, int32_t Y2, int32_t Gap) {
    if (!m_drawing)
        return;
    const TDIBDrawState& s = s_drawState;
    forEachRun(std::min(Y1, Y2), std::max(Y1, Y2), s.ClipRect.Top, s.ClipRect.Bottom,
               int64_t(std::max(Gap, 1)) + 1, 1,
               [&](int64_t from, int64_t to) { dib::spanV(s, X, from, to, Op::Set, s.Color); });
}

void TMMDIBCanvas::DIBVertXorLine(int32_t X, int32_t Y1, int32_t Y2) {
    if (!m_drawing)
        return;
    dib::spanV(s_drawState, X, std::min(Y1, Y2), std::max(Y1, Y2), Op::Xor,
               s_drawState.Color & dib::invertValue(s_drawState));
}

void TMMDIBCanvas::DIBVertInvertLine(int32_t X, int32_t Y1, int32_t Y2) {
    if (!m_drawing)
        return;
    dib::spanV(s_drawState, X, std::min(Y1, Y2), std::max(Y1, Y2), Op::Xor,
               ~s_drawState.Color & dib::invertValue(s_drawState));
}

void TMMDIBCanvas::DIBFrameRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    DIBHorzLine(Left, Right, Top);
    DIBHorzLine(Left, Right, Bottom - 1);
    DIBVertLine(Left, Top, Bottom);
    DIBVertLine(Right - 1, Top, Bottom);
}

} // namespace engine
