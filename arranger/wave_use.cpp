/*
 * Counts, for each of the eight audio lanes, the samples whose file is the given one, and turns
 * those counts into the text of the message shown when a writer may not overwrite a placed wave.
 */
#include "arranger/wave_use.h"

#include "arranger/audio_panel_model.h"
#include "show/sample.h"

#include <system_error>

namespace arranger {

namespace fs = std::filesystem;

namespace {

constexpr int32_t AudioLanes = 8;

std::string laneUse(const TWaveUse& Use) {
    // For example, lane 2 with 3 samples gives "C (3 samples)", and exactly one sample gives the
    // singular.
    return std::string(1, char('A' + Use.Lane)) + " (" + std::to_string(Use.Samples) +
           (Use.Samples == 1 ? " sample)" : " samples)");
}

} // namespace

bool SameWaveFile(const std::string& Source, const std::string& Name) {
    std::error_code ec;
    // For an existing Name, equivalent compares the files themselves and returns false on error. A
    // Name that does not exist yet is compared by weakly canonical paths, and any error counts as
    // a different file.
    if (fs::exists(Name, ec))
        return fs::equivalent(Source, Name, ec);
    const fs::path a = fs::weakly_canonical(Source, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(Name, ec);
    return !ec && a == b;
}

std::vector<TWaveUse>
WaveUses(const std::function<const TAudioPanelModel&(int32_t Lane)>& AudioLane,
         const fs::path& File) {
    std::vector<TWaveUse> uses;
    // An empty path matches no sample, so the result is empty.
    if (File.empty())
        return uses;
    const std::string name = File.string();
    for (int32_t n = 0; n < AudioLanes; ++n) {
        const TAudioPanelModel& lane = AudioLane(n);
        TWaveUse use{n, 0};
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            if (const show::TSample* s = lane.GetSample(i);
                s && !s->FileName().empty() && SameWaveFile(s->FileName(), name))
                ++use.Samples;
        // Lanes with no matching sample are left out, so an empty result means the show does not
        // place the file.
        if (use.Samples > 0)
            uses.push_back(use);
    }
    return uses;
}

std::string WaveUseText(const std::vector<TWaveUse>& Uses) {
    if (Uses.empty())
        return {};
    std::string text = Uses.size() == 1 ? "audio lane " : "audio lanes ";
    for (std::size_t i = 0; i < Uses.size(); ++i) {
        if (i > 0)
            text += i + 1 == Uses.size() ? " and " : ", ";
        text += laneUse(Uses[i]);
    }
    return text;
}

std::string ShowUseOfWave(const std::function<const TAudioPanelModel&(int32_t Lane)>& AudioLane,
                          const fs::path& File) {
    return WaveUseText(WaveUses(AudioLane, File));
}

std::string PlacedWaveRefusal(const fs::path& File, const std::string& Use,
                              const std::string& Writer) {
    return "The show plays " + File.filename().string() + " on " + Use + ". The " + Writer +
           " needs a file of its own. Choose another name.";
}

} // namespace arranger
