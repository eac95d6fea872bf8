// The recorder's chain: wave input (thread callbacks, 50 buffers of 8192
// bytes) -> connector with two meters -> ring buffer in write mode (50
// entries) -> wave file, recording a source until its length: on the
// virtual device paced by a ManualClock, and through ALSA's file plugin
// reading a fixture as a capture device. soxi reads the files back.
#include "engine/mm_connector.h"
#include "engine/mm_ring_buffer.h"
#include "engine/mm_wave_file.h"
#include "engine/mm_wave_in.h"
#include "engine/peak_displays.h"
#include "engine/tests/dsp_fakes.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/virtual_input.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

int64_t soxiSamples(const fs::path& p) {
    const auto r = runProgram({"soxi", "-s", p.string()});
    EXPECT_EQ(r.exitCode, 0);
    return r.exitCode == 0 ? std::stoll(r.out) : -1;
}

struct RecorderChain {
    TMMWaveIn in;
    TMMConnector connector;
    TMMRingBuffer ring;
    TMMWaveFile file;
    TMMMeterDisplay left, right;
    int stops = 0;

    RecorderChain(const fs::path& target, int64_t bytes) {
        const WaveFormatBlock format = dsptest::pcmBlock(16, 2, 44100);
        in.SetPWaveFormat(&format);
        in.SetBufferSize(8192);
        in.SetNumBuffers(50);
        in.SetCallBackMode(cmThread);
        in.SetTimeFormat(tfByte);
        in.SetMaxRecordTime(int32_t(bytes));
        in.OnStop = [this](TObject*) { ++stops; };
        left.SetChannel(chLeft);
        right.SetChannel(chRight);
        connector.SetMeter1(&left);
        connector.SetMeter2(&right);
        ring.SetNumBuffers(50);
        ring.SetQueueMode(qmWrite);
        file.Wave()->SetFileMustExist(false);
        file.Wave()->SetFileName(target.string());
        in.SetOutput(&connector);
        connector.SetOutput(&ring);
        ring.SetOutput(&file);
    }
};

TEST(RecorderChain, RecordsTheVirtualInputsWaveByteForByte) {
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    const fs::path dir = scratchDir("recorder");
    // The source is a WAV file: the input records its samples, not its header.
    const Bytes samples = randomBytes(4 * 44100 * 3, 5);
    ASSERT_EQ(writeWave(dir / "source.wav", 16, 2, 44100, samples), 0);
    platform::ScopedWaveDevices devices{"virtual:source=" + (dir / "source.wav").string()};

    const fs::path target = dir / "recorded.wav";
    const auto length = int64_t(samples.size()); // not a whole number of buffers
    RecorderChain chain(target, length);
    chain.in.StartDevice();
    for (int step = 0; step < 5000 && chain.stops == 0; ++step) {
        clock.advance(10000);
        devices.virtualDevice()->settle();
        platform::waitForPostedTasks(1);
        platform::processPostedTasks();
    }
    ASSERT_EQ(chain.stops, 1);
    EXPECT_GT(chain.connector.RefreshCount(dkMeter), 0) << "the meters followed the input";
    EXPECT_EQ(chain.ring.DroppedBytes(), 0);
    chain.in.CloseDevice();
    EXPECT_EQ(soxiSamples(target), length / 4);
    EXPECT_EQ(samplesOf(target), samples);
}

TEST(RecorderChain, RecordsWhatAlsasFilePluginReadsFromItsInfile) {
    // ALSA's file plugin reads its "infile" as a capture device: real ALSA
    // capture without a sound card. The device is defined in an asoundrc
    // that ALSA reads from the XDG configuration folder.
    const fs::path dir = scratchDir("recorder-alsa");
    const Bytes fixture = randomBytes(4 * 44100 * 2, 13);
    writeBytes(dir / "in.raw", fixture);
    fs::create_directories(dir / "alsa");
    std::ofstream(dir / "alsa" / "asoundrc") << "pcm.kaleon_recorder {\n  type file\n  slave.pcm null\n"
                                             << "  file \"/dev/null\"\n  infile \"" << (dir / "in.raw").string()
                                             << "\"\n  format raw\n}\n";
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    snd_config_update_free_global(); // read the configuration again
    platform::ScopedWaveDevices devices{"alsa:kaleon_recorder"};

    const fs::path target = dir / "recorded.wav";
    const int64_t length = int64_t(fixture.size()) - 4 * 777;
    RecorderChain chain(target, length);
    chain.in.StartDevice();
    platform::testsupport::untilDone([&] { return chain.stops != 0; }, [] { platform::waitForPostedTasks(10); });
    ASSERT_EQ(chain.stops, 1);
    EXPECT_EQ(chain.ring.DroppedBytes(), 0);
    chain.in.CloseDevice();
    EXPECT_EQ(soxiSamples(target), length / 4);
    EXPECT_EQ(samplesOf(target), Bytes(fixture.begin(), fixture.begin() + length));
}

TEST(VirtualInput, WaveSamplesRawBytesAndTones) {
    const fs::path dir = scratchDir("virtual-input");
    const Bytes samples = ramp(4000);
    ASSERT_EQ(writeWave(dir / "a.wav", 16, 2, 44100, samples), 0);
    EXPECT_EQ(VirtualInputSamples(dir / "a.wav"), samples);
    writeBytes(dir / "a.raw", samples);
    EXPECT_EQ(VirtualInputSamples(dir / "a.raw"), samples);
    EXPECT_TRUE(VirtualInputSamples(dir / "missing.wav").empty());

    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 8000);
    const Bytes tone = ToneSamples(f, 1000, -6.0206, 0.5);
    ASSERT_EQ(tone.size(), 4000u * 4);
    int16_t peak = 0;
    for (size_t i = 0; i < tone.size(); i += 2)
        peak = std::max<int16_t>(peak, int16_t(tone[i] | tone[i + 1] << 8));
    EXPECT_NEAR(peak, 16384, 2);
}

} // namespace
