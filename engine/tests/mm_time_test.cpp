/*
 * Tests the timing helpers against an injected manual clock and the platform's main-thread task
 * queue. DelayTest installs a ManualClock for each test, drains posted tasks before and after it,
 * and clears the terminating flag, so no state leaks from one test to the next. A delay takes no
 * real time: a plain delay advances the clock by the full amount, while a processing delay runs
 * the posted tasks and ends once they have moved the clock past the target.
 */
#include "engine/mm_time.h"

#include "platform/clock.h"
#include "platform/main_thread.h"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

class DelayTest : public ::testing::Test {
protected:
    // Runs whatever earlier tests left queued, so each test starts with an empty queue.
    void SetUp() override { platform::processPostedTasks(); }
    void TearDown() override {
        // The flag is cleared first, so the drain below and the next test do not see a terminating
        // application.
        platform::setApplicationTerminating(false);
        platform::processPostedTasks();
    }
    platform::ManualClock clock;
    // Makes clock the source of time while the fixture lives; declared after clock, it is
    // destroyed before it.
    platform::ScopedClock scope{clock};
    // A member, not a local: a task left queued by a test runs in TearDown.
    std::vector<int> ran;
};

TEST_F(DelayTest, TimeStampsComeFromTheInstalledClock) {
    clock.set(1234567);
    EXPECT_EQ(GetTimeMicroseconds(), 1234567);
    clock.advance(10);
    EXPECT_EQ(GetTimeMicroseconds(), 1234577);
}

TEST_F(DelayTest, ZeroOrNegativeDelaysReturnAtOnceAndRunNothing) {
    platform::postToMainThread([this] { ran.push_back(1); });
    for (int32_t ms : {0, -1, INT32_MIN}) {
        DelayMS(ms, false);
        DelayMS(ms, true);
    }
    // None of these values moves the clock or runs the posted task, in either mode.
    EXPECT_EQ(clock.microseconds(), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(DelayTest, PlainDelaySleepsTheWholeTime) {
    platform::postToMainThread([this] { ran.push_back(1); });
    DelayMS(250, false);
    EXPECT_EQ(clock.microseconds(), 250000);
    EXPECT_TRUE(ran.empty()); // no message processing without the flag
}

TEST_F(DelayTest, ProcessingDelayRunsPostedWorkUntilTheTimeHasPassed) {
    platform::postToMainThread([this] {
        ran.push_back(1);
        clock.advance(40000);
        // Posted while the delay runs: picked up on its next wake-up.
        platform::postToMainThread([this] {
            ran.push_back(2);
            clock.advance(70000);
        });
    });
    DelayMS(100, true);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The first task moves the clock to 40 ms and the second to 110 ms, past the 100 ms asked for,
    // so the delay ends with no sleep of its own added.
    EXPECT_EQ(clock.milliseconds(), 110);
}

TEST_F(DelayTest, ProcessingDelayEndsAfterAWakeUpOnceTheApplicationTerminates) {
    platform::postToMainThread([this] {
        ran.push_back(1);
        platform::setApplicationTerminating(true);
    });
    platform::postToMainThread([this] { ran.push_back(2); }); // same wake-up: still runs
    DelayMS(60000, true);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The terminating flag ends the delay at that wake-up, before any sleep, so no time passes.
    EXPECT_EQ(clock.microseconds(), 0);
}

TEST_F(DelayTest, ProcessingDelayReturnsAtOnceWhileTerminating) {
    platform::setApplicationTerminating(true);
    DelayMS(60000, true);
    EXPECT_EQ(clock.microseconds(), 0);
}

TEST_F(DelayTest, ProcessWindowMessagesDrainsTasksPostedByTasks) {
    platform::postToMainThread([this] {
        ran.push_back(1);
        platform::postToMainThread([this] { ran.push_back(3); });
    });
    platform::postToMainThread([this] { ran.push_back(2); });
    ProcessWindowMessages();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // The count returned is 0: ProcessWindowMessages left nothing queued, including the task that
    // was posted during the drain.
    EXPECT_EQ(platform::processPostedTasks(), 0);
}

} // namespace
