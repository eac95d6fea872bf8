// The high-resolution timer with ticks delivered by the test: when it runs,
// the cap of ten window ticks behind a busy main thread, stale ticks after
// a restart, thread delivery handed to the main thread, and stopping from
// inside its own tick without blocking (its thread is joined later).
#include "engine/mm_hi_timer.h"

#include "engine/tests/dsp_fakes.h"
#include "engine/tests/manual_tick_source.h"

#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using namespace engine;
using dsptest::pumpMainUntil;
using dsptest::RecordedMessages;
using timertest::ManualTickSource;

// Each test gets a new timer fed by a manual tick source, so ticks arrive only when the test calls
// tick() or ticks(n).
class HiTimerTest : public ::testing::Test {
protected:
    void SetUp() override { setHiTimerTickSource(&source); }
    // The timer is destroyed first and posted tasks are drained next. Anything the timer queued on
    // the main loop then runs while the tick source is still installed, and nothing carries over
    // into the next test.
    void TearDown() override {
        timer.reset();
        platform::processPostedTasks();
        setHiTimerTickSource(nullptr);
    }

    ManualTickSource source;
    std::unique_ptr<TMMHiTimer> timer = std::make_unique<TMMHiTimer>();
    // Atomic because the thread-mode tests increment it on the timer's thread while the main
    // thread reads it.
    std::atomic<int> fired{0};
    // Declared before messages, because that reference binds to recorded.texts when the fixture is
    // built.
    RecordedMessages recorded;
    std::vector<std::string>& messages = recorded.texts;
};

// The tick source starts only when the interval is nonzero, a handler is set and the timer is
// enabled. Changing any one of the three stops or starts it, as starts and running() show.
TEST_F(HiTimerTest, RunsOnlyWithAnIntervalAnEventAndEnabled) {
    EXPECT_EQ(timer->Interval(), 1000);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->CallBackMode(), cmWindow);
    EXPECT_FALSE(timer->Running());
    timer->SetInterval(0);
    timer->SetOnTimer([&](TObject*) { ++fired; });
    EXPECT_EQ(source.starts, 0) << "a timer of interval 0 started";
    timer->SetInterval(50);
    EXPECT_EQ(source.starts, 1);
    EXPECT_EQ(source.lastPeriod, 50);
    EXPECT_TRUE(timer->Running());
    timer->SetEnabled(false);
    EXPECT_FALSE(source.running());
    timer->SetEnabled(true);
    timer->SetOnTimer(nullptr);
    EXPECT_FALSE(timer->Running());
    timer->SetOnTimer([&](TObject*) { ++fired; }); // setting the event later starts it
    EXPECT_TRUE(source.running());
    // In window mode ticks are queued for the main loop, so these three fire only when
    // processPostedTasks runs.
    source.ticks(3);
    EXPECT_EQ(fired.load(), 0) << "a window tick fired outside the main loop";
    platform::processPostedTasks();
    EXPECT_EQ(fired.load(), 3);
}

TEST_F(HiTimerTest, AtMostTenWindowTicksWaitForABusyMainThread) {
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer.get());
        EXPECT_TRUE(platform::isMainThread());
        ++fired;
    });
    source.ticks(100); // a second of ticks while the main thread is blocked
    // The cap keeps 10 of the 100 ticks. Draining the queue fires exactly ten and leaves none
    // pending, and the two ticks that follow are delivered normally, bringing the count to 12.
    EXPECT_EQ(timer->PendingTicks(), 10);
    platform::processPostedTasks();
    EXPECT_EQ(fired.load(), 10);
    EXPECT_EQ(timer->PendingTicks(), 0);
    source.ticks(2);
    platform::processPostedTasks();
    EXPECT_EQ(fired.load(), 12);
}

TEST_F(HiTimerTest, ATickOfAnEarlierStartDoesNotFire) {
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) { ++fired; });
    source.ticks(3);
    timer->SetInterval(20); // restarted: the three ticks waiting are stale
    source.tick();
    platform::processPostedTasks();
    // Only the tick after the restart fires; the three queued before it are dropped.
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(timer->PendingTicks(), 0);
}

TEST_F(HiTimerTest, AFailingTickGoesToTheMessagesAndTheTimerGoesOn) {
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) {
        // The first call throws. Its text must reach the recorded messages, and the second tick
        // must still reach the handler.
        if (++fired == 1)
            throw std::runtime_error("the display broke");
    });
    source.ticks(2);
    platform::processPostedTasks();
    EXPECT_EQ(fired.load(), 2);
    EXPECT_EQ(messages, (std::vector<std::string>{"the display broke"}));
    EXPECT_EQ(timer->PendingTicks(), 0);
}

TEST_F(HiTimerTest, ThreadTicksAreHandedToTheMainThreadWhenSynchronized) {
    // In cmThread mode with the default synchronize setting, the handler runs on the main thread.
    timer->SetCallBackMode(cmThread);
    timer->SetInterval(50);
    timer->SetOnTimer([&](TObject*) {
        EXPECT_TRUE(platform::isMainThread());
        ++fired;
    });
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 1; }));
    // Without synchronize, the handler runs on the timer's own thread; inThread records that
    // atomically.
    timer->SetSynchronize(false);
    std::atomic<bool> inThread{false};
    timer->SetOnTimer([&](TObject*) {
        inThread = !platform::isMainThread();
        ++fired;
    });
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 2; }));
    EXPECT_TRUE(inThread.load());
}

// Ticks that come while one is handled collapse into one.
TEST_F(HiTimerTest, ThreadTicksThatComeDuringAHandledOneCollapse) {
    timer->SetCallBackMode(cmThread);
    timer->SetSynchronize(false);
    timer->SetInterval(10);
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    timer->SetOnTimer([&](TObject*) {
        inside = true;
        // The first call spins until it is released and holds the timer's thread. The five ticks
        // sent meanwhile must give only one more call, and the 20 ms sleep gives any extra call
        // time to show up.
        if (fired++ == 0)
            while (!release.load())
                std::this_thread::yield();
    });
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return inside.load(); }));
    source.ticks(5);
    release = true;
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fired.load(), 2);
}

// Disabling from its own synchronised tick, with WaitForTerminate: the
// thread waits for the main thread there, so the stop does not wait for it;
// the thread is joined later (at the next start or at the end).
TEST_F(HiTimerTest, DisablingFromItsOwnSynchronisedTickDoesNotBlock) {
    timer->SetCallBackMode(cmThread);
    timer->SetWaitForTerminate(true);
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) {
        ++fired;
        timer->SetEnabled(false);
    });
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 1; }));
    EXPECT_FALSE(timer->Running());
    // Ticks that come after the handler disabled the timer are ignored.
    source.ticks(3);
    platform::processPostedTasks();
    EXPECT_EQ(fired.load(), 1);
    timer->SetEnabled(true); // joins the old thread and starts a new one
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 2; }));
}

TEST_F(HiTimerTest, CallSynchronizedWorksOnlyForARunningThreadTimer) {
    int calls = 0;
    // A window-mode timer has no thread, so CallSynchronized runs nothing here.
    timer->CallSynchronized([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    timer->SetCallBackMode(cmThread);
    timer->SetSynchronize(false);
    timer->SetInterval(10);
    std::atomic<bool> onMain{false};
    timer->SetOnTimer([&](TObject*) {
        // The test expects onMain to be set by the time fired reaches 1. So the lambda has
        // finished on the main thread before the handler goes on.
        timer->CallSynchronized([&] { onMain = platform::isMainThread(); });
        ++fired;
    });
    source.tick();
    ASSERT_TRUE(pumpMainUntil([&] { return fired.load() == 1; }));
    EXPECT_TRUE(onMain.load());
}

TEST_F(HiTimerTest, CallbacksAtInterruptTimeAreRefusedWithAMessage) {
    timer->SetCallBackMode(cmCallback);
    // The interrupt-time mode is refused: the mode stays cmWindow, and exactly one message with
    // this exact text is recorded.
    EXPECT_EQ(timer->CallBackMode(), cmWindow);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\"CallBacks\" are called at interrupt time !\n\rThis is currently only "
                           "supported under Windows 95");
}

TEST_F(HiTimerTest, ATimerThatCannotStartRaisesOutOfResources) {
    // With the source refusing to start, the exception comes out of SetOnTimer, the call that
    // makes the timer runnable, and the timer is left not running.
    source.refuseStart = true;
    timer->SetInterval(10);
    try {
        timer->SetOnTimer([&](TObject*) { ++fired; });
        FAIL() << "started without a tick";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(std::string(e.what()), "Nicht genügend Timer verfügbar");
    }
    EXPECT_FALSE(timer->Running());
}

TEST_F(HiTimerTest, DestroyingARunningThreadTimerStopsItsTicksAndJoinsItsThread) {
    timer->SetCallBackMode(cmThread);
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) { ++fired; });
    source.tick();
    // Destroying the timer must stop its source. The tick sent before reset may or may not have
    // been handled, so at most one fire is allowed. The three later ticks must never fire.
    timer.reset();
    EXPECT_FALSE(source.running());
    source.ticks(3);
    platform::processPostedTasks();
    EXPECT_LE(fired.load(), 1);
}

TEST_F(HiTimerTest, NothingRunsWhileTheTimerIsBeingDesigned) {
    // While designing, even a complete setup does not start; clearing the flag starts it.
    timer->SetDesigning(true);
    timer->SetInterval(10);
    timer->SetOnTimer([&](TObject*) { ++fired; });
    EXPECT_FALSE(timer->Running());
    timer->SetDesigning(false);
    EXPECT_TRUE(timer->Running());
}

} // namespace
