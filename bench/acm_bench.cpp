// Decode speed of the compression manager's codecs, in times real time
// (counter x_realtime: seconds of audio per second of work). The fixtures of
// the engine tests are repeated to about ten seconds of audio and read
// through a conversion chain in 4096-byte pieces, as a wave reads them.
#include "engine/acm_converter.h"
#include "engine/wave_io.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace engine;

struct Source {
    WaveFormatBlock format;
    std::vector<uint8_t> data;
    double seconds = 0;
};

std::filesystem::path fixture(const char* Name) {
    const char* dir = std::getenv("KALEON_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : KALEON_SOURCE_DIR_DEFAULT) / "engine" / "tests" /
           "data" / Name;
}

// The fixture's data repeated to about ten seconds.
Source load(const char* Name) {
    Source s;
    PWaveIOInfo info;
    if (OpenWaveInfo(info, fixture(Name).string(), WaveModeFile) != WaveIOOk ||
        ReopenWaveForRead(info.get()) != WaveIOOk)
        return s;
    s.format = {info->Format, info->FormatExtra};
    std::vector<uint8_t> once(static_cast<size_t>(info->DataSize));
    once.resize(
        static_cast<size_t>(std::max(0, ReadWaveData(info.get(), once.data(), info->DataSize))));
    const double onceSeconds = static_cast<double>(info->DataSize) / info->Format.nAvgBytesPerSec;
    while (s.seconds < 10 && !once.empty()) {
        s.data.insert(s.data.end(), once.begin(), once.end());
        s.seconds += onceSeconds;
    }
    return s;
}

void decode(benchmark::State& State, const char* Name, int Bits, int Channels, int Rate) {
    LoadAcmLibrary();
    const Source source = load(Name);
    WaveFormatBlock target{};
    if (Rate > 0)
        InitPCMFormat(target.Format, Bits, Channels, Rate);
    else
        SuggestPCMFormat(&source.format, target.Format);
    size_t produced = 0;
    for (auto _ : State) {
        PAcmConverter chain = CreateAcmConverter(&source.format, &target, nullptr, true, 4096);
        if (!chain) {
            State.SkipWithError("no conversion chain");
            return;
        }
        for (size_t at = 0; at < source.data.size();) {
            const size_t n =
                std::min<size_t>(static_cast<size_t>(chain->InputSize), source.data.size() - at);
            std::memcpy(chain->Input, source.data.data() + at, n);
            at += n;
            produced += static_cast<size_t>(
                std::max(0, ConvertChain(chain.get(), static_cast<int32_t>(n))));
        }
        while (ConvertChainEnd(chain.get(), 0) > 0)
            produced += static_cast<size_t>(chain->Produced);
        benchmark::DoNotOptimize(produced);
    }
    State.counters["x_realtime"] =
        benchmark::Counter(source.seconds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(decode, mp3_16k_stereo, "acm_mp3_16k_stereo.wav", 0, 0, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, mp2_16k_stereo, "acm_mp2_16k_stereo.wav", 0, 0, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, ima_22k_mono, "acm_ima_22k_mono.wav", 0, 0, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, msadpcm_8k_stereo, "acm_msadpcm_8k_stereo.wav", 0, 0, 0)
    ->Unit(benchmark::kMillisecond);
// A compressed sample played at the mixer's format: codec, then rate and channels.
BENCHMARK_CAPTURE(decode, ima_22k_mono_to_44k_stereo, "acm_ima_22k_mono.wav", 16, 2, 44100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, mp3_16k_stereo_to_44k_stereo, "acm_mp3_16k_stereo.wav", 16, 2, 44100)
    ->Unit(benchmark::kMillisecond);

} // namespace
