// The messages that name the waves a read found changed since the save:
// shorter than their samples, or of another sample rate than the show's;
// and those whose samples it could not load.
#include "control/show_file.h"

#include "engine/mm_text.h"
#include "show/language_texts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace control {

namespace {

/// Waves named one a line; the rest are counted.
constexpr std::size_t NamedWaves = 12;

} // namespace

// Merges the entries by File, in order of first appearance, so a file listed for several samples
// gives one line with the first entry's WaveMs and the largest PlacedMs of all. Two entries for
// one file placed to 5000 and 8000 ms give one line ending at 8000. With no entries the result is
// an empty string, so a caller can tell there is nothing to show.
std::string ShorterWavesText(const std::vector<TShorterWave>& Waves) {
    // Each wave once, with the farthest any of its samples reaches.
    std::vector<TShorterWave> waves;
    for (const TShorterWave& wave : Waves) {
        const auto same = std::find_if(waves.begin(), waves.end(), [&](const TShorterWave& Other) {
            return Other.File == wave.File;
        });
        if (same == waves.end())
            waves.push_back(wave);
        else
            same->PlacedMs = std::max(same->PlacedMs, wave.PlacedMs);
    }
    if (waves.empty())
        return {};
    // The heading counts the merged files, not the entries: three entries for two files read "2
    // wave files...".
    std::string text = waves.size() == 1
                           ? "1 wave file is shorter than its place in the show:"
                           : std::to_string(waves.size()) +
                                 " wave files are shorter than their places in the show:";
    // At most NamedWaves (12) files are named; with 15 files, 12 are named and a last line reads
    // "and 3 more".
    for (std::size_t i = 0; i < std::min(waves.size(), NamedWaves); ++i)
        text += "\n" + waves[i].File + " holds " + engine::MsToTimeTextMs(waves[i].WaveMs) +
                ", the show plays it to " + engine::MsToTimeTextMs(waves[i].PlacedMs);
    if (waves.size() > NamedWaves)
        text += "\nand " + std::to_string(waves.size() - NamedWaves) + " more";
    text += "\nThe samples keep their places and lengths and play silence past the ends of "
            "these waves. Saving keeps them so: they play whole again once the whole waves are "
            "back.";
    return text;
}

// Keeps the first entry for each File and drops later ones, so each file's WaveRate is the one
// first listed; the show's rate in the heading is read from the first kept entry only.
std::string OtherRateWavesText(const std::vector<TOtherRateWave>& Waves) {
    std::vector<TOtherRateWave> waves;
    for (const TOtherRateWave& wave : Waves)
        if (std::none_of(waves.begin(), waves.end(),
                         [&](const TOtherRateWave& Other) { return Other.File == wave.File; }))
            waves.push_back(wave);
    if (waves.empty())
        return {};
    const std::string showRate = std::to_string(waves.front().ShowRate) + " Hz";
    std::string text = waves.size() == 1
                           ? "1 wave file has another sample rate than the show's " + showRate + ":"
                           : std::to_string(waves.size()) +
                                 " wave files have another sample rate than the show's " +
                                 showRate + ":";
    for (std::size_t i = 0; i < std::min(waves.size(), NamedWaves); ++i)
        text += "\n" + waves[i].File + " has " + std::to_string(waves[i].WaveRate) + " Hz";
    if (waves.size() > NamedWaves)
        text += "\nand " + std::to_string(waves.size() - NamedWaves) + " more";
    text += "\nThe show converts these waves to its rate as it plays them.";
    return text;
}

// Unlike the other two, this always returns text: Count is written as given, not counted from
// Waves, and an empty Waves gives just the heading line. Entries merge by File, keeping the first
// Reason and counting their samples; all entries with an empty File merge into one line shown as
// "(no wave named)".
std::string UnloadedWavesText(int32_t Count, const std::vector<TUnloadedWave>& Waves) {
    // Each wave once, with its first reason and its number of samples.
    std::vector<std::pair<TUnloadedWave, int32_t>> waves;
    for (const TUnloadedWave& wave : Waves) {
        const auto same = std::find_if(waves.begin(), waves.end(),
                                       [&](const auto& Other) { return Other.first.File == wave.File; });
        if (same == waves.end())
            waves.push_back({wave, 1});
        else
            ++same->second;
    }
    std::string text = std::to_string(Count) + " " + show::LLStr(268);
    for (std::size_t i = 0; i < std::min(waves.size(), NamedWaves); ++i) {
        const auto& [wave, samples] = waves[i];
        text += "\n" + (wave.File.empty() ? std::string("(no wave named)") : wave.File) + ": " + wave.Reason;
        // A file is followed by its sample count only when more than one sample used it.
        if (samples > 1)
            text += " (" + std::to_string(samples) + " samples)";
    }
    if (waves.size() > NamedWaves)
        text += "\nand " + std::to_string(waves.size() - NamedWaves) + " more";
    return text;
}

} // namespace control
