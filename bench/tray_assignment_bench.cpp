// Automatic tray assignment of a full light table: 4000 slides, each shown
// by one cue, spread over the 16 slide lanes of a ten-minute show, placed
// into the trays of 16 projectors (3952 usable slots, so 48 stay). Goal:
// under one second for the whole assignment, both cue-list rebuilds
// included.

#include "arranger/tests/cue_list_builder.h"
#include "arranger/tray_assignment.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using arranger::testing::TCueListBuilder;
using arranger::testing::TSlideLanes;

struct TFullLightTable {
    show::TSettings settings;
    show::TDias dias;
    std::unique_ptr<TSlideLanes> lanes;

    TFullLightTable() {
        settings.DefProjector.fill(true);
        settings.MaxArrangerTime = 180 * 60000;
        lanes = std::make_unique<TSlideLanes>();
        for (int32_t i = 0; i < show::TDias::LightTablePlaces; ++i) {
            auto dia = std::make_shared<show::TDia>(0x10000 + uint32_t(i));
            dias.SetDia(show::LightTableTray, i, dia);
            show::TCue cue;
            const int32_t start = i / show::ProjectorCount * 2200 + i % 7 * 100;
            cue.SetTimes(start, start + 300, start + 1500, start + 1200);
            cue.Dia = dia;
            if (!(*lanes)[i % show::ProjectorCount].AddCue(cue))
                throw std::logic_error("the generated cues overlap");
        }
    }
};

void BM_AssignFullLightTable(benchmark::State& state) {
    int32_t unplaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto show = std::make_unique<TFullLightTable>();
        TCueListBuilder builder(show->settings);
        arranger::TTrayAssignment assignment(
            {show->lanes->Lanes, &builder.Lists, [&] { builder.Build(show->lanes->Lanes); }, {}},
            show->dias, show->settings);
        state.ResumeTiming();
        unplaced = assignment.AssignSlidesToTrays();
        benchmark::DoNotOptimize(unplaced);
        state.PauseTiming();
        show.reset();
        state.ResumeTiming();
    }
    state.counters["unplaced"] = unplaced;
}
BENCHMARK(BM_AssignFullLightTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
