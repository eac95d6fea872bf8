#pragma once
// Where the show places a wave: the audio lanes whose samples play it.
// Whatever writes a wave file (a render, the recorder, a conversion) asks
// first, so no wave the user placed is written over without a word.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace arranger {

class TAudioPanelModel;

/// The same file: an existing Name is compared with the file itself
/// (links and other spellings included), a new one by its canonical path.
bool SameWaveFile(const std::string& Source, const std::string& Name);

/// The samples of one audio lane that play a wave.
struct TWaveUse {
    int32_t Lane = 0; ///< 0..7
    int32_t Samples = 0;
    bool operator==(const TWaveUse&) const = default;
};

/// The lanes, in order, whose samples play File (SameWaveFile); AudioLane
/// gives lane 0..7.
std::vector<TWaveUse>
WaveUses(const std::function<const TAudioPanelModel&(int32_t Lane)>& AudioLane,
         const std::filesystem::path& File);

/// How the show places a wave, for a message: "audio lane C (2 samples)",
/// "audio lanes A (1 sample) and C (3 samples)"; empty for none.
std::string WaveUseText(const std::vector<TWaveUse>& Uses);
/// WaveUseText of WaveUses: how the show places File, empty for none.
std::string ShowUseOfWave(const std::function<const TAudioPanelModel&(int32_t Lane)>& AudioLane,
                          const std::filesystem::path& File);

/// Why a file the show places (Use, from WaveUseText) cannot take what
/// Writer writes anew ("mixdown", "temporary wave"): "The show plays
/// song.wav on audio lane C (1 sample). The mixdown needs a file of its
/// own. Choose another name."
std::string PlacedWaveRefusal(const std::filesystem::path& File, const std::string& Use,
                              const std::string& Writer);

} // namespace arranger
