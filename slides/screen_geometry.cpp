#include "slides/screen_geometry.h"

#include "engine/mm_math.h"

#include <algorithm>
#include <cmath>

namespace slides {

namespace {

int32_t rounded(double x) {
    return engine::NearestIntClamped(x, -(1 << 24), 1 << 24);
}

/// 64-bit sums held to 32 bits: sizes and places come from settings files.
int32_t held(int64_t x) {
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

} // namespace

engine::TRect ScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale,
                             engine::TPoint Current, const TScreenMetrics& Metrics) {
    const int32_t width = std::max(Width, 1), height = std::max(Height, 1);
    const int32_t F = Metrics.F, C = Metrics.C;
    const int32_t W = Metrics.DesktopWidth, H = Metrics.DesktopHeight;
    int32_t left = Left == -1 ? Current.X : Left;
    int32_t top = Top == -1 ? Current.Y : Top;
    // The corner stays on the desktop (the title bar with it) even when the
    // picture area is larger than the desktop.
    left = std::clamp(left, 0, std::max(held(int64_t(W) - width - F), 0));
    top = std::clamp(top, 0, std::max(held(int64_t(H) - height - C), 0));
    // Over the main window's bars, at least the caption goes below them (a
    // picture area too tall for the room there is shown smaller).
    const engine::TRect& bars = Metrics.Bars;
    const int64_t right = std::min<int64_t>(int64_t(left) + width + F, W);
    if (bars.Bottom > bars.Top && left < bars.Right && right > bars.Left && top < bars.Bottom &&
        int64_t(top) + height + C > bars.Top && int64_t(bars.Bottom) + C < H)
        top = bars.Bottom;
    const double kx = double(int64_t(W) - left - F) / width;
    const double ky = double(int64_t(H) - top - C) / height;
    const double fits = std::max(std::min(kx, ky), 0.0);
    const double wanted = std::isnan(Scale) ? 1 : Scale;
    // At least 1 where the picture area fits the desktop; a larger area
    // (a board wider than the desktop, a large picture scale) is shown as
    // large as the desktop takes, so no part of the window leaves it.
    const double scale = fits >= 1 ? engine::LimitFloatRange(wanted, 1, fits) : fits;
    return {left, top, held(int64_t(left) + rounded(width * scale) + F),
            held(int64_t(top) + rounded(height * scale) + C)};
}

TScreenSizeLimits ScreenSizeLimits(int32_t RealSizeX, int32_t RealSizeY, int32_t PicMixScale,
                                   const TScreenMetrics& Metrics) {
    const int64_t x = int64_t(PicMixScale) * RealSizeX, y = int64_t(PicMixScale) * RealSizeY;
    // No drag size beyond the desktop, nor taller than the room the main
    // window's bars leave: a picture area larger than that keeps the window
    // within it, off the bars.
    const engine::TRect& bars = Metrics.Bars;
    const int64_t barsHeight = bars.Bottom > bars.Top ? int64_t(bars.Bottom) - bars.Top : 0;
    const int64_t W = std::max(Metrics.DesktopWidth, 1);
    const int64_t H = std::max<int64_t>(int64_t(Metrics.DesktopHeight) - barsHeight, 1);
    return {{Metrics.DesktopWidth, Metrics.DesktopHeight},
            {held(std::min(Metrics.F + x + 2, W)), held(std::min(Metrics.C + y + 2, H))},
            {held(std::min(Metrics.F + 3 * x + 2, W)), held(std::min(Metrics.C + 3 * y + 2, H))}};
}

engine::TRect HoldOnDesktop(const engine::TRect& Outer, const TScreenSizeLimits& Limits,
                            const TScreenMetrics& Metrics) {
    const int64_t width = std::max<int64_t>(int64_t(Outer.Right) - Outer.Left, Limits.MinTrack.X);
    const int64_t height = std::max<int64_t>(int64_t(Outer.Bottom) - Outer.Top, Limits.MinTrack.Y);
    const int64_t left = std::clamp<int64_t>(Outer.Left, 0, std::max<int64_t>(Metrics.DesktopWidth - width, 0));
    const int64_t top = std::clamp<int64_t>(Outer.Top, 0, std::max<int64_t>(Metrics.DesktopHeight - height, 0));
    return {held(left), held(top), held(left + width), held(top + height)};
}

engine::TRect KeepAspect(const engine::TRect& Dragged, TSizingEdge Edge, int32_t RealSizeX,
                         int32_t RealSizeY, int32_t F, int32_t C) {
    const int32_t realX = std::max(RealSizeX, 1), realY = std::max(RealSizeY, 1);
    const double kx = double(int64_t(Dragged.Right) - Dragged.Left - F) / realX;
    const double ky = double(int64_t(Dragged.Bottom) - Dragged.Top - C) / realY;
    const double k = kx > 0 && ky > 0 ? std::sqrt(kx * ky) : 0;
    const int32_t w = rounded(realX * k), h = rounded(realY * k);
    engine::TRect r = Dragged;
    const auto fromLeft = [&] { r.Right = held(int64_t(r.Left) + F + w); };
    const auto fromRight = [&] { r.Left = held(int64_t(r.Right) - F - w); };
    const auto fromTop = [&] { r.Bottom = held(int64_t(r.Top) + C + h); };
    const auto fromBottom = [&] { r.Top = held(int64_t(r.Bottom) - C - h); };
    switch (Edge) {
    case TSizingEdge::Left:
    case TSizingEdge::BottomLeft:
        fromTop();
        fromRight();
        break;
    case TSizingEdge::Right:
    case TSizingEdge::Bottom:
    case TSizingEdge::BottomRight:
        fromLeft();
        fromTop();
        break;
    case TSizingEdge::Top:
    case TSizingEdge::TopRight:
        fromBottom();
        fromLeft();
        break;
    case TSizingEdge::TopLeft:
        fromBottom();
        fromRight();
        break;
    }
    return r;
}

std::optional<TSizingEdge> DraggedEdge(const engine::TRect& Before, const engine::TRect& After) {
    enum Side { None, Near, Far };
    const auto side = [](int32_t nearBefore, int32_t farBefore, int32_t nearAfter,
                         int32_t farAfter) {
        if (int64_t(farBefore) - nearBefore == int64_t(farAfter) - nearAfter)
            return None;
        return nearBefore != nearAfter && farBefore == farAfter ? Near : Far;
    };
    const Side h = side(Before.Left, Before.Right, After.Left, After.Right);
    const Side v = side(Before.Top, Before.Bottom, After.Top, After.Bottom);
    using E = TSizingEdge;
    switch (h) {
    case Near:
        return v == Near ? E::TopLeft : v == Far ? E::BottomLeft : E::Left;
    case Far:
        return v == Near ? E::TopRight : v == Far ? E::BottomRight : E::Right;
    case None:
        break;
    }
    if (v == None)
        return std::nullopt;
    return v == Near ? E::Top : E::Bottom;
}

int32_t ScreenScaleFor(int32_t PanelClientWidth, int32_t BitmapWidth) {
    if (BitmapWidth <= 0)
        return 1000;
    return engine::NearestIntClamped(double(PanelClientWidth) * 1000 / BitmapWidth, 0, INT32_MAX);
}

} // namespace slides
