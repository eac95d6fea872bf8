// Indexing a one-hour MP3 (44.1 kHz stereo, 128 kbit/s) beside ffprobe
// counting the same file's frames (-count_frames). The file is sixty
// independently encoded minutes, which decode cleanly one after the other.
// Argument 0 reads the file mapped, 1 through the buffer used on removable
// volumes.
#include "encoder/frame_index.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample rate of the raw PCM; lame is told the same rate as "-s 44.1".
constexpr int kRate = 44100;

// Writes sixty seconds of signed 16-bit stereo, interleaved left and right: 44100 × 60 × 2 =
// 5,292,000 samples. The left channel is a 220 Hz tone and the right a 275 Hz tone, each swelled
// between 0.4 and 1.0 of 6000 by a 0.5 Hz sine, so no sample comes near the 16-bit limit.
void writeMinute(const fs::path& raw) {
    std::vector<int16_t> pcm(std::size_t(kRate) * 60 * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const double t = double(i) / kRate;
        for (int c = 0; c < 2; ++c)
            pcm[2 * i + std::size_t(c)] =
                int16_t(6000.0 * std::sin(2 * std::numbers::pi * (220.0 + 55.0 * c) * t) *
                        (0.7 + 0.3 * std::sin(2 * std::numbers::pi * 0.5 * t)));
    }
    // The samples go out in the order they lie in memory; lame reads them as signed 16-bit
    // little-endian.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
}

/// A one-hour MP3 in a new folder; empty when lame is not there.
fs::path makeHour(const fs::path& folder) {
    const fs::path raw = folder / "minute.raw";
    const fs::path minute = folder / "minute.mp3";
    writeMinute(raw);
    // -r takes headerless PCM, -b 128 sets the bit rate, and -t asks lame to leave out its tag
    // frame.
    if (platform::testsupport::runProgram({"lame", "--quiet", "-r", "-s", "44.1", "--signed",
                                           "--little-endian", "--bitwidth", "16", "-b", "128", "-t",
                                           raw.string(), minute.string()})
            .exitCode != 0)
        return {};
    std::ifstream in(minute, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path hour = folder / "hour.mp3";
    std::ofstream out(hour, std::ios::binary);
    // Sixty byte-for-byte copies of the minute make the hour, since MPEG audio frames carry their
    // own headers and follow one another without a container.
    for (int i = 0; i < 60; ++i)
        out.write(bytes.data(), std::streamsize(bytes.size()));
    fs::remove(raw);
    fs::remove(minute);
    return hour;
}

void BM_IndexOneHourBesideFfprobe(benchmark::State& state) {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "kaleon-mfi-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    const fs::path hour = makeHour(folder);
    if (hour.empty()) {
        fs::remove_all(folder);
        state.SkipWithError("lame failed");
        return;
    }
    const bool buffered = state.range(0) == 1;
    // Argument 1 makes every path report a removable volume, which is what sends the reader
    // through its buffer instead of a mapping.
    platform::setVolumeHooks({nullptr, [buffered](const fs::path&) {
                                  return buffered ? platform::VolumeKind::Removable
                                                  : platform::VolumeKind::Fixed;
                              }});

    // Seconds summed over all iterations and averaged after the loop; frames and probed keep the
    // last iteration's counts.
    double ours = 0.0;
    double theirs = 0.0;
    int32_t frames = 0;
    long probed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        encoder::TMMMpeg mpeg;
        frames = encoder::WriteMfiFile(mpeg, hour, nullptr).Frames;
        const auto middle = std::chrono::steady_clock::now();
        const platform::testsupport::ProgramResult count = platform::testsupport::runProgram(
            {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "a:0", "-show_entries",
             "stream=nb_read_frames", "-of", "csv=p=0", hour.string()});
        const auto end = std::chrono::steady_clock::now();
        if (count.exitCode != 0) {
            state.SkipWithError("ffprobe failed");
            break;
        }
        // With csv=p=0, ffprobe prints the bare count; strtol reads the leading number and gives 0
        // when there is none.
        probed = std::strtol(count.out.c_str(), nullptr, 10);
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
    }
    // The hooks are reset before the folder goes so later benchmarks see real volume kinds.
    platform::setVolumeHooks({});
    fs::remove_all(folder);
    const auto n = double(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["ffprobe_s"] = theirs / n;
    // Below 1 the indexer was faster than ffprobe; 0 when ffprobe took no measurable time.
    state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["frames"] = frames;
    state.counters["ffprobe_frames"] = double(probed);
}

// Three timed iterations for each reading mode, reported in milliseconds.
BENCHMARK(BM_IndexOneHourBesideFfprobe)
    ->ArgName("buffered")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
