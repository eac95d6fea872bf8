/*
 * Copies one audio lane's volume, pan, mute and title into editable fields, clamps the edits, and
 * on Apply writes them to the lane and its header. Until Show has given it a lane, Apply does
 * nothing.
 */
#include "arranger/audio_track_model.h"

#include "engine/mm_mul_div.h"
#include "engine/mm_text.h"
#include "show/language_texts.h"
#include "show/stored_texts.h"

#include <algorithm>

namespace arranger {

void TAudioTrackModel::Show(TAudioPanelModel& Lane, TAudioStatusModel* Header) {
    m_lane = &Lane;
    m_header = Header;
    Volume = Lane.Volume();
    // The lane's pan reaches 32768 but PanMax is 32767, so full right comes in one step short.
    Panning = std::clamp(Lane.Panning(), PanMin, PanMax);
    Muted = Lane.Muted();
    Title = Lane.Title();
}

std::string TAudioTrackModel::Caption() const {
    // Without a lane the letter is "A". The clamp keeps the letter within A..Z.
    const int32_t lane = m_lane ? m_lane->TrackNumber() : 0;
    return " KALEON  " + show::LLStr(266) + " " + char('A' + std::clamp(lane, 0, 25));
}

void TAudioTrackModel::SetVolume(int32_t Value) {
    Volume = std::clamp(Value, 0, VolumeMax);
}

void TAudioTrackModel::SetPanning(int32_t Value) {
    Panning = std::clamp(Value, PanMin, PanMax);
}

void TAudioTrackModel::Reset() {
    Volume = VolumeUnity;
    Panning = 0;
}

std::string TAudioTrackModel::LevelText() const {
    int32_t left = 0;
    int32_t right = 0;
    // BalanceToLevels splits volume and pan into a left and a right level, each shown in dB
    // against unity.
    engine::BalanceToLevels(VolumeMax, Volume, Panning, left, right);
    return engine::LevelToDbText(left, VolumeUnity, 1) + "    " +
           engine::LevelToDbText(right, VolumeUnity, 1);
}

void TAudioTrackModel::Apply() {
    if (!m_lane)
        return;
    m_lane->SetVolume(Volume);
    m_lane->SetPanning(Panning);
    m_lane->SetMuted(Muted);
    // The title is converted once, and the same stored text goes to both the lane and the header.
    const std::string title = platform::StorableText(Title, show::LaneTitleField);
    m_lane->SetTitle(title);
    if (m_header) {
        m_header->SetVolume(Volume);
        m_header->SetMuted(Muted);
        m_header->SetTitle(title);
    }
}

} // namespace arranger
