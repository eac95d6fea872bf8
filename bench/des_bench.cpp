// Opening or saving a large project deciphers or enciphers every line; for a
// 20,000-line project that must take a small fraction of a second.
#include "show/des.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kProjectLines = 20'000;

// Lines shaped like a project's records: a name, then numbers of varying width.
std::vector<std::string> projectLines() {
    std::mt19937 rng(5);
    std::vector<std::string> lines;
    lines.reserve(kProjectLines);
    for (int i = 0; i < kProjectLines; ++i) {
        std::string line = "Cue" + std::to_string(i) + "=";
        const int fields = 2 + static_cast<int>(rng() % 14);
        for (int f = 0; f < fields; ++f)
            line += std::to_string(rng() % 100000) + ",";
        lines.push_back(line);
    }
    return lines;
}

show::TDES lineCipher(bool decrypt) {
    show::TDES des(show::MakeBlock(0x5A17C3E9, 0x2B8D4F60));
    des.Register = show::MakeBlock(0x00012345, 0x6789ABCD);
    des.Decrypt = decrypt;
    return des;
}

void EncipherProjectLines(benchmark::State& state) {
    const std::vector<std::string> lines = projectLines();
    for (auto _ : state) {
        show::TDES des = lineCipher(false);
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(show::StrToHex(des.CryptString(line)));
    }
    state.SetItemsProcessed(state.iterations() * kProjectLines);
}
BENCHMARK(EncipherProjectLines)->Unit(benchmark::kMillisecond);

void DecipherProjectLines(benchmark::State& state) {
    std::vector<std::string> stored;
    show::TDES writer = lineCipher(false);
    for (const std::string& line : projectLines())
        stored.push_back(show::StrToHex(writer.CryptString(line)));
    for (auto _ : state) {
        show::TDES des = lineCipher(true);
        for (const std::string& hex : stored)
            benchmark::DoNotOptimize(des.CryptString(show::HexToStr(hex)));
    }
    state.SetItemsProcessed(state.iterations() * kProjectLines);
}
BENCHMARK(DecipherProjectLines)->Unit(benchmark::kMillisecond);

} // namespace
