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

constexpr int32_t Rate = 44100;
constexpr int32_t Lanes = 8;
constexpr int32_t SamplesPerLane = 10;
constexpr int32_t SampleMs = 55000;
constexpr int32_t EveryMs = 60000;
constexpr int32_t LaneOffsetMs = 500;
constexpr int32_t ShowMs = 600000;
constexpr int32_t Request = 35280;
constexpr double ShowSeconds = ShowMs / 1000.0;

int64_t frameOf(int64_t Ms) {
    return Ms * Rate / 1000; // every time here is a multiple of 10 ms
}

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

/// 55 s of noise for a lane, written with our writer.
fs::path sourceFile(int32_t Lane) {
    const fs::path file = benchDir() / ("source" + std::to_string(Lane) + ".wav");
    if (fs::exists(file))
        return file;
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, 16, 2, Rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    engine::CreateWaveFile(info.get(), file.string());
    std::mt19937 random(unsigned(Lane + 1));
    std::vector<int16_t> piece(2 * 16384);
    const int64_t frames = frameOf(SampleMs);
    for (int64_t at = 0; at < frames; at += 16384) {
        for (int16_t& v : piece)
            v = int16_t(int32_t(random() % 8001) - 4000);
        const int64_t n = std::min<int64_t>(16384, frames - at);
        engine::WriteWaveData(info.get(), piece.data(), int32_t(n * 4));
    }
    engine::FinishWaveFile(info.get());
    return file;
}

/// The eight lanes of one layout, kept for the whole run.
struct Show {
    std::vector<std::unique_ptr<arranger::TAudioPanelModel>> lanes;

    explicit Show(bool Shaped) {
        for (int32_t lane = 0; lane < Lanes; ++lane) {
            auto model = std::make_unique<arranger::TAudioPanelModel>();
            model->Tag = lane;
            for (int32_t k = 0; k < SamplesPerLane; ++k) {
                show::TSample sample;
                sample.SetFileName(sourceFile(lane).string());
                const int32_t start = k * EveryMs + lane * LaneOffsetMs;
                sample.SetTimes(start, start + (Shaped ? 2000 : 0), show::UnsetFadeOutStart);
                sample.SetTimes(-1, -1, sample.GetEndTime() - (Shaped ? 3000 : 0));
                if (Shaped) {
                    sample.SetVolume(12000 + 1000 * k);
                    sample.SetPan(k % 2 ? 6000 : -6000);
                }
                model->AddSample(sample);
            }
            if (Shaped) {
                model->SetVolume(14000 + 1500 * lane);
                model->SetPanning(lane * 4000 - 14000);
            }
            lanes.push_back(std::move(model));
        }
    }
    void listIn(arranger::TMixer& Mixer) {
        Mixer.ClearTracks();
        for (auto& lane : lanes)
            Mixer.AddTrack(lane.get());
    }
};

Show& layout(bool Shaped) {
    static Show shaped(true);
    static Show unity(false);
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

/// The unity layout's lanes as files, built by sox: the source with 5 s of
/// silence behind it, ten times, after the lane's offset.
const std::vector<fs::path>& soxLaneFiles() {
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> out;
        for (int32_t lane = 0; lane < Lanes; ++lane) {
            const fs::path file = benchDir() / ("lane" + std::to_string(lane) + ".wav");
            const auto r = platform::testsupport::runProgram(
                {"sox", "-D", sourceFile(lane).string(), file.string(), "pad", "0",
                 std::to_string(frameOf(EveryMs - SampleMs)) + "s", "repeat",
                 std::to_string(SamplesPerLane - 1), "pad",
                 std::to_string(frameOf(int64_t{lane} * LaneOffsetMs)) + "s"});
            if (r.exitCode != 0)
                return std::vector<fs::path>{};
            out.push_back(file);
        }
        return out;
    }();
    return files;
}

/// The sample bytes of a wave file's first Frames frames.
std::vector<char> firstFrames(const fs::path& File, int64_t Frames) {
    engine::PWaveIOInfo info;
    std::vector<char> out(std::size_t(Frames) * 4);
    if (engine::OpenWaveInfo(info, File.string(), engine::WaveModeFile) != engine::WaveIOOk ||
        engine::ReopenWaveForRead(info.get()) != engine::WaveIOOk)
        return {};
    int64_t got = 0;
    while (got < int64_t(out.size())) {
        const int32_t n =
            engine::ReadWaveData(info.get(), out.data() + got,
                                 int32_t(std::min<int64_t>(1 << 20, int64_t(out.size()) - got)));
        if (n <= 0)
            return {};
        got += n;
    }
    return out;
}

void SoxMix(benchmark::State& State) {
    const std::vector<fs::path>& lanes = soxLaneFiles();
    if (lanes.size() != std::size_t(Lanes)) {
        State.SkipWithError("sox could not build the lane files");
        return;
    }
    const fs::path out = benchDir() / "sox-mix.wav";
    std::vector<std::string> args{"sox", "-D", "-m"};
    for (const fs::path& lane : lanes)
        args.insert(args.end(), {"-v", "1", lane.string()});
    args.push_back(out.string());
    double seconds = 0;
    for (auto _ : State) {
        const auto begin = Clock::now();
        if (platform::testsupport::runProgram(args).exitCode != 0)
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
