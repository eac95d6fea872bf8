#pragma once
// What the mixer tests share: source waves of seeded noise, lanes with
// samples placed by time, renders through the trigger into a wave file and
// direct pulls, and sox's mix of the same layout as the oracle.

#include "arranger/audio_panel_model.h"
#include "arranger/mixer.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/tests/wave_fixtures.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "show/sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace mixtest {

namespace fs = std::filesystem;
using Samples = std::vector<int16_t>; // interleaved stereo

inline fs::path dir() {
    return wavetest::scratchDir("mixer");
}

/// The frame of a time at 44100 Hz, halves away from zero (as the mixer).
inline int64_t frameOf(int32_t Ms, int32_t Rate = 44100) {
    const int64_t product = int64_t{Ms} * Rate;
    return product / 1000 + (2 * (product % 1000)) / 1000;
}

inline wavetest::Bytes bytesOf(const Samples& S) {
    wavetest::Bytes b;
    b.reserve(S.size() * 2);
    for (int16_t v : S)
        wavetest::put16(b, uint16_t(v));
    return b;
}

inline Samples toSamples(const wavetest::Bytes& B) {
    Samples s(B.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(uint16_t(B[2 * i] | B[2 * i + 1] << 8));
    return s;
}

/// A 16-bit stereo wave of Frames frames: seeded noise within +-Amplitude,
/// the two channels independent. Written once per name.
inline fs::path noiseWave(int64_t Frames, int32_t Amplitude, unsigned Seed, int32_t Rate = 44100) {
    const fs::path p =
        dir() / ("noise-" + std::to_string(Frames) + "-" + std::to_string(Amplitude) + "-" +
                 std::to_string(Seed) + "-" + std::to_string(Rate) + ".wav");
    if (!fs::exists(p)) {
        std::mt19937 random(Seed);
        std::uniform_int_distribution<int32_t> value(-Amplitude, Amplitude);
        Samples s(std::size_t(Frames) * 2);
        for (int16_t& v : s)
            v = int16_t(value(random));
        EXPECT_EQ(wavetest::writeWave(p, 16, 2, Rate, bytesOf(s)), engine::WaveIOOk);
    }
    return p;
}

/// Places a sample of File at StartMs (fades in ms, 0 for none) on Lane
/// and returns the lane's copy.
inline show::TSample& addSample(arranger::TAudioPanelModel& Lane, const fs::path& File,
                                int32_t StartMs, int32_t FadeInMs = 0, int32_t FadeOutMs = 0) {
    show::TSample sample;
    sample.SetFileName(File.string());
    sample.SetTimes(StartMs, StartMs + FadeInMs, show::UnsetFadeOutStart);
    sample.SetTimes(-1, -1, sample.GetEndTime() - FadeOutMs);
    EXPECT_TRUE(Lane.AddSample(sample)) << File << " at " << StartMs;
    for (int32_t i = 0; i < Lane.GetCount(); ++i)
        if (Lane.GetSample(i)->Start() == sample.Start())
            return *Lane.GetSample(i);
    return *Lane.GetSample(0);
}

/// The eight audio lanes, numbered as the arranger numbers them.
struct Lanes {
    std::vector<std::unique_ptr<arranger::TAudioPanelModel>> lane;
    Lanes() {
        for (int i = 0; i < 8; ++i) {
            lane.push_back(std::make_unique<arranger::TAudioPanelModel>());
            lane.back()->Tag = i;
        }
    }
    arranger::TAudioPanelModel& operator[](int i) { return *lane[std::size_t(i)]; }
    /// Lists every lane that holds a sample, as the main window does.
    void listIn(arranger::TMixer& Mixer) {
        Mixer.ClearTracks();
        for (auto& l : lane)
            if (l->GetCount() > 0)
                Mixer.AddTrack(l.get());
    }
};

/// Renders the mixer from StartMs to EndMs through a trigger into a wave
/// file (BufferBytes a buffer), as a mixdown does, and returns its samples.
inline Samples renderOffline(arranger::TMixer& Mixer, int32_t StartMs, int32_t EndMs,
                             int32_t BufferBytes = 35280) {
    const fs::path out = dir() / "render.wav";
    fs::remove(out);
    engine::TMMWaveFile file;
    file.Wave()->SetFileMustExist(false);
    file.Wave()->SetFileName(out.string());
    engine::TMMTrigger trigger;
    trigger.SetInput(&Mixer);
    trigger.SetOutput(&file);
    trigger.SetBufferSize(BufferBytes);
    Mixer.SetStartTime(StartMs);
    Mixer.SetEndTime(EndMs);
    Mixer.SetOffline(true);
    bool stopped = false;
    trigger.OnStop = [&](engine::TObject*) {
        stopped = true;
        trigger.Close();
    };
    trigger.Start();
    while (!stopped)
        platform::waitForPostedTasks(50);
    platform::processPostedTasks();
    trigger.SetInput(nullptr);
    return toSamples(wavetest::samplesOf(out));
}

/// Pulls the mixer directly, BufferBytes a request, from StartMs until it
/// has no more buffers (at most MaxBuffers), as a ring buffer would.
inline Samples pullAll(arranger::TMixer& Mixer, int32_t StartMs, int32_t EndMs, int32_t BufferBytes,
                       int32_t MaxBuffers = 1 << 20) {
    Mixer.SetStartTime(StartMs);
    Mixer.SetEndTime(EndMs);
    Mixer.SetBufferSize(BufferBytes);
    Mixer.Open();
    Mixer.Start();
    engine::PWaveHdr header = engine::AllocWaveHdr(BufferBytes);
    Samples out;
    bool more = true;
    for (int32_t n = 0; more && n < MaxBuffers; ++n) {
        header->dwBufferLength = uint32_t(BufferBytes);
        header->dwBytesRecorded = 0;
        more = false;
        Mixer.BufferLoad(header, more);
        const auto* data = reinterpret_cast<const int16_t*>(header->lpData);
        out.insert(out.end(), data, data + header->dwBytesRecorded / 2);
    }
    engine::FreeWaveHdr(header);
    Mixer.Stop();
    Mixer.Close();
    return out;
}

/// One sample for sox: its file and the frame it starts at.
struct SoxInput {
    fs::path file;
    int64_t startFrame;
};

struct SoxMix {
    Samples samples;
    bool clipped = false; // sox warned that it clipped
};

/// sox's mix of the inputs as 16-bit stereo: each padded at its start by
/// "pad Ns", all mixed with "-m -v 1 ..." without dither.
inline SoxMix soxMix(const std::vector<SoxInput>& Inputs) {
    using platform::testsupport::runProgram;
    using platform::testsupport::runProgramWithErrors;
    SoxMix mix;
    if (Inputs.empty())
        return mix;
    std::vector<std::string> args{"sox", "-D"};
    if (Inputs.size() > 1)
        args.push_back("-m");
    for (std::size_t i = 0; i < Inputs.size(); ++i) {
        const fs::path padded = dir() / ("padded" + std::to_string(i) + ".wav");
        const auto r = runProgram({"sox", "-D", Inputs[i].file.string(), padded.string(), "pad",
                                   std::to_string(Inputs[i].startFrame) + "s"});
        EXPECT_EQ(r.exitCode, 0) << "sox could not pad " << Inputs[i].file;
        if (Inputs.size() > 1) {
            args.push_back("-v");
            args.push_back("1");
        }
        args.push_back(padded.string());
    }
    const fs::path out = dir() / "sox-mix.raw";
    args.insert(args.end(),
                {"-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "2", out.string()});
    const auto r = runProgramWithErrors(args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    mix.clipped = r.out.find("clipped") != std::string::npos;
    mix.samples = toSamples(wavetest::readBytes(out));
    return mix;
}

/// Frames [From, From + Count) of S, zeros past its end.
inline Samples framesOf(const Samples& S, int64_t From, int64_t Count) {
    Samples out(std::size_t(Count) * 2, 0);
    for (int64_t f = 0; f < Count; ++f)
        for (int c = 0; c < 2; ++c) {
            const int64_t at = (From + f) * 2 + c;
            if (at >= 0 && at < int64_t(S.size()))
                out[std::size_t(f * 2 + c)] = S[std::size_t(at)];
        }
    return out;
}

/// The first and the last frame that is not silent; -1 for both in silence.
inline std::pair<int64_t, int64_t> soundingFrames(const Samples& S) {
    int64_t first = -1, last = -1;
    for (std::size_t i = 0; i < S.size(); ++i)
        if (S[i] != 0) {
            if (first < 0)
                first = int64_t(i / 2);
            last = int64_t(i / 2);
        }
    return {first, last};
}

/// The first frame where A and B differ, -1 when they are equal.
inline int64_t firstDifference(const Samples& A, const Samples& B) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i)
        if (A[i] != B[i])
            return int64_t(i / 2);
    return A.size() == B.size() ? -1 : int64_t(n / 2);
}

} // namespace mixtest
