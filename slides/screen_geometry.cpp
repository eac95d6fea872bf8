#include "slides/screen_geometry.h"

#include "engine/mm_math.h"
#include "show/desktop_areas.h"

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

bool isEmpty(const engine::TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool overlaps(const engine::TRect& a, const engine::TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

/// A window placed by the rules and the scale it shows the picture area at.
struct TPlaced {
    engine::TRect Window;
    double Scale = 0;
};

/// The window with its corner at (Left, Top) within the room up to (Right,
/// Bottom): the wanted scale held between 1 and what fits, or, where the
/// picture area with the panel's bevel does not fit at 1, the largest
/// scale at which it does (the bevel, which the smallest drag size adds,
/// then takes no room the window was not given).
TPlaced fitted(int32_t Left, int32_t Top, int64_t Right, int64_t Bottom, int32_t Width,
               int32_t Height, double Wanted, int32_t F, int32_t C) {
    const double kx = double(Right - Left - F) / Width;
    const double ky = double(Bottom - Top - C) / Height;
    const double whole =
        std::min(kx - double(PanelBevel) / Width, ky - double(PanelBevel) / Height);
    const double scale =
        whole >= 1 ? engine::LimitFloatRange(Wanted, 1, std::min(kx, ky)) : std::max(whole, 0.0);
    return {{Left, Top, held(int64_t(Left) + rounded(Width * scale) + F),
             held(int64_t(Top) + rounded(Height * scale) + C)},
            scale};
}

/// The metrics with the desktop's corner at (0, 0): the rules count from
/// there. The bars and the other window kept on top count only where they
/// stand on this desktop (the main window may be on another monitor).
TScreenMetrics local(const TScreenMetrics& m) {
    TScreenMetrics l = m;
    l.DesktopLeft = l.DesktopTop = 0;
    const engine::TRect desktop{0, 0, m.DesktopWidth, m.DesktopHeight};
    l.Bars = show::Shifted(m.Bars, -m.DesktopLeft, -m.DesktopTop);
    if (isEmpty(m.Bars) || !overlaps(l.Bars, desktop))
        l.Bars = {};
    l.OnTop = show::Shifted(m.OnTop, -m.DesktopLeft, -m.DesktopTop);
    if (isEmpty(m.OnTop) || !overlaps(l.OnTop, desktop))
        l.OnTop = {};
    return l;
}

engine::TRect localGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale,
                            engine::TPoint Current, const TScreenMetrics& Metrics, double* Shown);

} // namespace

engine::TRect ScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale,
                             engine::TPoint Current, const TScreenMetrics& Metrics, double* Shown) {
    const int32_t dx = Metrics.DesktopLeft, dy = Metrics.DesktopTop;
    const auto toLocal = [](int32_t v, int32_t d) { return v == -1 ? -1 : held(int64_t(v) - d); };
    const engine::TRect placed = localGeometry(
        toLocal(Left, dx), toLocal(Top, dy), Width, Height, Scale,
        {held(int64_t(Current.X) - dx), held(int64_t(Current.Y) - dy)}, local(Metrics), Shown);
    return show::Shifted(placed, dx, dy);
}

namespace {

engine::TRect localGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale,
                            engine::TPoint Current, const TScreenMetrics& Metrics, double* Shown) {
    const int32_t width = std::max(Width, 1), height = std::max(Height, 1);
    const int32_t F = Metrics.F, C = Metrics.C;
    const int32_t W = Metrics.DesktopWidth, H = Metrics.DesktopHeight;
    int32_t left = Left == -1 ? Current.X : Left;
    int32_t top = Top == -1 ? Current.Y : Top;
    // The corner stays on the desktop (the title bar with it) even when the
    // picture area is larger than the desktop; where it fits, with room for
    // the panel's bevel.
    left = std::clamp(left, 0, std::max(held(int64_t(W) - width - F - PanelBevel), 0));
    top = std::clamp(top, 0, std::max(held(int64_t(H) - height - C - PanelBevel), 0));
    // Over the main window's bars, at least the caption goes below them (a
    // picture area too tall for the room there is shown smaller).
    const auto belowBars = [&](int32_t l, int32_t t) {
        const engine::TRect& bars = Metrics.Bars;
        const int64_t right = std::min<int64_t>(int64_t(l) + width + F, W);
        if (bars.Bottom > bars.Top && l < bars.Right && right > bars.Left && t < bars.Bottom &&
            int64_t(t) + height + C > bars.Top && int64_t(bars.Bottom) + C < H)
            return bars.Bottom;
        return t;
    };
    top = belowBars(left, top);
    const double wanted = std::isnan(Scale) ? 1 : Scale;
    TPlaced best = fitted(left, top, W, H, width, height, wanted, F, C);
    // The other window kept on top and this one would cover each other's
    // title bars: this one ends before it, or stands below or beside it,
    // wherever the picture area is shown largest; keeping the corner where
    // that is as large.
    const engine::TRect& onTop = Metrics.OnTop;
    if (!isEmpty(onTop) && overlaps(best.Window, onTop)) {
        TPlaced clear;
        const auto consider = [&](const TPlaced& p) {
            if (p.Scale > clear.Scale && !overlaps(p.Window, onTop))
                clear = p;
        };
        if (left < onTop.Left)
            consider(fitted(left, top, onTop.Left, H, width, height, wanted, F, C));
        if (top < onTop.Top)
            consider(fitted(left, top, W, onTop.Top, width, height, wanted, F, C));
        if (onTop.Bottom < H) {
            const int32_t below = std::max(onTop.Bottom, 0);
            consider(fitted(left, belowBars(left, below), W, H, width, height, wanted, F, C));
        }
        if (onTop.Right < W) {
            const int32_t beside = std::max(onTop.Right, 0);
            consider(fitted(beside, belowBars(beside, top), W, H, width, height, wanted, F, C));
        }
        if (clear.Scale > 0)
            best = clear;
    }
    if (Shown)
        *Shown = best.Scale;
    return best.Window;
}

} // namespace

TScreenSizeLimits ScreenSizeLimits(int32_t RealSizeX, int32_t RealSizeY, int32_t PicMixScale,
                                   const TScreenMetrics& Given, double Smallest) {
    const TScreenMetrics Metrics = local(Given);
    const int64_t x = std::max<int64_t>(int64_t(PicMixScale) * RealSizeX, 1);
    const int64_t y = std::max<int64_t>(int64_t(PicMixScale) * RealSizeY, 1);
    // No drag size beyond the desktop, nor taller than the room the main
    // window's bars leave: a picture area larger than that keeps the window
    // within it, off the bars, at its own proportions.
    const engine::TRect& bars = Metrics.Bars;
    const int64_t barsHeight = bars.Bottom > bars.Top ? int64_t(bars.Bottom) - bars.Top : 0;
    const int64_t W = std::max(Metrics.DesktopWidth, 1);
    const int64_t H = std::max<int64_t>(int64_t(Metrics.DesktopHeight) - barsHeight, 1);
    const double room = std::max(std::min(double(W - Metrics.F - PanelBevel) / double(x),
                                          double(H - Metrics.C - PanelBevel) / double(y)),
                                 0.0);
    const double smallest =
        std::max(std::min({1.0, room, std::isnan(Smallest) ? 1.0 : Smallest}), 0.0);
    const double largest = std::max(smallest, std::min(3.0, room));
    const auto size = [&](double k) {
        return engine::TPoint{
            held(std::min<int64_t>(Metrics.F + rounded(double(x) * k) + PanelBevel, W)),
            held(std::min<int64_t>(Metrics.C + rounded(double(y) * k) + PanelBevel, H))};
    };
    return {{Metrics.DesktopWidth, Metrics.DesktopHeight}, size(smallest), size(largest)};
}

engine::TRect PictureRect(int32_t InsideWidth, int32_t InsideHeight, int32_t Width,
                          int32_t Height) {
    const engine::TRect inside{0, 0, std::max(InsideWidth, 0), std::max(InsideHeight, 0)};
    if (Width <= 0 || Height <= 0 || isEmpty(inside))
        return inside;
    // Compared in 64 bits: the wider proportion decides which side fills.
    if (int64_t(inside.Right) * Height <= int64_t(inside.Bottom) * Width) {
        const int32_t h = rounded(double(inside.Right) * Height / Width);
        const int32_t top = (inside.Bottom - h) / 2;
        return {0, top, inside.Right, top + h};
    }
    const int32_t w = rounded(double(inside.Bottom) * Width / Height);
    const int32_t left = (inside.Right - w) / 2;
    return {left, 0, left + w, inside.Bottom};
}

engine::TRect HoldOnDesktop(const engine::TRect& Outer, const TScreenSizeLimits& Limits,
                            const TScreenMetrics& Metrics) {
    const int64_t x0 = Metrics.DesktopLeft, y0 = Metrics.DesktopTop;
    const int64_t width = std::max<int64_t>(int64_t(Outer.Right) - Outer.Left, Limits.MinTrack.X);
    const int64_t height = std::max<int64_t>(int64_t(Outer.Bottom) - Outer.Top, Limits.MinTrack.Y);
    const int64_t left =
        std::clamp<int64_t>(Outer.Left, x0, x0 + std::max<int64_t>(Metrics.DesktopWidth - width, 0));
    const int64_t top =
        std::clamp<int64_t>(Outer.Top, y0, y0 + std::max<int64_t>(Metrics.DesktopHeight - height, 0));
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
