// The wave input on the virtual device (paced by a ManualClock): its
// properties, the record limit, the stop from its own thread, errors of the
// buffer handling, and what it records, read back by soxi.
#include "engine/mm_wave_file.h"
#include "engine/mm_wave_in.h"
#include "engine/tests/dsp_fakes.h"
#include "engine/tests/wave_fixtures.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/user_message.h"
#include "platform/wave_device_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

/// User messages shown while the object lives.
class MessageLog {
public:
    // Installs a handler that collects each message and puts the previous handler back on
    // destruction, so only messages shown in the log's scope are caught.
    MessageLog() {
        m_previous = platform::setUserMessageHandler([this](std::string_view t) { texts.emplace_back(t); });
    }
    ~MessageLog() { platform::setUserMessageHandler(m_previous); }
    std::vector<std::string> texts;

private:
    platform::UserMessageHandler m_previous;
};

// Returns -1 when soxi fails, so the comparison fails too. stoll reads the leading number and
// ignores the newline.
int64_t soxiSamples(const fs::path& p) {
    const auto r = runProgram({"soxi", "-s", p.string()});
    EXPECT_EQ(r.exitCode, 0);
    return r.exitCode == 0 ? std::stoll(r.out) : -1;
}

class WaveInTest : public ::testing::Test {
protected:
    // The virtual device plays the fixture's source bytes as its recording. The input gets 16-bit
    // stereo at 44100 Hz, 4 bytes per frame, which is 176400 bytes per second.
    WaveInTest() {
        device()->setSource(source);
        in.SetPWaveFormat(&stereo44);
    }
    // Closing the device and draining posted tasks keeps queued events from running after the
    // fixture is gone.
    ~WaveInTest() override {
        in.CloseDevice();
        platform::processPostedTasks();
    }
    platform::VirtualWaveDevice* device() { return devices.virtualDevice(); }

    /// Moves the clock in steps of Ms until Done holds (or Limit ms passed),
    /// letting the device and the main thread catch up after each step.
    template <class Done> bool runUntil(Done done, int ms = 10, int limit = 10000) {
        // Each step moves the manual clock, lets the virtual device catch up, waits briefly for
        // posted tasks and runs them. With a done that is always false it simply lets time pass,
        // which is how the tests check that nothing more arrives.
        for (int t = 0; t < limit; t += ms) {
            if (done())
                return true;
            clock.advance(int64_t(ms) * 1000);
            device()->settle();
            platform::waitForPostedTasks(1);
            platform::processPostedTasks();
        }
        return done();
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWaveDevices devices{"virtual"};
    // 4 bytes per frame * 44100 * 3 = 529200 bytes, drawn with seed 7.
    Bytes source = randomBytes(4 * 44100 * 3, 7); // 3 s of noise
    WaveFormatBlock stereo44 = dsptest::pcmBlock(16, 2, 44100);
    TMMWaveIn in;
    dsptest::CallLog log;
};

// Out-of-range values are clamped: buffer count to 10..500, buffer size to at least 32, rate to
// 8000..100000. While the device is open, changes to rate, buffer count, buffer size, mode or
// device throw, but the record limit may still change.
TEST_F(WaveInTest, PropertiesClampAndRefuseChangesWhileOpen) {
    in.SetNumBuffers(1);
    EXPECT_EQ(in.NumBuffers(), 10);
    in.SetNumBuffers(1000);
    EXPECT_EQ(in.NumBuffers(), 500);
    in.SetBufferSize(10);
    EXPECT_EQ(in.BufferSize(), 32);
    in.SetSampleRate(200000);
    EXPECT_EQ(in.SampleRate(), 100000);
    in.SetSampleRate(5000);
    EXPECT_EQ(in.SampleRate(), 8000);

    // A linked PCM format sets the record properties.
    const WaveFormatBlock mono8 = dsptest::pcmBlock(8, 1, 22050);
    in.SetPWaveFormat(&mono8);
    EXPECT_EQ(in.SampleRate(), 22050);
    EXPECT_EQ(in.BitLength(), b8Bit);
    EXPECT_EQ(in.Mode(), mMono);
    in.SetMode(mStereo);
    in.SetBitLength(b16Bit);
    in.SetSampleRate(44100);
    ASSERT_NE(in.GetPWaveFormat(), nullptr);
    // Setting mode, bits and rate one by one must rebuild a format equal to the stereo 44100
    // block.
    EXPECT_EQ(in.GetPWaveFormat()->Format, stereo44.Format);

    in.SetNumBuffers(4);
    in.OpenDevice();
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { in.SetSampleRate(48000); }, [&] { in.SetNumBuffers(20); }, [&] { in.SetBufferSize(4096); },
             [&] { in.SetMode(mMono); }, [&] { in.SetDeviceID(-1); }}) {
        try {
            change();
            ADD_FAILURE() << "no error";
        } catch (const EMMWaveInError& e) {
            EXPECT_EQ(std::string(e.what()), "Change to property while device was open");
        }
    }
    in.SetMaxRecordTime(500); // allowed while open
    EXPECT_EQ(in.MaxRecordTime(), 500);
    in.CloseDevice();

    MessageLog messages;
    in.SetCallBackMode(cmCallback);
    // cmCallback is refused: the mode falls back to cmWindow and exactly one message explains why.
    EXPECT_EQ(in.CallBackMode(), cmWindow);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("\"CallBacks\" are called at interrupt time !"), std::string::npos);
}

// At 176400 bytes per second, 1000 ms gives 176400 bytes. Switching to samples shows the same
// limit as 44100. 3 samples are 12 bytes, 13 bytes round down to 12, and 1 ms of 176.4 bytes
// rounds up to 177 and then up to 180, the next multiple of 4. A negative time means no limit,
// INT32_MAX.
TEST_F(WaveInTest, TheLimitFollowsTheTimeFormatInWholeBlocks) {
    in.SetTimeFormat(tfMillisecond);
    in.SetMaxRecordTime(1000);
    EXPECT_EQ(in.RecordLimit(), 176400);
    in.SetTimeFormat(tfSample);
    EXPECT_EQ(in.MaxRecordTime(), 44100);
    in.SetMaxRecordTime(3);
    EXPECT_EQ(in.RecordLimit(), 12);
    in.SetTimeFormat(tfByte);
    in.SetMaxRecordTime(13);
    EXPECT_EQ(in.RecordLimit(), 12) << "bytes are cut down to whole blocks";
    in.SetTimeFormat(tfMillisecond);
    in.SetMaxRecordTime(1); // 176.4 bytes: up to 177, then to whole blocks
    EXPECT_EQ(in.RecordLimit(), 180);
    in.SetMaxRecordTime(-1);
    EXPECT_EQ(in.RecordLimit(), INT32_MAX);
}

TEST_F(WaveInTest, DeviceErrorsAreTheComponentsTexts) {
    in.SetDeviceID(5);
    // An id with no device behind it is stored as -2, the id that prints as badDeviceId.
    EXPECT_EQ(in.DeviceID(), -2);
    try {
        in.OpenDevice();
        ADD_FAILURE() << "opened";
    } catch (const EMMWaveInError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid DeviceID");
    }
    in.SetDeviceID(0);
    EXPECT_FALSE(in.ProductName().empty());

    // A device that never reports open.
    device()->setStep(platform::WaveStep::Open, platform::WaveStepAction::silent());
    int errors = 0;
    in.OnError = [&](TObject*) { ++errors; };
    try {
        in.OpenDevice();
        ADD_FAILURE() << "opened";
    } catch (const EMMWaveInError& e) {
        EXPECT_EQ(std::string(e.what()), "WaveInOpen:\n\rUnable to open device");
    }
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(in.IsOpen());
    device()->clearSteps();
    in.OpenDevice();
    EXPECT_TRUE(in.IsOpen());
    in.CloseDevice();

    // An empty device list leaves a fresh input with no device to record from.
    platform::ScopedWaveDevices none{""};
    TMMWaveIn lonely;
    lonely.SetPWaveFormat(&stereo44);
    try {
        lonely.OpenDevice();
        ADD_FAILURE() << "opened";
    } catch (const EMMWaveInError& e) {
        EXPECT_EQ(std::string(e.what()), "No wave audio recording device found");
    }
}

TEST_F(WaveInTest, MaxRecordTimeRecordsExactlyOneSecondAndStopsOnce) {
    const fs::path target = scratchDir("wavein") / "second.wav";
    TMMWaveFile file;
    file.Wave()->SetFileMustExist(false);
    file.Wave()->SetFileName(target.string());
    in.SetOutput(&file);
    // 176400 is not a multiple of 8192, so the limit ends inside a buffer, and exactly the limit
    // must be recorded, with no stop after the first.
    in.SetBufferSize(8192);
    in.SetNumBuffers(8);
    in.SetCallBackMode(cmThread);
    in.SetTimeFormat(tfMillisecond);
    in.SetMaxRecordTime(1000);
    int stops = 0;
    in.OnStop = [&](TObject*) { ++stops; };
    in.StartDevice();
    ASSERT_TRUE(runUntil([&] { return stops > 0; }));
    runUntil([] { return false; }, 10, 200); // nothing more comes
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(in.BytesRecorded(), 176400);
    in.CloseDevice();
    EXPECT_EQ(soxiSamples(target), 44100);
    // The file holds the first 176400 source bytes, so nothing was skipped or repeated.
    EXPECT_EQ(samplesOf(target), Bytes(source.begin(), source.begin() + 176400));
}

TEST_F(WaveInTest, AStopFromTheBufferHandlingEndsAfterItInTheMainThread) {
    dsptest::CollectingSink sink(log, "sink");
    in.SetOutput(&sink);
    in.SetBufferSize(4096);
    in.SetNumBuffers(4);
    in.SetCallBackMode(cmThread);
    int stops = 0, readies = 0;
    bool stopOnMain = false;
    in.OnStop = [&](TObject*) {
        ++stops;
        stopOnMain = platform::isMainThread();
    };
    in.OnBufferReady = [&](TObject*, PWaveHdr) {
        // StopDevice is called from the buffer handling on the device's thread. The stop itself
        // must still be reported once, in the main thread.
        if (++readies == 3)
            in.StopDevice();
    };
    in.StartDevice();
    ASSERT_TRUE(runUntil([&] { return stops > 0; }));
    runUntil([] { return false; }, 10, 200);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(stopOnMain);
    EXPECT_GE(sink.buffers(), 3);
    // What went on is the source from its start, without a gap.
    const auto got = sink.data();
    // The recording is contiguous from the start of the source, whatever its length.
    EXPECT_EQ(got, Bytes(source.begin(), source.begin() + std::ptrdiff_t(got.size())));
}

TEST_F(WaveInTest, AFailingBufferEndsTheRecordingAndIsReportedInTheMainThread) {
    class Failing : public dsptest::Element {
    public:
        using dsptest::Element::Element;
        // Every buffer handed on throws, simulating a write failure.
        void BufferReady(PWaveHdr) override { throw std::runtime_error("disk gone"); }
    } failing(log, "failing", true, false);
    in.SetOutput(&failing);
    in.SetBufferSize(4096);
    in.SetCallBackMode(cmThread);
    MessageLog messages;
    int stops = 0;
    bool errorOnMain = false;
    in.OnStop = [&](TObject*) { ++stops; };
    in.OnError = [&](TObject*) { errorOnMain = platform::isMainThread(); };
    in.StartDevice();
    ASSERT_TRUE(runUntil([&] { return stops > 0; }));
    // The exception text becomes one user message and OnError runs in the main thread. The device
    // stays open but stopped.
    EXPECT_TRUE(errorOnMain);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "disk gone");
    EXPECT_TRUE(in.IsOpen());
    EXPECT_FALSE(in.IsStarted());
}

// With no callback mode set here, buffers must be handed on in the main thread.
TEST_F(WaveInTest, WindowModeHandsBuffersInTheMainThread) {
    dsptest::CollectingSink sink(log, "sink");
    in.SetOutput(&sink);
    in.SetBufferSize(4096);
    in.SetNumBuffers(3);
    bool offMain = false;
    in.OnBufferReady = [&](TObject*, PWaveHdr) { offMain = offMain || !platform::isMainThread(); };
    in.StartDevice();
    ASSERT_TRUE(runUntil([&] { return sink.buffers() >= 10; }));
    EXPECT_FALSE(offMain);
    in.PauseDevice();
    // Running posted tasks after the pause delivers the part-filled buffer, so the total is not a
    // multiple of 4096.
    platform::processPostedTasks(); // the part recorded up to the pause
    const size_t paused = sink.data().size();
    EXPECT_NE(paused % 4096, 0u);
    runUntil([] { return false; }, 10, 200);
    // While paused, letting time pass adds nothing.
    EXPECT_EQ(sink.data().size(), paused);
    in.RestartDevice();
    in.StopDevice();
    const auto got = sink.data();
    EXPECT_EQ(got, Bytes(source.begin(), source.begin() + std::ptrdiff_t(got.size())));
}

TEST_F(WaveInTest, BuffersHeldTooLongShowAsOverruns) {
    dsptest::CollectingSink sink(log, "sink");
    in.SetOutput(&sink);
    // 4096 bytes at 176400 bytes per second last about 23 ms.
    in.SetBufferSize(4096); // 23 ms
    in.SetNumBuffers(2);
    in.SetCallBackMode(cmThread);
    std::atomic<bool> release{false};
    // Holding the first buffer with only two in use leaves the device nowhere to record, so
    // overruns must be counted once the buffer is released.
    in.OnBufferReady = [&](TObject*, PWaveHdr) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    in.StartDevice();
    EXPECT_EQ(in.Overruns(), 0);
    runUntil([] { return false; }, 10, 100); // both buffers full, the first one held
    release.store(true);
    runUntil([&] { return in.Overruns() > 0; }, 10, 1000);
    EXPECT_GE(in.Overruns(), 1);
    in.StopDevice();
}

TEST_F(WaveInTest, DestroyingARecordingInputStopsClosesAndJoins) {
    auto input = std::make_unique<TMMWaveIn>();
    dsptest::CollectingSink sink(log, "sink");
    input->SetPWaveFormat(&stereo44);
    input->SetOutput(&sink);
    input->SetBufferSize(2048);
    input->SetCallBackMode(cmThread);
    input->StartDevice();
    ASSERT_TRUE(runUntil([&] { return sink.buffers() >= 5; }));
    // Destroying a recording input must stop, close and join its thread without further calls. The
    // device has been opened exactly once.
    input.reset();
    platform::processPostedTasks();
    EXPECT_EQ(device()->opens(), 1);
}

} // namespace
