// Encoding speed of the codec library against the lame command-line tool:
// the same five minutes of 44.1 kHz stereo at 128 kbit/s, encoded both ways
// in one run; the counters give both times and their ratio (ours / lame).
#include "codec/kodra.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Together with kSeconds this fixes the input size: 44100 × 300 = 13,230,000 sample frames, which
// is 26,460,000 interleaved int16 values or 52,920,000 bytes of stereo PCM.
constexpr int kRate = 44100;
constexpr int kSeconds = 300;

std::vector<int16_t> fiveMinutes() {
    std::vector<int16_t> pcm(static_cast<std::size_t>(kRate) * kSeconds * 2);
    uint32_t noise = 1;
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch steps every half second through 220, 330, 440 and 550 Hz, then repeats. For
        // example, at t = 1.2 s, fmod(2.4, 4) floors to 2, so the base is 220 × 2 = 440 Hz.
        const double base = 220.0 * (1.0 + 0.5 * std::floor(std::fmod(t * 2.0, 4.0)));
        for (int c = 0; c < 2; ++c) {
            // The generator advances once per channel, so left and right get different noise. The
            // shifted value spans about ±1638 after scaling, and the peak of 6000 + 2000 + 1638
            // stays inside int16.
            noise = noise * 1664525u + 1013904223u;
            const double v = std::sin(2.0 * std::numbers::pi * base * (c + 1) * t) * 6000.0 +
                             std::sin(2.0 * std::numbers::pi * 3.01 * base * t) * 2000.0 +
                             (static_cast<double>(noise >> 16) - 32768.0) * 0.05;
            pcm[2 * i + c] = static_cast<int16_t>(v);
        }
    }
    return pcm;
}

// Bound once by export name, as the encoder tool does.
struct Kodra {
    // Members initialise in declaration order, so module must stay first. bind then yields nullptr
    // for every symbol when dlopen failed, and loaded() reports that.
    void* module = dlopen("libkodra.so", RTLD_NOW);
    mp3_EncOpen_fn open = bind<mp3_EncOpen_fn>("mp3_EncOpen");
    mp3_EncEncode_fn encode = bind<mp3_EncEncode_fn>("mp3_EncEncode");
    mp3_EncSetOutputFormat_fn setFormat = bind<mp3_EncSetOutputFormat_fn>("mp3_EncSetOutputFormat");
    mp3_EncClose_fn close = bind<mp3_EncClose_fn>("mp3_EncClose");

    template <typename Function> Function bind(const char* name) const {
        return module ? reinterpret_cast<Function>(dlsym(module, name)) : nullptr;
    }
    bool loaded() const { return open && encode && setFormat && close; }
};

// As the encoder tool drives it: 8192-byte output buffer, input offered in
// mixer-sized blocks, then the flush. Returns the stream's size.
std::size_t encodeWithKodra(const Kodra& kodra, const std::vector<int16_t>& pcm, int quality) {
    // Callers must check loaded() first. The stream is opened for stereo at the chosen quality,
    // then its output format is set to 128 kbit/s.
    void* encoder = kodra.open(kRate, 2, quality);
    const OutputFormat format{kRate, 2, 128000};
    kodra.setFormat(encoder, &format);
    std::vector<uint8_t> out(8192);
    std::size_t bytes = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(pcm.data());
    // pcm counts int16 values, so the byte length is twice its size.
    const std::size_t total = pcm.size() * 2;
    for (std::size_t offset = 0; offset < total;) {
        // Each block is 16384 bytes, or 4096 stereo frames; only the last block may be shorter.
        const std::size_t block = std::min<std::size_t>(16384, total - offset);
        int32_t consumed = 0;
        // The offset advances by what the encoder reports as consumed, not by the block size. Any
        // input it leaves is offered again at the start of the next block.
        const int32_t n = kodra.encode(encoder, data + offset, static_cast<int32_t>(block),
                                       &consumed, out.data(), 8192);
        // A negative result stops feeding input. Bytes counted so far are kept and the flush below
        // still runs.
        if (n < 0) {
            break;
        }
        bytes += static_cast<std::size_t>(n);
        offset += static_cast<std::size_t>(consumed);
    }
    for (;;) {
        int32_t consumed = 0;
        // This is the flush: zero input bytes, repeated until the encoder returns nothing more or
        // an error.
        const int32_t n = kodra.encode(encoder, out.data(), 0, &consumed, out.data(), 8192);
        if (n <= 0) {
            break;
        }
        bytes += static_cast<std::size_t>(n);
    }
    kodra.close(encoder);
    return bytes;
}

bool runLame(const std::filesystem::path& raw, const std::filesystem::path& mp3, int quality) {
    // The quality argument maps to lame's -q: 0 gives 0, 1 gives 5, and any other value gives 9.
    const std::string q = std::to_string(quality == 0 ? 0 : quality == 1 ? 5 : 9);
    // The raw options describe the bytes fiveMinutes produced: 44.1 kHz, signed 16-bit
    // little-endian. Constant 128 kbit/s in plain stereo matches the format given to kodra.
    const std::vector<std::string> argv = {"lame",
                                           "--quiet",
                                           "-r",
                                           "-s",
                                           "44.1",
                                           "--signed",
                                           "--little-endian",
                                           "--bitwidth",
                                           "16",
                                           "-q",
                                           q,
                                           "-b",
                                           "128",
                                           "--cbr",
                                           "-m",
                                           "s",
                                           "--strictly-enforce-ISO",
                                           raw.string(),
                                           mp3.string()};
    // lame warns on stderr that raw input may be read with seeks; it is not,
    // and the runner discards standard error.
    return platform::testsupport::runProgram(argv).exitCode == 0;
}

void BM_EncodeFiveMinutesAgainstLame(benchmark::State& state) {
    // Quality comes from the Arg values registered below, 0 or 1.
    const int quality = static_cast<int>(state.range(0));
    const Kodra kodra;
    if (!kodra.loaded()) {
        state.SkipWithError("libkodra.so cannot be loaded");
        return;
    }
    const std::vector<int16_t> pcm = fiveMinutes();
    const auto folder =
        std::filesystem::temp_directory_path() / ("kodra_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto raw = folder / "in.raw";
    // The raw file is written once, before the loop, so its cost falls in neither timed span.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()),
               static_cast<std::streamsize>(pcm.size() * 2));

    double ours = 0.0;
    double theirs = 0.0;
    // Each iteration times kodra and then lame back to back; middle splits the two spans.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(encodeWithKodra(kodra, pcm, quality));
        const auto middle = std::chrono::steady_clock::now();
        // When lame fails, the loop breaks before either span is added, so that iteration's times
        // are dropped.
        if (!runLame(raw, folder / "lame.mp3", quality)) {
            state.SkipWithError("the lame command-line tool failed");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
    }
    std::filesystem::remove_all(folder);
    state.counters["kodra_s"] = ours / static_cast<double>(state.iterations());
    state.counters["lame_s"] = theirs / static_cast<double>(state.iterations());
    // Values below 1 mean kodra was faster. The ratio is 0 when lame's time is zero, which avoids
    // dividing by it.
    state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
}

// Each quality runs exactly once, since one encode already covers five minutes of audio.
BENCHMARK(BM_EncodeFiveMinutesAgainstLame)
    ->ArgName("quality")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
