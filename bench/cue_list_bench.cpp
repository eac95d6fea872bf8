// The time-code track export asks every projector's state every 40 ms over
// the whole show: for a 2-hour show of 5000 slide cues that is 180,000
// frames of 16 states. Each state is a bisection into the projector's cue
// list, so the cost per state grows with the logarithm of the cue count;
// the scaling benchmark shows it (BigO) from 1,000 to 64,000 cues.
#include "show/show_snapshot.h"
#include "show/testing/generated_show.h"

#include <benchmark/benchmark.h>

namespace {

using show::testing::TGeneratedShow;

constexpr int32_t kShowLength = 2 * 3600 * 1000; // ms
constexpr int32_t kFrame = 40;                   // ms between track frames

const TGeneratedShow& twoHourShow() {
    static const TGeneratedShow show({.Seed = 1, .CueCount = 5000, .Duration = kShowLength});
    return show;
}

/// Every projector's state at every frame of the show, through StateAt(p, t).
template <class StateAt> void exportFrames(benchmark::State& state, StateAt stateAt) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t t = 0; t < kShowLength; t += kFrame)
            for (int32_t p = 0; p < show::ProjectorCount; ++p) {
                const show::TProjectorState s = stateAt(p, t);
                sum += s.Brightness + s.Slot + s.Snap;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kShowLength / kFrame) * show::ProjectorCount);
}

/// From the published snapshot (the export and the audio-thread readers).
void TrackExportFromSnapshot(benchmark::State& state) {
    const auto snapshot =
        show::MakeShowSnapshot(twoHourShow().ListPointers(), twoHourShow().Curves);
    exportFrames(state, [&](int32_t p, int32_t t) { return snapshot->ProjectorStateAt(p, t); });
}
BENCHMARK(TrackExportFromSnapshot)->Unit(benchmark::kMillisecond);

/// Through the cue lists over the cues (the main thread's path).
void TrackExportFromCueLists(benchmark::State& state) {
    const TGeneratedShow& show = twoHourShow();
    show::CurveTable = show.Curves;
    exportFrames(state, [&](int32_t p, int32_t t) {
        return show.Lists[std::size_t(p)].ProjectorStateAt(t);
    });
}
BENCHMARK(TrackExportFromCueLists)->Unit(benchmark::kMillisecond);

/// Frames of the export over a 2-hour show of N cues: per-state cost
/// against N. A scan through the list would grow 64-fold over the range.
void StateLookupScaling(benchmark::State& state) {
    const int32_t cues = int32_t(state.range(0));
    const TGeneratedShow show({.Seed = 7, .CueCount = cues, .Duration = kShowLength});
    const auto snapshot = show::MakeShowSnapshot(show.ListPointers(), show.Curves);
    int32_t t = 0;
    for (auto _ : state) {
        for (int32_t p = 0; p < show::ProjectorCount; ++p)
            benchmark::DoNotOptimize(snapshot->ProjectorStateAt(p, t));
        t = (t + kFrame) % kShowLength;
    }
    state.SetItemsProcessed(state.iterations() * show::ProjectorCount);
    state.SetComplexityN(cues);
}
BENCHMARK(StateLookupScaling)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oLogN);

/// The arranger's rebuild after an edit: 16 lists sorted and timed, then
/// the snapshot copied and published.
void RebuildAndPublish(benchmark::State& state) {
    TGeneratedShow show({.Seed = 1, .CueCount = 5000, .Duration = kShowLength});
    show::TShowSnapshotStore store;
    for (auto _ : state) {
        show.Rebuild();
        store.Publish(show::MakeShowSnapshot(show.ListPointers(), show.Curves));
    }
}
BENCHMARK(RebuildAndPublish)->Unit(benchmark::kMillisecond);

} // namespace
