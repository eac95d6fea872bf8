// The mixer over a 10-minute show of 8 lanes with 10 samples each (55 s
// of noise every minute, the lanes 0.5 s apart), once with fades, volumes
// and pans off unity ("Shaped") and once at unity. Pulled directly in
// 35280-byte requests (a null sink: what the ring buffer asks of it), with
// the 1 ms pause per track (live) and without (offline), and through the
// trigger into a wave file as a mixdown. Counters: the real-time factor and
// each buffer's time (p50, p99, max). In the same run sox mixes 8 lane files
// that it built beforehand from the unity layout ("sox -D -m"); the unity
// mixdown is compared with sox's mix byte for byte.
//
// Goals: at least 100x real time offline for both layouts, and the unity
// mixdown faster than sox.
#include "bench/show_layout.h"
#include "arranger/audio_panel_model.h"
#include "arranger/mixer.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/wave_io.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace benchlayout;

/// A folder for the benchmark's files, removed at exit.
const fs::path& benchDir() {
    static struct Dir {
        fs::path path;
        Dir() {
            std::string p = (fs::temp_directory_path() / "kaleon-mixer-bench-XXXXXX").string();
            path = ::mkdtemp(p.data());
            ::setenv("KALEON_HOME", (path / "home").c_str(), 1);
            platform::setMainThread();
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

Show& layout(bool Shaped) {
    static Show shaped(benchDir(), true);
    static Show unity(benchDir(), false);
    return Shaped ? shaped : unity;
}

/// p50, p99 and max of the buffer times, in microseconds.
void reportBufferTimes(benchmark::State& State, std::vector<double>& Us) {
    if (Us.empty())
        return;
    std::sort(Us.begin(), Us.end());
    State.counters["p50_us"] = Us[Us.size() / 2];
    State.counters["p99_us"] = Us[std::min(Us.size() - 1, Us.size() * 99 / 100)];
    State.counters["max_us"] = Us.back();
}

/// Pulls the whole show in 35280-byte requests, timing each load.
void MixerPull(benchmark::State& State, bool Shaped, bool Offline) {
    Show& show = layout(Shaped);
    engine::PWaveHdr header = engine::AllocWaveHdr(Request);
    std::vector<double> us;
    double seconds = 0;
    for (auto _ : State) {
        arranger::TMixer mixer;
        show.listIn(mixer);
        mixer.SetOffline(Offline);
        mixer.SetDetectPeaks(true);
        mixer.SetStartTime(0);
        mixer.SetEndTime(ShowMs);
        mixer.SetBufferSize(Request);
        mixer.Open();
        mixer.Start();
        const auto begin = Clock::now();
        bool more = true;
        while (more) {
            header->dwBufferLength = Request;
            const auto t0 = Clock::now();
            mixer.BufferLoad(header, more);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            benchmark::DoNotOptimize(header->lpData[0]);
        }
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        mixer.Close();
    }
    engine::FreeWaveHdr(header);
    State.counters["realtime_x"] = ShowSeconds * double(State.iterations()) / seconds;
    reportBufferTimes(State, us);
}

BENCHMARK_CAPTURE(MixerPull, ShapedOffline, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(MixerPull, UnityOffline, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(MixerPull, ShapedLive, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(MixerPull, UnityLive, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

fs::path mixdownFile(bool Shaped) {
    return benchDir() / (Shaped ? "mixdown-shaped.wav" : "mixdown-unity.wav");
}

/// The mixdown: mixer -> trigger -> wave file, timed between filled buffers.
void MixerMixdown(benchmark::State& State, bool Shaped) {
    Show& show = layout(Shaped);
    std::vector<double> us;
    double seconds = 0;
    for (auto _ : State) {
        const auto begin = Clock::now();
        arranger::TMixer mixer;
        show.listIn(mixer);
        mixer.SetOffline(true);
        mixer.SetStartTime(0);
        mixer.SetEndTime(ShowMs);
        engine::TMMWaveFile file;
        file.Wave()->SetFileMustExist(false);
        file.Wave()->SetFileName(mixdownFile(Shaped).string());
        engine::TMMTrigger trigger;
        trigger.SetInput(&mixer);
        trigger.SetOutput(&file);
        trigger.SetBufferSize(Request);
        Clock::time_point last = Clock::now();
        trigger.OnBufferFilled = [&](engine::TObject*, engine::PWaveHdr) {
            const Clock::time_point now = Clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(now - last).count());
            last = now;
        };
        bool stopped = false;
        trigger.OnStop = [&](engine::TObject*) {
            stopped = true;
            trigger.Close();
        };
        last = Clock::now();
        trigger.Start();
        while (!stopped)
            platform::waitForPostedTasks(20);
        trigger.SetInput(nullptr);
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    State.counters["realtime_x"] = ShowSeconds * double(State.iterations()) / seconds;
    reportBufferTimes(State, us);
}

BENCHMARK_CAPTURE(MixerMixdown, Shaped, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(MixerMixdown, Unity, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void SoxMix(benchmark::State& State) {
    const std::vector<fs::path> lanes = soxLaneFiles(benchDir());
    if (lanes.size() != std::size_t(Lanes)) {
        State.SkipWithError("sox could not build the lane files");
        return;
    }
    const fs::path out = benchDir() / "sox-mix.wav";
    double seconds = 0;
    for (auto _ : State) {
        const auto begin = Clock::now();
        if (!benchlayout::soxMix(lanes, out))
            State.SkipWithError("sox failed");
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    State.counters["realtime_x"] = ShowSeconds * double(State.iterations()) / seconds;
    // The unity mixdown (made by the benchmark above) against sox's mix.
    if (fs::exists(mixdownFile(false))) {
        const std::vector<char> ours = firstFrames(mixdownFile(false), frameOf(ShowMs));
        State.counters["unity_equals_sox"] =
            !ours.empty() && ours == firstFrames(out, frameOf(ShowMs));
    }
}
BENCHMARK(SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
