// The AVI writer beside ffmpeg muxing the same pictures and sound. Both
// write raw 24-bit pictures and 16-bit stereo sound at 44100 Hz, 25 frames
// a second, each 200 ms of sound followed by its five pictures: at the
// picture mixer's default size (192 x 128) and at PicMixScale 4 (768 x
// 512). Ours goes through the AVI unit as the export does (workers, DIBs,
// idx1); ffmpeg reads the same bytes from raw files prepared beforehand and
// copies them into an AVI file. Counter: the time per frame.
#include "bench/avi_show_writer.h"
#include "bench/bench_folder.h"
#include "engine/mm_avi.h"
#include "engine/mm_dib.h"
#include "engine/pcm_format.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t Fps = 25;
constexpr int32_t FramesPerBuffer = benchsupport::AviFramesPerBuffer;
constexpr int32_t BufferBytes = benchsupport::AviBufferBytes;

const fs::path& folder() {
    return benchsupport::BenchFolder("avi-bench");
}

/// The frames' pictures: one DIB each, different pixels every frame.
std::vector<engine::TPackedDIB> pictures(int32_t Width, int32_t Height, int32_t Frames) {
    std::vector<engine::TPackedDIB> dibs;
    for (int32_t f = 0; f < Frames; ++f) {
        engine::TPackedDIB dib = engine::AllocDIB(24, +1, Width, Height, true);
        std::memset(engine::DIBBitsPtr(dib.get()), f * 7, size_t(engine::DIBImageSize(dib.get())));
        dibs.push_back(std::move(dib));
    }
    return dibs;
}

std::vector<uint8_t> sound(int32_t Buffers) {
    std::vector<uint8_t> s(size_t(Buffers) * BufferBytes);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t(i * 13);
    return s;
}

void OurWriter(benchmark::State& State) {
    const auto width = int32_t(State.range(0));
    const auto height = int32_t(State.range(1));
    const auto frames = int32_t(State.range(2));
    const int32_t buffers = frames / FramesPerBuffer;
    const std::vector<engine::TPackedDIB> dibs = pictures(width, height, frames);
    const std::vector<uint8_t> audio = sound(buffers);
    const fs::path out = folder() / "ours.avi";
    double seconds = 0;
    for (auto _ : State) {
        const auto start = Clock::now();
        benchsupport::WriteAviShow(out, Fps, frames, nullptr,
                                   [&](int32_t F) { return dibs[size_t(F)].get(); }, audio);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    State.counters["us_per_frame"] = seconds * 1e6 / (double(State.iterations()) * frames);
    State.counters["MB"] = double(fs::file_size(out)) / 1e6;
}

void FfmpegMux(benchmark::State& State) {
    const auto width = int32_t(State.range(0));
    const auto height = int32_t(State.range(1));
    const auto frames = int32_t(State.range(2));
    const int32_t buffers = frames / FramesPerBuffer;
    // The raw inputs hold the same bytes: the pictures' rows without
    // padding (the widths here are multiples of 4) and the sound.
    const fs::path pictureFile = folder() / "frames.raw";
    const fs::path soundFile = folder() / "sound.raw";
    {
        const std::vector<engine::TPackedDIB> dibs = pictures(width, height, frames);
        std::ofstream p(pictureFile, std::ios::binary | std::ios::trunc);
        for (const engine::TPackedDIB& d : dibs)
            p.write(reinterpret_cast<const char*>(engine::DIBBitsPtr(d.get())),
                    std::streamsize(engine::DIBImageSize(d.get())));
        const std::vector<uint8_t> audio = sound(buffers);
        std::ofstream s(soundFile, std::ios::binary | std::ios::trunc);
        s.write(reinterpret_cast<const char*>(audio.data()), std::streamsize(audio.size()));
    }
    const fs::path out = folder() / "ffmpeg.avi";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    double seconds = 0;
    for (auto _ : State) {
        const auto start = Clock::now();
        const auto r = platform::testsupport::runProgram(
            {"ffmpeg", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size, "-r",
             std::to_string(Fps), "-i", pictureFile.string(), "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
             soundFile.string(), "-c:v", "rawvideo", "-c:a", "copy", out.string()});
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (r.exitCode != 0)
            State.SkipWithError("ffmpeg failed");
    }
    State.counters["us_per_frame"] = seconds * 1e6 / (double(State.iterations()) * frames);
    State.counters["MB"] = double(fs::file_size(out)) / 1e6;
}

BENCHMARK(OurWriter)->Args({192, 128, 1500})->Args({768, 512, 150})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FfmpegMux)->Args({192, 128, 1500})->Args({768, 512, 150})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
