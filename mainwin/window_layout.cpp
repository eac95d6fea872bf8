#include "mainwin/window_layout.h"

#include "show/desktop_areas.h"

#include <algorithm>
#include <climits>
#include <set>

namespace mainwin {

namespace {

TWindowPlacement controllerAt(const TRect& rect) {
    return TWindowPlacement{true, rect.Left, rect.Top, rect.Width(), rect.Height(), true};
}

TWindowPlacement wideOrNarrowController(const TRect& wide) {
    return controllerAt(wide.Width() > 0 ? wide : NarrowControllerRect);
}

// Layout I's place: 690 from the left, as wide as the screen leaves.
TWindowPlacement layoutIController(int32_t w) {
    return wideOrNarrowController(TRect{690, 22, 690 + (w - 700), 22 + 88});
}

// Layouts II to IV: layout I's place on a wide screen, else the narrow one.
TWindowPlacement layoutIIController(int32_t w) {
    return w >= NarrowScreenWidth ? layoutIController(w) : controllerAt(NarrowControllerRect);
}

int32_t clampTo(int64_t value, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, lo, std::max(lo, hi)));
}

} // namespace

TLaneRows DefaultLaneRows() {
    TLaneRows rows{};
    for (int32_t i = 0; i < LaneRowCount; ++i)
        rows[i] = TLaneRow{i, !(i >= 3 && i <= 7)};
    return rows;
}

bool IsLaneOrder(const TLaneRows& rows) {
    std::set<int32_t> seen;
    for (const TLaneRow& row : rows)
        if (row.Number < 0 || row.Number >= LaneRowCount || !seen.insert(row.Number).second)
            return false;
    return true;
}

int32_t LightTableColumns(int32_t ScreenWidth) {
    // Division truncates toward zero as in the original; a screen narrower
    // than the virtual screen's space has no columns.
    return std::max<int32_t>(0, ((ScreenWidth - VirtualScreenSpace) / 2) / LightTableColumnWidth);
}

TLayoutPlan ComputeLayout(TLayout Layout, const TLayoutInput& in) {
    const int32_t w = in.ScreenWidth, hs = in.ScreenHeight, h = in.MainHeight;
    const int32_t n = LightTableColumns(w);
    const int32_t c = w - LightTableColumnWidth * n - VirtualScreenSpace;
    const int32_t below = h + in.TrayHeight;

    TLayoutPlan plan;
    plan.MainLeft = 0;
    plan.MainTop = 0;
    plan.MainWidth = w;
    plan.Controller = layoutIIController(w);
    plan.CutterWindowRect = TRect{0, hs / 2, w, hs};
    plan.Arranger = TArrangerPlacement{0, below, w, 0};
    plan.Tray = TTrayPlacement{TWindowAction::Show, 0, h, w, 3};
    plan.LightTable.Action = TWindowAction::Close;
    plan.TitleEditor.Action = TWindowAction::Close;
    plan.VirtualScreen.Action = TWindowAction::Close;

    switch (Layout) {
    case TLayout::I:
        plan.Tray.Action = TWindowAction::Close;
        plan.Arranger = TArrangerPlacement{0, h, w, 0};
        plan.Controller = layoutIController(w);
        plan.CutterWindowRect.reset();
        break;
    case TLayout::II:
        break;
    case TLayout::III:
        plan.ScreenScale = LayoutScreenScale;
        plan.VirtualScreen = TVirtualScreenPlacement{TWindowAction::Show, w - VirtualScreenSpace, h};
        plan.Tray.Width = w - VirtualScreenSpace;
        break;
    case TLayout::IV:
        plan.ScreenScale = LayoutScreenScale;
        plan.VirtualScreen = TVirtualScreenPlacement{TWindowAction::Show, c, h};
        plan.Tray.Width = c;
        plan.LightTable = TRectWindow{TWindowAction::Show, TRect{w - LightTableColumnWidth * n, h, w - 50, h + 160}};
        break;
    case TLayout::V: {
        plan.MarkerList = TRectWindow{TWindowAction::Close, TRect{100, 100, 400, 250}};
        plan.ScreenScale = LayoutScreenScale;
        plan.VirtualScreen = TVirtualScreenPlacement{TWindowAction::Show, c, h};
        plan.Tray.Width = c;
        plan.LightTable = TRectWindow{TWindowAction::Show, TRect{w - LightTableColumnWidth * n, h, w, h + 160}};
        const int32_t titles = std::max(TitleEditorSpace, in.TitleEditorWidth);
        plan.Arranger = TArrangerPlacement{titles, below, w - titles, 0};
        plan.TitleEditor = TRectWindow{TWindowAction::Show, TRect{0, below, titles, below + in.ArrangerHeight}};
        if (w >= NarrowScreenWidth)
            plan.Controller = wideOrNarrowController(TRect{743, 46, 743 + (w - 749), 46 + 64});
        break;
    }
    }
    // The layouts' controller places (22 and 46 from the top) lie over the
    // main window's menu and tool bar on any screen where the tool bar is
    // taller than the original's: the window goes just below the main
    // window instead, so the clock, locate and zoom buttons stay in reach.
    if (plan.Controller.Valid)
        plan.Controller.Top = std::max(plan.Controller.Top, h);
    HoldToScreen(plan, w, hs);
    return plan;
}

void ShiftPlan(TLayoutPlan& p, int32_t Dx, int32_t Dy) {
    const auto x = [Dx](int32_t& v) { v = clampTo(int64_t(v) + Dx, INT32_MIN, INT32_MAX); };
    const auto y = [Dy](int32_t& v) { v = clampTo(int64_t(v) + Dy, INT32_MIN, INT32_MAX); };
    const auto rect = [&](TRect& r) { r = show::Shifted(r, Dx, Dy); };
    x(p.MainLeft);
    y(p.MainTop);
    rect(p.MarkerList.Rect);
    rect(p.TitleEditor.Rect);
    rect(p.LightTable.Rect);
    x(p.Tray.Left);
    y(p.Tray.Top);
    x(p.VirtualScreen.Left);
    y(p.VirtualScreen.Top);
    x(p.Arranger.Left);
    y(p.Arranger.Top);
    x(p.Controller.Left);
    y(p.Controller.Top);
    if (p.CutterWindowRect)
        rect(*p.CutterWindowRect);
}

TRect HoldRectToScreen(const TRect& r, int32_t ScreenWidth, int32_t ScreenHeight) {
    const int64_t sw = std::max(ScreenWidth, 0), sh = std::max(ScreenHeight, 0);
    const int64_t width = std::clamp<int64_t>(int64_t(r.Right) - r.Left, 0, sw);
    const int64_t height = std::clamp<int64_t>(int64_t(r.Bottom) - r.Top, 0, sh);
    const int32_t left = clampTo(r.Left, 0, sw - width);
    const int32_t top = clampTo(r.Top, 0, sh - height);
    return TRect{left, top, static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
}

void HoldToScreen(TLayoutPlan& p, int32_t ScreenWidth, int32_t ScreenHeight) {
    const int32_t sw = std::max(ScreenWidth, 0), sh = std::max(ScreenHeight, 0);

    p.MainWidth = clampTo(p.MainWidth, 0, sw);
    p.MainLeft = clampTo(p.MainLeft, 0, sw - p.MainWidth);
    p.MainTop = clampTo(p.MainTop, 0, sh - 1);

    if (p.LaneRows && !IsLaneOrder(*p.LaneRows))
        p.LaneRows = DefaultLaneRows();

    for (TRectWindow* window : {&p.MarkerList, &p.TitleEditor, &p.LightTable})
        window->Rect = HoldRectToScreen(window->Rect, sw, sh);
    if (p.CutterWindowRect)
        p.CutterWindowRect = HoldRectToScreen(*p.CutterWindowRect, sw, sh);

    // The tray window keeps one row on the screen below its top.
    TTrayPlacement& tray = p.Tray;
    tray.Width = clampTo(tray.Width, 0, sw);
    tray.Left = clampTo(tray.Left, 0, sw - tray.Width);
    tray.Top = clampTo(tray.Top, 0, sh - TrayRowHeight);
    tray.Rows = clampTo(tray.Rows, 1, std::min<int64_t>(TrayMaxRows, (sh - tray.Top) / TrayRowHeight));

    // The virtual screen's size follows the picture settings; its corner
    // stays where a picture area of the layouts' size still fits.
    p.VirtualScreen.Left = clampTo(p.VirtualScreen.Left, 0, sw - VirtualScreenSpace);
    p.VirtualScreen.Top = clampTo(p.VirtualScreen.Top, 0, sh - 128);

    // The arranger keeps one lane on the screen; its own placing fits the
    // lanes to the screen below its top.
    TArrangerPlacement& arr = p.Arranger;
    arr.Width = clampTo(arr.Width, 0, sw);
    arr.Left = clampTo(arr.Left, 0, sw - arr.Width);
    arr.Top = clampTo(arr.Top, 0, sh - 50);
    arr.Lanes = clampTo(arr.Lanes, 0, LaneRowCount);

    if (p.Controller.Valid) {
        TWindowPlacement& c = p.Controller;
        const TRect held = HoldRectToScreen(
            TRect{c.Left, c.Top, clampTo(int64_t(c.Left) + c.Width, INT32_MIN, INT32_MAX),
                  clampTo(int64_t(c.Top) + c.Height, INT32_MIN, INT32_MAX)},
            sw, sh);
        c.Left = held.Left;
        c.Top = held.Top;
        c.Width = held.Width();
        c.Height = held.Height();
    }
}

} // namespace mainwin
