#pragma once
// A wave replaced while the show is open (a take recorded over it, a copy
// saved over it): every sample that plays it reads it anew, as a sample of
// a project being opened would. It takes the new wave's length, format and
// waveform; a play range that reached the old wave's end (the sample
// played it whole) reaches the new wave's end, one that reaches past the
// new end ends there, and one inside both keeps its trim. A sample that
// grows stops before the next sample of its lane; its fade-out keeps its
// length. Unlike a project opened over a shorter wave, where the stored
// place is kept for the wave's return, this wave was replaced on purpose:
// the lane shows it as it now is.
//
// Threads: main thread, while no playback or render holds the lanes.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace engine {
class TMMWave;
}

namespace arranger {

class TAudioPanelModel;

/// Reads File anew for every sample of the audio lanes (AudioLane gives
/// lane 0..7) that plays it (SameWaveFile), redraws what changed and
/// rebuilds the waveform overview of a sample that shows it once
/// (BuildOverview). Returns how many samples changed their place or
/// length. A sample whose wave can no longer be read keeps its place and
/// stays silent, as at opening.
int32_t ReadReplacedWave(const std::function<TAudioPanelModel&(int32_t Lane)>& AudioLane,
                         const std::filesystem::path& File,
                         const std::function<void(engine::TMMWave&)>& BuildOverview);

} // namespace arranger
