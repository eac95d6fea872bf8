// The AVI export's picture compressors beside ffmpeg encoding the same raw
// frames to AVI with the same encoder and settings: a 60 s show at 1024 x
// 768 and 25 frames a second, moving dissolves between two photo-like
// slides (a cycle of 50 rendered frames, played 30 times), with its 16-bit
// stereo sound interleaved every 200 ms as the export writes it. The
// settings are the option record's defaults: a key frame every 7 frames, a
// data rate of 60000 bytes a second where the compressor takes one, the
// compressor's own quality otherwise; for ffmpeg the same values, no
// B-frames and slice threads as ours use (x264 tuned for zero latency).
//
// Counters: us_per_frame (time per frame), MB (the file), video_MB (the
// picture stream alone) and, for ours, of_full_frames (the file against the
// same show written as full frames).
#include "bench/avi_show_writer.h"
#include "bench/bench_folder.h"
#include "engine/mm_avi.h"
#include "engine/mm_dib.h"
#include "engine/pcm_format.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t Width = 1024;
constexpr int32_t Height = 768;
constexpr int32_t Fps = 25;
constexpr int32_t Frames = 60 * Fps;
constexpr int32_t Cycle = 50;
constexpr int32_t FramesPerBuffer = benchsupport::AviFramesPerBuffer;
constexpr int32_t BufferBytes = benchsupport::AviBufferBytes;

const fs::path& folder() {
    return benchsupport::BenchFolder("avi-compressors-bench");
}

/// A photo-like slide: smooth light, a few shapes with hard edges and some
/// fine texture.
std::vector<uint8_t> slide(int32_t Seed) {
    std::vector<uint8_t> px(size_t(Width) * Height * 3);
    uint32_t noise = 2463534242u + uint32_t(Seed) * 7919u;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double u = double(x) / Width;
            const double v = double(y) / Height;
            double light = 0.5 + 0.25 * std::sin(6.0 * u + Seed) * std::cos(4.0 * v - Seed);
            const double dx = u - 0.3 - 0.2 * Seed;
            const double dy = v - 0.5;
            if (dx * dx + dy * dy < 0.04)
                light += 0.25;
            if (x / 128 % 3 == Seed % 3 && y > Height * 2 / 3)
                light -= 0.2;
            const double grain = (int32_t(noise & 15) - 8) / 255.0;
            uint8_t* p = px.data() + (size_t(y) * Width + size_t(x)) * 3;
            p[0] = uint8_t(std::clamp(255 * (light * (0.6 + 0.3 * v) + grain), 0.0, 255.0));
            p[1] = uint8_t(std::clamp(255 * (light * (0.8 - 0.2 * u) + grain), 0.0, 255.0));
            p[2] = uint8_t(std::clamp(255 * (light * (0.5 + 0.4 * u * v) + grain), 0.0, 255.0));
        }
    return px;
}

/// The cycle's pictures as bottom-up DIBs: A dissolves into B and back
/// while both slowly move.
const std::vector<engine::TPackedDIB>& cycle() {
    static const std::vector<engine::TPackedDIB> dibs = [] {
        const std::vector<uint8_t> a = slide(0);
        const std::vector<uint8_t> b = slide(1);
        std::vector<engine::TPackedDIB> out;
        for (int32_t f = 0; f < Cycle; ++f) {
            const int32_t weight = f < Cycle / 2 ? f * 256 / (Cycle / 2 - 1) : (Cycle - 1 - f) * 256 / (Cycle / 2 - 1);
            const int32_t shift = f * 3;
            engine::TPackedDIB dib = engine::AllocDIB(24, +1, Width, Height, true);
            uint8_t* bits = engine::DIBBitsPtr(dib.get());
            const int64_t stride = engine::DIBScanlineBytes(dib.get());
            for (int32_t y = 0; y < Height; ++y) {
                uint8_t* row = bits + int64_t(Height - 1 - y) * stride;
                const int32_t yb = std::min(Height - 1, y + shift / 2);
                for (int32_t x = 0; x < Width; ++x) {
                    const int32_t xa = std::min(Width - 1, x + shift);
                    const uint8_t* pa = a.data() + (size_t(y) * Width + size_t(xa)) * 3;
                    const uint8_t* pb = b.data() + (size_t(yb) * Width + size_t(x)) * 3;
                    for (int32_t c = 0; c < 3; ++c)
                        row[x * 3 + c] = uint8_t((pa[c] * (256 - weight) + pb[c] * weight) >> 8);
                }
            }
            out.push_back(std::move(dib));
        }
        return out;
    }();
    return dibs;
}

std::vector<uint8_t> sound() {
    std::vector<uint8_t> s(size_t(Frames / FramesPerBuffer) * BufferBytes);
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const auto v = int16_t(8000 * std::sin(double(i / 4) * 2 * M_PI * 440 / 44100));
        s[i] = uint8_t(v);
        s[i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    return s;
}

/// Bytes of the file's picture stream, as ffprobe counts its packets.
double videoMB(const fs::path& File) {
    std::istringstream in(platform::testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                             "-show_entries", "packet=size", "-of", "csv=p=0",
                                                             File.string()})
                              .out);
    double bytes = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            bytes += std::stod(line);
    return bytes / 1e6;
}

/// The same show as full frames: every picture whole plus the sound.
double fullFramesMB() {
    return (double(Frames) * (double(engine::DIBImageSize(cycle()[0].get())) + 8) +
            double(Frames / FramesPerBuffer) * (BufferBytes + 8)) /
           1e6;
}

void Ours(benchmark::State& State, const char* Code) {
    const std::vector<engine::TPackedDIB>& dibs = cycle();
    const std::vector<uint8_t> audio = sound();
    engine::TAVICompressOptions options;
    options.fccType = engine::streamtypeVIDEO;
    options.fccHandler = engine::StringToFOURCC(Code);
    options.dwKeyFrameEvery = 7;
    options.dwQuality = 0xFFFFFFFF;
    options.dwBytesPerSecond = 60000;
    options.dwFlags = 15;
    const fs::path out = folder() / (std::string("ours-") + Code + ".avi");
    double seconds = 0;
    for (auto _ : State) {
        const auto start = Clock::now();
        benchsupport::WriteAviShow(out, Fps, Frames, &options,
                                   [&](int32_t F) { return dibs[size_t(F % Cycle)].get(); }, audio);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    State.counters["us_per_frame"] = seconds * 1e6 / (double(State.iterations()) * Frames);
    State.counters["MB"] = double(fs::file_size(out)) / 1e6;
    State.counters["video_MB"] = videoMB(out);
    State.counters["of_full_frames"] = double(fs::file_size(out)) / 1e6 / fullFramesMB();
}

void Ffmpeg(benchmark::State& State, const char* Code, std::vector<std::string> Encoder) {
    // The raw inputs hold the same bytes: the cycle's rows top-down (ffmpeg
    // reads them so) and the sound; ffmpeg loops the cycle 30 times.
    const fs::path pictureFile = folder() / "cycle.raw";
    const fs::path soundFile = folder() / "sound.raw";
    if (!fs::exists(pictureFile)) {
        std::ofstream p(pictureFile, std::ios::binary | std::ios::trunc);
        for (const engine::TPackedDIB& d : cycle()) {
            const uint8_t* bits = engine::DIBBitsPtr(d.get());
            const int64_t stride = engine::DIBScanlineBytes(d.get());
            for (int32_t y = Height - 1; y >= 0; --y)
                p.write(reinterpret_cast<const char*>(bits + y * stride), std::streamsize(Width) * 3);
        }
        const std::vector<uint8_t> audio = sound();
        std::ofstream s(soundFile, std::ios::binary | std::ios::trunc);
        s.write(reinterpret_cast<const char*>(audio.data()), std::streamsize(audio.size()));
    }
    const fs::path out = folder() / (std::string("ffmpeg-") + Code + ".avi");
    std::vector<std::string> args{"ffmpeg",
                                  "-y",
                                  "-v",
                                  "error",
                                  "-stream_loop",
                                  std::to_string(Frames / Cycle - 1),
                                  "-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  "bgr24",
                                  "-s",
                                  std::to_string(Width) + "x" + std::to_string(Height),
                                  "-r",
                                  std::to_string(Fps),
                                  "-i",
                                  pictureFile.string(),
                                  "-f",
                                  "s16le",
                                  "-ar",
                                  "44100",
                                  "-ac",
                                  "2",
                                  "-i",
                                  soundFile.string(),
                                  "-threads",
                                  "0",
                                  "-thread_type",
                                  "slice",
                                  "-bf",
                                  "0"};
    args.insert(args.end(), Encoder.begin(), Encoder.end());
    args.insert(args.end(), {"-vtag", Code, "-c:a", "copy", out.string()});
    double seconds = 0;
    for (auto _ : State) {
        const auto start = Clock::now();
        const auto r = platform::testsupport::runProgram(args);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (r.exitCode != 0)
            State.SkipWithError("ffmpeg failed");
    }
    State.counters["us_per_frame"] = seconds * 1e6 / (double(State.iterations()) * Frames);
    State.counters["MB"] = double(fs::file_size(out)) / 1e6;
    State.counters["video_MB"] = videoMB(out);
}

// The option record's defaults on each side: MJPEG at its default quality
// (q 5), MPEG-4 and H.264 at 60000 bytes a second with a key frame every 7,
// the lossless ones as they are (FFV1 with key frames every 7).
BENCHMARK_CAPTURE(Ours, MJPG, "MJPG")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ffmpeg, MJPG, "MJPG", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "5"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, FMP4, "FMP4")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ffmpeg, FMP4, "FMP4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-b:v", "480000", "-g", "7"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, H264, "H264")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ffmpeg, H264, "H264",
                  {"-c:v", "libx264", "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-b:v", "480000", "-g", "7"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, FFV1, "FFV1")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ffmpeg, FFV1, "FFV1", {"-c:v", "ffv1", "-pix_fmt", "bgr0", "-g", "7"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, HFYU, "HFYU")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ffmpeg, HFYU, "HFYU", {"-c:v", "huffyuv", "-pix_fmt", "rgb24"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
