// Sequential write and read of a 1-hour 16-bit stereo 44.1 kHz wave file
// (about 635 MB) through the wave file layer, beside dd and cat doing the
// same amount of I/O on the same disk. Real time: the page cache is part of
// what is measured, as it is for the program.
#include "engine/wave_io.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using platform::testsupport::runProgram;
using platform::testsupport::runProgramTo;

// Samples are 16-bit stereo, so a frame is 4 bytes.
constexpr int32_t Rate = 44100;
// 44100 × 4 × 3600 = 635,040,000 sample bytes.
constexpr int64_t HourBytes = int64_t{Rate} * 4 * 3600;
constexpr int32_t Piece = 64 * 1024;

/// A folder for the benchmark's files, removed at exit.
const fs::path& benchDir() {
    // A static local: made on the first call and removed with its contents when the program exits.
    static struct Dir {
        fs::path path;
        Dir() {
            std::string p = (fs::temp_directory_path() / "kaleon-wave-bench-XXXXXX").string();
            // mkdtemp creates the folder and fills in the XXXXXX of p.
            path = ::mkdtemp(p.data());
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

// The same 64 KiB pattern feeds every write: byte i is i * 7 mod 256.
std::vector<uint8_t> pieceOfSamples() {
    std::vector<uint8_t> b(Piece);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 7);
    return b;
}

bool writeHour(const fs::path& p) {
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, 16, 2, Rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    if (engine::CreateWaveFile(info.get(), p.string()) != engine::WaveIOOk)
        return false;
    const std::vector<uint8_t> samples = pieceOfSamples();
    // 635,040,000 bytes make 9689 full pieces of 65,536 bytes, then a last write of 61,696 bytes.
    for (int64_t left = HourBytes; left > 0; left -= Piece) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(left, Piece));
        // A write that accepts fewer bytes than asked counts as failure.
        if (engine::WriteWaveData(info.get(), samples.data(), n) != n)
            return false;
    }
    // Success also depends on finishing the file.
    return engine::FinishWaveFile(info.get()) == engine::WaveIOOk;
}

const fs::path& hourFile() {
    // Written once, on the first call, and shared by the three read benchmarks. writeHour's result
    // is not checked here; WaveReadHour's total check reports a bad file.
    static const fs::path p = [] {
        const fs::path file = benchDir() / "hour.wav";
        writeHour(file);
        return file;
    }();
    return p;
}

void WaveWriteHour(benchmark::State& state) {
    // Each iteration writes over the same file; it is deleted once timing ends.
    const fs::path p = benchDir() / "write.wav";
    for (auto _ : state)
        if (!writeHour(p))
            state.SkipWithError("write failed");
    fs::remove(p);
    state.SetBytesProcessed(state.iterations() * HourBytes);
}
// Wall time, so waiting on the disk and page cache counts.
BENCHMARK(WaveWriteHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void DdWriteHour(benchmark::State& state) {
    const fs::path p = benchDir() / "dd.raw";
    // HourBytes / Piece truncates to 9689, which is the block count given with bs=64K.
    const std::string count = std::to_string(HourBytes / Piece);
    for (auto _ : state)
        if (runProgram({"dd", "if=/dev/zero", "of=" + p.string(), "bs=64K", "count=" + count,
                        "status=none"})
                .exitCode != 0)
            state.SkipWithError("dd failed");
    fs::remove(p);
    state.SetBytesProcessed(state.iterations() * HourBytes);
}
BENCHMARK(DdWriteHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void WaveReadHour(benchmark::State& state) {
    const fs::path& p = hourFile();
    std::vector<uint8_t> buffer(Piece);
    for (auto _ : state) {
        engine::PWaveIOInfo info;
        // The file is opened and then reopened for reading before any data is read.
        if (engine::OpenWaveInfo(info, p.string(), engine::WaveModeFile) != engine::WaveIOOk ||
            engine::ReopenWaveForRead(info.get()) != engine::WaveIOOk) {
            state.SkipWithError("open failed");
            break;
        }
        int64_t total = 0;
        // Reads stop at the first call that returns zero or less; every byte read is added up.
        for (int32_t got; (got = engine::ReadWaveData(info.get(), buffer.data(), Piece)) > 0;)
            total += got;
        // Any other total means the file was not read to the end.
        if (total != HourBytes)
            state.SkipWithError("short read");
    }
    // Bytes are reported per iteration, so the output shows a throughput.
    state.SetBytesProcessed(state.iterations() * HourBytes);
}
BENCHMARK(WaveReadHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void CatReadHour(benchmark::State& state) {
    const fs::path& p = hourFile();
    // The output is sent to /dev/null, so only reading the file is measured.
    for (auto _ : state)
        if (runProgramTo({"cat", p.string()}, "/dev/null") != 0)
            state.SkipWithError("cat failed");
    state.SetBytesProcessed(state.iterations() * HourBytes);
}
BENCHMARK(CatReadHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void DdReadHour(benchmark::State& state) {
    const fs::path& p = hourFile();
    for (auto _ : state)
        if (runProgram({"dd", "if=" + p.string(), "of=/dev/null", "bs=64K", "status=none"})
                .exitCode != 0)
            state.SkipWithError("dd failed");
    state.SetBytesProcessed(state.iterations() * HourBytes);
}
BENCHMARK(DdReadHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
