/*
 * Lays out time labels and a grid over a marker panel whose values are sample positions,
 * converting between samples and milliseconds with the time base (samples per second). Each change
 * of time base, text measurer, grid steps, display range or positive size reruns CalcGridWidth.
 * CalcGridWidth picks the label step, stores it for LabelText and LabelTicks, and sets the base
 * panel's grid width, raising OnGridChanged only when that width changes. A right-button drag
 * outside any mark zooms: MouseDown starts tracking, MouseMove reports the span through OnZooming,
 * and MouseUp with the right button ends it through OnZoomEnd.
 */
#include "cutter/time_ruler_model.h"

#include "arranger/time_panel_model.h"
#include "engine/mm_math.h"
#include "engine/mm_text.h"

#include <algorithm>
#include <cmath>

namespace cutter {

using namespace engine;

TCutterTimeRulerModel::TCutterTimeRulerModel() {
    SetUseMarkers(true);
    SetColor(ciLocator, 16711935);
    SetColor(ciMarkerA, 16776960);
    SetColor(ciMarkerB, 16776960);
}

// Gives whole milliseconds for a sample count, truncated toward zero; a time base below 1 counts
// as 1. At 44100, 66150 samples give 1500 ms.
int64_t TCutterTimeRulerModel::msOf(int64_t Samples) const { return Samples * 1000 / std::max(m_rate, 1); }

// The inverse of msOf, without rounding: 1500 ms at 44100 gives 66150.0 samples.
double TCutterTimeRulerModel::samplesOf(double Ms) const { return Ms * std::max(m_rate, 1) / 1000.0; }

void TCutterTimeRulerModel::SetTimeBase(int32_t SamplesPerSecond) {
    // Zero or negative rates, and a rate equal to the current one, leave the grid and the picture
    // as they are.
    if (SamplesPerSecond <= 0 || SamplesPerSecond == m_rate)
        return;
    m_rate = SamplesPerSecond;
    CalcGridWidth();
    Repaint();
}

void TCutterTimeRulerModel::SetTextWidthFunction(TTextWidthFunction Function) {
    m_textWidth = std::move(Function);
    CalcGridWidth();
    Repaint();
}

void TCutterTimeRulerModel::SetGridSteps(int32_t Value) {
    // Out-of-range values are clamped rather than refused, so 0 becomes 1 and 12 becomes 10.
    Value = std::clamp(Value, 1, 10);
    if (Value == m_gridSteps)
        return;
    m_gridSteps = Value;
    CalcGridWidth();
    Repaint();
}

void TCutterTimeRulerModel::SetBounds(int32_t Width, int32_t Height) {
    TMMMarkerPanelModel::SetBounds(Width, Height);
    // A zero or negative size keeps the last grid, since no labels could be fitted.
    if (Width > 0 && Height > 0)
        CalcGridWidth();
}

void TCutterTimeRulerModel::SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY) {
    TMMMarkerPanelModel::SetDisplayRange(MinX, MaxX, MinY, MaxY);
    CalcGridWidth();
}

std::string TCutterTimeRulerModel::LabelText(int32_t Ms) const {
    // The flag passed on is true only when the last computed label step is between 1 and 999 ms.
    return MsToTimeText(Ms, m_labelStepMs > 0 && m_labelStepMs < 1000);
}

void TCutterTimeRulerModel::CalcGridWidth() {
    // Until a text measurer is set nothing is computed, so m_labelStepMs stays 0 and LabelTicks
    // yields no ticks.
    if (!m_textWidth)
        return;
    // The label width is measured on the text for the display's end time, then enlarged by a fifth
    // for spacing: a measured 50 pixels counts as 60.
    const int64_t labelWidth = int64_t{m_textWidth(LabelText(int32_t(msOf(DispMaxX()))))} * 6 / 5;
    const int64_t available = int64_t{Width()} - 2 * BevelExtent();
    const int64_t span = msOf(int64_t{DispMaxX()} - DispMinX());
    const std::vector<int32_t>& steps = arranger::TTimePanelModel::MinutesSteps();
    int32_t step = steps.back();
    // Walks the step table from its last entry toward its first. It keeps the last entry whose
    // label count (span divided by step) times the label width stays under the available width.
    // With a 60000 ms span, 60-pixel labels and 600 pixels available, meeting 10000 then 5000
    // gives 6 labels (360 pixels), then 12 labels (720 pixels), so 10000 is kept. If the last
    // entry already fails, it stays chosen anyway.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if ((span / *it) * labelWidth >= available)
            break;
        step = *it;
    }
    m_labelStepMs = step;
    // Gives the grid width in samples: a 1000 ms step at 44100 with two grid steps gives 22050
    // samples per grid line.
    const float grid = float(samplesOf(step) / m_gridSteps);
    // An unchanged width ends here, so reruns that change nothing raise no OnGridChanged.
    if (grid == GridWidthX())
        return;
    SetGridWidthX(grid);
    if (OnGridChanged)
        OnGridChanged(this);
}

std::vector<TCutterTimeRulerModel::TLabelTick> TCutterTimeRulerModel::LabelTicks() const {
    std::vector<TLabelTick> ticks;
    if (m_labelStepMs <= 0)
        return ticks;
    const int64_t firstMs = msOf(DispMinX());
    const int64_t step = m_labelStepMs;
    // The first label at or after the display's start, on the step's grid.
    int64_t t = (firstMs + step - 1) / step * step;
    const int32_t endX = ValueToX(DispMaxX());
    // At most ten thousand ticks are made, whatever the span. The loop also stops at the first
    // tick whose column reaches the column of the display's end.
    for (; ticks.size() < 10000; t += step) {
        const int32_t x = ValueToX(NearestIntClamped(samplesOf(double(t))));
        if (x >= endX)
            break;
        ticks.push_back({x, int32_t(t)});
    }
    return ticks;
}

// Keeps zoom columns within 0..Width-2; a width under 2 gives column 0.
int32_t TCutterTimeRulerModel::zoomColumn(int32_t X) const { return std::clamp(X, 0, std::max(Width() - 2, 0)); }

void TCutterTimeRulerModel::ZoomSpan(int32_t& From, int32_t& To) const {
    From = std::min(m_zoomStartX, m_zoomEdgeX);
    To = std::max(m_zoomStartX, m_zoomEdgeX);
}

void TCutterTimeRulerModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (m_zooming)
        return;
    // A right press on a mark, or any press on a locked panel, falls through to the marker panel's
    // own handling.
    if (Button == TMouseButton::mbRight && !IsOverMark(X) && !Locked()) {
        m_zooming = true;
        m_zoomStartX = m_zoomEdgeX = zoomColumn(X);
        Repaint();
        TrackBegin();
        return;
    }
    TMMMarkerPanelModel::MouseDown(Button, Shift, X, Y);
}

void TCutterTimeRulerModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_zooming) {
        TMMMarkerPanelModel::MouseMove(Shift, X, Y);
        return;
    }
    const int32_t c = zoomColumn(X);
    if (c != m_zoomEdgeX) {
        m_zoomEdgeX = c;
        Repaint();
    }
    // Sent on every move, even when the column did not change, with both ends as panel values.
    // Start exceeds End when the drag goes leftward.
    if (OnZooming)
        OnZooming(this, XToValue(m_zoomStartX), XToValue(c));
}

void TCutterTimeRulerModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_zooming) {
        TMMMarkerPanelModel::MouseUp(Button, Shift, X, Y);
        return;
    }
    // Releasing any other button while zooming is swallowed, and the drag goes on until the right
    // button comes up.
    if (Button != TMouseButton::mbRight)
        return;
    m_zooming = false;
    Repaint();
    if (OnZoomEnd)
        OnZoomEnd(this, XToValue(m_zoomStartX), XToValue(zoomColumn(X)));
    TrackEnd();
}

} // namespace cutter
