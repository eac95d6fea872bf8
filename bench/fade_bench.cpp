// The fade kernels and play-list reading: the 16-bit stereo kernel over a
// long ramp (the case every faded sample on the time line goes through), and
// a minute of 16-bit stereo read through 1000 cuts from a file in the page
// cache. Both report bytes per second.
#include "engine/mm_fade_list.h"
#include "engine/mm_wave.h"
#include "engine/wave_io.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace engine;

constexpr int32_t Piece = 32 * 1024;

std::vector<uint8_t> samples(size_t bytes) {
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    return b;
}

/// One buffer scaled by one ramp: with argument 0 a slow ramp (less than one
/// gain step per frame), with 1 a ramp from silence to unity within the
/// buffer (several steps per frame): the kernel's two stepping loops.
void BM_FadeKernel16Stereo(benchmark::State& state) {
    TWaveFormatEx format;
    InitPCMFormat(format, 16, 2, 44100);
    const std::vector<uint8_t> source = samples(Piece);
    std::vector<uint8_t> buffer = source;
    const int32_t span = state.range(0) == 0 ? 1 << 30 : Piece;
    TMMFadeList list;
    list.Add(TMMFadePoint{0, 0, 0, 0, false});
    list.Add(TMMFadePoint{span, 16384, 16384, 12000, false});
    for (auto _ : state) {
        list.Cursor() = TMMFadeCursor{0, 0, 0, 0};
        buffer = source;
        benchmark::DoNotOptimize(ApplyFades(&format, buffer.data(), Piece, list));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Piece);
}
BENCHMARK(BM_FadeKernel16Stereo)->Arg(0)->Arg(1);

/// A buffer copy alone, the floor the kernel is compared with.
void BM_CopyOnly(benchmark::State& state) {
    const std::vector<uint8_t> source = samples(Piece);
    std::vector<uint8_t> buffer = source;
    for (auto _ : state) {
        buffer = source;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Piece);
}
BENCHMARK(BM_CopyOnly);

struct CutFile {
    fs::path folder;
    fs::path wave;
    CutFile() {
        std::string p = (fs::temp_directory_path() / "kaleon-fade-bench-XXXXXX").string();
        folder = ::mkdtemp(p.data());
        wave = folder / "minute.wav";
        TWaveFormatEx format;
        InitPCMFormat(format, 16, 2, 44100);
        PWaveIOInfo info;
        CreateWaveInfo(info, &format);
        CreateWaveFile(info.get(), wave.string());
        const std::vector<uint8_t> piece = samples(44100 * 4);
        for (int second = 0; second < 60; ++second)
            WriteWaveData(info.get(), piece.data(), int32_t(piece.size()));
        FinishWaveFile(info.get());
    }
    ~CutFile() { fs::remove_all(folder); }
};

void BM_ReadThrough1000Cuts(benchmark::State& state) {
    static CutFile file;
    TMMCutList cuts;
    // 1000 cuts of 10 ms spread over the minute.
    const int32_t frames = 44100 * 60;
    for (int i = 0; i < 1000; ++i)
        cuts.AddCut(TMMCut{int32_t(int64_t{frames} * i / 1000 + 1000), 0, 441, 0, 0});
    TMMWave wave;
    wave.SetFileName(file.wave.string());
    wave.SetCutList(&cuts);
    std::vector<uint8_t> buffer(Piece);
    int64_t bytes = 0;
    for (auto _ : state) {
        wave.OpenFile();
        int32_t got;
        while ((got = wave.ReadPlayData(buffer.data(), Piece)) > 0)
            bytes += got;
        wave.CloseFile();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadThrough1000Cuts)->Unit(benchmark::kMillisecond);

} // namespace
