/*
 * Draws per-pixel waveform points and a fade envelope onto a TMMDIBCanvas. DrawDisplayData picks
 * one of four pictures: lines or vertical spikes, in one band or two. It turns each sample value
 * into a pixel height with the 64-bit scaled helper, so large rectangles cannot overflow the
 * product. DrawFadeEnvelope maps positions and levels into the rectangle and picks the run of
 * points that spans the visible range. It draws their polyline under a temporary clip rectangle,
 * then draws handles with DrawFadePoint and restores the previous clip before returning.
 */
#include "engine/wave_display_draw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

/// a * b / c truncated, formed in 64 bits and held to 32.
int32_t scaled(int64_t a, int64_t b, int64_t c) {
    // A zero divisor gives 0 instead of a division fault. The product is formed in 64 bits, so
    // 32767 * 40000 cannot overflow, and the truncated quotient is clamped into int32 range.
    return c == 0 ? 0 : int32_t(std::clamp<int64_t>(a * b / c, INT32_MIN, INT32_MAX));
}

/// Height of a value in a band of H pixels.
int32_t heightOf(int32_t Value, int32_t H) {
    // Shifts the signed value into -1..65534 and scales it to the band. With H = 100, the value
    // -32768 gives -1*100/65535, which truncates to 0, and the value 0 gives 49.
    return scaled(int64_t{Value} + 32767, H, 65535);
}

/// A polyline through each pixel's first and second value, bottom at Base.
void drawLines(TMMDIBCanvas& Canvas, int32_t Left, int32_t Base, int32_t H,
               std::span<const int16_t> First, std::span<const int16_t> Second) {
    const size_t n = First.size();
    if (n == 0)
        return;
    // The pen starts at the first value of pixel 0. Each column then strokes to its own second
    // value and on to the next column's first value, so the per-pixel pairs join into one
    // continuous trace.
    Canvas.DIBMoveTo(Left, Base - heightOf(First[0], H));
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = Left + int32_t(i);
        Canvas.DIBLineTo(x, Base - heightOf(Second[i], H));
        if (i + 1 < n)
            Canvas.DIBLineTo(x + 1, Base - heightOf(First[i + 1], H));
        else
            Canvas.DIBLineTo(x + 1, Base - heightOf(Second[i], H)); // to the right edge
    }
}

// Widening to int32 before abs keeps abs(-32768) = 32768 representable.
int32_t magnitude(int16_t a, int16_t b) {
    return std::max(std::abs(int32_t(a)), std::abs(int32_t(b)));
}

} // namespace

void DrawDisplayData(TMMDIBCanvas& Canvas, const TRect& Rect, std::span<const TDisplayPoint> Points,
                     TColor Color, bool Lines, bool TwoChannels) {
    const int32_t width = Rect.Width();
    const int32_t height = Rect.Height();
    if (width <= 0 || height <= 0)
        return;
    Canvas.SetDrawColor(Color);
    // Uses only as many columns as both the rectangle and the point list provide; points beyond
    // the width are ignored.
    const size_t n = std::min(size_t(width), Points.size());
    if (Lines) {
        std::vector<int16_t> first(n), second(n);
        // Copies one channel's pair of fields, chosen by member pointer, into the shared buffers
        // so drawLines serves either channel.
        const auto channel = [&](int16_t TDisplayPoint::*f, int16_t TDisplayPoint::*s) {
            for (size_t i = 0; i < n; ++i) {
                first[i] = Points[i].*f;
                second[i] = Points[i].*s;
            }
        };
        if (TwoChannels) {
            // Each channel gets (height-4)/2 pixels. With height 100, half is 48: the left trace
            // has its base at Top+48 and the right one at Bottom-2.
            const int32_t half = (height - 4) / 2;
            channel(&TDisplayPoint::LeftFirst, &TDisplayPoint::LeftSecond);
            drawLines(Canvas, Rect.Left, Rect.Top + half, half, first, second);
            channel(&TDisplayPoint::RightFirst, &TDisplayPoint::RightSecond);
            drawLines(Canvas, Rect.Left, Rect.Bottom - 2, half, first, second);
        } else {
            for (size_t i = 0; i < n; ++i) {
                // Takes the lower first value and the higher second value of both channels, so one
                // trace encloses both. That band is height-2 pixels high with its base at
                // Bottom-1.
                first[i] = std::min(Points[i].LeftFirst, Points[i].RightFirst);
                second[i] = std::max(Points[i].LeftSecond, Points[i].RightSecond);
            }
            drawLines(Canvas, Rect.Left, Rect.Bottom - 1, height - 2, first, second);
        }
        return;
    }
    if (TwoChannels) {
        // A spike top is base - scaled(mag, h-3, 32767) - 1. With height 100, h is 49, leftBase is
        // Top+48, and a full-scale peak of 32767 rises 47 pixels above the base.
        const int32_t h = (height - 2) / 2;
        const int32_t leftBase = Rect.Top + h - 1;
        const int32_t rightBase = Rect.Bottom - 1;
        for (size_t i = 0; i < n; ++i) {
            const int32_t x = Rect.Left + int32_t(i);
            const TDisplayPoint& p = Points[i];
            Canvas.DIBVertLine(x, leftBase - scaled(magnitude(p.LeftFirst, p.LeftSecond), h - 3, 32767) - 1,
                               leftBase);
            Canvas.DIBVertLine(x, rightBase - scaled(magnitude(p.RightFirst, p.RightSecond), h - 3, 32767) - 1,
                               rightBase);
        }
        return;
    }
    const int32_t base = Rect.Bottom - 1;
    for (size_t i = 0; i < n; ++i) {
        const TDisplayPoint& p = Points[i];
        // The single band takes the larger peak of the two channels and scales it by height-3
        // above Bottom-1.
        const int32_t m = std::max(magnitude(p.LeftFirst, p.LeftSecond), magnitude(p.RightFirst, p.RightSecond));
        Canvas.DIBVertLine(Rect.Left + int32_t(i), base - scaled(m, height - 3, 32767) - 1, base);
    }
}

void DrawFadePoint(TMMDIBCanvas& Canvas, int32_t X, int32_t Y, int32_t PointSize, TColor Fill,
                   TColor Frame) {
    // The square spans X-h to X+h inclusive, since right and bottom are passed one past. A
    // PointSize of 6 gives h = 3 and a 7-pixel square.
    const int32_t h = PointSize / 2;
    Canvas.SetDrawColor(Fill);
    Canvas.DIBFillRect({X - h, Y - h, X + h + 1, Y + h + 1});
    Canvas.SetDrawColor(Frame);
    Canvas.DIBFrameRect(X - h, Y - h, X + h + 1, Y + h + 1);
}

void DrawFadeEnvelope(TMMDIBCanvas& Canvas, int32_t StartPos, int32_t EndPos, TColor SelectedFill,
                      TColor NormalFill, TColor SelectedFrame, TColor NormalFrame, TColor LineColor,
                      int32_t PointSize, const TMMFadeList* FadeList, const TRect& Rect) {
    if (!FadeList || FadeList->Count() == 0 || Rect.Width() <= 0 || EndPos <= StartPos)
        return;
    const TMMFadeList& list = *FadeList;
    // Maps StartPos to Rect.Left and EndPos to Left + Width - 1. Clamping to ±16000 keeps far-off
    // points bounded, and the clip rectangle hides them.
    const auto xOf = [&](int32_t Position) {
        return std::clamp(Rect.Left + scaled(int64_t{Position} - StartPos, Rect.Width() - 1,
                                             int64_t{EndPos} - StartPos),
                          -16000, 16000);
    };
    // Level 32768 maps to Top and 0 to Top + Height - 1. With height 101, level 16384 gives
    // Top+50.
    const auto yOf = [&](int32_t Level) {
        return Rect.Top + scaled(32768 - int64_t{Level}, Rect.Height() - 1, 32768);
    };
    // From the last point before the view to the first one after it.
    int32_t first = 0;
    // The scan stops at the first point at or after StartPos. first stays 0 when no point lies
    // before the view.
    for (int32_t i = 0; i < list.Count() && list.Points(i).Position < StartPos; ++i)
        first = i;
    // last stays the final point unless some point lies past EndPos, so the line can run beyond
    // both edges.
    int32_t last = list.Count() - 1;
    for (int32_t i = first; i < list.Count(); ++i)
        if (list.Points(i).Position > EndPos) {
            last = i;
            break;
        }
    // Keeps only strictly increasing positions, dropping points at the same or an earlier
    // position. Index first is always kept, so drawn[0] exists.
    std::vector<int32_t> drawn;
    for (int32_t i = first; i <= last; ++i)
        if (drawn.empty() || list.Points(i).Position > list.Points(drawn.back()).Position)
            drawn.push_back(i);

    const TRect savedClip = Canvas.GetClipRect();
    Canvas.SetClipRect(Rect);
    Canvas.SetDrawColor(LineColor);
    Canvas.DIBMoveTo(xOf(list.Points(drawn[0]).Position), yOf(list.Points(drawn[0]).Level));
    for (size_t k = 1; k < drawn.size(); ++k)
        Canvas.DIBLineTo(xOf(list.Points(drawn[k]).Position), yOf(list.Points(drawn[k]).Level));
    // Unselected handles are drawn in the first pass and selected ones in the second, so selected
    // handles paint over overlapping neighbours.
    for (const bool selected : {false, true})
        for (const int32_t i : drawn) {
            const TMMFadePoint& p = list.Points(i);
            if (p.Selected == selected)
                DrawFadePoint(Canvas, xOf(p.Position), yOf(p.Level), PointSize,
                              selected ? SelectedFill : NormalFill, selected ? SelectedFrame : NormalFrame);
        }
    Canvas.SetClipRect(savedClip);
}

} // namespace engine
