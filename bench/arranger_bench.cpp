// The arranger without windows on a show of 5000 slide cues over 16 lanes
// and 200 aux cues over 4: rebuilding both lists and publishing them (after
// every lane edit; goal under 5 ms), moving the locator with the state
// shown at it (every 100 ms while playing; goal under 2 ms), and collecting
// the slides visible at a time for the virtual screen (every 100 ms).
#include "arranger/arranger_model.h"
#include "bench/bench_folder.h"
#include "platform/main_thread.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int32_t ShowLength = 2 * 3600 * 1000; // two hours

const fs::path& benchDir() { return benchsupport::BenchFolder("arranger-bench"); }

/// The show on an arranger without windows, 1920 pixels wide.
struct Show {
    arranger::TWindowlessParts parts;
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    // The model is declared after parts, main, controller and store and takes references to them;
    // members are built in declaration order, so moving it above them would hand it unbuilt
    // objects.
    arranger::TArrangerModel model{parts.Parts(), main, controller, store};
    std::vector<show::TDiaRef> slides;

    Show() {
        model.ArrangerPanelResize(1920, 28 * arranger::LaneHeight);
        // The fixed seed gives the same show on every run, so timings stay comparable.
        std::mt19937 dice(5);
        const auto between = [&dice](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(dice);
        };
        // 32 bitmaps the slides come from, so the visible slides have files.
        std::vector<std::string> bitmaps;
        for (int32_t i = 0; i < 32; ++i) {
            bitmaps.push_back((benchDir() / ("slide" + std::to_string(i) + ".bmp")).string());
            // Each file holds only the two bytes written here; the slides need the files to exist,
            // not to hold real pictures.
            std::ofstream(bitmaps.back()) << "BM";
        }
        // This update object lives until the constructor ends, so it spans every AddCue on every
        // lane below.
        const arranger::TArrangerModel::TListUpdate update(model);
        // Rounding up leaves room for all 5000 cues. With 16 lanes, 5000 / 16 + 1 = 313 per lane,
        // and 16 × 313 = 5008, so the added < 5000 checks stop the fill at exactly 5000. Then room
        // = 7200000 / 313 = 23003 ms.
        constexpr int32_t perLane = 5000 / arranger::SlideLaneCount + 1;
        constexpr int32_t room = ShowLength / perLane;
        int32_t added = 0;
        for (int32_t n = 0; n < arranger::SlideLaneCount && added < 5000; ++n) {
            for (int32_t k = 0; k < perLane && added < 5000; ++k) {
                auto dia = std::make_shared<show::TDia>();
                // About one dia in ten goes to the light table instead of its lane's tray.
                dia->Tray = between(0, 9) == 0 ? show::LightTableTray : n;
                dia->Slot = k % 240;
                dia->SourceFile = bitmaps[std::size_t(between(0, 31))];
                slides.push_back(dia);
                show::TCue cue;
                // Cues on a lane cannot overlap. With room 23003, a start is at most k·room + 5750
                // and a length at most 11501, so a cue ends by k·room + 17251, before the next
                // room begins.
                const int32_t start = k * room + between(0, room / 4);
                const int32_t length = between(room / 3, room / 2);
                cue.SetTimes(start, start + length / 5, start + length, start + length - length / 5);
                cue.Brightness = int16_t(between(300, 1000));
                cue.SetSnapIn(between(0, 9) == 0);
                cue.SetSnapOut(between(0, 9) == 0);
                // Only a cue that follows another on the lane can be connected, about one in five.
                cue.Connect = k > 0 && between(0, 4) == 0;
                cue.Dia = dia;
                // A rejected cue is not retried, so a lane may end with fewer than perLane cues.
                added += model.SlideLane(n).AddCue(cue) ? 1 : 0;
            }
        }
        for (int32_t i = 0; i < 200; ++i) {
            show::TAuxCue cue;
            // One aux cue every 36000 ms, moved later by up to a second.
            cue.Time = i * (ShowLength / 200) + between(0, 1000);
            cue.RelayMask = between(0, 0xFFFF);
            cue.RelayOn = between(0, 1) == 1;
            cue.DimmerMask = between(0, 0xFFFF);
            cue.Level = int16_t(between(0, 1000));
            cue.Rate = between(0, 40);
            model.AuxLane(i % arranger::AuxLaneCount).AddCue(cue);
        }
    }
};

Show& theShow() {
    // The show is built once, on first use, and the three benchmarks share it.
    static Show show;
    return show;
}

void BuildBothListsAndPublish(benchmark::State& state) {
    Show& s = theShow();
    for (auto _ : state)
        s.model.BuildAllLists();
    state.SetLabel(std::to_string(s.model.SlideCueCount()) + " cues, " +
                   std::to_string(s.model.AuxCueCount()) + " aux cues");
}
BENCHMARK(BuildBothListsAndPublish)->Unit(benchmark::kMillisecond);

void SetLocator(benchmark::State& state) {
    Show& s = theShow();
    int32_t t = 0;
    for (auto _ : state) {
        // The locator steps 100 ms per iteration, as in playback, and wraps at the show's end.
        t = (t + 100) % ShowLength;
        s.model.SetLocator(t);
    }
    state.SetLabel("28 lanes, 16 projectors, relays and dimmers shown");
}
BENCHMARK(SetLocator)->Unit(benchmark::kMicrosecond);

void CollectVisibleSlides(benchmark::State& state) {
    Show& s = theShow();
    int32_t t = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        t = (t + 100) % ShowLength;
        s.model.CollectVisibleSlides(t, true);
        entries += s.model.VisibleSlideTable.Count;
    }
    // kAvgIterations divides the summed counts by the iteration count, so the counter reads as
    // slides visible per call.
    state.counters["slides"] = benchmark::Counter(double(entries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(CollectVisibleSlides)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchDir();
    platform::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
