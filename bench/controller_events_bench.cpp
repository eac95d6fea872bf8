// The main window compiles the show into controller events whenever
// playback starts after an edit, so compiling a 2-hour show of 5000 slide
// cues on 16 projectors (with aux cues and trigger markers) must stay well
// below what a user notices at the start button. The cue-word writer then
// reads the list on the audio thread, one word per 50 ms of show.
#include "control/controller_events.h"
#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/aux_list.h"
#include "show/testing/generated_show.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using show::testing::TGeneratedShow;

constexpr int32_t kShowLength = 2 * 3600 * 1000; // ms

struct BenchShow {
    TGeneratedShow Cues{{.Seed = 1, .CueCount = 5000, .Duration = kShowLength}};
    std::vector<std::unique_ptr<show::TAuxCue>> AuxCues;
    show::TAuxList Aux;
    engine::TMMMarkerList Markers;

    BenchShow() {
        std::mt19937 rng(1);
        auto between = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        for (int32_t n = 0; n < 500; ++n) {
            auto c = std::make_unique<show::TAuxCue>();
            c->SetTime(between(0, kShowLength));
            c->RelayMask = between(0, 0xFFFF);
            c->RelayOn = between(0, 1) == 1;
            c->DimmerMask = between(0, 1) == 1 ? between(1, 0xFFFF) : 0;
            c->Level = int16_t(between(0, 1000));
            c->Rate = between(0, 100);
            Aux.Add(c.get());
            AuxCues.push_back(std::move(c));
        }
        Aux.SortByTime();
        Aux.FillChannelArrays();
        for (int32_t n = 0; n < 50; ++n) {
            engine::TMMMarker m;
            m.ID = n + 1;
            m.Offset = between(0, kShowLength);
            m.RemoteCode = 2u << 24 | uint32_t(between(1, 99));
            m.Flags = engine::MarkerHasRemoteCode;
            Markers.AddMarker(m);
        }
    }
};

const BenchShow& twoHourShow() {
    static const BenchShow show;
    return show;
}

void CompileTwoHourShow(benchmark::State& state) {
    const BenchShow& show = twoHourShow();
    int64_t events = 0;
    for (auto _ : state) {
        control::TKlx3List list(show.Cues.ListPointers(), show.Aux, &show.Markers);
        events = list.Count();
        benchmark::DoNotOptimize(list);
    }
    state.counters["events"] = double(events);
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(CompileTwoHourShow)->Unit(benchmark::kMillisecond);

/// Every cue word of the whole show, as the running writer asks for them.
void CueWordsOfTwoHourShow(benchmark::State& state) {
    const BenchShow& show = twoHourShow();
    control::TKlx3List list(show.Cues.ListPointers(), show.Aux, &show.Markers);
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
