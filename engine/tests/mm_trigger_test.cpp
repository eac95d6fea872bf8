// The trigger: offline pumping from source to sink in its own thread, its
// start and stop protocol, errors that end a run, and shutdowns while the
// pump thread waits for the main thread.
#include "engine/mm_trigger.h"

#include "engine/mm_strings.h"
#include "engine/tests/dsp_fakes.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

/// A source that claims more data even after its last byte.
class LyingSource : public CountingSource {
public:
    using CountingSource::CountingSource;
    // Passes the load through but always claims more, so after its last byte the trigger meets a
    // promise followed by an empty load.
    void BufferLoad(PWaveHdr h, bool& more) override {
        CountingSource::BufferLoad(h, more);
        more = true;
    }
};

class TriggerTest : public ::testing::Test {
protected:
    // Destroying the trigger first ends its pump thread; the tasks it posted then run while the
    // fixture's counters and log still exist.
    void TearDown() override {
        trigger.reset();
        platform::processPostedTasks();
    }

    /// source -> trigger -> sink with a 16-bit stereo format.
    void build(int64_t sourceBytes, int32_t bufferSize = 1024) {
        // Each call builds a fresh chain, and the format is set on the source only; the sink takes
        // it from upstream, as AFormatChangeClosesTheTrigger shows.
        source = std::make_unique<CountingSource>(log, "Src", sourceBytes);
        sink = std::make_unique<CollectingSink>(log, "Sink");
        trigger = std::make_unique<TMMTrigger>();
        trigger->SetInput(source.get());
        trigger->SetOutput(sink.get());
        const WaveFormatBlock format = pcmBlock(16, 2, 44100);
        source->SetPWaveFormat(&format);
        trigger->SetBufferSize(bufferSize);
        // Stop and error events raise the fixture's counters, which the tests wait on and check.
        countStopsAndErrors(*trigger, stops, errors);
    }

    void runToTheEnd() {
        // The count from before the start lets a second run wait for its own stop, not the first
        // run's.
        const int before = stops;
        trigger->Start();
        // Stops are delivered through the main thread, so posted tasks have to be pumped while
        // waiting.
        pumpMainUntil([&] { return stops > before; });
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    CallLog log;
    std::unique_ptr<CountingSource> source;
    std::unique_ptr<CollectingSink> sink;
    std::unique_ptr<TMMTrigger> trigger;
    int stops = 0;
    int errors = 0;
    RecordedMessages recorded;
    // Refers into recorded, so tests compare the captured error texts directly.
    std::vector<std::string>& messages = recorded.texts;

};

struct PumpCase {
    const char* name;
    int64_t bytes;
    int expectedBuffers;
    int64_t expectedPosition; // bytes counted by the cycles
};

class TriggerPump : public TriggerTest, public ::testing::WithParamInterface<PumpCase> {};

// The position counts the buffers the cycles hand on, not the source's last
// buffer when it goes downstream at once after a load that reported the end
// (a source of one buffer reports its end at the start: its buffer goes
// through a cycle and counts).
TEST_P(TriggerPump, DeliversEveryByteInOrderAndStopsOnce) {
    // Each case builds a fresh source of c.bytes counting bytes, runs it to the end, and checks
    // the data, the buffer count and the position.
    const PumpCase c = GetParam();
    build(c.bytes);
    runToTheEnd();
    EXPECT_EQ(sink->data(), countingBytes(c.bytes));
    EXPECT_EQ(sink->buffers(), c.expectedBuffers);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(trigger->IsOpen());
    EXPECT_FALSE(trigger->IsStarted());
    EXPECT_EQ(trigger->GetPosition(), c.expectedPosition);
    // A second drain shows that the stop is not reported twice.
    platform::processPostedTasks();
    EXPECT_EQ(stops, 1);
}

// TwoAndAHalf sends 2560 bytes as 1024, 1024 and 512; the short last buffer follows the end report
// and is not counted, so the position is 2048, while LessThanOne reports its end at the start, so
// its 100 bytes pass through a cycle and count.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerPump,
                         ::testing::Values(PumpCase{"OneBuffer", 1024, 1, 1024},
                                           PumpCase{"TwoBuffers", 2048, 2, 1024},
                                           PumpCase{"FiveBuffers", 5 * 1024, 5, 4 * 1024},
                                           PumpCase{"TwoAndAHalf", 2 * 1024 + 512, 3, 2 * 1024},
                                           PumpCase{"LessThanOne", 100, 1, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, TheChainPartOpensAndStartsWithTheTrigger) {
    build(4096, 512);
    // Clears the log so only the calls made by Open are compared.
    log.take();
    trigger->Open();
    // Open passes the buffer size down and opens the source before the sink.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Src.SetBufferSize 512", "Src.Open",
                                                    "Sink.SetBufferSize 512", "Sink.Open"}));
    runToTheEnd();
    trigger->Close();
    // Closing the trigger closes both ends of the chain as well.
    EXPECT_FALSE(source->Opened());
    EXPECT_FALSE(sink->Opened());
}

TEST_F(TriggerTest, ASourceWithNothingFailsTheStartAndClosesTheTrigger) {
    // With no bytes, the first load has nothing to send: Start throws, reports one error and
    // closes the trigger, and no stop fires because no run began.
    build(0);
    int closes = 0;
    trigger->OnClose = [&](TObject*) { ++closes; };
    try {
        trigger->Start();
        FAIL() << "the start did not fail";
    } catch (const EMMTriggerError& e) {
        EXPECT_EQ(std::string(e.what()), "TriggerStart:\n\rUnable to start device");
    }
    EXPECT_FALSE(trigger->IsOpen());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(source->Started());
}

TEST_F(TriggerTest, OpeningWithoutAFormatIsRefused) {
    trigger = std::make_unique<TMMTrigger>();
    int errorEvents = 0;
    trigger->OnError = [&](TObject*) { ++errorEvents; };
    try {
        // Without an input the trigger has no wave format, so Open throws and fires OnError once.
        trigger->Open();
        FAIL() << "opened without a format";
    } catch (const EMMTriggerError& e) {
        EXPECT_EQ(std::string(e.what()), "TriggerOpen:\n\rInvalid wave format");
    }
    EXPECT_EQ(errorEvents, 1);
    EXPECT_FALSE(trigger->IsOpen());
}

TEST_F(TriggerTest, BufferSizeIsAtLeast32AndFixedWhileOpen) {
    build(4096);
    // Sizes below 32 are raised to 32; while the trigger is open, only a set to the current size
    // is accepted.
    trigger->SetBufferSize(10);
    EXPECT_EQ(trigger->BufferSize(), 32);
    trigger->SetBufferSize(2048);
    trigger->Open();
    EXPECT_THROW(trigger->SetBufferSize(4096), EMMTriggerError);
    EXPECT_EQ(trigger->BufferSize(), 2048);
    trigger->SetBufferSize(2048); // unchanged: no error
}

TEST_F(TriggerTest, IntervalTakesAtLeastOneOnChange) {
    TMMTrigger t;
    EXPECT_EQ(t.Interval(), 0);
    // Setting 0 keeps the interval at 0 while it is still 0, but once a nonzero interval has been
    // set, 0 turns into 1.
    t.SetInterval(0);
    EXPECT_EQ(t.Interval(), 0);
    t.SetInterval(5);
    EXPECT_EQ(t.Interval(), 5);
    t.SetInterval(0);
    EXPECT_EQ(t.Interval(), 1);
}

// The interval sleeps on the injected clock, so a slow pump costs no real time.
TEST_F(TriggerTest, TheIntervalSleepsOnTheInjectedClockAfterEachCycle) {
    build(4 * 1024);
    trigger->SetInterval(20);
    runToTheEnd();
    EXPECT_EQ(sink->data(), countingBytes(4 * 1024));
    // Three cycles; the last one ends the run and is followed by no sleep.
    EXPECT_EQ(clock.milliseconds(), 2 * 20);
}

TEST_F(TriggerTest, PositionSpeaksTheTimeFormat) {
    // Each buffer holds one second, 44100 frames of 4 bytes each for 16-bit stereo; nine are
    // counted, so the position is 9 * 176400 bytes, which is 9000 ms or 396900 samples.
    build(10 * 44100 * 4, 44100 * 4); // 10 one-second buffers
    EXPECT_EQ(trigger->GetPosition(), 0);
    runToTheEnd();
    EXPECT_EQ(trigger->GetPosition(), 9 * 44100 * 4);
    trigger->SetTimeFormat(tfMillisecond);
    EXPECT_EQ(trigger->GetPosition(), 9000);
    trigger->SetTimeFormat(tfSample);
    EXPECT_EQ(trigger->GetPosition(), 9 * 44100);
    trigger->Close();
    // After a close the position reads 0 again.
    EXPECT_EQ(trigger->GetPosition(), 0);
}

TEST_F(TriggerTest, ASecondRunAfterTheFirstStopsDeliversEverythingAgain) {
    build(3 * 1024);
    runToTheEnd();
    // rewind restarts the source's count, so the second run sends the same bytes again through the
    // trigger, which stays open between runs.
    source->rewind();
    runToTheEnd();
    EXPECT_EQ(stops, 2);
    std::vector<uint8_t> twice = countingBytes(3 * 1024);
    const std::vector<uint8_t> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(sink->data(), twice);
}

TEST_F(TriggerTest, AnOwnerThatClosesInOnStopEndsTheChain) {
    build(8 * 1024);
    int closes = 0;
    // This handler counts the stop itself and closes from inside the stop event; the close must
    // fire OnClose once and cut no delivered data short.
    trigger->OnStop = [&](TObject*) {
        ++stops;
        trigger->Close();
    };
    trigger->OnClose = [&](TObject*) { ++closes; };
    runToTheEnd();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(trigger->IsOpen());
    EXPECT_EQ(sink->data(), countingBytes(8 * 1024));
}

// A stop asked for in the pump thread waits for the end of the cycle: the
// buffer in hand still reaches the sink, and no further cycle runs.
TEST_F(TriggerTest, AStopFromOnBufferReadyEndsAfterTheRunningCycle) {
    build(100 * 1024);
    std::atomic<int> seen{0};
    // OnBufferReady runs in the pump thread, hence the atomic counter; the Stop called there takes
    // effect only after the current cycle.
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (++seen == 3)
            trigger->Stop();
    };
    runToTheEnd();
    EXPECT_EQ(seen.load(), 3);
    EXPECT_EQ(sink->buffers(), 3);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(trigger->IsOpen());
}

TEST_F(TriggerTest, ACloseFromThePumpThreadIsCarriedOutInTheMainThread) {
    build(100 * 1024);
    bool closedOnMain = false;
    // Records whether OnClose ran on the main thread, although the close is asked for from the
    // pump thread.
    trigger->OnClose = [&](TObject*) { closedOnMain = platform::isMainThread(); };
    std::atomic<int> seen{0};
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (++seen == 2)
            trigger->Close();
    };
    trigger->Start();
    // Waits on IsOpen instead of the stop count, because here the close is what ends the wait; the
    // run still reports exactly one stop.
    pumpMainUntil([&] { return !trigger->IsOpen(); });
    EXPECT_TRUE(closedOnMain);
    EXPECT_EQ(stops, 1);
}

// A source that promises more and then delivers nothing ends the run in
// order: stopped in the main thread, the error reported there, never closed
// from the pump thread.
TEST_F(TriggerTest, AnEmptyLoadAfterAPromiseStopsWithTheFillError) {
    build(4 * 1024);
    // The liar holds 2048 bytes but keeps promising more, so its third load of 1024 comes back
    // empty.
    auto liar = std::make_unique<LyingSource>(log, "Liar", 2 * 1024);
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    liar->SetPWaveFormat(&format);
    trigger->SetInput(liar.get());
    runToTheEnd();
    EXPECT_EQ(sink->data(), countingBytes(2 * 1024));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(trigger->IsOpen());
    // The single error text is the engine's string 81, loaded here rather than spelled out.
    EXPECT_EQ(messages, (std::vector<std::string>{LoadMMString(81)}));
    // The liar is a local and is destroyed before TearDown resets the trigger, so the trigger's
    // input is detached first.
    trigger->SetInput(nullptr);
}

TEST_F(TriggerTest, AnExceptionDownstreamEndsTheRunAndIsReportedInTheMainThread) {
    build(50 * 1024);
    std::atomic<int> seen{0};
    // Throwing from the sink on its fourth buffer happens in the pump thread; the exception's text
    // is what reaches the error report in the main thread.
    sink->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (++seen == 4)
            throw std::runtime_error("disk gone");
    };
    runToTheEnd();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"disk gone"}));
    EXPECT_TRUE(trigger->IsOpen());
}

TEST_F(TriggerTest, PausingHoldsThePumpAndRestartingContinuesWithoutLoss) {
    build(40 * 1024);
    std::atomic<bool> holdAtSecond{true};
    std::atomic<bool> atSecond{false};
    std::atomic<bool> paused{false};
    std::atomic<int> loadsWhilePaused{0};
    source->OnBufferLoad = [&](TObject*, PWaveHdr, bool&) {
        if (paused)
            ++loadsWhilePaused;
    };
    // Holds the pump inside its second cycle, while the sink has one buffer, so that the pause
    // arrives while a cycle is running.
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) {
        if (holdAtSecond && sink->buffers() == 1) {
            atSecond = true;
            while (holdAtSecond)
                std::this_thread::yield();
        }
    };
    int pauses = 0, restarts = 0;
    trigger->OnPause = [&](TObject*) { ++pauses; };
    trigger->OnRestart = [&](TObject*) { ++restarts; };
    trigger->Start();
    pumpMainUntil([&] { return atSecond.load(); });
    trigger->Pause();
    EXPECT_TRUE(trigger->IsPaused());
    // The cycle in hand finishes with its one load; then the pump waits.
    holdAtSecond = false;
    pumpMainUntil([&] { return sink->buffers() >= 2; });
    paused = true;
    // Gives a running pump time to load more; a paused trigger may still finish at most one load.
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield();
    platform::processPostedTasks();
    EXPECT_LE(loadsWhilePaused.load(), 1);
    EXPECT_EQ(stops, 0);
    paused = false;
    trigger->Restart();
    pumpMainUntil([&] { return stops == 1; });
    // Across the pause and the restart every byte arrives once and in order.
    EXPECT_EQ(sink->data(), countingBytes(40 * 1024));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(restarts, 1);
}

TEST_F(TriggerTest, ATriggerPausedBeforeItsStartRunsAfterTheRestart) {
    build(6 * 1024);
    trigger->Open();
    trigger->Pause();
    trigger->Start();
    // Started while paused, the trigger counts as started, yet the pump moves no buffer until
    // Restart.
    EXPECT_TRUE(trigger->IsStarted());
    EXPECT_EQ(sink->buffers(), 0);
    trigger->Restart();
    pumpMainUntil([&] { return stops == 1; });
    EXPECT_EQ(sink->data(), countingBytes(6 * 1024));
}

TEST_F(TriggerTest, CallSynchronizedRunsInTheMainThreadWhileOpenAndDirectlyOtherwise) {
    build(3 * 1024);
    std::atomic<int> onMain{0};
    trigger->OnBufferReady = [&](TObject*, PWaveHdr h) {
        // Each buffer asks, from the pump thread, for a callback with the trigger as sender and
        // the same buffer; all three runs must land on the main thread.
        trigger->CallSynchronized(
            [&](TObject* sender, PWaveHdr buffer) {
                EXPECT_EQ(sender, trigger.get());
                EXPECT_EQ(buffer, h);
                if (platform::isMainThread())
                    ++onMain;
            },
            h);
    };
    runToTheEnd();
    EXPECT_EQ(onMain.load(), 3);
    trigger->Close();
    bool direct = false;
    // Once closed there is no pump thread, so the callback runs at once in the calling thread.
    trigger->CallSynchronized([&](TObject*, PWaveHdr) { direct = true; }, nullptr);
    EXPECT_TRUE(direct);
}

// The pump waits for the main thread while the main thread tears the trigger
// down: the teardown must run the hand-over instead of waiting for ever.
TEST_F(TriggerTest, DestroyingWhileThePumpWaitsForTheMainThreadDoesNotDeadlock) {
    build(100 * 1024);
    std::atomic<bool> waiting{false};
    int handedOver = 0;
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) {
        waiting = true;
        // The pump blocks here until the main thread serves the hand-over; the reset below must
        // serve it so the pump can finish and be joined.
        SynchronizeDSP([&] { ++handedOver; });
    };
    // With no stop handler, the stop reported during the teardown runs no test code.
    trigger->OnStop = nullptr;
    trigger->Start();
    while (!waiting)
        std::this_thread::yield();
    trigger.reset();
    EXPECT_GE(handedOver, 1);
}

TEST_F(TriggerTest, ClosingWhileACycleRunsClosesAfterTheCycle) {
    build(100 * 1024);
    std::atomic<bool> inCycle{false};
    std::atomic<bool> release{false};
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) {
        inCycle = true;
        while (!release)
            std::this_thread::yield();
    };
    int closes = 0;
    trigger->OnClose = [&](TObject*) { ++closes; };
    trigger->Start();
    while (!inCycle)
        std::this_thread::yield();
    trigger->Close();
    // The pump is held inside its first cycle, so the close can only take effect once that cycle
    // ends.
    EXPECT_TRUE(trigger->IsOpen()); // deferred to the end of the cycle
    release = true;
    pumpMainUntil([&] { return !trigger->IsOpen(); });
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(closes, 1);
    // Only the held cycle's buffer is delivered; no cycle starts after the deferred close.
    EXPECT_EQ(sink->buffers(), 1);
}

TEST_F(TriggerTest, DestroyingARunningTriggerJoinsItsThread) {
    build(1 << 30); // far more than the test waits for
    std::atomic<int> seen{0};
    trigger->OnBufferReady = [&](TObject*, PWaveHdr) { ++seen; };
    trigger->Start();
    while (seen < 5)
        std::this_thread::yield();
    trigger.reset();
    const int after = seen.load();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    // No buffer arrives after reset returns, so the pump thread has ended and the source has been
    // stopped.
    EXPECT_EQ(seen.load(), after);
    EXPECT_FALSE(source->Started());
}

TEST_F(TriggerTest, AFormatChangeClosesTheTrigger) {
    build(4096);
    trigger->Open();
    const WaveFormatBlock mono = pcmBlock(16, 1, 22050);
    source->SetPWaveFormat(&mono);
    // A format change on an open trigger's source closes the trigger, and the new mono format
    // reaches the sink.
    EXPECT_FALSE(trigger->IsOpen());
    EXPECT_EQ(sink->GetPWaveFormat()->Format.nChannels, 1);
}

} // namespace
