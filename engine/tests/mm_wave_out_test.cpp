// The wave output on the virtual device and a ManualClock: buffers written,
// handed downstream and refilled until the source ends, its stop protocol,
// looping, the position, its properties, and the failures it must survive
// (errors in the handling, a refill of nothing, a device that keeps its
// buffers or never answers, destruction with a stop pending).
#include "engine/mm_wave_out.h"

#include "engine/mm_strings.h"
#include "engine/mm_wave_file.h"
#include "engine/tests/dsp_fakes.h"
#include "engine/tests/wave_fixtures.h"

#include "platform/busy_cursor.h"
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

/// A source that claims more data even after its last byte.
class LyingSource : public CountingSource {
public:
    using CountingSource::CountingSource;
    void BufferLoad(PWaveHdr h, bool& more) override {
        CountingSource::BufferLoad(h, more);
        more = true;
    }
};

/// A source of silence, as much as asked for, cheaply.
class SilenceSource : public Element {
public:
    SilenceSource(CallLog& log) : Element(log, "Silence", false, true) {}
    void BufferLoad(PWaveHdr h, bool& more) override {
        std::memset(h->lpData, 0, h->dwBufferLength);
        h->dwBytesRecorded = h->dwBufferLength;
        more = true;
    }
};

constexpr int32_t Buffer100Ms = 17640; // 100 ms of 16-bit stereo at 44100 Hz

class WaveOutTest : public ::testing::Test {
protected:
    void TearDown() override {
        out.reset();
        platform::processPostedTasks();
        SetDeviceWaitMs(5000);
    }

    /// source -> wave output -> sink, 16-bit stereo at 44100 Hz.
    void build(std::unique_ptr<TMMDSPComponent> src, int32_t bufferSize = Buffer100Ms,
               TMMCBMode mode = cmThread) {
        source = std::move(src);
        sink = std::make_unique<CollectingSink>(log, "Sink");
        out = std::make_unique<TMMWaveOut>();
        out->SetInput(source.get());
        out->SetOutput(sink.get());
        const WaveFormatBlock format = pcmBlock(16, 2, 44100);
        source->SetPWaveFormat(&format);
        out->SetBufferSize(bufferSize);
        out->SetCallBackMode(mode);
        countStopsAndErrors(*out, stops, errors);
        out->OnBufferFilled = [this](TObject*, PWaveHdr) { ++filled; };
    }
    void build(int64_t sourceBytes, int32_t bufferSize = Buffer100Ms, TMMCBMode mode = cmThread) {
        build(std::make_unique<CountingSource>(log, "Src", sourceBytes), bufferSize, mode);
    }

    /// Moves the clock StepMs at a time and lets the device, the handling
    /// thread and the main thread catch up, until Done holds.
    bool playUntil(const std::function<bool()>& Done, int64_t StepMs = 100) {
        const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (!Done()) {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            clock.advance(StepMs * 1000);
            device()->settle();
            platform::waitForPostedTasks(1);
        }
        return true;
    }
    platform::VirtualWaveDevice* device() { return devices->virtualDevice(); }
    /// Replaces the device lists (the old scope ends first: scopes nest).
    void selectDevices(const char* Selection) {
        devices.reset();
        devices = std::make_unique<platform::ScopedWaveDevices>(Selection);
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    std::unique_ptr<platform::ScopedWaveDevices> devices =
        std::make_unique<platform::ScopedWaveDevices>("virtual");
    CallLog log;
    std::unique_ptr<TMMDSPComponent> source;
    std::unique_ptr<CollectingSink> sink;
    std::unique_ptr<TMMWaveOut> out;
    int stops = 0;
    int errors = 0;
    std::atomic<int> filled{0};
    RecordedMessages recorded;
    std::vector<std::string>& messages = recorded.texts;
};

class WaveOutModes : public WaveOutTest, public ::testing::WithParamInterface<TMMCBMode> {};

// Two and a half buffers' worth with ten buffers: three writes, the rest of
// the queue stays empty, and the end of the data stops the output once.
TEST_P(WaveOutModes, TwoAndAHalfBuffersAreThreeWritesThatPlayOutAndStopOnce) {
    build(Buffer100Ms * 5 / 2, Buffer100Ms, GetParam());
    out->StartDevice();
    EXPECT_EQ(filled.load(), 3);
    EXPECT_EQ(out->BuffersInUse(), 3);
    EXPECT_TRUE(out->IsStarted());
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(sink->buffers(), 3);
    EXPECT_EQ(sink->data(), countingBytes(Buffer100Ms * 5 / 2));
    EXPECT_EQ(device()->played(), countingBytes(Buffer100Ms * 5 / 2));
    EXPECT_TRUE(out->IsOpen());
    EXPECT_FALSE(out->IsStarted());
    clock.advance(1'000'000);
    device()->settle();
    platform::processPostedTasks();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(messages.empty());
}

// A long source keeps every buffer busy; the device plays it whole and in
// order, and the handling refills buffer after buffer.
TEST_P(WaveOutModes, ALongSourcePlaysWholeAndInOrder) {
    build(Buffer100Ms * 37 + 1000, Buffer100Ms, GetParam());
    out->SetNumBuffers(4);
    out->StartDevice();
    EXPECT_EQ(filled.load(), 4);
    ASSERT_TRUE(playUntil([&] { return stops > 0; }, 30));
    EXPECT_EQ(device()->played(), countingBytes(Buffer100Ms * 37 + 1000));
    EXPECT_EQ(sink->data(), countingBytes(Buffer100Ms * 37 + 1000));
    EXPECT_EQ(filled.load(), 38);
    EXPECT_EQ(errors, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WaveOutModes, ::testing::Values(cmThread, cmWindow),
                         [](const auto& info) {
                             return info.param == cmThread ? "Thread" : "Window";
                         });

TEST_F(WaveOutTest, BuffersComeBackInOrderWithTheBufferThatPlaysNow) {
    build(Buffer100Ms * 3);
    std::vector<std::pair<PWaveHdr, PWaveHdr>> seen; // handed on, playing then
    std::mutex seenMutex;
    out->OnBufferReady = [&](TObject*, PWaveHdr h) {
        std::lock_guard lock(seenMutex);
        seen.emplace_back(h, h->PlayingBuffer);
    };
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].first, seen[1].first);
    EXPECT_EQ(seen[0].second, seen[1].first) << "the buffer playing when the first came back";
    EXPECT_EQ(seen[1].second, seen[2].first);
}

// A stop asked for in the handling waits for it: the buffer in hand still
// goes downstream, nothing more is loaded, and the stop ends once in the
// main thread.
TEST_F(WaveOutTest, AStopFromOnBufferReadyWaitsForTheRunningHandling) {
    build(Buffer100Ms * 50);
    std::atomic<int> ready{0};
    out->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (++ready == 2)
            out->StopDevice();
    };
    out->StartDevice();
    const int filledAtStart = filled.load();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(sink->buffers(), 2);
    EXPECT_EQ(filled.load(), filledAtStart + 1)
        << "a buffer was loaded after the stop was asked for";
    EXPECT_FALSE(out->IsStarted());
    EXPECT_EQ(errors, 0);
}

// The wave file source wraps at the end of its play list: a loop count of 2
// plays it three times, OnLooping fires at each wrap and the position starts
// again there.
TEST_F(WaveOutTest, ALoopCountOfTwoPlaysThreePassesAndTheWrapsRestartThePosition) {
    const auto file = wavetest::scratchDir("waveout") / "loop.wav";
    const wavetest::Bytes once = wavetest::ramp(26000);
    ASSERT_EQ(wavetest::writeWave(file, 16, 2, 44100, once), WaveIOOk);
    auto wave = std::make_unique<TMMWaveFile>();
    wave->Wave()->SetFileName(file.string());
    build(std::move(wave), 10000, cmWindow);
    out->SetNumBuffers(2); // loads go on while it plays, so the wraps are seen
    out->SetLooping(true);
    out->SetLoopCount(2);
    std::vector<int64_t> positionsAtWraps;
    out->OnLooping = [&](TObject*) { positionsAtWraps.push_back(out->GetPosition()); };
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }, 20));
    wavetest::Bytes thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(device()->played(), thrice);
    EXPECT_EQ(positionsAtWraps, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(errors, 0);
}

TEST_F(WaveOutTest, ThePositionFollowsTheClockHoldsInAPauseAndIsZeroOutsideAnOpenDevice) {
    build(Buffer100Ms * 20);
    out->SetTimeFormat(tfMillisecond);
    EXPECT_EQ(out->GetPosition(), 0);
    out->StartDevice();
    clock.advance(250'000);
    device()->settle();
    EXPECT_EQ(out->GetPosition(), 250);
    out->PauseDevice();
    clock.advance(500'000);
    device()->settle();
    EXPECT_EQ(out->GetPosition(), 250);
    out->SetTimeFormat(tfSample);
    EXPECT_EQ(out->GetPosition(), 11025);
    out->SetTimeFormat(tfByte);
    EXPECT_EQ(out->GetPosition(), 44100);
    out->RestartDevice();
    clock.advance(100'000);
    device()->settle();
    EXPECT_EQ(out->GetPosition(), 44100 + Buffer100Ms);
    out->CloseDevice(); // may wait for a handling that runs
    ASSERT_TRUE(pumpMainUntil([&] { return !out->IsOpen(); }));
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(WaveOutTest, ASourceWithNothingFailsTheStartAndClosesTheDeviceAgain) {
    build(0);
    int closes = 0;
    out->OnClose = [&](TObject*) { ++closes; };
    try {
        out->StartDevice();
        FAIL() << "the start did not fail";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutStart:\n\rUnable to start device");
    }
    EXPECT_FALSE(out->IsOpen());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(source->Started());
    EXPECT_FALSE(source->Opened());
    EXPECT_EQ(device()->opens(), 1);
    build(Buffer100Ms); // the device is free again
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
}

TEST_F(WaveOutTest, PropertiesAreClampedAndFixedWhileOpen) {
    build(Buffer100Ms);
    out->SetNumBuffers(1);
    EXPECT_EQ(out->NumBuffers(), 10);
    out->SetNumBuffers(600);
    EXPECT_EQ(out->NumBuffers(), 500);
    out->SetBufferSize(10);
    EXPECT_EQ(out->BufferSize(), 32);
    out->SetBufferSize(Buffer100Ms);
    out->OpenDevice();
    const std::string changed = "Change to property while device was open";
    const auto refused = [&](const std::function<void()>& change) {
        try {
            change();
            ADD_FAILURE() << "a change while open was taken";
        } catch (const EMMWaveOutError& e) {
            EXPECT_EQ(std::string(e.what()), changed);
        }
    };
    refused([&] { out->SetNumBuffers(5); });
    refused([&] { out->SetBufferSize(4096); });
    refused([&] { out->SetDeviceID(-1); });
    refused([&] { out->SetCallBackMode(cmWindow); });
    EXPECT_EQ(errors, 4);
    out->SetNumBuffers(1); // ignored before the open check
    out->CloseDevice();
}

TEST_F(WaveOutTest, ADeviceNumberPastTheListIsInvalid) {
    build(Buffer100Ms);
    out->SetDeviceID(-1);
    EXPECT_EQ(out->DeviceID(), -1);
    EXPECT_EQ(out->ProductName(), "Virtual wave device");
    out->SetDeviceID(1);
    EXPECT_EQ(out->DeviceID(), -2);
    EXPECT_EQ(out->ProductName(), "No wave audio playing device found");
    EXPECT_EQ(GetWaveOutDeviceName(0), "Virtual wave device");
    EXPECT_EQ(GetWaveOutDeviceName(1), "");
    EXPECT_EQ(GetWaveOutDeviceName(-2), "");
    try {
        out->OpenDevice();
        FAIL() << "opened an invalid device";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid DeviceID");
    }
    EXPECT_FALSE(out->IsOpen());
}

TEST_F(WaveOutTest, WithoutASoundCardOpeningIsRefused) {
    selectDevices("");
    TMMWaveOut alone;
    EXPECT_EQ(alone.ProductName(), "No wave audio playing device found");
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    alone.SetPWaveFormat(&format);
    EXPECT_THROW(alone.OpenDevice(), EMMWaveOutError);
    EXPECT_FALSE(TMMWaveOut::QueryFormat(-1, &format.Format));
}

TEST_F(WaveOutTest, AFormatTheDeviceRefusesFailsTheOpen) {
    build(Buffer100Ms);
    device()->setFormats(platform::WAVE_FORMAT_ALL_BANDS & ~platform::WAVE_FORMAT_4S16);
    try {
        out->OpenDevice();
        FAIL() << "opened with a refused format";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "WaveOutOpen:\n\rThe actual device can''t play this format");
    }
    EXPECT_FALSE(out->IsOpen());
    const WaveFormatBlock mono = pcmBlock(16, 1, 44100);
    EXPECT_TRUE(TMMWaveOut::QueryFormat(0, &mono.Format));
    TMMWaveOut empty;
    try {
        empty.OpenDevice();
        FAIL() << "opened without a format";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutOpen:\n\rInvalid wave format");
    }
}

TEST_F(WaveOutTest, TheFormatBandIsReadAsTheBandTestAlwaysReadIt) {
    struct Case {
        int32_t rate, channels, bits;
        uint32_t bit;
    };
    const Case cases[] = {
        {8000, 1, 8, platform::WAVE_FORMAT_1M08},
        {11025, 2, 16, platform::WAVE_FORMAT_1S16},
        {11026, 1, 16, platform::WAVE_FORMAT_2M16},
        {22050, 2, 8, platform::WAVE_FORMAT_2S08},
        {44100, 2, 16, platform::WAVE_FORMAT_4S16},
        {48000, 1, 8, platform::WAVE_FORMAT_4M08},
        {96000, 2, 16, platform::WAVE_FORMAT_4S16},
        {88200, 1, 16, platform::WAVE_FORMAT_4M16},
        {7999, 2, 16, 0},
        {48001, 2, 16, 0},
        {44100, 3, 16, 0},
        {44100, 2, 24, 0},
    };
    for (const Case& c : cases) {
        const WaveFormatBlock f = pcmBlock(c.bits, c.channels, c.rate);
        EXPECT_EQ(WaveFormatBandBit(f.Format), c.bit)
            << c.rate << " " << c.channels << " " << c.bits;
    }
}

TEST_F(WaveOutTest, AStartThatFillsMoreThan100000BytesShowsTheBusyCursor) {
    std::vector<bool> cursor;
    const platform::BusyCursorHandler previous =
        platform::setBusyCursorHandler([&](bool busy) { cursor.push_back(busy); });
    build(Buffer100Ms * 20);
    out->SetNumBuffers(5); // 88200 bytes
    out->StartDevice();
    EXPECT_TRUE(cursor.empty());
    out->StopDevice();
    out->SetShowHourGlass(false);
    out->CloseDevice();
    out->SetNumBuffers(6); // 105840 bytes, but the hourglass is off
    out->StartDevice();
    out->StopDevice();
    out->SetShowHourGlass(true);
    out->CloseDevice();
    out->StartDevice();
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    platform::setBusyCursorHandler(previous);
}

TEST_F(WaveOutTest, CallbacksAtInterruptTimeAreRefusedWithAMessage) {
    build(Buffer100Ms);
    out->SetCallBackMode(cmWindow);
    out->SetCallBackMode(cmCallback);
    EXPECT_EQ(out->CallBackMode(), cmWindow);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\"CallBacks\" are called at interrupt time !\n\rThis is currently only "
                           "supported under Windows 95");
}

// ---------------------------------------------------------------------------
// Failures

// An error in the handling thread pauses the device; OnError, the stop and
// the message all come in the main thread, and the output plays again.
TEST_F(WaveOutTest, AnErrorInTheHandlingEndsTheRunInTheMainThread) {
    build(Buffer100Ms * 20);
    std::atomic<bool> fail{true};
    out->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (fail.exchange(false))
            throw std::runtime_error("meter broke");
    };
    out->StartDevice();
    clock.advance(100'000);
    device()->settle();
    ASSERT_TRUE(pumpMainUntil([&] { return stops > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"meter broke"}));
    EXPECT_TRUE(out->IsOpen());
    EXPECT_EQ(device()->playedBytes(), Buffer100Ms);
    auto* counting = static_cast<CountingSource*>(source.get());
    counting->rewind();
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 1; }));
    EXPECT_EQ(errors, 1);
}

// A source that promises more and then delivers nothing on a refill ends
// the run in order: what it delivered plays out, then the stop, then "Error
// filling wave buffer".
TEST_F(WaveOutTest, ARefillOfNothingAfterMoreWasPromisedPlaysOutAndStopsWithText81) {
    build(std::make_unique<LyingSource>(log, "Liar", Buffer100Ms * 3), Buffer100Ms);
    out->SetNumBuffers(2);
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error filling wave buffer"}));
    EXPECT_EQ(device()->played(), countingBytes(Buffer100Ms * 3));
    EXPECT_EQ(sink->buffers(), 3);
}

// A device that keeps its buffers at a reset: the stop's wait runs out and
// is an error, the close is refused, and the buffers are freed only when
// the device is gone (AddressSanitizer watches the device's last touch).
TEST_F(WaveOutTest, ADeviceThatKeepsItsBuffersNeverHasThemFreedUnderIt) {
    SetDeviceWaitMs(50);
    build(Buffer100Ms * 20);
    out->StartDevice();
    device()->setStep(platform::WaveStep::Reset, platform::WaveStepAction::silent());
    try {
        out->StopDevice();
        FAIL() << "the stop did not notice the buffers still out";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutReset:\n\rUnable to reset device");
    }
    try {
        out->CloseDevice();
        FAIL() << "closed a device that holds buffers";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutClose:\n\rThe sound device still holds buffers.");
    }
    out.reset();
    EXPECT_EQ(stops, 0);
}

TEST_F(WaveOutTest, ADeviceThatNeverReportsItsOpenFailsTheOpen) {
    SetDeviceWaitMs(50);
    build(Buffer100Ms);
    device()->setStep(platform::WaveStep::Open, platform::WaveStepAction::silent());
    try {
        out->OpenDevice();
        FAIL() << "opened without the device's notice";
    } catch (const EMMWaveOutError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutOpen:\n\rUnable to open device");
    }
    EXPECT_FALSE(out->IsOpen());
    EXPECT_EQ(errors, 1);
    device()->clearSteps();
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return stops > 0; }));
}

// Destroying the output while its handling runs and a stop waits for it:
// the stop and the close complete before anything goes.
TEST_F(WaveOutTest, DestroyingDuringPlaybackWithAStopPendingCompletesStopAndClose) {
    build(Buffer100Ms * 50);
    std::atomic<bool> inHandler{false};
    std::atomic<bool> release{false};
    out->OnBufferReady = [&](TObject*, PWaveHdr) {
        out->StopDevice(); // pending: this handling runs
        inHandler = true;
        while (!release.load())
            std::this_thread::yield();
    };
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return inHandler.load(); }));
    out->CloseDevice(); // the stop is pending: the close waits for it
    EXPECT_TRUE(out->IsOpen());
    release = true;
    out.reset();
    EXPECT_EQ(device()->opens(), 1);
    std::unique_ptr<platform::WaveDevice> again;
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    EXPECT_EQ(platform::waveOutOpen(&again, 0, format.Format, nullptr, 0),
              platform::MMSYSERR_NOERROR)
        << "the destroyed output left its device open";
    again->close();
}

// A stop or close that waits, asked for while the handling runs: it returns
// once that handling is over, with the stop (and the close) done and OnStop
// fired once; the stop the handling's end posted finds nothing left to stop.
class WaveOutWaits : public WaveOutTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaveOutWaits, TheStopAndTheCloseEndAfterTheRunningHandling) {
    const bool Close = GetParam();
    build(Buffer100Ms * 50);
    int closes = 0;
    out->OnClose = [&](TObject*) { ++closes; };
    std::atomic<bool> inHandler{false};
    std::atomic<bool> waitAsked{false};
    out->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (inHandler.exchange(true))
            return;
        while (!waitAsked.load())
            std::this_thread::yield();
        // Goes on once the main thread runs hand-overs: while it waits.
        platform::invokeOnMainThread([] {});
    };
    out->StartDevice();
    ASSERT_TRUE(playUntil([&] { return inHandler.load(); }));
    waitAsked = true;
    EXPECT_TRUE(Close ? out->CloseDeviceAndWait(platform::testsupport::WaitCapMs)
                      : out->StopDeviceAndWait(platform::testsupport::WaitCapMs));
    EXPECT_FALSE(out->IsStarted());
    EXPECT_EQ(out->IsOpen(), !Close);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(closes, Close ? 1 : 0);
    platform::processPostedTasks();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(errors, 0);
    out->CloseDevice();
}

INSTANTIATE_TEST_SUITE_P(Ways, WaveOutWaits, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Close" : "Stop"; });

// Positions count in 64 bits: 2^31 bytes pass through an unpaced device in
// a moment, and every time format reads them right.
TEST_F(WaveOutTest, ThePositionCountsPastTwoToTheThirtyOneBytes) {
    selectDevices("virtual:unpaced,capture=/dev/null");
    build(std::make_unique<SilenceSource>(log), 1 << 20, cmWindow);
    out->SetOutput(nullptr); // no sink keeps the 2 GiB
    const int64_t limit = (int64_t{1} << 31) + (1 << 22);
    int64_t bytes = 0, samples = 0, ms = 0;
    bool stopped = false;
    out->OnBufferReady = [&](TObject*, PWaveHdr) {
        out->SetTimeFormat(tfByte);
        bytes = out->GetPosition();
        if (bytes < limit || stopped)
            return;
        out->PauseDevice(); // the three readings see one position
        out->SetTimeFormat(tfByte);
        bytes = out->GetPosition();
        out->SetTimeFormat(tfSample);
        samples = out->GetPosition();
        out->SetTimeFormat(tfMillisecond);
        ms = out->GetPosition();
        stopped = true;
        out->StopDevice();
    };
    out->StartDevice();
    ASSERT_TRUE(pumpMainUntil([&] { return stops > 0; }));
    EXPECT_EQ(stops, 1);
    EXPECT_GE(bytes, limit);
    EXPECT_EQ(samples, bytes / 4);
    EXPECT_EQ(ms, (bytes / 4 * 1000 + 22050) / 44100);
}

} // namespace
