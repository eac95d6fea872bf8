/*
 * Loads one aux cue into a working copy and spreads its relay mask, dimmer mask and other fields
 * over the dialog's controls. Apply folds the controls back into the copy and assigns it to the
 * lane's cue. Before that, Apply checks that the lane still holds the same cue object at that
 * index, so a cue that was deleted or replaced meanwhile is left alone. Show must run before
 * Apply.
 */
#include "arranger/aux_editor_model.h"

#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/stored_texts.h"

#include <algorithm>
#include <cstdio>

namespace arranger {

TAuxEditorModel::TAuxEditorModel(const show::TSettings& Settings) {
    const int32_t mode = Settings.clampedCueSignalMode();
    m_dimmersEnabled = mode == 2 || mode == 3;
}

TAuxButton TAuxEditorModel::RelayButton(int32_t I) {
    // Each row of three buttons uses three of a group of four bits. For example, i = 4 gives bit 1
    // + 4 = 5, letter F, at (45, 52).
    const int32_t bit = I % 3 + I / 3 * 4;
    return {bit, I % 3 * ButtonSize + 20, I / 3 * ButtonSize + 27, char('A' + bit)};
}

TAuxButton TAuxEditorModel::DimmerButton(int32_t J) {
    // Rows count upward from the bottom. For example, j = 5 gives bit 5, letter F, at (153, 77).
    return {J, J % 4 * ButtonSize + 128, 102 - J / 4 * ButtonSize, char('A' + J)};
}

std::string TAuxEditorModel::Caption() {
    return " " + show::LLStr(392);
}

bool TAuxEditorModel::Show(TAuxPanelModel& Lane, int32_t Index) {
    const show::TAuxCue* cue = Lane.GetCue(Index);
    if (!cue)
        return false;
    m_lane = &Lane;
    m_index = Index;
    m_original = cue;
    m_cue.Assign(cue);
    for (int32_t i = 0; i < RelayButtons; ++i)
        RelayDown[std::size_t(i)] = (m_cue.RelayMask >> RelayButton(i).Bit) & 1;
    for (int32_t j = 0; j < DimmerButtons; ++j)
        DimmerDown[std::size_t(j)] = (m_cue.DimmerMask >> j) & 1;
    CommandIndex = m_cue.RelayOn ? 0 : 1;
    Title = platform::cp1252ToUtf8(m_cue.Title);
    Freezed = m_cue.Freezed;
    // Integer division drops the last digit: a level of 47 gives position 4, which reads 0.4 V.
    LevelPosition = std::clamp(m_cue.Level / 10, 0, LevelSliderMax);
    RatePosition = std::clamp(m_cue.Rate, 0, RateSliderMax);
    return true;
}

int32_t TAuxEditorModel::RelayMask() const {
    int32_t mask = 0;
    for (int32_t i = 0; i < RelayButtons; ++i)
        if (RelayDown[std::size_t(i)])
            mask |= 1 << RelayButton(i).Bit;
    return mask;
}

int32_t TAuxEditorModel::DimmerMask() const {
    int32_t mask = 0;
    for (int32_t j = 0; j < DimmerButtons; ++j)
        if (DimmerDown[std::size_t(j)])
            mask |= 1 << j;
    return mask;
}

std::string TAuxEditorModel::LevelText() const {
    char buffer[32];
    // For example, position 37 reads "3.7 V".
    std::snprintf(buffer, sizeof buffer, "%d.%d V", LevelPosition / 10, LevelPosition % 10);
    return buffer;
}

std::string TAuxEditorModel::RateText() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d s", RatePosition);
    return buffer;
}

bool TAuxEditorModel::Apply() {
    if (!m_lane || m_lane->GetCue(m_index) != m_original)
        return false;
    m_cue.RelayMask = RelayMask();
    m_cue.DimmerMask = DimmerMask();
    m_cue.RelayOn = CommandIndex == 0;
    m_cue.Title = platform::StoredText(Title, show::AuxTitleField);
    m_cue.Freezed = Freezed;
    // The level is stored back at ten times the position, so position 37 stores 370.
    m_cue.Level = int16_t(std::clamp(LevelPosition, 0, LevelSliderMax) * 10);
    m_cue.Rate = std::clamp(RatePosition, 0, RateSliderMax);
    show::TAuxCue& target = *m_lane->GetCue(m_index);
    // The old end is read before the assignment, so the redraw reaches whichever of the old and
    // new ends lies further.
    const int32_t oldEnd = target.GetEndTime();
    target.Assign(&m_cue);
    m_lane->RedrawRange(target.Time, std::max(oldEnd, target.GetEndTime()));
    return true;
}

} // namespace arranger
