#pragma once
// TAudioTrackModel: the audio track dialog without its window: volume, pan,
// mute and title of one audio lane, mirrored on the lane's header. OK goes
// through the lane's own setters, which rebuild the samples' gains through
// atomics the mixer reads, so it is safe while the lane plays. Main thread.

#include "arranger/audio_panel_model.h"
#include "arranger/status_panel_model.h"

#include <cstdint>
#include <string>

namespace arranger {

class TAudioTrackModel {
public:
    static constexpr int32_t VolumeMax = 32768;
    static constexpr int32_t VolumeUnity = 16384;
    static constexpr int32_t PanMin = -32768;
    static constexpr int32_t PanMax = 32767;

    /// Takes the lane's volume, pan, mute and title. Lane number (0..7) is
    /// the lane's track number.
    void Show(TAudioPanelModel& Lane, TAudioStatusModel* Header);
    /// " KALEON  " + language text 266 + " " + "A" + lane number.
    std::string Caption() const;

    // The controls (the sliders' positions are kept exactly).
    int32_t Volume = VolumeUnity;
    int32_t Panning = 0;
    bool Muted = false;
    std::string Title; ///< UTF-8, as the lane keeps it

    void SetVolume(int32_t Value);
    void SetPanning(int32_t Value);
    /// Volume unity, pan in the middle.
    void Reset();

    /// The levels the two sides get from volume and pan, against unity
    /// with one decimal: "0.0    -2.3".
    std::string LevelText() const;

    /// OK: the lane's volume, pan, mute and title, and the header's volume,
    /// mute and title.
    void Apply();

private:
    TAudioPanelModel* m_lane = nullptr;
    TAudioStatusModel* m_header = nullptr;
};

} // namespace arranger
