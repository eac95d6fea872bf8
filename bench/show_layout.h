#pragma once
// The 10-minute show of 8 lanes the mixer and mixdown benchmarks play: 10
// samples a lane, 55 s of noise every minute, the lanes 0.5 s apart, at
// unity or with fades, volumes and pans off unity ("shaped"). Also the same
// layout as lane files built by sox, and the first frames of a wave file.
// Files go into the caller's benchmark folder.

#include "arranger/audio_panel_model.h"
#include "arranger/mixer.h"
#include "engine/wave_io.h"
#include "platform/testing/run_program.h"
#include "show/sample.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace benchlayout {

namespace fs = std::filesystem;

constexpr int32_t Rate = 44100;
constexpr int32_t Lanes = 8;
constexpr int32_t SamplesPerLane = 10;
constexpr int32_t SampleMs = 55000;
constexpr int32_t EveryMs = 60000;
constexpr int32_t LaneOffsetMs = 500;
constexpr int32_t ShowMs = 600000;
constexpr int32_t Request = 35280;
constexpr double ShowSeconds = ShowMs / 1000.0;

inline int64_t frameOf(int64_t Ms) {
    return Ms * Rate / 1000; // every time here is a multiple of 10 ms
}

/// 55 s of noise for a lane, written with our writer once per folder.
inline fs::path sourceFile(const fs::path& Dir, int32_t Lane) {
    const fs::path file = Dir / ("source" + std::to_string(Lane) + ".wav");
    if (fs::exists(file))
        return file;
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, 16, 2, Rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    engine::CreateWaveFile(info.get(), file.string());
    std::mt19937 random(unsigned(Lane + 1));
    std::vector<int16_t> piece(2 * 16384);
    const int64_t frames = frameOf(SampleMs);
    for (int64_t at = 0; at < frames; at += 16384) {
        for (int16_t& v : piece)
            v = int16_t(int32_t(random() % 8001) - 4000);
        const int64_t n = std::min<int64_t>(16384, frames - at);
        engine::WriteWaveData(info.get(), piece.data(), int32_t(n * 4));
    }
    engine::FinishWaveFile(info.get());
    return file;
}

/// Places the layout's samples on eight lanes (the lanes' volume and pan
/// too when shaped).
template <class LaneAt> void placeSamples(const fs::path& Dir, bool Shaped, LaneAt&& Lane) {
    for (int32_t lane = 0; lane < Lanes; ++lane) {
        arranger::TAudioPanelModel& model = Lane(lane);
        for (int32_t k = 0; k < SamplesPerLane; ++k) {
            show::TSample sample;
            sample.SetFileName(sourceFile(Dir, lane).string());
            const int32_t start = k * EveryMs + lane * LaneOffsetMs;
            sample.SetTimes(start, start + (Shaped ? 2000 : 0), show::UnsetFadeOutStart);
            sample.SetTimes(-1, -1, sample.GetEndTime() - (Shaped ? 3000 : 0));
            if (Shaped) {
                sample.SetVolume(12000 + 1000 * k);
                sample.SetPan(k % 2 ? 6000 : -6000);
            }
            model.AddSample(sample);
        }
        if (Shaped) {
            model.SetVolume(14000 + 1500 * lane);
            model.SetPanning(lane * 4000 - 14000);
        }
    }
}

/// The eight lanes of one layout, kept for the whole run.
struct Show {
    std::vector<std::unique_ptr<arranger::TAudioPanelModel>> lanes;

    Show(const fs::path& Dir, bool Shaped) {
        for (int32_t lane = 0; lane < Lanes; ++lane) {
            lanes.push_back(std::make_unique<arranger::TAudioPanelModel>());
            lanes.back()->Tag = lane;
        }
        placeSamples(Dir, Shaped, [this](int32_t Lane) -> arranger::TAudioPanelModel& { return *lanes[size_t(Lane)]; });
    }
    void listIn(arranger::TMixer& Mixer) {
        Mixer.ClearTracks();
        for (auto& lane : lanes)
            Mixer.AddTrack(lane.get());
    }
};

/// The unity layout's lanes as files, built by sox: the source with 5 s of
/// silence behind it, ten times, after the lane's offset. Empty when sox
/// failed.
inline std::vector<fs::path> soxLaneFiles(const fs::path& Dir) {
    std::vector<fs::path> out;
    for (int32_t lane = 0; lane < Lanes; ++lane) {
        const fs::path file = Dir / ("lane" + std::to_string(lane) + ".wav");
        if (!fs::exists(file)) {
            const auto r = platform::testsupport::runProgram(
                {"sox", "-D", sourceFile(Dir, lane).string(), file.string(), "pad", "0",
                 std::to_string(frameOf(EveryMs - SampleMs)) + "s", "repeat",
                 std::to_string(SamplesPerLane - 1), "pad", std::to_string(frameOf(int64_t{lane} * LaneOffsetMs)) + "s"});
            if (r.exitCode != 0)
                return {};
        }
        out.push_back(file);
    }
    return out;
}

/// sox's mix of the lane files ("sox -D -m -v 1 ..."): true when it ran.
inline bool soxMix(const std::vector<fs::path>& LaneFiles, const fs::path& Out) {
    std::vector<std::string> args{"sox", "-D", "-m"};
    for (const fs::path& lane : LaneFiles)
        args.insert(args.end(), {"-v", "1", lane.string()});
    args.push_back(Out.string());
    return platform::testsupport::runProgram(args).exitCode == 0;
}

/// The sample bytes of a wave file's first Frames frames (empty when short).
inline std::vector<char> firstFrames(const fs::path& File, int64_t Frames) {
    engine::PWaveIOInfo info;
    std::vector<char> out(std::size_t(Frames) * 4);
    if (engine::OpenWaveInfo(info, File.string(), engine::WaveModeFile) != engine::WaveIOOk ||
        engine::ReopenWaveForRead(info.get()) != engine::WaveIOOk)
        return {};
    int64_t got = 0;
    while (got < int64_t(out.size())) {
        const int32_t n = engine::ReadWaveData(info.get(), out.data() + got,
                                               int32_t(std::min<int64_t>(1 << 20, int64_t(out.size()) - got)));
        if (n <= 0)
            return {};
        got += n;
    }
    return out;
}

} // namespace benchlayout
