// Editing a dense show with the mouse: 16 slide lanes of 300 cues, 8 audio
// lanes of 50 samples and 4 aux lanes of 100 cues. One move of a rubber
// band that covers every lane (each lane selects the elements of the band's
// times again), and one step of a selection moved over all 28 lanes (every
// element selected, each lane redraws what moved). Each runs on the
// arranger window with all lanes in view at 1920 pixels, painted, and on
// the arranger without windows. Goal: under 16 ms, one frame, per move.
#include "arranger/arranger_editing.h"
#include "bench/arranger_window.h"
#include "bench/bench_folder.h"
#include "engine/tests/wave_fixtures.h"
#include "platform/main_thread.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int32_t Span = 60000; // a minute in view

const fs::path& benchDir() { return benchsupport::BenchFolder("arranger-editing-bench"); }

/// Twenty seconds of 16-bit stereo at 44100 Hz.
std::string wave(int32_t Variant) {
    const fs::path file = benchDir() / ("wave" + std::to_string(Variant) + ".wav");
    if (!fs::exists(file))
        wavetest::writeWave(file, 16, 2, 44100,
                            wavetest::ramp(20 * 44100 * 4, std::size_t(Variant)));
    return file.string();
}

/// The dense show on a model, the view on its first minute.
void fillShow(arranger::TArrangerModel& Model) {
    const arranger::TArrangerModel::TListUpdate update(Model);
    for (int32_t n = 0; n < arranger::SlideLaneCount; ++n)
        for (int32_t i = 0; i < 300; ++i) {
            show::TCue cue;
            const int32_t start = i * 9000 + n * 200;
            cue.SetTimes(start, start + 1500, start + 8000, start + 6500);
            auto dia = std::make_shared<show::TDia>();
            dia->Tray = n;
            dia->Slot = 1 + i % 240;
            cue.Dia = dia;
            Model.SlideLane(n).AddCue(cue);
        }
    for (int32_t n = 0; n < arranger::AudioLaneCount; ++n)
        for (int32_t i = 0; i < 50; ++i) {
            show::TSample s;
            s.SetFileName(wave((i + n) % 4));
            s.SetTimes(i * 30000 + n * 700, i * 30000 + n * 700 + 1000, show::UnsetFadeOutStart);
            s.SetTimes(-1, -1, s.GetEndTime() - 1000);
            Model.AudioLane(n).AddSample(s);
        }
    for (int32_t n = 0; n < arranger::AuxLaneCount; ++n)
        for (int32_t i = 0; i < 100; ++i) {
            show::TAuxCue cue;
            cue.Time = i * 20000 + n * 500;
            cue.RelayMask = 0x0777;
            Model.AuxLane(n).AddCue(cue);
        }
    Model.Parts().HorScrollPanel->SetSliderRange(0, Span);
}

/// The window's host: no questions in these moves.
struct SilentHost : arranger::TArrangerEditHost {
    void Ask(const std::string&, arranger::TButtons, std::function<void(arranger::TAnswer)>) override {}
    void Inform(const std::string&, bool) override {}
};

/// A band from a gap of the top row at 25 s, moved between two places on
/// the bottom row, the release never coming.
template <class Flush> void bandMoves(benchmark::State& state, arranger::TArrangerModel& Model, Flush&& flush) {
    arranger::TLanePanelModel* top = nullptr;
    for (int32_t i = 0; i < arranger::LaneCount && !top; ++i)
        if (Model.Layout().Shown[std::size_t(i)] && Model.Layout().Top[std::size_t(i)] == 0)
            top = &Model.Lane(i);
    if (!top) {
        state.SkipWithError("no lane at the top");
        return;
    }
    const int32_t bottom = (arranger::LaneCount - 1) * arranger::LaneHeight + 25;
    top->MouseDown(engine::TMouseButton::mbRight, engine::ssRight, top->TimeToX(25000), 25);
    int32_t step = 0;
    for (auto _ : state) {
        const int32_t t = (step++ % 2) ? 47000 : 50500;
        top->MouseMove(engine::ssRight, top->TimeToX(t), bottom);
        flush();
    }
    // Every lane holds elements between the band's times.
    if (Model.SelectedCount() < arranger::LaneCount)
        state.SkipWithError("the band did not select on every lane");
    top->MouseUp(engine::TMouseButton::mbRight, 0, top->TimeToX(50500), bottom);
}

/// Every element selected; the selection moves 20 ms to and fro.
template <class Flush> void polyMoves(benchmark::State& state, arranger::TArrangerModel& Model, Flush&& flush) {
    for (int32_t i = 0; i < arranger::LaneCount; ++i)
        Model.Lane(i).SelectAll(true, -1);
    arranger::TLanePanelModel& lane = Model.Lane(arranger::FirstSlideLane);
    int32_t step = 0;
    for (auto _ : state) {
        lane.OnPolyMove(lane, (step++ % 2) ? -20 : 20, true);
        flush();
    }
    lane.OnPolyMove(lane, 0, false);
}

struct Window {
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerForm form{main, controller, nullptr, store};
    bool shown = benchsupport::ShowAllLanes(form);
    Window() {
        fillShow(form.Model());
        QApplication::processEvents();
    }
};

struct Windowless {
    arranger::TWindowlessParts parts;
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerModel model{parts.Parts(), main, controller, store};
    SilentHost host;
    arranger::TArrangerEditing editing{model, main, host};
    Windowless() {
        model.ArrangerPanelResize(benchsupport::ArrangerLaneWidth,
                                  arranger::LaneCount * arranger::LaneHeight);
        fillShow(model);
    }
};

void BandMoveOverAllLanes(benchmark::State& state) {
    Window w;
    if (!w.shown)
        state.SkipWithError("the lanes are not all in view at 1920 pixels");
    bandMoves(state, w.form.Model(), [] { QApplication::processEvents(); });
    state.SetLabel("28 lanes of 1920 px, painted");
}
BENCHMARK(BandMoveOverAllLanes)->Unit(benchmark::kMillisecond);

void PolyMoveOver28Lanes(benchmark::State& state) {
    Window w;
    if (!w.shown)
        state.SkipWithError("the lanes are not all in view at 1920 pixels");
    polyMoves(state, w.form.Model(), [] { QApplication::processEvents(); });
    state.SetLabel("5400 elements selected, 28 lanes of 1920 px, painted");
}
BENCHMARK(PolyMoveOver28Lanes)->Unit(benchmark::kMillisecond);

void BandMoveWithoutWindows(benchmark::State& state) {
    Windowless w;
    bandMoves(state, w.model, [] {});
}
BENCHMARK(BandMoveWithoutWindows)->Unit(benchmark::kMillisecond);

void PolyMoveWithoutWindows(benchmark::State& state) {
    Windowless w;
    polyMoves(state, w.model, [] {});
}
BENCHMARK(PolyMoveWithoutWindows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchDir();
    QApplication app(argc, argv);
    platform::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
