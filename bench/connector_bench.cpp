// The displays' costs and the sample-rate converter's speed:
// - one spectrum update at the FFT lengths the windows use;
// - the refresh loop's CPU while a recording feeds two meters in real time
//   (8192-byte buffers of 44.1 kHz stereo from another thread, the loop's own
//   tick thread, the main thread running the posted ticks), as a percentage
//   of one core;
// - converting a 5-minute 44.1 kHz stereo file to 48 kHz beside
//   `sox ... rate -v 48000`, with the residual of each output after a
//   least-squares fit of the 1 kHz sine it holds.
#include "engine/mm_connector.h"
#include "engine/peak_displays.h"
#include "engine/resample_wave_file.h"
#include "engine/frequency_displays.h"
#include "engine/wave_io.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace engine;

// Makes one temporary folder on the first call and returns it on every later call; the static's
// destructor removes the folder and everything in it when the program exits.
const fs::path& benchDir() {
    static struct Dir {
        fs::path path;
        Dir() {
            // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer
            // rather than a copy.
            std::string p = (fs::temp_directory_path() / "kaleon-connector-bench-XXXXXX").string();
            path = ::mkdtemp(p.data());
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

// Builds interleaved frames with left and right equal, each rounded to the nearest integer. For
// example, 2048 frames give 4096 samples, which is 8192 bytes.
std::vector<int16_t> stereoSine(size_t frames, double hz, double peak, int rate) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] =
            int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return s;
}

// range(0) sets both the FFT length and the frame count fed in, so each RefreshPCMData call gets
// exactly one transform's worth of data.
void BM_SpectrumUpdate(benchmark::State& state) {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    TMMSpectrumDisplay spectrum;
    spectrum.SetFFTLength(int32_t(state.range(0)));
    spectrum.SetPCMWaveFormat(&f);
    spectrum.SetDecay(9);
    const auto data = stereoSine(size_t(state.range(0)), 1000, 16000, 44100);
    for (auto _ : state) {
        spectrum.RefreshPCMData(data.data());
        benchmark::DoNotOptimize(spectrum.Bars().data());
    }
}
BENCHMARK(BM_SpectrumUpdate)->Arg(64)->Arg(1024)->Arg(4096);

// RUSAGE_SELF covers every thread of the process, so the feeder, the loop's tick thread and the
// main thread are all counted. The seconds and microseconds are summed separately, and the
// microsecond sum may pass one million.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// A head that only passes the format and the life cycle on.
class Head : public TMMCustomSoundComponent {
public:
    bool PublishesOutput() const override { return true; }
};

// The main thread is registered before anything can post to it, and the meters are attached to the
// connector before the head opens and starts.
void BM_RefreshLoopWhileRecording(benchmark::State& state) {
    platform::setMainThread();
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    const WaveFormatBlock block{f, {}};
    Head head;
    TMMConnector connector;
    TMMMeterDisplay left, right;
    left.SetChannel(chLeft);
    right.SetChannel(chRight);
    connector.SetMeter1(&left);
    connector.SetMeter2(&right);
    head.SetOutput(&connector);
    head.SetPWaveFormat(&block);
    head.SetBufferSize(8192);
    head.Open();
    head.Start();
    // 2048 stereo 16-bit frames are 8192 bytes, which matches both the head's buffer size and
    // dwBytesRecorded.
    auto data = stereoSine(2048, 1000, 20000, 44100);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                TMMWaveHdr header;
                header.lpData = reinterpret_cast<uint8_t*>(data.data());
                header.dwBytesRecorded = 8192;
                connector.BufferReady(&header);
                // 8192 bytes is 2048 frames, and 2048 / 44100 s is about 46.44 ms, so buffers
                // arrive at recording speed. Advancing a fixed deadline keeps sleep overshoot from
                // piling up.
                next += std::chrono::microseconds(46440);
                std::this_thread::sleep_until(next);
            }
        });
        const double cpu0 = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            platform::waitForPostedTasks(5);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop.store(true);
        feeder.join();
        // With several threads busy this can go above 100. For example, 0.09 s of CPU over 3 s of
        // wall time gives 3.
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
        state.counters["meter_updates"] = connector.RefreshCount(dkMeter);
    }
    head.Stop();
    head.Close();
    // Runs the tasks still posted before the connector, meters and head go out of scope.
    platform::processPostedTasks();
}
BENCHMARK(BM_RefreshLoopWhileRecording)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Residual below a fitted sine of hz, in dB, over the middle of the file.
double residualDb(const fs::path& p, double hz) {
    PWaveIOInfo info;
    if (OpenWaveInfo(info, p.string(), WaveModeFile) != WaveIOOk || ReopenWaveForRead(info.get()) != WaveIOOk)
        return 0;
    const int rate = int(info->Format.nSamplesPerSec);
    std::vector<int16_t> s(size_t(info->DataSize) / 2);
    ReadWaveData(info.get(), s.data(), info->DataSize);
    // One second of frames is skipped at each end. A 300 s output at 48 kHz keeps 298 s.
    const size_t frames = s.size() / 2, skip = size_t(rate);
    // m and v accumulate the normal equations, the Gram matrix of the three bases and their
    // products with the samples.
    double m[3][3] = {}, v[3] = {};
    for (size_t i = skip; i < frames - skip; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double b[3] = {std::sin(w), std::cos(w), 1.0};
        for (int r = 0; r < 3; ++r) {
            v[r] += b[r] * s[2 * i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += b[r] * b[c];
        }
    }
    // Forward elimination without row swaps. The pivots are sums of squares over many whole
    // periods, so they stay well away from zero.
    for (int c = 0; c < 3; ++c)
        for (int r = c + 1; r < 3; ++r) {
            const double k = m[r][c] / m[c][c];
            for (int j = c; j < 3; ++j)
                m[r][j] -= k * m[c][j];
            v[r] -= k * v[c];
        }
    double x[3];
    // Back substitution gives x = {a, b, c}.
    for (int r = 2; r >= 0; --r) {
        double t = v[r];
        for (int j = r + 1; j < 3; ++j)
            t -= m[r][j] * x[j];
        x[r] = t / m[r][r];
    }
    double e = 0, sig = 0;
    for (size_t i = skip; i < frames - skip; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double fit = x[0] * std::sin(w) + x[1] * std::cos(w) + x[2];
        e += (s[2 * i] - fit) * (s[2 * i] - fit);
        sig += fit * fit;
    }
    // This is the ratio of residual energy to fitted-sine energy, so lower means cleaner. For
    // example, a ratio of 1e-6 gives -60 dB.
    return 10 * std::log10(e / sig);
}

// Written once. 1000 Hz at 44100 Hz is exactly 1000 periods per second, so the 300 copies join
// without a phase jump. Each write is 88200 samples, or 176400 bytes.
const fs::path& fiveMinutes() {
    static const fs::path p = [] {
        const fs::path path = benchDir() / "five.wav";
        TWaveFormatEx f;
        InitPCMFormat(f, 16, 2, 44100);
        PWaveIOInfo info;
        CreateWaveInfo(info, &f);
        CreateWaveFile(info.get(), path.string());
        const auto second = stereoSine(44100, 1000, 16000, 44100); // 1 kHz: whole periods per second
        for (int i = 0; i < 300; ++i)
            WriteWaveData(info.get(), second.data(), int32_t(second.size() * 2));
        FinishWaveFile(info.get());
        return path;
    }();
    return p;
}

void BM_ResampleFiveMinutes(benchmark::State& state) {
    const fs::path out = benchDir() / "ours.wav";
    // Each iteration overwrites the same output. The residual is measured after timing, on the
    // last one.
    for (auto _ : state)
        benchmark::DoNotOptimize(ResampleWaveFile(fiveMinutes().string(), out.string(), 48000));
    state.counters["residual_db"] = residualDb(out, 1000);
}
BENCHMARK(BM_ResampleFiveMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxRateVFiveMinutes(benchmark::State& state) {
    const fs::path out = benchDir() / "sox.wav";
    // The timing includes starting the sox process. Output and measurement match the in-house
    // resampler, so the two rows compare directly.
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::testsupport::runProgram(
            {"sox", fiveMinutes().string(), out.string(), "rate", "-v", "48000"}));
    state.counters["residual_db"] = residualDb(out, 1000);
}
BENCHMARK(BM_SoxRateVFiveMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
