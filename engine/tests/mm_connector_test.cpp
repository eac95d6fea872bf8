// The connector between a recording head and a sink: what reaches its
// displays, when (on a ManualClock, with the refresh loop's ticks delivered
// by hand), from which thread, and what a stop, a pause or a conversion does.
#include "engine/mm_connector.h"
#include "engine/mm_strings.h"
#include "engine/oscope_display.h"
#include "engine/pcm_scan.h"
#include "engine/peak_displays.h"
#include "engine/frequency_displays.h"
#include "engine/tests/acm_fixtures.h"
#include "engine/tests/dsp_fakes.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

/// Ticks of the refresh loop delivered by the test, in the main thread.
class ManualTicks : public TimerTickSource {
public:
    // The tick function lives in the owner while a Run exists, and destroying the Run clears it.
    // So running() follows the life of the last run the connector started.
    class Run : public TimerTickRun {
    public:
        Run(ManualTicks& owner, std::function<void()> tick) : m_owner(owner) { owner.m_tick = std::move(tick); }
        ~Run() override { m_owner.m_tick = nullptr; }

    private:
        ManualTicks& m_owner;
    };
    // Starts are counted and the last period is kept, so tests can check when and how fast the
    // loop was started.
    std::unique_ptr<TimerTickRun> start(int32_t periodMs, std::function<void()> onTick) override {
        ++starts;
        period = periodMs;
        return std::make_unique<Run>(*this, std::move(onTick));
    }
    bool running() const { return m_tick != nullptr; }
    // Ticks run in the calling thread, which is the fixture's main thread.
    void tick() {
        if (m_tick)
            m_tick();
    }
    int starts = 0;
    int32_t period = 0;

private:
    std::function<void()> m_tick;
};

/// A level bar that counts its updates and resets and notes the thread.
class CountingLevel : public TMMLevelDisplay {
public:
    int updates = 0;
    int resets = 0;
    bool offMainThread = false;
    std::vector<int64_t> updateTimes;
    void ResetData() override {
        ++resets;
        TMMLevelDisplay::ResetData();
    }

protected:
    // Each update notes the current clock, which is the fixture's ManualClock, and whether it ran
    // outside the main thread.
    void Analyse(const TWaveFormatEx& Format, const void* Data) override {
        ++updates;
        offMainThread = offMainThread || !platform::isMainThread();
        updateTimes.push_back(platform::currentClock().microseconds());
        TMMLevelDisplay::Analyse(Format, Data);
    }
};

/// 16-bit stereo at 44100 Hz: Frames frames of a sine of the given peak.
std::vector<uint8_t> sineBytes(int32_t frames, double peak, double hz = 1000.0, int rate = 44100) {
    // Four bytes a frame, with the same 16-bit value in the left and right channel. At 1000 Hz and
    // 44100 Hz one period is 44.1 frames, and a negative peak gives a sine that starts by falling.
    std::vector<uint8_t> b(size_t(frames) * 4);
    for (int32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(peak * std::sin(2 * std::numbers::pi * hz * i / rate)));
        std::memcpy(&b[size_t(i) * 4], &v, 2);
        std::memcpy(&b[size_t(i) * 4 + 2], &v, 2);
    }
    return b;
}

class ConnectorTest : public ::testing::Test {
protected:
    // The manual ticks must be installed before any connector starts its loop. The chain runs from
    // head through the connector to the sink.
    ConnectorTest() {
        SetConnectorTickSource(&ticks);
        head.SetOutput(&connector);
        connector.SetOutput(&sink);
    }
    // Closing the head and then running posted work lets whatever the close queued run while the
    // manual tick source is still installed.
    ~ConnectorTest() override {
        head.Close();
        platform::processPostedTasks();
        SetConnectorTickSource(nullptr);
    }

    /// Opens and starts the chain with BufferSize bytes of Format and lets
    /// the activation through.
    void start(const WaveFormatBlock& format, int32_t bufferSize = 35280) {
        head.SetPWaveFormat(&format);
        head.SetBufferSize(bufferSize);
        head.Open();
        head.Start();
        platform::processPostedTasks();
    }
    // The header's length and recorded size are both the data size, and it goes straight to the
    // connector as if the head had delivered it. The data stays alive for the call.
    void push(std::vector<uint8_t> data) {
        TMMWaveHdr header;
        header.lpData = data.data();
        header.dwBufferLength = header.dwBytesRecorded = uint32_t(data.size());
        connector.BufferReady(&header);
    }
    /// The clock moves Ms milliseconds, the loop ticking every millisecond.
    void run(int ms) {
        for (int i = 0; i < ms; ++i) {
            clock.advance(1000);
            ticks.tick();
        }
    }

    platform::ManualClock clock;
    // Declared after clock, so the scoped clock is built after it and gone before it.
    platform::ScopedClock scopedClock{clock};
    ManualTicks ticks;
    CallLog log;
    // The head publishes output only, the first stage of the chain.
    Sound head{log, "head", false, true};
    TMMConnector connector;
    CollectingSink sink{log, "sink"};
    // 4 bytes a frame and 176400 bytes a second, so the default buffer of 35280 bytes is 200 ms.
    WaveFormatBlock stereo16 = pcmBlock(16, 2, 44100);
};

TEST_F(ConnectorTest, WithoutTriggerCallsOnlyTheStopResetsTheDisplays) {
    CountingLevel level;
    connector.SetAutoTrigger(false);
    connector.SetLevel1(&level);
    start(stereo16);
    const int resetsAtStart = level.resets;
    for (int i = 0; i < 5; ++i) {
        // Each round pushes one buffer from another thread and one from the main thread. That
        // gives 5 × 2 = 10 buffers at the sink.
        std::thread worker([&] { push(sineBytes(8820, 20000)); });
        worker.join();
        push(sineBytes(8820, 20000));
        run(200);
        platform::processPostedTasks();
    }
    EXPECT_EQ(level.updates, 0);
    EXPECT_EQ(ticks.running(), false) << "the loop runs for a connector without AutoTrigger";
    EXPECT_EQ(sink.buffers(), 10) << "buffers must pass on unchanged";
    head.Stop();
    // The stop alone resets the display, exactly once.
    EXPECT_EQ(level.resets, resetsAtStart + 1);
    EXPECT_EQ(level.updates, 0);
}

TEST_F(ConnectorTest, TwoTriggersFromAWorkerQueueOneRefresh) {
    CountingLevel level;
    connector.SetAutoTrigger(false);
    connector.SetSynchronize(false);
    connector.SetLevel1(&level);
    start(stereo16);
    push(sineBytes(8820, 20000));
    std::thread worker([&] {
        connector.Trigger();
        connector.Trigger();
    });
    worker.join();
    platform::processPostedTasks();
    // Two triggers from the worker post a single refresh, which runs when posted work is
    // processed.
    EXPECT_EQ(level.updates, 1);
    EXPECT_FALSE(level.offMainThread);
    // In the main thread each call refreshes at once.
    connector.Trigger();
    connector.Trigger();
    // In the main thread each Trigger refreshes at once, giving 1 + 2 = 3 updates.
    EXPECT_EQ(level.updates, 3);
}

TEST_F(ConnectorTest, ABufferShorterThanOneSliceUpdatesNoLevelBar) {
    CountingLevel level;
    // 500 frames is 2000 bytes, short of the 2048 bytes a slice needs.
    level.SetSamples(512); // 2048 bytes of 16-bit stereo
    connector.SetLevel1(&level);
    start(stereo16);
    ASSERT_TRUE(ticks.running());
    push(sineBytes(500, 20000));
    run(100);
    EXPECT_EQ(level.updates, 0);
    // No refresh of the level kind is counted either.
    EXPECT_EQ(connector.RefreshCount(dkLevel), 0);
    push(sineBytes(512, 20000));
    run(1);
    EXPECT_EQ(level.updates, 1);
}

TEST_F(ConnectorTest, SynchronizedSlicesOfA35280ByteBufferFollowTheClockOver200Ms) {
    CountingLevel level;
    // 441 frames at 44.1 kHz is 10 ms, so the 8820-frame (200 ms) buffer gives 20 slices. Running
    // 300 ms leaves time for all of them.
    level.SetSamples(441); // 10 ms of 44.1 kHz stereo
    connector.SetLevel1(&level);
    start(stereo16);
    const int64_t arrival = clock.microseconds();
    push(sineBytes(8820, 20000));
    run(300);
    ASSERT_EQ(level.updates, 20);
    for (size_t k = 0; k < level.updateTimes.size(); ++k) {
        // Each slice shows when its time has come, within one tick.
        EXPECT_GE(level.updateTimes[k] - arrival, int64_t(k) * 10000) << k;
        EXPECT_LE(level.updateTimes[k] - arrival, int64_t(k) * 10000 + 1000) << k;
    }
    // Without Synchronize the whole buffer is shown as fast as the loop ticks.
    connector.SetSynchronize(false);
    push(sineBytes(8820, 20000));
    ticks.tick();
    ticks.tick();
    // Without Synchronize each tick shows one slice regardless of the clock, so two ticks add two
    // updates.
    EXPECT_EQ(level.updates, 22);
}

TEST_F(ConnectorTest, PauseFallsToSilenceAtTheDevicesPaceAndRestartResumes) {
    TMMMeterDisplay meter;
    meter.SetSamples(2048); // 8192 bytes: one update per buffer
    meter.SetDecayMode(dmDecay);
    meter.SetDecay(1);
    connector.SetMeter1(&meter);
    // 2048 frames at 44100 Hz is 46.4 ms, so silence is due about every 47 ms.
    start(stereo16, 8192); // 46.4 ms a buffer
    push(sineBytes(2048, 32000));
    run(1);
    const double loud = meter.Position();
    ASSERT_GT(loud, 0.9);
    head.Pause();
    run(40);
    // 40 ms is less than one buffer's time, so only the first refresh is counted.
    EXPECT_EQ(connector.RefreshCount(dkMeter), 1) << "silence came before the device's next buffer";
    std::vector<double> fall;
    for (int i = 0; i < 4; ++i) {
        run(47);
        fall.push_back(meter.Position());
    }
    EXPECT_EQ(connector.RefreshCount(dkMeter), 5);
    // With decay 1 the meter halves at each silent refresh: after i + 1 refreshes it reads loud /
    // 2^(i+1).
    for (size_t i = 0; i < fall.size(); ++i)
        EXPECT_NEAR(fall[i], loud / std::pow(2.0, double(i + 1)), 1e-9) << i;
    // Buffers that arrive while paused are not shown.
    push(sineBytes(2048, 32000));
    run(1);
    // After four halvings the meter is at loud/16, and the paused buffer must not raise it above
    // loud/8.
    EXPECT_LT(meter.Position(), loud / 8);
    head.Restart();
    push(sineBytes(2048, 32000));
    run(1);
    EXPECT_GT(meter.Position(), 0.45);
}

TEST_F(ConnectorTest, SlotsIgnoreADuplicateAndLoseADisplayThatGoes) {
    TMMMeterDisplay meter;
    connector.SetMeter1(&meter);
    // Giving the same display to a second slot leaves it only in the first.
    connector.SetMeter2(&meter);
    EXPECT_EQ(connector.Display(dkMeter, 0), &meter);
    EXPECT_EQ(connector.Display(dkMeter, 1), nullptr);
    TMMSpectrumDisplay spectrum;
    // SetSpectrum counts slots from 1 and Display from 0, so slot 2 is index 1. The later slots 4
    // and 5 are refused as duplicates.
    connector.SetSpectrum(2, &spectrum);
    connector.SetSpectrum(4, &spectrum);
    connector.SetSpectrum(5, &spectrum);
    EXPECT_EQ(connector.Display(dkSpectrum, 1), &spectrum);
    EXPECT_EQ(connector.Display(dkSpectrum, 3), nullptr);

    auto level = std::make_unique<CountingLevel>();
    connector.SetLevel2(level.get());
    start(stereo16);
    // Destroying the display empties its slot, and later refreshes must not reach it.
    level.reset();
    EXPECT_EQ(connector.Display(dkLevel, 1), nullptr);
    push(sineBytes(8820, 20000));
    run(250); // no display that went away is fed
    // The meter is still fed after the level display went away.
    EXPECT_GT(connector.RefreshCount(dkMeter), 0);
}

TEST_F(ConnectorTest, RealTimeCannotChangeWhileStarted) {
    start(stereo16);
    try {
        connector.SetRealTime(false);
        FAIL() << "no error";
    } catch (const EMMConnectorError& e) {
        EXPECT_EQ(std::string(e.what()), "Change to property while device was open");
    }
    // The failed change leaves the old value in place.
    EXPECT_TRUE(connector.RealTime());
    head.Stop();
    // Once stopped, the same change is accepted.
    connector.SetRealTime(false);
    EXPECT_FALSE(connector.RealTime());
}

TEST_F(ConnectorTest, NotRealTimeAutoTriggerRefreshesInTheMainThreadOnly) {
    // The connector refreshes displays on every copy; a copy in the device's
    // thread leaves the refresh to the main thread, queued once.
    CountingLevel level;
    connector.SetRealTime(false);
    connector.SetSynchronize(false);
    connector.SetLevel1(&level);
    start(stereo16);
    // Without real time the loop is not started at all.
    EXPECT_FALSE(ticks.running());
    std::thread worker([&] {
        push(sineBytes(8820, 20000));
        push(sineBytes(8820, 20000));
    });
    worker.join();
    EXPECT_EQ(level.updates, 0);
    platform::processPostedTasks();
    EXPECT_EQ(level.updates, 1);
    EXPECT_FALSE(level.offMainThread);
    push(sineBytes(8820, 20000)); // in the main thread: at once
    EXPECT_EQ(level.updates, 2);
}

TEST_F(ConnectorTest, PeaksOfTheLastCopyAndTheSilenceValue) {
    int16_t left = -1, right = -1;
    connector.GetPeaks(left, right);
    // Before any data the 16-bit silence value is 0.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    start(stereo16, 8192);
    std::vector<uint8_t> data = sineBytes(2048, 1000);
    const int16_t loud = -3000;
    // Frame 100's right channel sits at byte 100 × 4 + 2.
    std::memcpy(&data[100 * 4 + 2], &loud, 2); // a right-channel spike
    push(data);
    connector.GetPeaks(left, right);
    EXPECT_EQ(left, 1000);
    // Each peak keeps its sign: the right channel's -3000 outweighs the sine's 1000.
    EXPECT_EQ(right, -3000);
    head.Close();

    // 8-bit data: the raw bytes, 128 before any data.
    const WaveFormatBlock mono8 = pcmBlock(8, 1, 22050);
    start(mono8, 4096);
    connector.GetPeaks(left, right);
    // For 8-bit data the value is the raw byte, and 128 is its silence.
    EXPECT_EQ(left, 128);
    EXPECT_EQ(right, 128);
}

TEST_F(ConnectorTest, OscilloscopeSlicesStartAtTheTriggerCrossing) {
    TMMOscopeDisplay scope;
    scope.SetSamples(64);
    scope.SetChannel(chLeft);
    connector.SetOscope1(&scope);
    connector.SetSynchronize(false);
    connector.SetTriggerMode(tmUpFlank);
    connector.SetTriggerLevel(0);
    start(stereo16, 8192);
    // A falling start: the first rising crossing of 0 lies half a period in.
    std::vector<uint8_t> data = sineBytes(2048, -16000, 441.0);
    push(data);
    run(1);
    ASSERT_EQ(scope.Traces().size(), 1u);
    const std::vector<float>& trace = scope.Traces()[0];
    EXPECT_LE(trace[0], 0.01f);
    // The trace starts at the crossing, near 0, and rises after it.
    EXPECT_GT(trace[5], 0.0f);
    EXPECT_GT(trace[5], trace[0]);
}

TEST_F(ConnectorTest, OverlappedSpectrogramAdvancesByAQuarterSlice) {
    TMMSpectrogramDisplay plain, overlapped;
    plain.SetFFTLength(256);
    overlapped.SetFFTLength(256);
    overlapped.SetOverlapped(true);
    connector.SetSpectrogram1(&plain);
    connector.SetSpectrogram2(&overlapped);
    connector.SetSynchronize(false);
    start(stereo16, 8192); // 2048 frames
    push(sineBytes(2048, 10000));
    run(100);
    // 2048 frames / 256 gives 8 rows without overlap.
    EXPECT_EQ(plain.History().size(), 8u);
    // The overlapped one advances 64 frames, a quarter of 256: (2048 − 256) / 64 + 1 = 29 rows.
    EXPECT_EQ(overlapped.History().size(), (2048u - 256u) / 64u + 1u);
}

TEST_F(ConnectorTest, AnImaAdpcmChainFeedsItsDisplaysPcm) {
    const acmtest::Fixture ima = acmtest::loadFixture("acm_ima_8k_stereo.wav");
    const std::vector<int16_t> reference = acmtest::referenceSamples("acm_ima_8k_stereo.s16");
    TMMOscopeDisplay scope;
    scope.SetSamples(256);
    connector.SetOscope1(&scope);
    connector.SetSynchronize(false);
    head.SetPWaveFormat(&ima.format);
    // Setting the head's format is enough for the connector to offer a 16-bit stereo PCM format to
    // its displays, and the scope gets it at the source's 8000 Hz.
    ASSERT_NE(connector.DisplayFormat(), nullptr);
    EXPECT_EQ(connector.DisplayFormat()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(connector.DisplayFormat()->wBitsPerSample, 16);
    EXPECT_EQ(connector.DisplayFormat()->nChannels, 2);
    ASSERT_NE(scope.PCMWaveFormat(), nullptr);
    EXPECT_EQ(scope.PCMWaveFormat()->nSamplesPerSec, 8000u);

    // Two blocks of 1017 frames each.
    const int32_t blockAlign = ima.format.Format.nBlockAlign;
    ASSERT_GE(ima.data.size(), size_t(blockAlign) * 2);
    start(ima.format, blockAlign * 2);
    std::vector<uint8_t> blocks(ima.data.begin(), ima.data.begin() + blockAlign * 2);
    push(blocks);
    run(1);
    ASSERT_EQ(scope.Traces().size(), 2u);
    for (size_t i = 0; i < 256; ++i) {
        // Traces hold samples scaled to ±1, so times 32768 they must match the interleaved
        // reference within half a step.
        ASSERT_NEAR(scope.Traces()[0][i] * 32768.0f, reference[2 * i], 0.5) << i;
        ASSERT_NEAR(scope.Traces()[1][i] * 32768.0f, reference[2 * i + 1], 0.5) << i;
    }
    EXPECT_EQ(sink.data(), blocks) << "the chain must carry the compressed data on";

    // Without AutoConvert compressed data feeds nothing.
    head.Close();
    TMMConnector plain;
    // AutoConvert is off before this connector is linked, so the compressed format gets no display
    // format.
    plain.SetAutoConvert(false);
    head.SetOutput(&plain);
    head.SetPWaveFormat(&ima.format);
    EXPECT_EQ(plain.DisplayFormat(), nullptr);
}

TEST_F(ConnectorTest, TheLoopRunsOnlyWhileActiveAutoTriggerConnectorsExist) {
    EXPECT_EQ(TMMConnector::ActiveAutoTriggerCount(), 0);
    TMMLevelDisplay level;
    connector.SetLevel1(&level);
    start(stereo16);
    EXPECT_EQ(TMMConnector::ActiveAutoTriggerCount(), 1);
    EXPECT_TRUE(ticks.running());
    // At the default speed the loop ticks every millisecond.
    EXPECT_EQ(ticks.period, 1);
    connector.SetAutoTrigger(false);
    EXPECT_FALSE(ticks.running());
    // Turning AutoTrigger off stops the loop, but the connector stays active for manual Trigger
    // calls.
    EXPECT_TRUE(connector.Active()) << "Trigger still reaches the displays";
    connector.SetAutoTrigger(true);
    EXPECT_TRUE(ticks.running());
    connector.SetEnabled(false);
    EXPECT_FALSE(ticks.running());
    connector.SetEnabled(true);
    // Re-enabling starts the loop only once posted work has run.
    platform::processPostedTasks();
    EXPECT_TRUE(ticks.running());
    connector.SetSpeed(1);
    EXPECT_EQ(ticks.period, 4);
    connector.SetSpeed(99999);
    // Speed is limited to 5000.
    EXPECT_EQ(connector.Speed(), 5000);
    head.Stop();
    // Stopping the head removes the connector from the active count and so stops the loop.
    EXPECT_EQ(TMMConnector::ActiveAutoTriggerCount(), 0);
    EXPECT_FALSE(ticks.running());
}

TEST_F(ConnectorTest, ARefreshQueuedForAConnectorThatWentIsDropped) {
    auto second = std::make_unique<TMMConnector>();
    CountingLevel level;
    second->SetAutoTrigger(false);
    second->SetSynchronize(false);
    second->SetLevel1(&level);
    head.SetOutput(second.get());
    start(stereo16);
    push(sineBytes(8820, 100)); // to the first connector, not linked any more
    TMMWaveHdr header;
    std::vector<uint8_t> data = sineBytes(8820, 20000);
    header.lpData = data.data();
    header.dwBytesRecorded = uint32_t(data.size());
    second->BufferReady(&header);
    // The worker's Trigger posts a refresh for the second connector. The connector is destroyed
    // before that refresh runs, so it must reach no display.
    std::thread worker([&] { second->Trigger(); });
    worker.join();
    head.Close();
    second.reset();
    platform::processPostedTasks();
    EXPECT_EQ(level.updates, 0);
}

// Without the fixture, the connector's default tick source drives the loop in real time.
TEST(ConnectorLoop, TheDefaultTicksReachTheDisplaysInTheMainThread) {
    // Real time and the loop's own thread: the level follows a buffer.
    CallLog log;
    Sound head{log, "head", false, true};
    TMMConnector connector;
    CountingLevel level;
    // 64 frames is 256 bytes, so the 4096-byte buffer gives 16 slices.
    level.SetSamples(64);
    connector.SetLevel1(&level);
    head.SetOutput(&connector);
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    head.SetPWaveFormat(&format);
    head.SetBufferSize(4096);
    head.Open();
    head.Start();
    std::vector<uint8_t> data = sineBytes(1024, 20000);
    std::thread worker([&] {
        TMMWaveHdr header;
        header.lpData = data.data();
        header.dwBytesRecorded = uint32_t(data.size());
        connector.BufferReady(&header);
    });
    worker.join();
    // untilDone keeps running posted work until all 16 updates have arrived.
    platform::testsupport::untilDone([&] { return level.updates >= 16; }, [] { platform::waitForPostedTasks(10); });
    EXPECT_EQ(level.updates, 16);
    EXPECT_FALSE(level.offMainThread);
    head.Stop();
    EXPECT_EQ(TMMConnector::ActiveAutoTriggerCount(), 0);
}

} // namespace
