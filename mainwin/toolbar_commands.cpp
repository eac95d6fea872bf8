/*
 * Carries out the tool bar's arranger commands on the arranger model, its editing and the
 * settings, and tells the main window through the callbacks in TToolbarActions. Each callback is
 * checked before it is called, so an empty one is skipped. Zooming reads the horizontal scroll
 * panel's slider range, scales it around the locator, lets the arranger limit it and writes it
 * back.
 */
#include "mainwin/toolbar_commands.h"

#include "arranger/scroll_panel_model.h"
#include "engine/mm_mul_div.h"

#include <algorithm>
#include <utility>

namespace mainwin {

// With L 100, From 0, To 300, zooming in scales the sides 100 and 200 to 66 and 133, giving
// 34..233.
void ZoomAroundLocator(int32_t L, TZoom Zoom, int32_t& From, int32_t& To) {
    const int32_t Num = Zoom == TZoom::In ? 2 : 3;
    const int32_t Den = Zoom == TZoom::In ? 3 : 2;
    const int32_t Left = engine::MulDiv32(L - From, Num, Den);
    const int32_t Right = engine::MulDiv32(To - L, Num, Den);
    From = L - Left;
    To = L + Right;
}

int32_t CommentTop(int32_t Top, int32_t Height, int32_t TextHeight) {
    // Top 1, Height 20 and text 12 give 5; a text 30 high gives 1 rather than -4, so the top line
    // stays visible.
    return std::max(Top, Top + (Height - TextHeight) / 2);
}

TToolbarCommands::TToolbarCommands(arranger::TArrangerModel& Arranger,
                                   arranger::TArrangerEditing& Editing, show::TSettings& Settings,
                                   TToolbarActions Actions)
    : m_arranger(Arranger), m_editing(Editing), m_settings(Settings),
      m_actions(std::move(Actions)) {}

void TToolbarCommands::zoom(TZoom Zoom) {
    arranger::TScrollPanelModel& Scroll = *m_arranger.Parts().HorScrollPanel;
    int32_t From = Scroll.SliderMin();
    int32_t To = Scroll.SliderMax();
    ZoomAroundLocator(m_arranger.Locator(), Zoom, From, To);
    // The range is limited before it is set, so the slider only ever receives the limited range.
    m_arranger.LimitZoomRange(From, To);
    Scroll.SetSliderRange(From, To);
    if (m_actions.ProjectModified)
        m_actions.ProjectModified();
}

void TToolbarCommands::ZeroButtonClick() {
    arranger::TScrollPanelModel& Scroll = *m_arranger.Parts().HorScrollPanel;
    // The span is kept, so the zoom level stays while the view jumps to 0.
    const int32_t Span = Scroll.SliderMax() - Scroll.SliderMin();
    Scroll.SetSliderRange(0, Span);
    m_arranger.LocateTo(0);
}

void TToolbarCommands::BtnSelectToEndClick() {
    const int32_t From = m_arranger.Locator();
    const int32_t To = m_settings.clampedMaxArrangerTime();
    // Every lane gets the same range, from the locator to the clamped end of the time line.
    for (int32_t I = 0; I < arranger::LaneCount; ++I)
        m_arranger.Lane(I).AddTimeRangeToSelection(From, To);
}

void TToolbarCommands::BtnMagnetClick(bool MagnetDown, bool GridDown) {
    m_settings.SnapToMarker = MagnetDown;
    m_settings.SnapToEvent = MagnetDown;
    m_settings.SnapToGrid = GridDown;
    m_settings.DrawGrid = GridDown;
    if (m_actions.ApplyOptions)
        m_actions.ApplyOptions();
    if (m_actions.ProjectModified)
        m_actions.ProjectModified();
}

void TToolbarCommands::btnEditModeClick() {
    m_editing.Commands().EditModus1Click();
}

bool TToolbarCommands::EditMode() const {
    // Only audio lane 0 is asked; the other lanes are taken to share its mode.
    return m_arranger.AudioLane(0).EditMode();
}

void TToolbarCommands::MarkerFindItemClick() {
    m_editing.Commands().FindMarker1Click();
    if (m_actions.ProjectModified)
        m_actions.ProjectModified();
}

void TToolbarCommands::MarkerAddItemClick() {
    arranger::TEditTarget& Edit = m_editing.Edit();
    Edit.EditIndex = -1;
    Edit.MarkerPopupTime = m_arranger.Locator();
    m_editing.Commands().AddMarker1Click();
}

} // namespace mainwin
