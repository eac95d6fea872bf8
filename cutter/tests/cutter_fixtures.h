#pragma once
// Waves and lists the cutter's tests share: ramp waves (left = the sample's
// index, right = its negation, both as 16-bit values) whose every sample
// tells where it came from, and quick builders of markers, cuts and fades.

#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_marker_list.h"
#include "engine/tests/wave_fixtures.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cuttertest {

/// Frames of a ramp: frame i holds (int16(i + First), -int16(i + First)).
inline wavetest::Bytes rampBytes(int32_t Frames, int32_t First = 0) {
    wavetest::Bytes b;
    b.reserve(size_t(Frames) * 4);
    for (int32_t i = 0; i < Frames; ++i) {
        const auto v = static_cast<int16_t>(i + First);
        wavetest::put16(b, static_cast<uint16_t>(v));
        wavetest::put16(b, static_cast<uint16_t>(static_cast<int16_t>(-v)));
    }
    return b;
}

/// A 16-bit stereo 44100 Hz ramp wave of Frames frames.
inline std::filesystem::path writeRamp(const std::filesystem::path& Path, int32_t Frames,
                                       int32_t First = 0) {
    wavetest::writeWave(Path, 16, 2, 44100, rampBytes(Frames, First));
    return Path;
}

/// A 16-bit stereo wave of 4000 frames: full scale up in the first half,
/// full scale down in the second.
inline std::filesystem::path writePeaks(const std::filesystem::path& Path) {
    wavetest::Bytes data;
    for (int32_t i = 0; i < 4000; ++i) {
        const int16_t v = i < 2000 ? 32767 : -32768;
        wavetest::put16(data, uint16_t(v));
        wavetest::put16(data, uint16_t(v));
    }
    wavetest::writeWave(Path, 16, 2, 44100, data);
    return Path;
}

/// The sample data of a wave file (its data chunk), for comparisons.
inline wavetest::Bytes waveData(const std::filesystem::path& Path) {
    engine::PWaveIOInfo info;
    if (engine::OpenWaveInfo(info, Path.string(), 1) != engine::WaveIOOk)
        return {};
    wavetest::Bytes data(size_t(info->SampleCount) * info->Format.nBlockAlign);
    engine::ReopenWaveForRead(info.get());
    engine::SeekWave(info.get(), 0);
    const int32_t n = engine::ReadWaveData(info.get(), data.data(), int32_t(data.size()));
    data.resize(size_t(std::max(n, 0)));
    engine::FreeWaveInfo(info);
    return data;
}

inline engine::TMMMarker marker(int32_t ID, int32_t Offset, int32_t NextID = 0,
                                const char* Name = "m") {
    engine::TMMMarker m;
    m.ID = ID;
    m.Offset = Offset;
    m.NextID = NextID;
    m.Name = Name;
    m.Visible = true;
    m.Color = 255;
    return m;
}

inline engine::TMMCut cut(int32_t Start, int32_t Length) {
    engine::TMMCut c;
    c.Start = Start;
    c.Length = Length;
    return c;
}

inline engine::TMMFadePoint fade(int32_t Position, int32_t Level) {
    engine::TMMFadePoint p;
    p.Position = Position;
    p.Level = Level;
    return p;
}

struct PosLevel {
    int32_t Position;
    int32_t Level;
    bool operator==(const PosLevel&) const = default;
};

inline std::vector<PosLevel> points(const engine::TMMFadeList& List) {
    std::vector<PosLevel> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back({List.Points(i).Position, List.Points(i).Level});
    return out;
}

struct StartLength {
    int32_t Start;
    int32_t Length;
    bool operator==(const StartLength&) const = default;
};

inline std::vector<StartLength> cuts(const engine::TMMCutList& List) {
    std::vector<StartLength> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back({List.Cuts(i).Start, List.Cuts(i).Length});
    return out;
}

} // namespace cuttertest
