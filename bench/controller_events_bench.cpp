// The main window compiles the show into controller events whenever
// playback starts after an edit, so compiling a 2-hour show of 5000 slide
// cues on 16 projectors (with aux cues and trigger markers) must stay well
// below what a user notices at the start button. The cue-word writer then
// reads the list on the audio thread, one word per 50 ms of show.
#include "control/controller_events.h"
#include "control/testing/compiled_show.h"

#include <benchmark/benchmark.h>

namespace {

using control::testing::TCompiledShow;

constexpr int32_t kShowLength = 2 * 3600 * 1000; // ms

const TCompiledShow& twoHourShow() {
    static const TCompiledShow show({.Show = {.Seed = 1, .CueCount = 5000, .Duration = kShowLength},
                                     .AuxCueCount = 500,
                                     .MarkerCount = 50});
    return show;
}

void CompileTwoHourShow(benchmark::State& state) {
    const TCompiledShow& show = twoHourShow();
    int64_t events = 0;
    for (auto _ : state) {
        control::TKlx3List list(show.Show.ListPointers(), show.Aux, &show.Markers);
        events = list.Count();
        benchmark::DoNotOptimize(list);
    }
    state.counters["events"] = double(events);
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(CompileTwoHourShow)->Unit(benchmark::kMillisecond);

/// Every cue word of the whole show, as the running writer asks for them.
void CueWordsOfTwoHourShow(benchmark::State& state) {
    const TCompiledShow& show = twoHourShow();
    control::TKlx3List list(show.Show.ListPointers(), show.Aux, &show.Markers);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int32_t t = 0; t < kShowLength; t += 50)
            sum += list.CueWordAt(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kShowLength / 50));
}
BENCHMARK(CueWordsOfTwoHourShow)->Unit(benchmark::kMillisecond);

} // namespace
