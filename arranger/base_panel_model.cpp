/*
 * Maps time to pixel columns over DispMin..DispMax, keeps the marks and the columns they were last
 * drawn at, computes grid columns and snaps, and runs the strip's drag state machine. MouseDown
 * picks a drag kind from the TMarkHits tests and records the kind, the list index and the button.
 * Each MouseMove then goes through trackDrag, which clamps the new time and fires the owner's
 * event. MouseUp or CancelMode ends the drag and commits a dragged list marker. Mark changes reach
 * the window through reportMoved as column moves, and other changes as a full Invalidate.
 */
#include "arranger/base_panel_model.h"

#include "arranger/time_mapping.h"
#include "engine/mm_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace arranger {

namespace {

/// Grab distance of the marks, in pixels (a fixed 5, not SnapRange).
constexpr int32_t MarkGrabRange = 5;

/// Value clamped between two bounds given in either order; the bounds are
/// formed wide by the callers, the result fits 32 bits.
int32_t clampBetween(int64_t value, int64_t bound1, int64_t bound2) {
    // The bounds may come in either order: bounds 500 and 100 give lo 100 and hi 500, so a value
    // of 700 yields 500. Values in 64 bits such as locator - step below the int32 range are
    // saturated only after clamping.
    const int64_t lo = std::min(bound1, bound2);
    const int64_t hi = std::max(bound1, bound2);
    return SaturateInt32(std::clamp(value, lo, hi));
}

} // namespace

TBasePanelModel::TBasePanelModel() = default;
TBasePanelModel::~TBasePanelModel() = default;

void TBasePanelModel::SetSize(int32_t Width, int32_t Height) {
    if (Width == m_width && Height == m_height)
        return;
    m_width = Width;
    m_height = Height;
    // Resized runs only when the size actually changed.
    Resized();
}

void TBasePanelModel::SetDisplayRange(int32_t Min, int32_t Max) {
    if (Min == m_dispMin && Max == m_dispMax)
        return;
    m_dispMin = Min;
    m_dispMax = Max;
    // The event fires after both bounds are stored, so handlers read the new range.
    RangeChanged();
    Invalidate();
}

int64_t TBasePanelModel::TimeToXRaw(int32_t T) const {
    return TimeToColumnRaw(T, m_dispMin, m_dispMax, m_width);
}

int32_t TBasePanelModel::TimeToX(int32_t T) const {
    return TimeToColumn(T, m_dispMin, m_dispMax, m_width);
}

int32_t TBasePanelModel::XToTime(int32_t X) const {
    return ColumnToTime(X, m_dispMin, m_dispMax, m_width);
}

int32_t TBasePanelModel::PixelStep() const {
    // The difference is taken in 64 bits and saturated, so wide ranges cannot overflow.
    return SaturateInt32(int64_t{XToTime(1)} - XToTime(0));
}

void TBasePanelModel::setMark(TMark Mark, int32_t T) {
    if (m_marks[idx(Mark)] == T)
        return;
    m_marks[idx(Mark)] = T;
    // Each mark repaints only if its column changed.
    reportMoved(Mark);
    // Markers A and B never share a column, so moving one can move the other.
    if (Mark == TMark::MarkerA)
        reportMoved(TMark::MarkerB);
    else if (Mark == TMark::MarkerB)
        reportMoved(TMark::MarkerA);
}

void TBasePanelModel::reportMoved(TMark Mark) {
    const int32_t column = MarkColumn(Mark);
    const int32_t drawn = m_drawn[idx(Mark)];
    // A new time within the same column repaints nothing.
    if (column == drawn)
        return;
    // The drawn column is updated before the view is told, and the view gets both the old column
    // and the new one.
    m_drawn[idx(Mark)] = column;
    if (m_view)
        m_view->MarkMoved(Mark, drawn, column);
}

int32_t TBasePanelModel::MarkColumn(TMark Mark) const {
    const int32_t value = m_marks[idx(Mark)];
    if (value < 0)
        return -1;
    int32_t x = TimeToX(value);
    // With A and B both at column 50, A is drawn at 49 and B at max(51, 50) = 51.
    if (Mark == TMark::MarkerA && MarkerB() >= 0)
        x = std::min(x, TimeToX(MarkerB()) - 1);
    else if (Mark == TMark::MarkerB && MarkerA() >= 0)
        x = std::max(TimeToX(MarkerA()) + 1, x);
    return (x >= 0 && x <= m_width - 1) ? x : -1;
}

void TBasePanelModel::SetMarkerList(engine::TMMMarkerList* List) {
    m_markerList = List;
    Invalidate();
}

bool TBasePanelModel::ListMarkerRange(int32_t& First, int32_t& Last) const {
    if (!m_markerList || m_markerList->Count() == 0)
        return false;
    const int32_t count = m_markerList->Count();
    // Starts two entries before the index found for DispMin - 1, clamped to 0. DispMin - 1 is
    // saturated in case DispMin is the int32 minimum.
    First = std::max(m_markerList->FindIndex(SaturateInt32(int64_t{m_dispMin} - 1)) - 2, 0);
    Last = std::min(m_markerList->FindIndex(m_dispMax), count - 1);
    return First <= Last;
}

// The comparison uses the raw G, before a non-positive value is replaced by 1.0.
void TBasePanelModel::SetGridWidth(float G) {
    if (G == m_gridWidth)
        return;
    m_gridWidth = G <= 0 ? 1.0f : G;
    Invalidate();
}

void TBasePanelModel::SetDrawGrid(bool Value) {
    if (Value == m_drawGrid)
        return;
    m_drawGrid = Value;
    Invalidate();
}

std::vector<int32_t> TBasePanelModel::GridColumns(int32_t FromTime, int32_t ToTime) const {
    std::vector<int32_t> columns;
    if (!m_drawGrid)
        return columns;
    const double grid = m_gridWidth;
    const double lines = std::trunc((double(m_dispMax) - m_dispMin) / grid);
    // !(lines >= 0) also rejects NaN and a reversed range. Too dense a grid (more lines than half
    // the width) draws nothing.
    if (!(lines >= 0) || lines > m_width / 2)
        return columns;
    const int32_t n = static_cast<int32_t>(lines);
    // The first multiple of the grid width after DispMin.
    const double first = std::nearbyint(m_dispMin + grid - std::fmod(double(m_dispMin), grid));
    const int32_t toX = TimeToX(ToTime);
    const int32_t fromX = TimeToX(FromTime);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t x = TimeToX(engine::TruncIntClamped(first + std::trunc(i * grid)));
        // Lines are in ascending time, so the first one at or past ToTime's column ends the loop;
        // those left of FromTime's column are skipped.
        if (x >= toX)
            break;
        if (x >= fromX)
            columns.push_back(x);
    }
    return columns;
}

bool TBasePanelModel::SnapTime(int32_t X, int32_t& T) {
    // T holds the unsnapped time even when the result is false.
    T = XToTime(X);
    if (!m_snapToGrid)
        return false;
    const double grid = m_gridWidth;
    // With grid 100 and T = 240, cell is 2, so 200 is tried first and then 300, each only within
    // SnapRange pixels of X.
    const double cell = std::trunc(T / grid);
    const int32_t lower = engine::TruncIntClamped(cell * grid);
    if (int64_t{X} - TimeToX(lower) <= m_snapRange) {
        T = lower;
        return true;
    }
    const int32_t upper = engine::TruncIntClamped((cell + 1) * grid);
    if (int64_t{TimeToX(upper)} - X <= m_snapRange) {
        T = upper;
        return true;
    }
    return false;
}

TColor TBasePanelModel::GetColor(int32_t Index) const {
    // Returns 0 for an index outside the five colours.
    return (Index >= 0 && Index < int32_t(m_colors.size())) ? m_colors[std::size_t(Index)] : 0;
}

void TBasePanelModel::SetColor(int32_t Index, TColor Value) {
    if (Index >= 0 && Index < int32_t(m_colors.size())) {
        if (m_colors[std::size_t(Index)] == Value)
            return;
        m_colors[std::size_t(Index)] = Value;
    }
    Invalidate();
}

void TBasePanelModel::SetUseHelpLocator(bool Value) {
    if (Value == m_useHelpLocator)
        return;
    m_useHelpLocator = Value;
    Invalidate();
}

void TBasePanelModel::SetUseMarkers(bool Value) {
    if (Value == m_useMarkers)
        return;
    m_useMarkers = Value;
    Invalidate();
}

void TBasePanelModel::SetDrawSolid(bool Value) {
    if (Value == m_drawSolid)
        return;
    m_drawSolid = Value;
    Invalidate();
}

void TBasePanelModel::SetDrawGriff(bool Value) {
    if (Value == m_drawGriff)
        return;
    m_drawGriff = Value;
    Invalidate();
}

void TBasePanelModel::SetGriffWidth(int32_t Value) {
    if (Value == m_griffWidth)
        return;
    // Forces an odd width of at least 3: 10 and 11 give 11, and 0 or 1 give 3.
    m_griffWidth = std::max((Value & ~1) + 1, 3);
    Invalidate();
}

engine::TMarkHitState TBasePanelModel::MarkHitState() const {
    engine::TMarkHitState state;
    state.Grab = {.Range = MarkGrabRange,
                  .WidenMarkers = false,
                  .ListWithinWidth = true,
                  .ListVisibleOnly = false};
    state.Width = m_width;
    // Raw mark values are passed; the hit tests turn them into columns through the MarkColumn
    // override.
    state.Locator = m_marks[idx(TMark::Locator)];
    state.MarkerA = m_marks[idx(TMark::MarkerA)];
    state.MarkerB = m_marks[idx(TMark::MarkerB)];
    state.UseMarkers = m_useMarkers;
    state.List = m_markerList;
    return state;
}

void TBasePanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (m_dragging)
        return; // a second button during a drag is ignored
    const uint8_t kind = DragKindAt(Button, X);
    // Right-button drags start on every mark except the locator. Any other press goes to
    // OnMouseDown unchanged.
    const bool starts = kind != msNone && (Button == TMouseButton::mbLeft ||
                                           (Button == TMouseButton::mbRight && kind != msLocator));
    if (!starts) {
        InheritedMouseDown(Button, Shift, X, Y);
        return;
    }
    m_dragKind = kind;
    // Only a list marker drag keeps an index into the marker list.
    m_dragIndex = kind == msListMarker ? ListMarkerAt(X) : -1;
    m_dragButton = Button;
    m_dragging = true;
    // Repaints so the grips can be shown pressed (LocatorPressed).
    if (m_drawGriff)
        Invalidate();
    // Called after the drag state is set, so OnTrackBegin handlers see Dragging() true.
    TrackBegin();
}

void TBasePanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (m_dragging) {
        trackDrag(X);
        return;
    }
    // The marker cursor is not used on strips with grips. The default is restored only over the
    // cursor this model set, so other cursor choices are kept.
    if (IsOverMark(X) && !m_drawGriff)
        SetCursor(crMarkerSlot);
    else if (m_cursor == crMarkerSlot)
        SetCursor(crDefaultSlot);
    InheritedMouseMove(Shift, X, Y);
}

void TBasePanelModel::trackDrag(int32_t X) {
    const int64_t step = PixelStep();
    int32_t snapped;
    // The snapped time is used only by the locator and list marker cases; markers follow the raw
    // XToTime(X).
    SnapTime(X, snapped);
    const int64_t dispMin = m_dispMin;
    const int64_t dispMax = m_dispMax;
    const int64_t locator = Locator();
    switch (m_dragKind) {
    case msLocator: {
        // An unset marker (negative) does not bound the locator; between
        // two set markers it stays between them.
        int64_t lo = dispMin;
        int64_t hi = dispMax;
        if (m_useMarkers) {
            lo = MarkerA() >= 0 ? MarkerA() : lo;
            hi = MarkerB() >= 0 ? MarkerB() : hi;
        }
        LocatorChanged(clampBetween(snapped, lo, hi));
        break;
    }
    case msMarkerA: {
        // Marker A stays at least one pixel step left of the locator, and B one step right of it.
        const int32_t t = clampBetween(XToTime(X), dispMin, locator - step);
        if (t != MarkerA())
            MarkerAChanged(t);
        break;
    }
    case msMarkerB: {
        const int32_t t = clampBetween(XToTime(X), locator + step, dispMax);
        if (t != MarkerB())
            MarkerBChanged(t);
        break;
    }
    case msMarkersAtA: {
        const int64_t d = int64_t{MarkerB()} - MarkerA();
        // The pair keeps its distance d with A left of the locator and B right of it. With locator
        // 1000, step 10, d 400 and range 0..5000, A is held in 610..990, so B stays in 1010..1390.
        const int32_t t = clampBetween(XToTime(X), std::max(dispMin, locator + step - d),
                                       std::min(locator - step, dispMax - d));
        if (t != MarkerA())
            MarkersChanged(msMarkersAtA, t, SaturateInt32(t + d));
        break;
    }
    case msMarkersAtB: {
        const int64_t d = int64_t{MarkerB()} - MarkerA();
        const int32_t t =
            clampBetween(XToTime(X), std::max(dispMin + d, locator + step),
                         std::min(dispMax, std::max<int64_t>(locator - step, 0) + d));
        if (t != MarkerB())
            MarkersChanged(msMarkersAtB, SaturateInt32(t - d), t);
        break;
    }
    case msListMarker:
        // The help locator previews where the list marker will land; the list is changed only on
        // release.
        HelpLocatorChanged(clampBetween(snapped, dispMin, dispMax));
        break;
    default:
        break;
    }
}

void TBasePanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_dragging) {
        InheritedMouseUp(Button, Shift, X, Y);
        return;
    }
    // Keeps the drag running until its own button is released.
    if (Button != m_dragButton)
        return; // the other button's release during a drag is ignored too
    // Cleared before any event, so handlers fired from here on see the drag as ended.
    m_dragging = false;
    // A help locator of -1 means the pointer never moved, so the list is not touched.
    if (m_dragKind == msListMarker && HelpLocator() >= 0) {
        const int32_t target = HelpLocator();
        HelpLocatorChanged(-1);
        // The index is checked again because the list may have changed during the drag.
        if (m_markerList && m_dragIndex >= 0 && m_dragIndex < m_markerList->Count())
            m_markerList->SetOffset(m_dragIndex, target);
    }
    m_dragKind = msNone;
    m_dragIndex = -1;
    if (m_drawGriff)
        Invalidate();
    TrackEnd();
}

void TBasePanelModel::CancelMode(int32_t X, int32_t Y) {
    if (m_dragging)
        MouseUp(m_dragButton, 0, X, Y);
}

void TBasePanelModel::TrackBegin() {
    if (OnTrackBegin)
        OnTrackBegin(*this);
}

void TBasePanelModel::TrackEnd() {
    if (OnTrackEnd)
        OnTrackEnd(*this);
}

// The event fires before the help locator is stored, so handlers can still read the old value.
void TBasePanelModel::HelpLocatorChanged(int32_t T) {
    if (OnHelpLocatorChanged)
        OnHelpLocatorChanged(*this, T);
    SetHelpLocator(T);
}

void TBasePanelModel::LocatorChanged(int32_t T) {
    if (OnLocatorChanged)
        OnLocatorChanged(*this, T);
}

void TBasePanelModel::MarkerAChanged(int32_t T) {
    if (OnMarkerAChanged)
        OnMarkerAChanged(*this, T);
}

void TBasePanelModel::MarkerBChanged(int32_t T) {
    if (OnMarkerBChanged)
        OnMarkerBChanged(*this, T);
}

void TBasePanelModel::MarkersChanged(uint8_t Shift, int32_t A, int32_t B) {
    if (OnMarkersChanged)
        OnMarkersChanged(*this, Shift, A, B);
}

void TBasePanelModel::RangeChanged() {
    if (OnRangeChanged)
        OnRangeChanged(*this, m_dispMin, m_dispMax);
}

void TBasePanelModel::InheritedMouseDown(TMouseButton Button, TShiftState Shift, int32_t X,
                                         int32_t Y) {
    if (OnMouseDown)
        OnMouseDown(*this, Button, Shift, X, Y);
}

void TBasePanelModel::InheritedMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove)
        OnMouseMove(*this, Shift, X, Y);
}

void TBasePanelModel::InheritedMouseUp(TMouseButton Button, TShiftState Shift, int32_t X,
                                       int32_t Y) {
    if (OnMouseUp)
        OnMouseUp(*this, Button, Shift, X, Y);
}

void TBasePanelModel::Invalidate() {
    if (m_view)
        m_view->Invalidate();
}

void TBasePanelModel::SetCursor(int32_t Cursor) {
    if (Cursor == m_cursor)
        return;
    m_cursor = Cursor;
    // The view hears of the cursor only when the shape actually changes.
    if (m_view)
        m_view->CursorChanged(Cursor);
}

} // namespace arranger
