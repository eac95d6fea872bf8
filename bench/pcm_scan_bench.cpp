// The sample scans run on every audio buffer and over whole files when
// waveform overviews are built: throughput per buffer size and layout.
#include "engine/pcm_format.h"
#include "engine/pcm_scan.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

/// A sine-like signal with noise, so that extremes keep moving.
std::vector<uint8_t> signal(size_t bytes, int bits) {
    // The buffer starts zeroed, so with an odd byte count the last byte stays 0; the loop fills
    // whole pairs only.
    std::vector<uint8_t> data(bytes);
    uint32_t noise = 12345;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        // A linear congruential step; the uint32_t product wraps modulo 2^32, so the sequence
        // repeats identically on every run.
        noise = noise * 1103515245 + 12345;
        // The sine swings ±20000 with a period of about 6283 bytes (2π / 0.001); noise >> 20 is
        // 0..4095, so minus 2048 adds -2048..2047, and v stays within about ±22048, inside int16_t
        // range.
        const double v = std::sin(static_cast<double>(i) * 0.001) * 20000 + static_cast<int>(noise >> 20) - 2048;
        if (bits == 16) {
            // Written little-endian, low byte first, as 16-bit PCM is stored.
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(v));
            data[i] = static_cast<uint8_t>(s);
            data[i + 1] = static_cast<uint8_t>(s >> 8);
        } else {
            // 8-bit PCM is unsigned around 128: v / 256 is about -86..86, giving bytes of roughly
            // 42..214, and both bytes of the pair get the same value.
            data[i] = data[i + 1] = static_cast<uint8_t>(128 + static_cast<int>(v) / 256);
        }
    }
    return data;
}

engine::TWaveFormatEx format(int bits, int channels) {
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, bits, channels, 44100);
    return f;
}

void MinMax(benchmark::State& state) {
    const auto bits = static_cast<int>(state.range(1));
    const auto channels = static_cast<int>(state.range(2));
    const engine::TWaveFormatEx f = format(bits, channels);
    const std::vector<uint8_t> data = signal(static_cast<size_t>(state.range(0)), bits);
    int16_t a, b, c, d;
    for (auto _ : state) {
        // The sum of the four results goes to DoNotOptimize, so the scan counts as used and the
        // call is kept.
        engine::FindPCMMinMax(&f, data.data(), static_cast<int32_t>(data.size()), a, b, c, d);
        benchmark::DoNotOptimize(a + b + c + d);
    }
    // The byte count per iteration lets the library report throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 300 bytes: what a finest point of an hour's overview scans (1.7 ms of CD sound).
BENCHMARK(MinMax)
    ->ArgNames({"bytes", "bits", "channels"})
    ->Args({300, 16, 2})
    ->Args({4096, 16, 2})
    ->Args({65536, 16, 2})
    ->Args({1 << 20, 16, 2})
    ->Args({1 << 20, 16, 1})
    ->Args({1 << 20, 8, 1})
    ->Args({1 << 20, 8, 2});

void Peaks(benchmark::State& state) {
    const engine::TWaveFormatEx f = format(16, 2);
    const std::vector<uint8_t> data = signal(static_cast<size_t>(state.range(0)), 16);
    int16_t l, r;
    for (auto _ : state) {
        engine::FindPCMPeaks(&f, data.data(), static_cast<int32_t>(data.size()), l, r);
        benchmark::DoNotOptimize(l + r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Peaks)->Arg(4096)->Arg(1 << 20);

void LevelTrigger(benchmark::State& state) {
    const engine::TWaveFormatEx f = format(16, 2);
    // Level 50 on an all-zero buffer is never reached, so the search cannot stop early.
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0); // never crosses: a full scan
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::FindLevelTrigger(&f, data.data(), static_cast<int32_t>(data.size()), 50,
                                                          engine::TriggerRising, 0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LevelTrigger)->Arg(4096)->Arg(1 << 20);

} // namespace
