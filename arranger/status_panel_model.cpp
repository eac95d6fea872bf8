/*
 * Models the lane headers and lays them out. Setters store a changed value and call viewChanged.
 * The user entry points (slider, buttons, rename) call change after the setter, so code that sets
 * values directly raises no change. TPeakHold keeps a level meter visible for a number of updates
 * after the last peak. The layout functions place the header's controls from its size and edge
 * width e.
 */
#include "arranger/status_panel_model.h"

#include "show/language_texts.h"
#include "show/text_format.h"

#include <algorithm>

namespace arranger {

namespace {

TRect placed(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TRect{left, top, left + width, top + height};
}

} // namespace

// Returns whether the meter shows. If HoldUpdates were 3: a peak returns true, then zero peaks
// return true, true and false, and the last one hides the meter.
bool TPeakHold::SetPeak(int32_t P) {
    if (P > 0) {
        m_meterVisible = true;
        m_counter = HoldUpdates;
        return true;
    }
    if (m_counter <= 0)
        return false;
    --m_counter;
    if (m_counter == 0) {
        m_meterVisible = false;
        return false;
    }
    return true;
}

void TPeakHold::Reset() {
    m_counter = 0;
    m_meterVisible = false;
}

TAudioStatusModel::TAudioStatusModel() {
    Reset();
}

void TAudioStatusModel::Reset() {
    // The letter follows Tag: Tag 0 gives A, and 1 gives B.
    m_title = show::LLStr(266) + " " + std::string(1, char('A' + Tag));
    m_volume = VolumeUnity;
    m_muted = false;
    viewChanged();
}

void TAudioStatusModel::SetVolume(int32_t Value) {
    const int32_t volume = std::clamp(Value, 0, VolumeMax);
    if (volume == m_volume)
        return;
    m_volume = volume;
    viewChanged();
}

void TAudioStatusModel::SetMuted(bool Value) {
    if (Value == m_muted)
        return;
    m_muted = Value;
    viewChanged();
}

void TAudioStatusModel::SliderMoved(int32_t Position) {
    SetVolume(Position);
    change();
}

void TAudioStatusModel::MuteClicked(bool Down) {
    SetMuted(Down);
    change();
}

TLaneStatusModel::TLaneStatusModel(TLaneStatusKind Kind) : m_kind(Kind) {
    Reset();
}

int32_t TLaneStatusModel::LaneNumber() const {
    // Slide headers start at Tag 8 and aux headers at Tag 24, each numbered from 1.
    return m_kind == TLaneStatusKind::Slide ? Tag - 7 : Tag - 23;
}

void TLaneStatusModel::Reset() {
    const int32_t text = m_kind == TLaneStatusKind::Slide ? 267 : 306;
    m_title = show::FormatText("%s %d", {show::LLStr(text), LaneNumber()});
    m_inActive = false;
    viewChanged();
}

void TLaneStatusModel::SetInActive(bool Value) {
    if (Value == m_inActive)
        return;
    m_inActive = Value;
    viewChanged();
}

void TLaneStatusModel::InActiveClicked(bool Down) {
    SetInActive(Down);
    change();
}

void TLaneStatusModel::ButtonClicked(int32_t ButtonTag) {
    if (OnClick)
        OnClick(*this, ButtonTag);
}

std::string TLaneStatusModel::RenameCaption() const {
    const int32_t text = m_kind == TLaneStatusKind::Slide ? 263 : 393;
    return show::FormatText("%s %d", {show::LLStr(text), LaneNumber()});
}

std::string TLaneStatusModel::RenamePrompt() const {
    return show::LLStr(264);
}

void TLaneStatusModel::Rename(const std::string& Text) {
    // The text is first fitted to TitleField; if the result equals the current title, no change is
    // raised.
    const std::string title = platform::StorableText(Text, TitleField);
    if (title == m_title)
        return;
    SetTitle(title);
    change();
}

TAudioHeaderLayout LayoutAudioHeader(int32_t W, int32_t H, int32_t e, bool MeterShown) {
    TAudioHeaderLayout layout;
    // Each row takes 20 pixels inside the edges, and four at most: H 50 with e 3 gives (50 - 6 -
    // 3) / 20 = 2 rows. Two or more rows show the slider and mute button, centred with y = 3 + 3 +
    // (50 - 6 - 34) / 2 = 11. The slider then sits at y 25, and the mute button 5 pixels right of
    // the slider.
    layout.Rows = std::min((H - 2 * e - 3) / 20, 4);
    if (layout.Rows >= 2) {
        layout.ShowMute = layout.ShowSlider = true;
        layout.ShowMeter = MeterShown;
        layout.ShowTitle = !MeterShown;
        layout.Place = layout.Rows == 2;
        const int32_t y = e + 3 + (H - 2 * e - 34) / 2;
        layout.Meter = placed(e + 4, y, W - 2 * e - 7, HeaderMeterHeight);
        layout.Title = placed(e + 10, y - 6, W - 2 * e - 13, HeaderTitleHeight);
        layout.Slider = placed(e + 4, y + 14, W - 2 * e - 33, HeaderSliderHeight);
        layout.Mute = placed(layout.Slider.Right + 5, y + 14, HeaderButtonSize, HeaderButtonSize);
        return layout;
    }
    layout.Place = true;
    // A header under 10 pixels tall inside its edges shows nothing; otherwise a single row holds
    // the meter or title.
    if (layout.Rows <= 0 && H - 2 * e < 10)
        return layout;
    layout.ShowMeter = MeterShown;
    layout.ShowTitle = !MeterShown;
    const int32_t y = e + (H - 2 * e - 8) / 2;
    layout.Meter = placed(e + 4, y, W - 2 * e - 7, HeaderMeterHeight);
    layout.Title = placed(e + 10, y - 6, W - 2 * e - 13, HeaderTitleHeight);
    return layout;
}

TLaneHeaderLayout LayoutLaneHeader(int32_t W, int32_t H, int32_t e) {
    TLaneHeaderLayout layout;
    const int32_t y = e + 3 + (H - 2 * e - 34) / 2;
    layout.Title = placed(e + 10, y - 6, W - 2 * e - 13, HeaderTitleHeight);
    // The buttons are placed from the right edge, so only the title's width follows W.
    layout.RangeButton = placed(W - e - 109, y + 14, HeaderWideButtonWidth, HeaderButtonSize);
    layout.JumpButton = placed(W - e - 75, y + 14, HeaderWideButtonWidth, HeaderButtonSize);
    layout.InActiveButton = placed(W - e - 24, y + 14, HeaderButtonSize, HeaderButtonSize);
    return layout;
}

} // namespace arranger
