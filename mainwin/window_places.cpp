#include "mainwin/window_places.h"

#include "arranger/arranger_geometry.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>
#include <vector>

namespace mainwin {

namespace {

/// The height the layouts keep for an arranger without a smallest size of
/// its own: its rulers and one lane.
constexpr int32_t ArrangerFloor = 50;
/// The corner of the virtual screen keeps room for the layouts' picture
/// area; the window holds its real size itself.
constexpr int32_t VirtualScreenHeight = 128;

int64_t clampTo(int64_t Value, int64_t Lo, int64_t Hi) {
    return std::clamp(Value, Lo, std::max(Lo, Hi));
}

int32_t held(int64_t Value) {
    return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

/// One axis of a window: its extent raised to Min; when it starts on the
/// screen and reaches past its far edge, cut at that edge (never below Min);
/// never larger than the screen; then its start moved onto the screen.
/// False when Min is larger than the screen.
bool fitAxis(int64_t& Start, int64_t& Extent, int64_t Min, int64_t Screen) {
    Min = std::max<int64_t>(Min, 0);
    if (Min > Screen)
        return false;
    Extent = std::max(Extent, Min);
    if (Start >= 0 && Start < Screen && Extent > Screen - Start)
        Extent = std::max(Screen - Start, Min);
    Extent = std::min(Extent, Screen);
    Start = std::clamp<int64_t>(Start, 0, Screen - Extent);
    return true;
}

/// Whether a window from Left, W wide, stands over any part of the band.
bool acrossBand(int64_t Left, int64_t W, const TRect& Band) {
    return Band.Bottom > Band.Top && Left < Band.Right && Left + W > Band.Left;
}

/// Moves a window of W x H at (Left, Top) off the band: below it, else
/// above it; where neither side has room for H, lowered to the room below
/// (never below MinH), else to the room above. False when neither side has
/// room for MinH.
bool clearOfBand(int64_t Left, int64_t& Top, int64_t W, int64_t& H, int64_t MinH, const TRect& Band,
                 int64_t ScreenHeight) {
    if (!acrossBand(Left, W, Band) || Top >= Band.Bottom || Top + H <= Band.Top)
        return true;
    const int64_t below = ScreenHeight - Band.Bottom, above = Band.Top;
    const int64_t least = std::max<int64_t>(MinH, 1);
    if (H <= below || (H > above && below >= least)) {
        Top = Band.Bottom;
        H = std::min(H, below);
        return true;
    }
    if (above >= least) {
        H = std::min(H, above);
        Top = above - H;
        return true;
    }
    return false;
}

bool intersects(const TRect& A, const TRect& B) {
    return int64_t(A.Left) < B.Right && int64_t(B.Left) < A.Right && int64_t(A.Top) < B.Bottom &&
           int64_t(B.Top) < A.Bottom;
}

bool empty(const TRect& R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

/// Whether the two share any pixel.
bool share(const TRect& A, const TRect& B) {
    return !empty(A) && !empty(B) && intersects(A, B);
}

// --- Windows moved by fitting keep clear of the others' title bars ------------------------

/// A shown window of a stored layout by its outer frame.
struct TShownFrame {
    TRect Outer;
    /// Its smallest outer height and width; only a window that Shortens
    /// goes below its height, only one that Narrows below its width.
    int64_t MinHeight = 0;
    int64_t MinWidth = 0;
    bool Shortens = false;
    bool Narrows = false;
    /// The height of its top that no other window may cover: the title bar
    /// (the arranger's with its rulers).
    int64_t Guard = 0;
    bool Moved = false;
    /// A moved window not yet given its place stands nowhere yet.
    bool Unplaced = false;
    /// The arranger grows down to the screen's bottom: its height at any
    /// top is what its lanes take there.
    bool ToBottom = false;
    int64_t Lanes = 0;
    int64_t TwoLanes = 0;

    TRect guarded() const {
        return TRect{Outer.Left, Outer.Top, Outer.Right,
                     held(std::min<int64_t>(int64_t(Outer.Top) + Guard, Outer.Bottom))};
    }
    /// The outer height it takes with its top at Top, at its size.
    int64_t naturalHeight(int64_t Top, int64_t ScreenHeight) const {
        const int64_t room = ScreenHeight - Top;
        if (!ToBottom)
            return int64_t(Outer.Bottom) - Outer.Top;
        if (Lanes <= 0 || TwoLanes <= 0)
            return room;
        return std::min(room, TwoLanes + (std::max<int64_t>(Lanes, 2) - 2) * arranger::LaneHeight);
    }
};

/// Where a moved window may stand, and how well.
struct TCandidate {
    TRect Outer;
    bool OwnCovered = false;
    bool Narrowed = false;
    bool Shortened = false;
    bool Overlaps = false;
    int64_t Distance = 0;

    auto rank() const { return std::tuple(OwnCovered, Narrowed || Shortened, Overlaps, Distance); }
};

/// The best place on the screen for Shown[Index] that covers neither
/// another placed window's title bar nor the menu band: its own title bar
/// free rather than covered, at its size rather than narrowed or shortened,
/// on no other window rather than on one, and
/// nearest to where fitting put it; none when there is no such place. The
/// places tried stand at the screen's edges and beside, above and below the
/// other windows and their title bars; a window that may be narrowed is
/// tried between any two of their edges too, as wide as fits there.
std::optional<TCandidate> clearPlace(const std::vector<TShownFrame>& Shown, size_t Index,
                                     const TRect& Band, int64_t ScreenWidth, int64_t ScreenHeight) {
    const TShownFrame& self = Shown[Index];
    const int64_t w = int64_t(self.Outer.Right) - self.Outer.Left;
    // Fitted as wide as the screen, its frame reaches past it: it stays.
    if (w > ScreenWidth)
        return std::nullopt;
    std::vector<TRect> strips;
    std::vector<TRect> others;
    for (size_t i = 0; i < Shown.size(); ++i)
        if (i != Index && !Shown[i].Unplaced) {
            strips.push_back(Shown[i].guarded());
            others.push_back(Shown[i].Outer);
        }
    strips.push_back(Band);
    std::erase_if(strips, empty);
    // Each span: a left edge and a width.
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t x : {int64_t(self.Outer.Left), int64_t{0}, ScreenWidth - w})
        spans.emplace_back(x, w);
    std::vector<int64_t> edges{0, ScreenWidth};
    std::vector<int64_t> ys{self.Outer.Top, Band.Bottom, 0};
    for (const TShownFrame& other : Shown) {
        if (other.Unplaced || &other == &self)
            continue;
        const TRect& o = other.Outer;
        for (int64_t x : {int64_t(o.Left), int64_t(o.Right), int64_t(o.Left) - w, int64_t(o.Right) - w})
            spans.emplace_back(x, w);
        edges.insert(edges.end(), {o.Left, o.Right});
        ys.insert(ys.end(),
                  {o.Bottom, other.guarded().Bottom,
                   o.Top - self.naturalHeight(o.Top, ScreenHeight), o.Top - self.MinHeight});
    }
    if (self.Narrows)
        for (int64_t a : edges)
            for (int64_t b : edges) {
                a = std::clamp<int64_t>(a, 0, ScreenWidth);
                b = std::clamp<int64_t>(b, 0, ScreenWidth);
                const int64_t width = std::min(w, b - a);
                if (width < w && width >= std::max<int64_t>(self.MinWidth, 1)) {
                    spans.emplace_back(a, width);
                    spans.emplace_back(b - width, width);
                }
            }
    std::optional<TCandidate> best;
    for (auto [x, width] : spans) {
        x = clampTo(x, 0, ScreenWidth - width);
        for (int64_t y : ys) {
            y = clampTo(y, 0, ScreenHeight - std::max<int64_t>(self.MinHeight, 1));
            // Its lanes may grow down to the screen's bottom: never above
            // the band.
            if (self.ToBottom && acrossBand(x, width, Band) && y < Band.Bottom)
                continue;
            const int64_t natural = self.naturalHeight(y, ScreenHeight);
            int64_t h = std::min(natural, ScreenHeight - y);
            // Shortened above the first title bar below its top; one whose
            // top lies on a title bar has no place there.
            bool clear = true;
            for (const TRect& strip : strips) {
                if (!(x < strip.Right && strip.Left < x + width && y < strip.Bottom &&
                      strip.Top < y + h))
                    continue;
                if (strip.Top <= y) {
                    clear = false;
                    break;
                }
                h = std::min<int64_t>(h, strip.Top - y);
            }
            if (!clear || h <= 0 || (h < natural && (!self.Shortens || h < self.MinHeight)))
                continue;
            TCandidate c;
            c.Outer = TRect{held(x), held(y), held(x + width), held(y + h)};
            const TRect ownStrip{c.Outer.Left, c.Outer.Top, c.Outer.Right,
                                 held(std::min(y + self.Guard, y + h))};
            for (const TRect& o : others) {
                c.OwnCovered = c.OwnCovered || share(o, ownStrip);
                c.Overlaps = c.Overlaps || share(o, c.Outer);
            }
            c.Narrowed = width < w;
            c.Shortened = h < natural;
            c.Distance = std::abs(x - self.Outer.Left) + std::abs(y - self.Outer.Top);
            if (!best || c.rank() < best->rank())
                best = c;
        }
    }
    return best;
}

/// How many title bars (and the menu band) the shown windows' frames lie
/// on, each frame against every other's title bar.
size_t coveredCount(const std::vector<TShownFrame>& Shown, const TRect& Band) {
    size_t count = 0;
    for (size_t i = 0; i < Shown.size(); ++i) {
        count += share(Shown[i].Outer, Band) ? 1 : 0;
        for (size_t j = 0; j < Shown.size(); ++j)
            count += i != j && share(Shown[i].Outer, Shown[j].guarded()) ? 1 : 0;
    }
    return count;
}

/// Whether the moved window Shown[Index] lies on another's title bar or
/// another on its own.
bool coveringOrCovered(const std::vector<TShownFrame>& Shown, size_t Index, const TRect& Band) {
    if (share(Shown[Index].Outer, Band))
        return true;
    for (size_t j = 0; j < Shown.size(); ++j)
        if (j != Index && (share(Shown[Index].Outer, Shown[j].guarded()) ||
                           share(Shown[j].Outer, Shown[Index].guarded())))
            return true;
    return false;
}

} // namespace

TRect MenuBand(int32_t Left, int32_t Top, int32_t Width, const TLayoutScreen& Screen) {
    const int32_t height = std::clamp(Screen.MenuBottom, 0, std::max(Screen.MainHeight, 0));
    return TRect{Left, Top, held(int64_t(Left) + std::max(Width, 0)), held(int64_t(Top) + height)};
}

bool FitPlace(TRect& Rect, TMinSize Min, const TRect& Band, int32_t ScreenWidth, int32_t ScreenHeight) {
    const int64_t sw = std::max(ScreenWidth, 0), sh = std::max(ScreenHeight, 0);
    int64_t left = Rect.Left, top = Rect.Top;
    int64_t w = std::max<int64_t>(int64_t(Rect.Right) - Rect.Left, 0);
    int64_t h = std::max<int64_t>(int64_t(Rect.Bottom) - Rect.Top, 0);
    if (!fitAxis(left, w, Min.Width, sw) || !fitAxis(top, h, Min.Height, sh) ||
        !clearOfBand(left, top, w, h, std::max(Min.Height, 0), Band, sh))
        return false;
    Rect = TRect{held(left), held(top), held(left + w), held(top + h)};
    return true;
}

namespace {

bool fitOnOneArea(TLayoutPlan& p, const TLayoutScreen& s, bool WithArranger, bool& Crowded);
bool fitStoredPlaces(TLayoutPlan& p, const TLayoutScreen& s, bool& Crowded);
bool clearMoved(TLayoutPlan& p, const TLayoutPlan& stored, const TLayoutScreen& s,
                bool WithArranger);

/// The tool windows a layout shows, which may stand on any monitor.
enum class TToolWindow : uint8_t { Tray, VirtualScreen, Controller, TitleEditor, LightTable, MarkerList };
constexpr TToolWindow ToolWindows[] = {TToolWindow::Tray,        TToolWindow::VirtualScreen,
                                       TToolWindow::Controller,  TToolWindow::TitleEditor,
                                       TToolWindow::LightTable,  TToolWindow::MarkerList};

/// Visit called with the plan's member that holds the window's place.
template <class TVisit>
decltype(auto) withPlace(TToolWindow w, TVisit&& Visit) {
    switch (w) {
    case TToolWindow::Tray:
        return Visit(&TLayoutPlan::Tray);
    case TToolWindow::VirtualScreen:
        return Visit(&TLayoutPlan::VirtualScreen);
    case TToolWindow::Controller:
        return Visit(&TLayoutPlan::Controller);
    case TToolWindow::TitleEditor:
        return Visit(&TLayoutPlan::TitleEditor);
    case TToolWindow::LightTable:
        return Visit(&TLayoutPlan::LightTable);
    case TToolWindow::MarkerList:
        break;
    }
    return Visit(&TLayoutPlan::MarkerList);
}

bool shownIn(const TLayoutPlan& p, TToolWindow w) {
    return withPlace(w, [&](auto member) {
        const auto& place = p.*member;
        if constexpr (requires { place.Action; })
            return place.Action == TWindowAction::Show;
        else
            return place.Valid && place.Visible;
    });
}

/// Where a tool window of the plan stands, roughly (its corner and size).
TRect placeOf(const TLayoutPlan& p, TToolWindow w, const TLayoutScreen& s) {
    const auto sized = [](int64_t l, int64_t t, int64_t w, int64_t h) {
        return TRect{held(l), held(t), held(l + std::max<int64_t>(w, 1)), held(t + std::max<int64_t>(h, 1))};
    };
    switch (w) {
    case TToolWindow::Tray:
        return sized(p.Tray.Left, p.Tray.Top, p.Tray.Width, int64_t(p.Tray.Rows) * TrayRowHeight);
    case TToolWindow::VirtualScreen:
        return sized(p.VirtualScreen.Left, p.VirtualScreen.Top,
                     s.VirtualScreen.Width > 0 ? s.VirtualScreen.Width : VirtualScreenSpace,
                     s.VirtualScreen.Height > 0 ? s.VirtualScreen.Height : VirtualScreenHeight);
    case TToolWindow::Controller:
        return sized(p.Controller.Left, p.Controller.Top, p.Controller.Width, p.Controller.Height);
    case TToolWindow::TitleEditor:
        return p.TitleEditor.Rect;
    case TToolWindow::LightTable:
        return p.LightTable.Rect;
    case TToolWindow::MarkerList:
        break;
    }
    return p.MarkerList.Rect;
}

/// The window left as it is by the plan (not placed on this area).
void leaveOut(TLayoutPlan& p, TToolWindow w) {
    withPlace(w, [&](auto member) {
        auto& place = p.*member;
        if constexpr (requires { place.Action; })
            place.Action = TWindowAction::Keep;
        else
            place.Valid = false;
    });
}

/// The window's places of From taken into To.
void takePlace(TLayoutPlan& To, const TLayoutPlan& From, TToolWindow w) {
    withPlace(w, [&](auto member) { To.*member = From.*member; });
}

} // namespace

bool FitStoredPlaces(TLayoutPlan& p, const TLayoutScreen& s, bool* Crowded) {
    bool crowded = false;
    const bool fitted = fitStoredPlaces(p, s, crowded);
    if (Crowded)
        *Crowded = fitted && crowded;
    return fitted;
}

namespace {

bool fitStoredPlaces(TLayoutPlan& p, const TLayoutScreen& s, bool& crowded) {
    if (s.Areas.empty())
        return fitOnOneArea(p, s, true, crowded);
    const TRect main{p.MainLeft, p.MainTop, held(int64_t(p.MainLeft) + std::max(p.MainWidth, 1)),
                     held(int64_t(p.MainTop) + std::max(s.MainHeight, 1))};
    const size_t mainArea = show::AreaIndexFor(s.Areas, main);
    std::vector<size_t> areaOf;
    for (const TToolWindow w : ToolWindows)
        areaOf.push_back(shownIn(p, w) ? show::AreaIndexFor(s.Areas, placeOf(p, w, s)) : mainArea);

    // Each area as a screen of its own, its corner at (0, 0).
    const auto fitOn = [&](size_t area, TLayoutPlan& sub) {
        const TRect a = s.Areas[area];
        TLayoutScreen one = s;
        one.Areas.clear();
        one.Width = a.Width();
        one.Height = a.Height();
        if (area != mainArea) {
            one.MainMinWidth = 0;
            one.MainHeight = 0;
            one.MenuBottom = 0;
        }
        for (size_t i = 0; i < areaOf.size(); ++i)
            if (areaOf[i] != area)
                leaveOut(sub, ToolWindows[i]);
        ShiftPlan(sub, -a.Left, -a.Top);
        if (!fitOnOneArea(sub, one, area == mainArea, crowded))
            return false;
        ShiftPlan(sub, a.Left, a.Top);
        return true;
    };
    TLayoutPlan result = p;
    if (!fitOn(mainArea, result))
        return false;
    for (size_t area = 0; area < s.Areas.size(); ++area) {
        if (area == mainArea || std::find(areaOf.begin(), areaOf.end(), area) == areaOf.end())
            continue;
        TLayoutPlan sub = p;
        if (!fitOn(area, sub))
            return false;
        for (size_t i = 0; i < areaOf.size(); ++i)
            if (areaOf[i] == area)
                takePlace(result, sub, ToolWindows[i]);
    }
    p = result;
    return true;
}

bool fitOnOneArea(TLayoutPlan& p, const TLayoutScreen& s, bool WithArranger, bool& Crowded) {
    const int64_t sw = std::max(s.Width, 0), sh = std::max(s.Height, 0);
    const TLayoutPlan stored = p;

    // The main window first: every other window keeps off its menu bar. It
    // is as wide as the screen at most (its placing clamps it so): a main
    // window stored a border wider than the screen, or on a wider screen,
    // keeps its layout.
    if (s.MainMinWidth > sw || s.MainHeight > sh)
        return false;
    const int64_t mainWidth = std::clamp<int64_t>(p.MainWidth, s.MainMinWidth, sw);
    p.MainWidth = held(mainWidth);
    p.MainLeft = held(clampTo(p.MainLeft, 0, sw - mainWidth));
    p.MainTop = held(clampTo(p.MainTop, 0, sh - std::max(s.MainHeight, 1)));
    const TRect band = MenuBand(p.MainLeft, p.MainTop, p.MainWidth, s);

    if (p.LaneRows && !IsLaneOrder(*p.LaneRows))
        p.LaneRows = DefaultLaneRows();

    // Each shown window is fitted by its frame, so that no frame reaches
    // past the screen: the stored places are frame corners and inside
    // sizes, the marker list's its inside (it places itself by it), and the
    // smallest sizes are insides but the controller window's.
    const TWindowMinimums& min = s.Minimums;
    const TFrameMargins m = s.Drawn.value_or(s.Frame);
    const int32_t mw = held(int64_t(m.Left) + m.Right), mh = held(int64_t(m.Top) + m.Bottom);
    enum class TStoredBy : uint8_t { Corner, Inside };
    const auto fitFramed = [&](TRect& rect, TMinSize smallest, TStoredBy by) {
        const int64_t dx = by == TStoredBy::Inside ? m.Left : 0, dy = by == TStoredBy::Inside ? m.Top : 0;
        TRect frame{held(rect.Left - dx), held(rect.Top - dy), held(int64_t(rect.Right) - dx + mw),
                    held(int64_t(rect.Bottom) - dy + mh)};
        if (!FitPlace(frame, smallest, band, s.Width, s.Height))
            return false;
        rect = TRect{held(frame.Left + dx), held(frame.Top + dy), held(int64_t(frame.Right) + dx - mw),
                     held(int64_t(frame.Bottom) + dy - mh)};
        return true;
    };
    const auto framed = [&](TMinSize inside) {
        return TMinSize{std::max(inside.Width, 0) + mw, std::max(inside.Height, 0) + mh};
    };
    const std::tuple<TRect*, TMinSize, TStoredBy> rects[] = {
        {&p.MarkerList.Rect, min.MarkerList, TStoredBy::Inside},
        {&p.TitleEditor.Rect, min.TitleEditor, TStoredBy::Corner},
        {&p.LightTable.Rect, min.LightTable, TStoredBy::Corner}};
    for (const auto& [rect, smallest, by] : rects)
        if (!fitFramed(*rect, framed(smallest), by))
            return false;
    // The cutter opens as a dialog at its rectangle later: its inside is
    // fitted, as the fixed layouts give it.
    if (p.CutterWindowRect && !FitPlace(*p.CutterWindowRect, min.Cutter, band, s.Width, s.Height))
        return false;
    if (p.Controller.Valid) {
        const TMinSize fromLayouts = framed(ControllerMinSize);
        const TMinSize smallest{std::max(min.Controller.Width, fromLayouts.Width),
                                std::max(min.Controller.Height, fromLayouts.Height)};
        TWindowPlacement& c = p.Controller;
        TRect rect{c.Left, c.Top, held(int64_t(c.Left) + c.Width), held(int64_t(c.Top) + c.Height)};
        if (!fitFramed(rect, smallest, TStoredBy::Corner))
            return false;
        c.Left = rect.Left;
        c.Top = rect.Top;
        c.Width = rect.Width();
        c.Height = rect.Height();
    }

    // The tray window and the arranger grow down from their tops: they go
    // below the band, and end above a band further down.
    TTrayPlacement& tray = p.Tray;
    int64_t trayLeft = tray.Left, trayWidth = int64_t(tray.Width) + mw;
    if (!fitAxis(trayLeft, trayWidth, int64_t(min.TrayWidth) + mw, sw))
        return false;
    tray.Width = held(trayWidth - mw);
    tray.Left = held(trayLeft);
    const bool trayAcross = acrossBand(trayLeft, trayWidth, band);
    int64_t trayTop = clampTo(tray.Top, 0, sh - TrayRowHeight);
    if (trayAcross && trayTop < band.Bottom && trayTop + TrayRowHeight > band.Top)
        trayTop = band.Bottom;
    if (trayTop + TrayRowHeight > sh)
        return false;
    int64_t rows = clampTo(tray.Rows, 1, std::min<int64_t>(TrayMaxRows, (sh - trayTop) / TrayRowHeight));
    if (trayAcross && band.Top >= trayTop + TrayRowHeight && band.Top < trayTop + rows * TrayRowHeight)
        rows = (band.Top - trayTop) / TrayRowHeight;
    tray.Top = held(trayTop);
    tray.Rows = held(rows);

    // The virtual screen: whole at its size where the screen has room for
    // it (its own rules would make it smaller at a corner too near the
    // screen's edges), else its corner with room for the layouts' picture
    // area.
    TVirtualScreenPlacement& screen = p.VirtualScreen;
    const int64_t screenWidth = s.VirtualScreen.Width > 0
                                    ? std::min<int64_t>(s.VirtualScreen.Width, sw)
                                    : VirtualScreenSpace;
    int64_t screenHeight = s.VirtualScreen.Height > 0
                               ? std::min<int64_t>(s.VirtualScreen.Height, sh)
                               : VirtualScreenHeight;
    screen.Left = held(clampTo(screen.Left, 0, sw - screenWidth));
    int64_t screenTop = clampTo(screen.Top, 0, sh - screenHeight);
    if (!clearOfBand(screen.Left, screenTop, screenWidth, screenHeight,
                     std::min(screenHeight, int64_t{VirtualScreenHeight}), band, sh))
        return false;
    screen.Top = held(screenTop);

    if (!WithArranger) {
        Crowded = clearMoved(p, stored, s, false) || Crowded;
        return true;
    }
    TArrangerPlacement& arr = p.Arranger;
    int64_t arrLeft = arr.Left, arrWidth = arr.Width;
    const int64_t arrHeight = std::max(min.Arranger.Height, ArrangerFloor);
    if (!fitAxis(arrLeft, arrWidth, min.Arranger.Width, sw) || arrHeight > sh)
        return false;
    arr.Width = held(arrWidth);
    arr.Left = held(arrLeft);
    int64_t arrTop = clampTo(arr.Top, 0, sh - arrHeight);
    if (acrossBand(arrLeft, arrWidth, band) && arrTop < band.Bottom)
        arrTop = band.Bottom; // its lanes reach down to the screen's bottom
    if (arrTop + arrHeight > sh)
        return false;
    arr.Top = held(arrTop);
    arr.Lanes = held(clampTo(arr.Lanes, 0, LaneRowCount));
    Crowded = clearMoved(p, stored, s, true) || Crowded;
    return true;
}

} // namespace

void ClearMovedOfTitleBars(TLayoutPlan& p, const TLayoutPlan& stored, const TLayoutScreen& s) {
    clearMoved(p, stored, s, true);
}

namespace {

/// True when the screen has no room for the layout: a window fitting moved
/// still lies on a title bar or has its own under another's frame, or the
/// arranger was narrowed to less than half the screen.
bool clearMoved(TLayoutPlan& p, const TLayoutPlan& stored, const TLayoutScreen& s,
                bool WithArranger) {
    const int64_t sw = std::max(s.Width, 0), sh = std::max(s.Height, 0);
    const TFrameMargins& m = s.Frame;
    const int64_t mw = int64_t(m.Left) + m.Right, mh = int64_t(m.Top) + m.Bottom;
    const TWindowMinimums& min = s.Minimums;
    const TRect band = MenuBand(p.MainLeft, p.MainTop, p.MainWidth, s);
    const auto outer = [](int64_t Left, int64_t Top, int64_t Width, int64_t Height) {
        return TRect{held(Left), held(Top), held(Left + std::max<int64_t>(Width, 0)),
                     held(Top + std::max<int64_t>(Height, 0))};
    };
    const auto moved = [](int64_t Left, int64_t Top, int64_t StoredLeft, int64_t StoredTop) {
        return Left != StoredLeft || Top != StoredTop;
    };

    // The shown windows by their frames, in the order moved ones are placed:
    // those with the least room to go first (the arranger reaches down to
    // the screen's bottom, the tray window across it, the virtual screen and
    // the controller window keep their sizes), those that can be shortened
    // last.
    enum TWindow : uint8_t {
        Arranger,
        Tray,
        VirtualScreen,
        Controller,
        TitleEditor,
        LightTable,
        MarkerList
    };
    std::vector<TWindow> kinds;
    std::vector<TShownFrame> frames;
    const auto add = [&](TWindow Kind, TShownFrame Frame) {
        Frame.Unplaced = Frame.Moved;
        kinds.push_back(Kind);
        frames.push_back(Frame);
    };

    TArrangerPlacement& arr = p.Arranger;
    TShownFrame arrFrame;
    arrFrame.ToBottom = true;
    arrFrame.Lanes = arr.Lanes;
    arrFrame.TwoLanes = min.Arranger.Height;
    arrFrame.MinHeight = std::max(min.Arranger.Height, ArrangerFloor);
    arrFrame.MinWidth = min.Arranger.Width;
    arrFrame.Shortens = true;
    arrFrame.Narrows = true;
    arrFrame.Guard = int64_t(m.Top) + arranger::ArrangerTopHeight;
    arrFrame.Moved = moved(arr.Left, arr.Top, stored.Arranger.Left, stored.Arranger.Top) ||
                     arr.Width != stored.Arranger.Width;
    arrFrame.Outer = outer(arr.Left, arr.Top, arr.Width, 0);
    arrFrame.Outer.Bottom = held(arr.Top + arrFrame.naturalHeight(arr.Top, sh));
    if (WithArranger)
        add(Arranger, arrFrame);

    TTrayPlacement& tray = p.Tray;
    if (tray.Action == TWindowAction::Show) {
        TShownFrame f;
        f.Outer = outer(tray.Left, tray.Top, tray.Width + mw,
                        int64_t(tray.Rows) * TrayRowHeight + s.TrayExtraHeight);
        f.MinHeight = TrayRowHeight + s.TrayExtraHeight;
        f.MinWidth = int64_t(min.TrayWidth) + mw;
        f.Shortens = true;
        f.Narrows = true;
        f.Guard = m.Top;
        f.Moved = moved(tray.Left, tray.Top, stored.Tray.Left, stored.Tray.Top) ||
                  tray.Width != stored.Tray.Width;
        add(Tray, f);
    }
    TVirtualScreenPlacement& screen = p.VirtualScreen;
    if (screen.Action == TWindowAction::Show) {
        TShownFrame f;
        const TMinSize size = s.VirtualScreen.Width > 0
                                  ? s.VirtualScreen
                                  : TMinSize{VirtualScreenSpace, VirtualScreenHeight};
        f.Outer = outer(screen.Left, screen.Top, std::min<int64_t>(size.Width, sw),
                        std::min<int64_t>(size.Height, sh));
        f.MinHeight = f.Outer.Height();
        f.Guard = m.Top;
        f.Moved =
            moved(screen.Left, screen.Top, stored.VirtualScreen.Left, stored.VirtualScreen.Top);
        add(VirtualScreen, f);
    }
    TWindowPlacement& c = p.Controller;
    if (c.Valid && c.Visible) {
        TShownFrame f;
        f.Outer = outer(c.Left, c.Top, int64_t(c.Width) + mw, int64_t(c.Height) + mh);
        f.MinHeight = f.Outer.Height();
        f.Guard = m.Top;
        f.Moved = moved(c.Left, c.Top, stored.Controller.Left, stored.Controller.Top) ||
                  c.Width != stored.Controller.Width;
        add(Controller, f);
    }

    const auto rectFrame = [&](const TRectWindow& Window, const TRectWindow& Stored,
                               TMinSize Smallest) {
        TShownFrame f;
        f.Outer = outer(Window.Rect.Left, Window.Rect.Top, int64_t(Window.Rect.Width()) + mw,
                        int64_t(Window.Rect.Height()) + mh);
        f.MinHeight = std::max(Smallest.Height, 1) + mh;
        f.MinWidth = std::max(Smallest.Width, 1) + mw;
        f.Shortens = true;
        f.Narrows = true;
        f.Guard = m.Top;
        f.Moved = moved(Window.Rect.Left, Window.Rect.Top, Stored.Rect.Left, Stored.Rect.Top) ||
                  Window.Rect.Width() != Stored.Rect.Width();
        return f;
    };
    if (p.TitleEditor.Action == TWindowAction::Show)
        add(TitleEditor, rectFrame(p.TitleEditor, stored.TitleEditor, min.TitleEditor));
    if (p.LightTable.Action == TWindowAction::Show)
        add(LightTable, rectFrame(p.LightTable, stored.LightTable, min.LightTable));
    if (p.MarkerList.Action == TWindowAction::Show) {
        // Placed by its inside.
        TShownFrame f = rectFrame(p.MarkerList, stored.MarkerList, min.MarkerList);
        f.Outer =
            TRect{held(int64_t(f.Outer.Left) - m.Left), held(int64_t(f.Outer.Top) - m.Top),
                  held(int64_t(f.Outer.Right) - m.Left), held(int64_t(f.Outer.Bottom) - m.Top)};
        add(MarkerList, f);
    }
    // The virtual screen showing the screen designer's board has the
    // program's size: standing over a good part of another's title bar at
    // its stored corner, it is placed as a moved window is. A few pixels
    // are the frames' estimate, no cover. Over the band its own rules
    // place it.
    constexpr int64_t CoveredAcross = 24;
    const int64_t coveredDown = std::max<int64_t>(m.Top / 2, 1);
    const auto coversMuch = [&](const TRect& Over, const TRect& Bar) {
        const int64_t across =
            std::min<int64_t>(Over.Right, Bar.Right) - std::max<int64_t>(Over.Left, Bar.Left);
        const int64_t down =
            std::min<int64_t>(Over.Bottom, Bar.Bottom) - std::max<int64_t>(Over.Top, Bar.Top);
        return across >= CoveredAcross && down >= coveredDown;
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        if (kinds[i] != VirtualScreen || frames[i].Moved || !s.VirtualScreenBoard)
            continue;
        bool covers = false;
        for (size_t j = 0; j < frames.size(); ++j)
            covers = covers || (j != i && coversMuch(frames[i].Outer, frames[j].guarded()));
        frames[i].Moved = frames[i].Unplaced = covers;
    }
    // Moved windows are given their places one after another, each clear
    // of those placed before it; where one then finds no place clear of
    // the title bars (those placed before took the room it needed), the
    // windows are placed again with it first, and the arrangement with the
    // fewest covered title bars stands (the first of equals).
    const auto placeInOrder = [&](const std::vector<size_t>& Order) {
        std::vector<TShownFrame> placed = frames;
        for (const size_t i : Order) {
            const std::optional<TCandidate> place = clearPlace(placed, i, band, sw, sh);
            placed[i].Unplaced = false;
            if (!place || place->Outer == placed[i].Outer)
                continue;
            const TRect& o = place->Outer;
            if (kinds[i] == Arranger && place->Shortened) {
                const int64_t twoLanes = std::max(min.Arranger.Height, ArrangerFloor + arranger::LaneHeight);
                placed[i].Lanes =
                    std::max<int64_t>(2 + (int64_t(o.Height()) - twoLanes) / arranger::LaneHeight, 1);
            }
            placed[i].Outer = o;
        }
        return placed;
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].Moved)
            order.push_back(i);
    std::vector<TShownFrame> best = placeInOrder(order);
    size_t bestCovered = coveredCount(best, band);
    // Move to the front, one at a time, a window that still lies on a title
    // bar or under another window, keeping each order that covers fewer.
    std::vector<std::vector<size_t>> tried{order};
    std::vector<size_t> bestOrder = order;
    for (size_t round = 0; bestCovered > 0 && round < order.size() * order.size(); ++round) {
        std::optional<std::vector<size_t>> next;
        for (const size_t i : bestOrder) {
            if (!coveringOrCovered(best, i, band))
                continue;
            std::vector<size_t> moved{i};
            for (const size_t j : bestOrder)
                if (j != i)
                    moved.push_back(j);
            if (std::find(tried.begin(), tried.end(), moved) == tried.end()) {
                next = std::move(moved);
                break;
            }
        }
        if (!next)
            break;
        tried.push_back(*next);
        std::vector<TShownFrame> placed = placeInOrder(*next);
        if (const size_t covered = coveredCount(placed, band); covered < bestCovered) {
            best = std::move(placed);
            bestCovered = covered;
            bestOrder = *next;
        }
    }

    for (const size_t i : order) {
        const TRect& o = best[i].Outer;
        if (o == frames[i].Outer)
            continue;
        switch (kinds[i]) {
        case Arranger:
            arr.Left = o.Left;
            arr.Top = o.Top;
            arr.Width = o.Width();
            if (best[i].Lanes != frames[i].Lanes)
                arr.Lanes = held(best[i].Lanes);
            break;
        case Tray:
            tray.Left = o.Left;
            tray.Top = o.Top;
            tray.Width = held(int64_t(o.Width()) - mw);
            tray.Rows = held(
                clampTo((int64_t(o.Height()) - s.TrayExtraHeight) / TrayRowHeight, 1, TrayMaxRows));
            break;
        case TitleEditor:
        case LightTable: {
            TRect& rect = kinds[i] == TitleEditor ? p.TitleEditor.Rect : p.LightTable.Rect;
            rect = outer(o.Left, o.Top, int64_t(o.Width()) - mw, int64_t(o.Height()) - mh);
            break;
        }
        case MarkerList:
            p.MarkerList.Rect =
                TRect{held(int64_t(o.Left) + m.Left), held(int64_t(o.Top) + m.Top),
                      held(int64_t(o.Right) - m.Right), held(int64_t(o.Bottom) - m.Bottom)};
            break;
        case VirtualScreen:
            screen.Left = o.Left;
            screen.Top = o.Top;
            break;
        case Controller:
            c.Left = o.Left;
            c.Top = o.Top;
            break;
        }
    }
    // The layout was made for a screen with room for it: a window fitting
    // moved still lies on a title bar or under another's frame at its own,
    // or the arranger, the place of the work, was narrowed to less than
    // half the screen.
    for (const size_t i : order) {
        if (coveringOrCovered(best, i, band))
            return true;
        if (kinds[i] == Arranger && int64_t(best[i].Outer.Width()) * 2 < sw &&
            stored.Arranger.Width > best[i].Outer.Width())
            return true;
    }
    return false;
}

} // namespace

std::optional<TRect> PlaceClearOfTitleBars(const TRect& Frame, int32_t Guard,
                                           std::span<const TTitledFrame> Others, const TRect& Band,
                                           int32_t ScreenWidth, int32_t ScreenHeight) {
    std::vector<TShownFrame> shown;
    bool covers = share(Frame, Band);
    for (const TTitledFrame& other : Others) {
        TShownFrame f;
        f.Outer = other.Frame;
        f.Guard = std::max(other.Guard, 0);
        covers = covers || share(Frame, f.guarded());
        shown.push_back(f);
    }
    if (!covers)
        return Frame;
    TShownFrame self;
    self.Outer = Frame;
    self.MinHeight = Frame.Height();
    self.Guard = std::max(Guard, 0);
    self.Moved = true;
    shown.push_back(self);
    const std::optional<TCandidate> place =
        clearPlace(shown, shown.size() - 1, Band, std::max(ScreenWidth, 0), std::max(ScreenHeight, 0));
    if (!place)
        return std::nullopt;
    return place->Outer;
}

int32_t TopClearOf(const TRect& Frame, int32_t MinHeight, std::span<const TRect> Placed,
                   int32_t ScreenHeight) {
    const int64_t height = int64_t(Frame.Bottom) - Frame.Top;
    TRect moved = Frame;
    // Each move goes down, past one more window's bottom, so the loop ends
    // after at most one move per window of Placed.
    for (bool again = true; again;) {
        again = false;
        for (const TRect& other : Placed)
            if (intersects(other, moved)) {
                moved.Top = other.Bottom;
                moved.Bottom = held(moved.Top + height);
                again = true;
            }
    }
    if (int64_t(moved.Top) + std::max(MinHeight, 0) > ScreenHeight)
        return Frame.Top;
    return moved.Top;
}

TRect FrameClearOf(const TRect& Frame, int32_t MinHeight, std::span<const TRect> Placed,
                   int32_t ScreenHeight) {
    const int32_t top = TopClearOf(Frame, MinHeight, Placed, ScreenHeight);
    if (top == Frame.Top)
        return Frame;
    // TopClearOf moves it only where the room holds its smallest height.
    const int64_t height = std::min(int64_t(Frame.Bottom) - Frame.Top, int64_t(ScreenHeight) - top);
    return TRect{Frame.Left, top, Frame.Right, held(top + height)};
}

} // namespace mainwin
