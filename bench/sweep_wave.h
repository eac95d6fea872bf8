#pragma once
// A long 16-bit stereo wave of two slow sweeps, written in pieces, for the
// benchmarks that read or edit a large file.

#include "engine/wave_io.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace benchsupport {

inline void WriteSweepWave(const std::filesystem::path& File, int64_t Frames, int32_t Rate) {
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, 16, 2, Rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    engine::CreateWaveFile(info.get(), File.string());
    std::vector<int16_t> piece(2 * 16384);
    for (int64_t frame = 0; frame < Frames; frame += 16384) {
        for (size_t i = 0; i < piece.size(); i += 2) {
            const int64_t t = frame + int64_t(i / 2);
            piece[i] = int16_t((t * 13) % 60000 - 30000);
            piece[i + 1] = int16_t(30000 - (t * 7) % 60000);
        }
        const int64_t n = std::min<int64_t>(16384, Frames - frame);
        engine::WriteWaveData(info.get(), piece.data(), int32_t(n * 4));
    }
    engine::FinishWaveFile(info.get());
    engine::FreeWaveInfo(info);
}

} // namespace benchsupport
