#include "arranger/replaced_wave.h"

#include "arranger/arranger_parts.h"
#include "arranger/audio_panel_model.h"
#include "arranger/wave_use.h"
#include "engine/wave_io.h"
#include "show/sample.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>

namespace arranger {

namespace {

/// Reads the sample's wave anew and places it as the header says; true when
/// its place or length changed. NextStart: where the lane's next sample
/// starts (INT32_MAX for none).
bool readAnew(show::TSample& Sample, int32_t NextStart) {
    const int32_t start = Sample.Start();
    const int32_t endTime = Sample.GetEndTime();
    const int32_t fadeIn = Sample.FadeInEnd() - start;
    const int32_t fadeOut = endTime - Sample.FadeOutStart();
    const int32_t playStart = Sample.GetStartPosMs();
    const int32_t playEnd = Sample.GetEndPosMs();
    const bool wholeTail = playEnd >= Sample.GetEditedLengthMs();
    const std::string name = Sample.FileName();
    // A wave that does not read keeps the sample as it is: silent when it
    // plays, its place kept for a save, as at opening.
    if (!engine::IsValidWaveFile(name))
        return false;

    Sample.SetOpen(false);
    // The same name over a file of the same size would be taken as the file
    // already read: the name goes first.
    Sample.SetFileName("");
    Sample.SetFileName(name);
    const int32_t length = Sample.GetEditedLengthMs();
    const int32_t newStart = playStart < length ? playStart : 0;
    int32_t newEnd = wholeTail ? length : std::min(playEnd, length);
    // Grown, it stops before the next sample: lanes never overlap.
    if (NextStart != INT32_MAX)
        newEnd = std::min<int64_t>(newEnd, int64_t{newStart} + NextStart - start);
    Sample.SetStartPosMs(newStart);
    Sample.SetEndPosMs(newEnd);
    const int32_t newEndTime = Sample.GetEndTime();
    Sample.SetTimes(start, start + fadeIn, newEndTime - fadeOut);
    Sample.BuildEnvelope();
    return newStart != playStart || newEndTime != endTime;
}

} // namespace

int32_t ReadReplacedWave(const std::function<TAudioPanelModel&(int32_t Lane)>& AudioLane,
                         const std::filesystem::path& File,
                         const std::function<void(engine::TMMWave&)>& BuildOverview) {
    int32_t changed = 0;
    std::set<std::string> overviews;
    for (int32_t n = 0; n < AudioLaneCount; ++n) {
        TAudioPanelModel& lane = AudioLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i) {
            show::TSample* sample = lane.GetSample(i);
            if (!sample || sample->FileName().empty() || !SameWaveFile(sample->FileName(), File.string()))
                continue;
            const int32_t oldEnd = sample->GetEndTime();
            const show::TSample* next = lane.GetSample(i + 1);
            try {
                if (readAnew(*sample, next ? next->Start() : INT32_MAX))
                    ++changed;
                if (sample->ShowWaveform && BuildOverview && overviews.insert(sample->FileName()).second)
                    BuildOverview(*sample);
            } catch (const std::exception&) {
                // An overview that cannot be made shows none; the sample
                // keeps its flag.
            }
            lane.RedrawRange(sample->Start(), std::max(oldEnd, sample->GetEndTime()));
        }
    }
    return changed;
}

} // namespace arranger
