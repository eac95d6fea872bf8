// The arranger window scrolled: every scroll step, zoom and page of the
// playback gives all 28 lanes a new range, and each redraws its canvas. Here
// all 28 lanes are in view at 1920 pixels: 8 audio lanes of samples showing
// their waveforms from their overview files, 16 slide lanes of cues and 4
// aux lanes, scrolled a second at a time over a ten-minute view.
#include "arranger/ui/scroll_panel.h"
#include "bench/arranger_window.h"
#include "bench/bench_folder.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/wave_display_data.h"
#include "platform/main_thread.h"
#include "platform/volume.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int32_t Span = 600000; // ten minutes in view

const fs::path& benchDir() { return benchsupport::BenchFolder("arranger-form-bench"); }

/// Ten seconds of 16-bit stereo at 44100 Hz with its overview.
std::string waveWithOverview(int32_t Variant) {
    const fs::path file = benchDir() / ("wave" + std::to_string(Variant) + ".wav");
    wavetest::writeWave(file, 16, 2, 44100, wavetest::ramp(10 * 44100 * 4, std::size_t(Variant)));
    engine::TMMEnhancedWave wave;
    wave.SetFileName(file.string());
    engine::GenerateDisplayData(wave);
    return file.string();
}

void SetVisibleRangeOver28Lanes(benchmark::State& state) {
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerForm form(main, controller, nullptr, store);
    arranger::TArrangerModel& model = form.Model();
    if (!benchsupport::ShowAllLanes(form))
        state.SkipWithError("the lanes are not all in view at 1920 pixels");

    std::vector<std::string> waves;
    for (int32_t v = 0; v < 4; ++v)
        waves.push_back(waveWithOverview(v));
    {
        const arranger::TArrangerModel::TListUpdate update(model);
        for (int32_t n = 0; n < arranger::AudioLaneCount; ++n) {
            arranger::TAudioPanelModel& lane = model.AudioLane(n);
            lane.SetWaveForm(true);
            for (int32_t i = 0; i < 60; ++i) {
                show::TSample s;
                s.SetFileName(waves[std::size_t((i + n) % 4)]);
                s.SetTimes(i * 12000 + n * 500, i * 12000 + n * 500 + 1000, show::UnsetFadeOutStart);
                s.SetTimes(-1, -1, s.GetEndTime() - 1000);
                s.ShowWaveform = true;
                lane.AddSample(s);
            }
        }
        for (int32_t n = 0; n < arranger::SlideLaneCount; ++n)
            for (int32_t i = 0; i < 80; ++i) {
                show::TCue cue;
                const int32_t start = i * 9000 + n * 300;
                cue.SetTimes(start, start + 1000, start + 8000, start + 7000);
                auto dia = std::make_shared<show::TDia>();
                dia->Tray = n;
                dia->Slot = i;
                cue.Dia = dia;
                model.SlideLane(n).AddCue(cue);
            }
        for (int32_t n = 0; n < arranger::AuxLaneCount; ++n)
            for (int32_t i = 0; i < 50; ++i) {
                show::TAuxCue cue;
                cue.Time = i * 14000 + n * 1000;
                cue.RelayMask = 0x7777;
                model.AuxLane(n).AddCue(cue);
            }
    }
    const QImage shown = form.Lane(3).grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool navy = false;
    for (int32_t x = 0; x < 400 && !navy; ++x)
        for (int32_t y = 0; y < 50 && !navy; ++y)
            navy = shown.pixel(x, y) == qRgb(0, 0, 128);
    if (!navy)
        state.SkipWithError("no waveform drawn");
    arranger::TScrollPanelModel& scroll = form.HorScrollPanel().Model();
    int32_t from = 0;
    for (auto _ : state) {
        from = (from + 1000) % 60000;
        scroll.SetSliderRange(from, from + Span);
    }
    state.SetLabel("28 lanes of 1920 px in view, waveforms from overviews");
}
BENCHMARK(SetVisibleRangeOver28Lanes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchDir();
    // Overview files go beside their waves, as on a fixed disk.
    platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
    QApplication app(argc, argv);
    platform::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
