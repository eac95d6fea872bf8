// The waveform overview of a 1-hour 16-bit stereo 44.1 kHz wave (about
// 635 MB): building its display file beside cat reading the same file, and
// one repaint's read of 4000 pixels from the pyramid (the whole wave, and a
// part of it) and zoomed in past the finest level, where the wave file
// itself is read (goal: well under 2 ms). Real time: the page cache is part
// of what is measured, as it is for the program.
#include "engine/mm_enhanced_wave.h"
#include "engine/wave_display_data.h"
#include "engine/wave_io.h"
#include "bench/bench_folder.h"
#include "bench/sweep_wave.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using platform::testsupport::runProgramTo;

constexpr int32_t Rate = 44100;
constexpr int64_t HourFrames = int64_t{Rate} * 3600;
constexpr int32_t Pixels = 4000;

/// A folder for the benchmark's files (and the program's cache), removed at exit.
const fs::path& benchDir() {
    static const fs::path& dir = []() -> const fs::path& {
        const fs::path& d = benchsupport::BenchFolder("overview-bench");
        platform::setMainThread();
        // The display file goes beside the wave whatever the temporary folder's volume is.
        platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        return d;
    }();
    return dir;
}

/// An hour of a slow sweep in both channels.
const fs::path& hourFile() {
    static const fs::path p = [] {
        const fs::path file = benchDir() / "hour.wav";
        benchsupport::WriteSweepWave(file, HourFrames, Rate);
        return file;
    }();
    return p;
}

engine::TMMEnhancedWave& hourWave() {
    static engine::TMMEnhancedWave wave;
    if (wave.FileName().empty())
        wave.SetFileName(hourFile().string());
    return wave;
}

void OverviewBuildHour(benchmark::State& state) {
    engine::TMMEnhancedWave& wave = hourWave();
    for (auto _ : state)
        engine::GenerateDisplayData(wave);
    state.SetBytesProcessed(state.iterations() * HourFrames * 4);
}
BENCHMARK(OverviewBuildHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CatReadHour(benchmark::State& state) {
    const fs::path& p = hourFile();
    for (auto _ : state)
        if (runProgramTo({"cat", p.string()}, "/dev/null") != 0)
            state.SkipWithError("cat failed");
    state.SetBytesProcessed(state.iterations() * HourFrames * 4);
}
BENCHMARK(CatReadHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// One read of 4000 pixels of a view Width pixels wide, from pixel First.
void readPixels(benchmark::State& state, int32_t First, int32_t Width, int32_t Expected) {
    engine::TMMEnhancedWave& wave = hourWave();
    if (!engine::DisplayDataValid(wave))
        engine::GenerateDisplayData(wave);
    std::vector<engine::TDisplayPoint> points(Pixels);
    for (auto _ : state)
        if (engine::ReadDisplayData(wave, First, First + Pixels, points, Width, 0) != Expected)
            state.SkipWithError("read from the wrong source");
    state.SetItemsProcessed(state.iterations() * Pixels);
}

// G = 21 for an hour: 2^21 finest points.
void ReadDisplayDataWholeWave(benchmark::State& state) {
    readPixels(state, 0, Pixels, 0);
}
BENCHMARK(ReadDisplayDataWholeWave)->Unit(benchmark::kMicrosecond);

void ReadDisplayDataPyramidZoomed(benchmark::State& state) {
    readPixels(state, 1000000, 1 << 21, 0);
}
BENCHMARK(ReadDisplayDataPyramidZoomed)->Unit(benchmark::kMicrosecond);

void ReadDisplayDataZoomedIn(benchmark::State& state) {
    readPixels(state, 12000000, 1 << 23, 1);
}
BENCHMARK(ReadDisplayDataZoomedIn)->Unit(benchmark::kMicrosecond);

} // namespace
