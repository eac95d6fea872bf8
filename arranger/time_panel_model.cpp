/*
 * Keeps the ruler's label step and grid width in step with the shown range, the panel size and the
 * label font, and runs right-button zoom drags. CalcGridWidth reruns when the range, size, grid
 * steps or text-width function change, and LabelTicks lays out labels from the grid width it sets.
 * A zoom runs from MouseDown through MouseMove to MouseUp or CancelMode, with m_zooming as its
 * state and TrackBegin paired with TrackEnd.
 */
#include "arranger/time_panel_model.h"

#include "arranger/time_mapping.h"
#include "engine/mm_math.h"
#include "show/show_utils.h"

#include <algorithm>
#include <cmath>

namespace arranger {

// Ascending, because CalcGridWidth scans it from the back; built once on the first call, so the
// returned reference stays valid.
const std::vector<int32_t>& TTimePanelModel::SecondsSteps() {
    static const std::vector<int32_t> steps{
        1,     2,     5,      10,     20,     50,      100,     200,     500,     1000,     2000,    5000,
        10000, 20000, 50000,  100000, 200000, 500000,  1000000, 2000000, 5000000, 10000000, 20000000};
    return steps;
}

const std::vector<int32_t>& TTimePanelModel::MinutesSteps() {
    static const std::vector<int32_t> steps{
        1,     2,     5,     10,     20,     50,     100,     200,     500,     1000,     2000,    5000,
        10000, 30000, 60000, 120000, 300000, 600000, 1800000, 3600000, 7200000, 18000000, 36000000};
    return steps;
}

TTimePanelModel::TTimePanelModel() = default;

void TTimePanelModel::SetTextWidthFunction(TTextWidthFunction Function) {
    m_textWidth = std::move(Function);
    CalcGridWidth();
    Invalidate();
}

void TTimePanelModel::SetSecmode(bool Value) {
    if (Value == m_secmode)
        return;
    m_secmode = Value;
    Invalidate();
}

void TTimePanelModel::SetMilliSec(bool Value) {
    if (Value == m_milliSec)
        return;
    m_milliSec = Value;
    Invalidate();
}

void TTimePanelModel::SetGridSteps(int32_t Value) {
    if (Value == m_gridSteps)
        return;
    // The comparison is made before clamping; values outside 1..10 are held, so 0 becomes 1.
    m_gridSteps = std::clamp(Value, 1, 10);
    CalcGridWidth();
    Invalidate();
}

void TTimePanelModel::SetZoomColor(TColor Value) {
    if (Value == m_zoomColor)
        return;
    m_zoomColor = Value;
    Invalidate();
}

void TTimePanelModel::SetGridWidth(float) {}

std::string TTimePanelModel::LabelText(int32_t Time) const {
    return show::MsToText(Time, m_secmode, m_milliSec);
}

int32_t TTimePanelModel::LabelWidth() const {
    if (!m_textWidth)
        return 0;
    // A 50-pixel label text gives a width of 60.
    return m_textWidth(LabelText(DispMax())) * 6 / 5;
}

void TTimePanelModel::CalcGridWidth() {
    if (!m_textWidth)
        return;
    const int64_t labelWidth = LabelWidth();
    const int64_t available = int64_t{Width()} - 2 * BevelExtent();
    const int64_t span = int64_t{DispMax()} - DispMin();
    const std::vector<int32_t>& steps = m_secmode ? SecondsSteps() : MinutesSteps();
    int32_t step = steps.back();
    // Walks down from the largest step, taking each one whose label count times label width stays
    // below the available width and stopping at the first that does not. For example, span 10000,
    // label width 50 and 500 pixels accept 2000 (5 labels, 250 pixels) and stop at 1000 (10
    // labels, 500). If even the largest step fails, it is kept.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if ((span / *it) * labelWidth >= available)
            break;
        step = *it;
    }
    m_labelStep = step;
    const float grid = float(step) / float(m_gridSteps);
    if (grid == GridWidth())
        return;
    TBasePanelModel::SetGridWidth(grid);
    if (OnGridChanged)
        OnGridChanged(*this);
}

std::vector<TTimePanelModel::TLabelTick> TTimePanelModel::LabelTicks() const {
    std::vector<TLabelTick> ticks;
    const double step = double(m_gridSteps) * GridWidth();
    const double labels = std::trunc((double(DispMax()) - DispMin()) / step);
    // Also rejects the NaN from a zero grid width and a negative span.
    if (!(labels >= 0))
        return ticks;
    // The first multiple of step strictly above DispMin: DispMin 1500 with step 1000 gives 2000,
    // DispMin 2000 gives 3000, and DispMin -1500 gives 0 because fmod keeps the dividend's sign.
    const double first = std::nearbyint(step - std::fmod(double(DispMin()), step) + DispMin());
    const int32_t endX = TimeToX(DispMax());
    for (double i = 0; i <= labels; ++i) {
        const int32_t t = engine::NearestIntClamped(first + std::nearbyint(i * step));
        const int32_t x = TimeToX(t);
        // No tick is placed at or beyond DispMax's column.
        if (x >= endX)
            break;
        ticks.push_back({x, t});
    }
    return ticks;
}

void TTimePanelModel::RangeChanged() {
    // The grid is recomputed before the base class handles the range change.
    CalcGridWidth();
    TBasePanelModel::RangeChanged();
}

void TTimePanelModel::Resized() {
    if (Width() > 0 && Height() > 0) {
        CalcGridWidth();
        Invalidate();
    }
}

int32_t TTimePanelModel::zoomColumn(int32_t X) const {
    // Width 200 gives columns 0..198, and a width below 2 gives 0; the start column of a drag is
    // not held this way.
    return std::clamp(X, 0, std::max(Width() - 2, 0));
}

void TTimePanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (m_zooming)
        return; // other buttons wait until the zoom ends
    // Only a right-button press that is not over a mark starts a zoom; every other press goes to
    // the base class.
    if (Button == TMouseButton::mbRight && !IsOverMark(X)) {
        m_zooming = true;
        m_zoomStartX = X;
        m_zoomEdgeX = X;
        Invalidate();
        TrackBegin();
        return;
    }
    TBasePanelModel::MouseDown(Button, Shift, X, Y);
}

void TTimePanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (m_zooming) {
        const int32_t c = zoomColumn(X);
        if (c != m_zoomEdgeX) {
            m_zoomEdgeX = c;
            Invalidate();
        }
        // Fires on every move, even when the column did not change, with the unheld start column
        // and the held edge column.
        if (OnZooming)
            OnZooming(*this, XToTime(m_zoomStartX), XToTime(c));
        return;
    }
    SetCursor(crZoomSlot);
    TBasePanelModel::MouseMove(Shift, X, Y);
}

void TTimePanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_zooming) {
        TBasePanelModel::MouseUp(Button, Shift, X, Y);
        return;
    }
    // Releasing any other button leaves the zoom running.
    if (Button != TMouseButton::mbRight)
        return;
    m_zooming = false;
    Invalidate();
    if (OnZoomEnd)
        OnZoomEnd(*this, XToTime(m_zoomStartX), XToTime(zoomColumn(X)));
    TrackEnd();
}

void TTimePanelModel::CancelMode(int32_t X, int32_t Y) {
    if (m_zooming)
        MouseUp(TMouseButton::mbRight, 0, X, Y);
    else
        TBasePanelModel::CancelMode(X, Y);
}

void TTimePanelModel::ZoomSpan(int32_t& From, int32_t& To) const {
    From = std::min(m_zoomStartX, m_zoomEdgeX);
    To = std::max(m_zoomStartX, m_zoomEdgeX);
}

} // namespace arranger
