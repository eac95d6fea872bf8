#include "mainwin/window_places.h"

#include <algorithm>
#include <climits>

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

bool FitStoredPlaces(TLayoutPlan& p, const TLayoutScreen& s) {
    const int64_t sw = std::max(s.Width, 0), sh = std::max(s.Height, 0);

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

    const TWindowMinimums& min = s.Minimums;
    const std::pair<TRect*, TMinSize> rects[] = {{&p.MarkerList.Rect, min.MarkerList},
                                                 {&p.TitleEditor.Rect, min.TitleEditor},
                                                 {&p.LightTable.Rect, min.LightTable}};
    for (const auto& [rect, smallest] : rects)
        if (!FitPlace(*rect, smallest, band, s.Width, s.Height))
            return false;
    if (p.CutterWindowRect && !FitPlace(*p.CutterWindowRect, min.Cutter, band, s.Width, s.Height))
        return false;
    if (p.Controller.Valid) {
        const TMinSize smallest{std::max(min.Controller.Width, ControllerMinSize.Width),
                                std::max(min.Controller.Height, ControllerMinSize.Height)};
        TWindowPlacement& c = p.Controller;
        TRect rect{c.Left, c.Top, held(int64_t(c.Left) + c.Width), held(int64_t(c.Top) + c.Height)};
        if (!FitPlace(rect, smallest, band, s.Width, s.Height))
            return false;
        c.Left = rect.Left;
        c.Top = rect.Top;
        c.Width = rect.Width();
        c.Height = rect.Height();
    }

    // The tray window and the arranger grow down from their tops: they go
    // below the band, and end above a band further down.
    TTrayPlacement& tray = p.Tray;
    int64_t trayLeft = tray.Left, trayWidth = tray.Width;
    if (!fitAxis(trayLeft, trayWidth, min.TrayWidth, sw))
        return false;
    tray.Width = held(trayWidth);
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

    // The virtual screen: its corner, with room for the layouts' picture area.
    TVirtualScreenPlacement& screen = p.VirtualScreen;
    screen.Left = held(clampTo(screen.Left, 0, sw - VirtualScreenSpace));
    int64_t screenTop = clampTo(screen.Top, 0, sh - VirtualScreenHeight);
    int64_t screenHeight = VirtualScreenHeight;
    if (!clearOfBand(screen.Left, screenTop, VirtualScreenSpace, screenHeight, VirtualScreenHeight, band, sh))
        return false;
    screen.Top = held(screenTop);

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
    return true;
}

int32_t TopClearOf(const TRect& Frame, int32_t MinHeight, std::span<const TRect> Placed, int32_t ScreenHeight) {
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

} // namespace mainwin
