/*
 * Holds the state of a marker panel. That is its size and bevel, a full range and a smaller
 * display range on both axes, grid settings, the help locator, locator, markers A and B, and an
 * optional marker list. pixelX and pixelY map values between the display range and the pixels
 * inside the bevel; ValueToX, XToValue, the snapping, grid painting and scrolling are built on
 * them. Setters that change the look end in Repaint, while setters of mark values end in
 * marksMaybeMoved. marksMaybeMoved compares the new columns with those DrawMarks stored. Hints,
 * cursor and redraw requests go out through the view set with SetView.
 */
#include "engine/mm_marker_panel_model.h"

#include "engine/mm_cursor_ids.h"
#include "engine/mm_math.h"
#include "engine/mm_utils.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A divisor that would be 0 or negative (a panel no wider than its bevel,
// an empty display range) maps with 1 instead, so no conversion divides by
// zero or turns the picture over.
double divisor(int64_t d) {
    return d > 0 ? double(d) : 1.0;
}

} // namespace

TMMMarkerPanelModel::TMMMarkerPanelModel() = default;

TMMMarkerPanelModel::~TMMMarkerPanelModel() = default;

void TMMMarkerPanelModel::SetView(TMMMarkerPanelView* View) {
    // A null view is replaced by the model's own m_noView, so calls through m_view need no null
    // test.
    m_view = View ? View : &m_noView;
}

void TMMMarkerPanelModel::SetBounds(int32_t Width, int32_t Height) {
    // Only a height change to a positive height repaints here; a width change alone does not.
    const bool heightChanged = Height != m_height;
    m_width = Width;
    m_height = Height;
    if (heightChanged && Height > 0)
        Repaint();
}

void TMMMarkerPanelModel::SetBevelExtent(int32_t Extent) {
    if (Extent == m_extent)
        return;
    // Negative extents are stored as 0. The early return compares the raw argument, so a negative
    // value set again still calls Changed.
    m_extent = std::max(Extent, 0);
    Changed();
}

void TMMMarkerPanelModel::Changed() {
    Repaint();
}

// ---------------------------------------------------------------- ranges

void TMMMarkerPanelModel::SetRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY,
                                   int32_t BaseY) {
    if (MinX > MaxX)
        std::swap(MinX, MaxX);
    if (MinY > MaxY)
        std::swap(MinY, MaxY);
    // Unchanged input is detected after the swaps but before any clamping.
    if (MinX == m_rangeMinX && MaxX == m_rangeMaxX && MinY == m_rangeMinY && MaxY == m_rangeMaxY &&
        BaseY == m_baseY)
        return;
    // Each range holds at least two values; the largest minimum leaves room
    // for its maximum.
    MinX = std::min(MinX, INT32_MAX - 1);
    MinY = std::min(MinY, INT32_MAX - 1);
    m_rangeMinX = MinX;
    // A one-value range is widened: MinX = MaxX = 10 gives 10..11.
    m_rangeMaxX = std::max(MaxX, MinX + 1);
    m_rangeMinY = MinY;
    m_rangeMaxY = std::max(MaxY, MinY + 1);
    // The base line is kept inside the Y range.
    m_baseY = std::clamp(BaseY, m_rangeMinY, m_rangeMaxY);

    // The current display range is pulled into the new range and kept at least one value wide. The
    // +1 is done in 64 bits because the clamped minimum may be INT32_MAX.
    const int32_t dispMinX = std::clamp(m_dispMinX, m_rangeMinX, m_rangeMaxX);
    const int32_t dispMaxX = SaturateInt32(
        std::max<int64_t>(std::clamp(m_dispMaxX, m_rangeMinX, m_rangeMaxX), int64_t{dispMinX} + 1));
    const int32_t dispMinY = std::clamp(m_dispMinY, m_rangeMinY, m_rangeMaxY);
    const int32_t dispMaxY = SaturateInt32(
        std::max<int64_t>(std::clamp(m_dispMaxY, m_rangeMinY, m_rangeMaxY), int64_t{dispMinY} + 1));
    // SetDisplayRange returns early when nothing changed, so the Repaint below still redraws for
    // the new range and base.
    SetDisplayRange(dispMinX, dispMaxX, dispMinY, dispMaxY);
    Repaint();
}

void TMMMarkerPanelModel::SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY) {
    if (MinX > MaxX)
        std::swap(MinX, MaxX);
    if (MinY > MaxY)
        std::swap(MinY, MaxY);
    if (MinX == m_dispMinX && MaxX == m_dispMaxX && MinY == m_dispMinY && MaxY == m_dispMaxY)
        return;
    // The minimum span is the number of inner pixels, so at most one pixel is spent per value.
    // With width 104 and extent 2, a request for 0..10 becomes 0..100.
    AdjustRange(MinX, MaxX, m_rangeMinX, m_rangeMaxX,
                SaturateInt32(int64_t{m_width} - 2 * m_extent));
    AdjustRange(MinY, MaxY, m_rangeMinY, m_rangeMaxY,
                SaturateInt32(int64_t{m_height} - 2 * m_extent));
    m_dispMinX = MinX;
    m_dispMaxX = MaxX;
    m_dispMinY = MinY;
    m_dispMaxY = MaxY;
    RangeChanged();
}

void TMMMarkerPanelModel::AdjustRange(int32_t& Min, int32_t& Max, int32_t LimitMin,
                                      int32_t LimitMax, int32_t MinSpan) const {
    // In 64 bits: Min + MinSpan and the shifts may pass the 32-bit range on
    // the way to a result that lies inside the limits.
    int64_t lo = Min;
    int64_t hi = Max;
    if (lo > hi)
        std::swap(lo, hi);
    // A span of at least 1 keeps DispMin below DispMax on a panel that has
    // no inner pixels.
    hi = std::max(hi, lo + std::max<int64_t>(MinSpan, 1));
    // A window that runs past a limit is shifted back, keeping its span where the range allows.
    // With limits 0..1000, 950..1050 becomes 900..1000; the other limit can still cut a window
    // wider than the range.
    if (hi > LimitMax) {
        const int64_t shift = hi - LimitMax;
        hi = LimitMax;
        lo = std::max<int64_t>(lo - shift, LimitMin);
    } else if (lo < LimitMin) {
        const int64_t shift = LimitMin - lo;
        lo = LimitMin;
        hi = std::min<int64_t>(hi + shift, LimitMax);
    }
    Min = SaturateInt32(lo);
    Max = SaturateInt32(hi);
}

void TMMMarkerPanelModel::RangeChanged() {
    // The range event is held back while loading, but the panel is repainted either way.
    if (!m_loading && OnRangeChanged)
        OnRangeChanged(this, m_dispMinX, m_dispMaxX);
    Repaint();
}

// --------------------------------------------------------------- mapping

double TMMMarkerPanelModel::pixelX(double V) const {
    // The span uses width - 2 * extent - 1 pixels, so DispMinX lands on column extent and DispMaxX
    // on width - extent - 1. With width 104, extent 2 and display 0..990, the value 990 maps to 2
    // + 99 = 101.
    const double inner = divisor(int64_t{m_width} - 2 * m_extent - 1);
    const double span = divisor(int64_t{m_dispMaxX} - m_dispMinX);
    return m_extent + std::nearbyint(inner * (V - m_dispMinX) / span);
}

double TMMMarkerPanelModel::pixelY(double V) const {
    const double inner = divisor(int64_t{m_height} - 2 * m_extent - 1);
    const double span = divisor(int64_t{m_dispMaxY} - m_dispMinY);
    // The Y axis is flipped: DispMinY lands on the bottom inner row, height - extent - 1.
    return double(m_height) - m_extent - 1 - std::nearbyint(inner * (V - m_dispMinY) / span);
}

int32_t TMMMarkerPanelModel::ValueToXRaw(int32_t V) const {
    // Unlike ValueToX, no ±MaxPixel bounds are applied here.
    return NearestIntClamped(pixelX(V));
}

int32_t TMMMarkerPanelModel::ValueToX(int32_t V) const {
    return NearestIntClamped(pixelX(V), -MaxPixel, MaxPixel);
}

int32_t TMMMarkerPanelModel::XToValue(int32_t X) const {
    const double inner = divisor(int64_t{m_width} - 2 * m_extent - 1);
    // The span does not go through divisor, so an empty display range maps every column to
    // DispMinX.
    const double span = double(int64_t{m_dispMaxX} - m_dispMinX);
    return NearestIntClamped(m_dispMinX + std::nearbyint((double(X) - m_extent) / inner * span));
}

int32_t TMMMarkerPanelModel::ValueToYRaw(int32_t V) const {
    return NearestIntClamped(pixelY(V));
}

int32_t TMMMarkerPanelModel::ValueToY(int32_t V) const {
    return NearestIntClamped(pixelY(V), -MaxPixel, MaxPixel);
}

int32_t TMMMarkerPanelModel::YToValue(int32_t Y) const {
    const double inner = divisor(int64_t{m_height} - 2 * m_extent - 1);
    const double span = double(int64_t{m_dispMaxY} - m_dispMinY);
    return NearestIntClamped(m_dispMinY +
                             std::nearbyint((double(m_height) - m_extent - 1 - Y) / inner * span));
}

bool TMMMarkerPanelModel::SnapX(int32_t X, int32_t& V) const {
    V = XToValue(X);
    // Snapping works only when it is switched on and the pointer's value lies in the display
    // range. For grid 10 and value 37 the cell is 3. The pointer snaps to 30 if it is at most
    // m_snapRange pixels right of 30's column, otherwise to 40 if it is that close left of 40's
    // column.
    if (!m_snapToGrid || V < m_dispMinX || V > m_dispMaxX)
        return false;
    const double grid = m_gridWidthX;
    // trunc rounds toward zero, so for negative values "lower" is the grid line nearer zero.
    const double cell = std::trunc(V / grid);
    const int32_t lower = TruncIntClamped(cell * grid);
    if (int64_t{X} - ValueToX(lower) <= m_snapRange) {
        V = lower;
        return true;
    }
    const int32_t upper = TruncIntClamped((cell + 1) * grid);
    if (int64_t{ValueToX(upper)} - X <= m_snapRange) {
        V = upper;
        return true;
    }
    return false;
}

bool TMMMarkerPanelModel::SnapY(int32_t Y, int32_t& V) const {
    V = YToValue(Y);
    if (!m_snapToGrid || V < m_dispMinY || V > m_dispMaxY)
        return false;
    const double grid = m_gridWidthY;
    const double cell = std::trunc(V / grid);
    // Rows grow downwards: the lower grid line lies below the pointer.
    const int32_t lower = TruncIntClamped(cell * grid);
    // The differences are mirrored against SnapX because values grow upward while rows grow
    // downward.
    if (int64_t{ValueToY(lower)} - Y <= m_snapRange) {
        V = lower;
        return true;
    }
    const int32_t upper = TruncIntClamped((cell + 1) * grid);
    if (int64_t{Y} - ValueToY(upper) <= m_snapRange) {
        V = upper;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ grid

void TMMMarkerPanelModel::SetGridWidthX(float Value) {
    if (Value == m_gridWidthX)
        return;
    // A width of 0 or less, or NaN, becomes 1 so that the divisions in snapping and painting stay
    // finite.
    m_gridWidthX = Value > 0 ? Value : 1.0f;
    Repaint();
}

void TMMMarkerPanelModel::SetGridWidthY(float Value) {
    if (Value == m_gridWidthY)
        return;
    m_gridWidthY = Value > 0 ? Value : 1.0f;
    Repaint();
}

void TMMMarkerPanelModel::SetDrawGridX(bool Value) {
    setLook(m_drawGridX, Value);
}

void TMMMarkerPanelModel::SetDrawGridY(bool Value) {
    setLook(m_drawGridY, Value);
}

void TMMMarkerPanelModel::PaintGridX(TMMGridCanvas& Canvas, int32_t From, int32_t To) const {
    if (!m_drawGridX)
        return;
    const double grid = m_gridWidthX;
    const double lines = std::trunc((double(m_dispMaxX) - m_dispMinX) / grid);
    // Painting is skipped when there would be more lines than half the panel width. The negated
    // test also rejects a NaN count.
    if (!(lines >= 0) || lines > m_width / 2)
        return;
    // The first multiple of the grid width after DispMinX.
    const double first = std::nearbyint(m_dispMinX + grid - FloatMod(m_dispMinX, grid));
    // From and To are values. Only lines whose columns lie in [ValueToX(From), ValueToX(To)) are
    // drawn, and the loop stops at the first column at or past the end.
    const int32_t stop = ValueToX(To);
    const int32_t start = ValueToX(From);
    const int32_t top = ValueToY(m_dispMinY);
    const int32_t bottom = ValueToY(m_dispMaxY);
    const TColor color = ColorToRGB(GridColor());
    for (int32_t i = 0; i <= int32_t(lines); ++i) {
        const int32_t x =
            NearestIntClamped(pixelX(first + std::trunc(i * grid)), -MaxPixel, MaxPixel);
        if (x >= stop)
            break;
        if (x >= start)
            Canvas.DrawVertDots(x, top, bottom, color);
    }
}

void TMMMarkerPanelModel::PaintGridY(TMMGridCanvas& Canvas, int32_t From, int32_t To) const {
    if (!m_drawGridY)
        return;
    const double grid = m_gridWidthY;
    const double lines = std::trunc((double(m_dispMaxY) - m_dispMinY) / grid);
    if (!(lines >= 0) || lines > m_height / 2)
        return;
    const double first = std::nearbyint(m_dispMinY + grid - FloatMod(m_dispMinY, grid));
    // Rows grow downwards, so the tests of the vertical lines are mirrored.
    const int32_t stop = ValueToY(To);
    const int32_t start = ValueToY(From);
    const int32_t left = ValueToX(m_dispMinX);
    const int32_t right = ValueToX(m_dispMaxX);
    const TColor color = ColorToRGB(GridColor());
    for (int32_t i = 0; i <= int32_t(lines); ++i) {
        const int32_t y =
            NearestIntClamped(pixelY(first + std::trunc(i * grid)), -MaxPixel, MaxPixel);
        // Rows shrink as values grow, so the loop stops at the first row at or above To's row.
        if (y <= stop)
            break;
        if (y <= start)
            Canvas.DrawHorzDots(left, right, y, color);
    }
}

// ----------------------------------------------------------------- marks

void TMMMarkerPanelModel::SetHelpLocator(int32_t V) {
    if (V == m_helpLocator)
        return;
    m_helpLocator = V;
    marksMaybeMoved();
}

void TMMMarkerPanelModel::SetLocator(int32_t V) {
    if (V == m_locator)
        return;
    // While corralled the locator is held between the markers that are set, A below and B above.
    if (Corralled()) {
        if (m_markerA >= 0)
            V = std::max(V, m_markerA);
        if (m_markerB >= 0)
            V = std::min(V, m_markerB);
    }
    m_locator = V;
    marksMaybeMoved();
}

void TMMMarkerPanelModel::SetMarkerA(int32_t V) {
    if (V == m_markerA)
        return;
    // A is kept below the locator when the locator corrals it, otherwise below B. With B at 100, A
    // becomes at most 99.
    if (m_useLocator && m_corralLocator && m_locator > 0)
        V = std::min(V, m_locator - 1);
    else if (m_markerB > 0)
        V = std::min(V, m_markerB - 1);
    m_markerA = V;
    marksMaybeMoved();
}

void TMMMarkerPanelModel::SetMarkerB(int32_t V) {
    if (V == m_markerB)
        return;
    if (m_useLocator && m_corralLocator && m_locator >= 0)
        V = SaturateInt32(std::max<int64_t>(V, int64_t{m_locator} + 1));
    else if (m_markerA >= 0)
        V = SaturateInt32(std::max<int64_t>(V, int64_t{m_markerA} + 1));
    m_markerB = V;
    marksMaybeMoved();
}

int32_t TMMMarkerPanelModel::CorralValue(int32_t V, int32_t Lower, int32_t Upper) const {
    if (Corralled()) {
        // An unset marker does not corral: its side keeps the given bound.
        if (m_markerA >= 0)
            Lower = m_markerA;
        if (m_markerB >= 0)
            Upper = m_markerB;
    }
    return LimitIntRange(V, Lower, Upper);
}

bool TMMMarkerPanelModel::InsideCorral(int32_t V) const {
    if (!Corralled())
        return true;
    // A negative marker is unset and leaves its side open.
    return (m_markerA < 0 || V >= m_markerA) && (m_markerB < 0 || V <= m_markerB);
}

TColor TMMMarkerPanelModel::GetColor(int32_t Index) const {
    // Indexes outside 0..ciGrid read as 0 and are ignored by SetColor.
    return Index >= 0 && Index <= ciGrid ? m_colors[Index] : 0;
}

void TMMMarkerPanelModel::SetColor(int32_t Index, TColor Value) {
    if (Index < 0 || Index > ciGrid || m_colors[Index] == Value)
        return;
    m_colors[Index] = Value;
    Repaint();
}

void TMMMarkerPanelModel::SetUseHelpLocator(bool Value) {
    setLook(m_useHelpLocator, Value);
}

void TMMMarkerPanelModel::SetUseLocator(bool Value) {
    setLook(m_useLocator, Value);
}

void TMMMarkerPanelModel::SetUseMarkers(bool Value) {
    setLook(m_useMarkers, Value);
}

void TMMMarkerPanelModel::SetDrawSolid(bool Value) {
    setLook(m_drawSolid, Value);
}

void TMMMarkerPanelModel::SetDrawGriff(bool Value) {
    setLook(m_drawGriff, Value);
}

void TMMMarkerPanelModel::SetMarkerList(TMMMarkerList* List) {
    m_markerList = List;
    Repaint();
}

// --------------------------------------------------------- hint, cursor

void TMMMarkerPanelModel::SetShowHint(bool Value) {
    m_showHint = Value;
    // The view is notified even when the value did not change.
    m_view->HintChanged(m_defaultHint, m_showHint);
}

void TMMMarkerPanelModel::SetCursor(int32_t Value) {
    m_cursor = Value;
    m_view->CursorChanged(m_cursor);
}

void TMMMarkerPanelModel::SetDefaultHint(const std::string& Value) {
    if (Value == m_defaultHint)
        return;
    m_defaultHint = Value;
    m_view->HintChanged(m_defaultHint, m_showHint);
}

TMarkHitState TMMMarkerPanelModel::MarkHitState() const {
    TMarkHitState state;
    // Hit tests grab within m_snapRange pixels and take list markers only when visible.
    state.Grab = {.Range = m_snapRange,
                  .WidenMarkers = true,
                  .ListWithinWidth = false,
                  .ListVisibleOnly = true};
    state.Width = m_width;
    // Marks that are switched off are reported as -1, like an unset mark.
    state.Locator = m_useLocator ? m_locator : -1;
    state.MarkerA = m_useMarkers ? m_markerA : -1;
    state.MarkerB = m_useMarkers ? m_markerB : -1;
    state.UseMarkers = m_useMarkers;
    state.List = m_markerList;
    return state;
}

std::string TMMMarkerPanelModel::GetHintAt(TPoint Point) const {
    // Precedence when marks overlap: locator, then A, then B, then a list marker, then the default
    // hint.
    if (IsOverLocator(Point.X))
        return "Locator";
    if (IsOverMarkerA(Point.X))
        return "Marker A";
    if (IsOverMarkerB(Point.X))
        return "Marker B";
    const int32_t i = ListMarkerAt(Point.X);
    // Marker names are stored as Windows-1252 and converted to UTF-8 for the hint.
    if (i >= 0)
        return platform::cp1252ToUtf8(m_markerList->Markers(i).Name.view());
    return m_defaultHint;
}

int32_t TMMMarkerPanelModel::GetCursorAt(TPoint Point) const {
    // While locked only A and B change the cursor, matching the hint that is not updated below.
    const bool overMark =
        m_locked ? IsOverMarkerA(Point.X) || IsOverMarkerB(Point.X) : IsOverMark(Point.X);
    if (overMark)
        return m_drawGriff ? crMMGrip : crMMMark;
    return m_cursor;
}

void TMMMarkerPanelModel::applyHintAndCursor(int32_t X, int32_t Y) {
    m_view->CursorChanged(GetCursorAt({X, Y}));
    if (m_locked)
        return;
    const std::string hint = GetHintAt({X, Y});
    // An empty hint cancels any hint on screen and is reported as not shown.
    if (!hint.empty()) {
        m_view->HintChanged(hint, m_showHint);
    } else {
        m_view->CancelHint();
        m_view->HintChanged(hint, false);
    }
}

// ------------------------------------------------------------- scrolling

bool TMMMarkerPanelModel::ScrollToValue(int32_t V) {
    // Values left of the full range never scroll.
    if (V < m_rangeMinX)
        return false;
    const int64_t x = ValueToX(V);
    const int64_t span = int64_t{m_dispMaxX} - m_dispMinX;
    const int64_t half = span / 2;
    // Scrolls only when V's column is within 5 pixels of an inner edge and the range goes on past
    // that side. The new window keeps its span and puts V near the middle. With display 0..1000,
    // range 0..5000, width 104 and extent 2, V = 990 gives column 100 > 97, so m is 1490 and the
    // window becomes 490..1490.
    if (x > int64_t{m_width} - m_extent - 5 && m_dispMaxX < m_rangeMaxX) {
        const int64_t m = std::clamp<int64_t>(V + half, m_rangeMinX, m_rangeMaxX);
        SetDisplayRangeX(SaturateInt32(m - span), SaturateInt32(m));
    } else if (x < int64_t{m_extent} + 5 && m_rangeMinX < m_dispMinX) {
        const int64_t m = std::clamp<int64_t>(V - half, m_rangeMinX, m_rangeMaxX);
        SetDisplayRangeX(SaturateInt32(m), SaturateInt32(m + span));
    } else {
        return false;
    }
    // The view is repainted at once before the pointer is moved to V's new column.
    m_view->RepaintNow();
    m_view->MovePointerX(ValueToX(V));
    return true;
}

} // namespace engine
