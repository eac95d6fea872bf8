/*
 * Converts window heights to whole 50-pixel lane counts and back through the non-lane height, and
 * builds the sizing snap, size limits and window placements on that pair. The zoom and scroll
 * rules work on time values instead. Sums that could pass the 32-bit range are taken in int64 and
 * returned through SaturateInt32.
 */
#include "arranger/arranger_geometry.h"

#include "arranger/time_mapping.h"

#include <algorithm>

namespace arranger {

namespace {

/// Value held between Lo and Hi; Lo wins when the bounds cross (a screen
/// too small for the window).
int64_t hold(int64_t Value, int64_t Lo, int64_t Hi) {
    // Lo is applied last, so crossed bounds give Lo: hold(5, 10, 3) is max(10, min(5, 3)) = 10.
    return std::max(Lo, std::min(Value, Hi));
}

int32_t fixedHeight(const TWindowMetrics& M) {
    return M.Decoration() + M.TopPanelHeight + M.StatusBarHeight;
}

} // namespace

int32_t LanesForHeight(const TWindowMetrics& Metrics, int32_t WindowHeight) {
    // Truncating division: height 400 with 69 fixed gives 331 / 50 = 6. A height below the fixed
    // part gives 0 or less.
    return int32_t((int64_t{WindowHeight} - fixedHeight(Metrics)) / LaneHeight);
}

int32_t HeightForLanes(const TWindowMetrics& Metrics, int32_t Lanes) {
    return SaturateInt32(int64_t{fixedHeight(Metrics)} + int64_t{Lanes} * LaneHeight);
}

int32_t MaxLanes(const TWindowMetrics& Metrics) {
    return LanesForHeight(Metrics, Metrics.ScreenHeight);
}

void SnapSizing(const TWindowMetrics& Metrics, TSizingEdge Edge, int32_t& Top, int32_t& Bottom) {
    if (Edge == TSizingEdge::Side)
        return;
    // The count comes from the dragged height and is rounded down, so a 400-pixel drag with 69
    // fixed snaps to 6 lanes (369 pixels), and only the dragged edge moves.
    int64_t lanes = LanesForHeight(Metrics, SaturateInt32(int64_t{Bottom} - Top));
    // The tracking limits hold the window between two lanes and the screen.
    if (Metrics.ScreenHeight > 0)
        lanes = std::min<int64_t>(lanes, std::max(2, MaxLanes(Metrics)));
    lanes = std::max<int64_t>(lanes, 2);
    const int32_t height = HeightForLanes(Metrics, int32_t(lanes));
    if (Edge == TSizingEdge::Top)
        Top = SaturateInt32(int64_t{Bottom} - height);
    else
        Bottom = SaturateInt32(int64_t{Top} + height);
}

TSizeLimits ArrangerSizeLimits(const TWindowMetrics& Metrics) {
    TSizeLimits limits;
    limits.MinWidth = ArrangerMinWidth;
    limits.MinHeight = HeightForLanes(Metrics, 2);
    limits.MaxWidth = Metrics.ScreenWidth;
    limits.MaxHeight = HeightForLanes(Metrics, MaxLanes(Metrics));
    return limits;
}

TWindowBounds InitialArrangerBounds(const TWindowMetrics& Metrics) {
    TWindowBounds bounds;
    bounds.Left = 0;
    bounds.Top = ArrangerInitialTop;
    bounds.Width = Metrics.ScreenWidth;
    // Screen 1080, status bar 20, no frame: 1080 - 20 - 115 = 945, then (945 - 89) / 50 = 17
    // lanes, giving height 89 + 850 = 939.
    bounds.Height = HeightForLanes(
        Metrics, LanesForHeight(Metrics, Metrics.ScreenHeight - Metrics.StatusBarHeight -
                                             ArrangerInitialTop));
    return bounds;
}

TWindowBounds PlaceWindow(const TWindowMetrics& Metrics, int32_t Left, int32_t Top,
                          int32_t Width, int32_t LaneCount) {
    const int64_t sw = Metrics.ScreenWidth;
    const int64_t sh = Metrics.ScreenHeight;
    const int64_t x0 = Metrics.ScreenLeft, y0 = Metrics.ScreenTop;
    TWindowBounds bounds;
    bounds.Width = int32_t(hold(Width, 0, sw));
    // The offset from the screen's left is held in 0..sw - Width: with screen 0..1920, width 800
    // and Left 1500 the window moves to 1120.
    bounds.Left = SaturateInt32(x0 + hold(int64_t(Left) - x0, 0, sw - bounds.Width));
    bounds.Top = SaturateInt32(
        y0 + hold(int64_t(Top) - y0, 0, sh - HeightForLanes(Metrics, 1) - Metrics.Decoration()));
    const int32_t fit = LanesForHeight(Metrics, SaturateInt32(y0 + sh - bounds.Top));
    // A count of 0 or less becomes every lane that fits; a fit below 0 leaves 0 lanes.
    int32_t lanes = int32_t(hold(LaneCount, 0, fit));
    if (lanes == 0)
        lanes = std::max(fit, 0);
    bounds.Height = SaturateInt32(int64_t{HeightForLanes(Metrics, lanes)} +
                                  Metrics.StatusBarHeight);
    return bounds;
}

void LimitZoomRange(int32_t& From, int32_t& To, int32_t PixelWidth, int32_t RangeMin,
                    int32_t RangeMax) {
    // Wide arithmetic: From + 2 w may pass the 32-bit range near its end.
    const int64_t span = 2 * int64_t{std::max(PixelWidth, 1)};
    int64_t from = From;
    int64_t to = To;
    // From 1000, To 900, width 100: To becomes 800. With RangeMin 900 both ends move right by 100,
    // and the swap below gives 900..1100.
    if (to < from) {
        to = std::min(to, from - span);
        if (to < RangeMin) {
            from += RangeMin - to;
            to = RangeMin;
        }
    } else {
        to = std::max(to, from + span);
        if (to > RangeMax) {
            // The start moves back by as much as To passed RangeMax: From 0, To 200, RangeMax 150
            // gives -50..150, which the hold below turns into 0..150 when RangeMin is 0.
            from = RangeMax + from - to;
            to = RangeMax;
        }
    }
    if (to < from)
        std::swap(from, to);
    // A range narrower than the span: the start stays on the range.
    from = std::max<int64_t>(from, RangeMin);
    From = SaturateInt32(from);
    To = SaturateInt32(to);
}

bool ScrollToShow(const TScrollView& View, int32_t X, int32_t PanelWidth, int32_t T,
                  bool Following, bool NoScroll, int32_t& NewMin, int32_t& NewMax) {
    const int64_t w = int64_t{View.SliderMax} - View.SliderMin;
    const auto clampToRange = [&View](int64_t v) { return hold(v, View.RangeMin, View.RangeMax); };
    const bool canForward = View.SliderMax < View.RangeMax;
    const bool canBack = View.RangeMin < View.SliderMin;
    int64_t lo = 0;
    int64_t hi = 0;
    if (Following) {
        if (NoScroll)
            return false;
        // PanelWidth 500, X 420, w 1000, T 5000: the new range is 4800..5800 with T one fifth in.
        // Only hi is clamped and lo is taken from it, so the width stays.
        if (X > (PanelWidth / 5) * 4 && canForward) {
            hi = clampToRange(int64_t{T} + (4 * w) / 5);
            lo = hi - w;
        } else if (X < PanelWidth / 5 && canBack) {
            lo = clampToRange(int64_t{T} - (4 * w) / 5);
            hi = lo + w;
        } else {
            return false;
        }
    } else {
        if (X > PanelWidth - 5 && canForward) {
            hi = clampToRange(int64_t{T} + w / 2);
            lo = hi - w;
        } else if (X < 5 && canBack) {
            lo = clampToRange(int64_t{T} - w / 2);
            hi = lo + w;
        } else {
            return false;
        }
    }
    NewMin = SaturateInt32(lo);
    NewMax = SaturateInt32(hi);
    return true;
}

} // namespace arranger
