/*
 * Property setters store a value and redraw the shown range only when it changed. RedrawRange is
 * the single way a redraw reaches the lane window and the OnSpanChanged listeners.
 */
#include "arranger/lane_panel_model.h"

namespace arranger {

void TLanePanelModel::SetTitle(const std::string& Value) {
    storeAndRedraw(m_title, Value);
}

void TLanePanelModel::SetDrawTitle(bool Value) {
    storeAndRedraw(m_drawTitle, Value);
}

void TLanePanelModel::SetColor(engine::TColor Value) {
    storeAndRedraw(m_color, Value);
}

void TLanePanelModel::SetGridWidth(float G) {
    const float old = GridWidth();
    // The comparison is made after the base setter runs, so a value the base leaves unchanged
    // triggers no redraw.
    TElementLaneModel::SetGridWidth(G);
    if (GridWidth() != old)
        RedrawShownRange();
}

void TLanePanelModel::SetDrawGrid(bool Value) {
    if (Value == DrawGrid())
        return;
    TElementLaneModel::SetDrawGrid(Value);
    RedrawShownRange();
}

void TLanePanelModel::SetDisplayRange(int32_t Min, int32_t Max) {
    if (Min == DispMin() && Max == DispMax())
        return;
    TElementLaneModel::SetDisplayRange(Min, Max);
    RedrawShownRange();
}

void TLanePanelModel::RedrawRange(int32_t From, int32_t To) {
    // While the lane is being destroyed, neither the view nor the listeners are called.
    if (Destroying())
        return;
    if (m_laneView)
        m_laneView->RedrawRange(From, To);
    if (OnSpanChanged)
        OnSpanChanged(*this, From, To);
}

} // namespace arranger
