// The live playback chain end to end: wave file -> ring buffer (read mode)
// -> wave output (thread callbacks, 35280-byte buffers). What the device
// plays must be the file's samples byte for byte, and the same as the
// trigger renders offline from the same chain, also when playback pauses
// and restarts midway; on the virtual device paced by a ManualClock and on
// ALSA's file plugin (no card needed).
#include "engine/mm_ring_buffer.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/mm_wave_out.h"

#include "engine/tests/dsp_fakes.h"
#include "engine/tests/wave_fixtures.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;
namespace fs = std::filesystem;

constexpr int32_t ShowBuffer = 35280; // 200 ms of 16-bit stereo at 44100 Hz

enum class Device { Virtual, Alsa };

struct ChainCase {
    const char* name;
    Device device;
    bool pauseMidway;
};

class PlaybackChain : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override {
        folder = wavetest::scratchDir("chain");
        // 3.1 s of noise: the last buffer is a short one.
        samples = wavetest::randomBytes(ShowBuffer * 15 + 5000, 7);
        ASSERT_EQ(wavetest::writeWave(folder / "show.wav", 16, 2, 44100, samples), WaveIOOk);
    }
    /// The chain with a driving component at its end.
    struct Chain {
        TMMWaveFile file;
        TMMRingBuffer ring;
        explicit Chain(const fs::path& wave) {
            file.Wave()->SetFileName(wave.string());
            ring.SetQueueMode(qmRead);
            ring.SetNumBuffers(20);
            ring.SetInput(&file);
        }
    };

    /// What the trigger renders from the same chain.
    std::vector<uint8_t> offlineRender() {
        Chain chain(folder / "show.wav");
        TMMTrigger trigger;
        CollectingSink sink(log, "Render");
        trigger.SetInput(&chain.ring);
        trigger.SetOutput(&sink);
        trigger.SetBufferSize(ShowBuffer);
        bool stopped = false;
        trigger.OnStop = [&](TObject*) { stopped = true; };
        trigger.StartDevice();
        pumpMainUntil([&] { return stopped; });
        trigger.CloseDevice();
        return sink.data();
    }

    fs::path folder;
    wavetest::Bytes samples;
    CallLog log;
    RecordedMessages recorded;
    std::vector<std::string>& messages = recorded.texts;
};

TEST_P(PlaybackChain, PlaysTheFilesSamplesExactlyAsTheTriggerRendersThem) {
    const ChainCase c = GetParam();
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    const fs::path raw = folder / "alsa.raw";
    platform::ScopedWaveDevices devices(c.device == Device::Virtual
                                            ? std::string("virtual")
                                            : "alsa:file:FILE=" + raw.string() + ",FORMAT=raw");

    Chain chain(folder / "show.wav");
    TMMWaveOut out;
    out.SetInput(&chain.ring);
    out.SetBufferSize(ShowBuffer);
    out.SetNumBuffers(10);
    out.SetCallBackMode(cmThread);
    int stops = 0;
    int empties = 0;
    int filled = 0;
    out.OnStop = [&](TObject*) { ++stops; };
    chain.ring.OnEmpty = [&](TObject*) { ++empties; };
    // The sixth buffer handed on waits in the handling thread until the main
    // thread has paused the output, so the pause comes midway on any device.
    std::atomic<int> handed{0};
    std::atomic<bool> pauseDone{false};
    out.OnBufferReady = [&](TObject*, PWaveHdr) {
        if (++handed != 6 || !c.pauseMidway)
            return;
        const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (!pauseDone.load() && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
    };
    out.OnBufferFilled = [&](TObject*, PWaveHdr h) {
        // The cue-signal encoder writes only into full buffers; here the
        // full ones are counted.
        if (h->dwBytesRecorded == static_cast<uint32_t>(ShowBuffer))
            ++filled;
    };

    out.StartDevice();
    bool paused = false;
    bool restarted = false;
    const auto midway = [&] {
        if (!c.pauseMidway || restarted || handed.load() < 6)
            return;
        if (!paused) {
            out.PauseDevice();
            paused = true;
            pauseDone = true;
            return;
        }
        out.RestartDevice();
        restarted = true;
    };
    if (c.device == Device::Virtual) {
        platform::VirtualWaveDevice& device = *devices.virtualDevice();
        const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (stops == 0 && std::chrono::steady_clock::now() < guard) {
            clock.advance(100'000);
            device.settle();
            while (chain.ring.Busy())
                std::this_thread::yield();
            platform::waitForPostedTasks(1);
            midway();
        }
    } else {
        ASSERT_TRUE(pumpMainUntil([&] {
            midway();
            return stops > 0;
        }));
    }
    ASSERT_EQ(stops, 1);
    out.CloseDevice();
    ASSERT_TRUE(pumpMainUntil([&] { return !out.IsOpen(); }));
    EXPECT_EQ(empties, 0) << "the ring buffer ran empty";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(!c.pauseMidway || restarted) << "the pause never came";
    EXPECT_EQ(filled, 15);

    const std::vector<uint8_t> played =
        c.device == Device::Virtual ? devices.virtualDevice()->played() : wavetest::readBytes(raw);
    EXPECT_EQ(played.size(), samples.size());
    EXPECT_TRUE(played == samples) << "the device did not play the file's samples";
    EXPECT_TRUE(offlineRender() == samples) << "the trigger's render differs from the file";
}

INSTANTIATE_TEST_SUITE_P(Devices, PlaybackChain,
                         ::testing::Values(ChainCase{"Virtual", Device::Virtual, false},
                                           ChainCase{"VirtualPausedMidway", Device::Virtual, true},
                                           ChainCase{"AlsaFile", Device::Alsa, false},
                                           ChainCase{"AlsaFilePausedMidway", Device::Alsa, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
