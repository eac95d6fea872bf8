// Blocking hand-overs, revocable calls and joined workers: the ways worker
// threads reach the main thread without deadlocks or calls into freed objects.
#include "platform/main_thread.h"
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// SetUp marks the test's thread as the main thread and drains tasks left by earlier tests.
// TearDown drains what this test queued, so no task outlives the locals it captured.
class MainThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainThread();
        processPostedTasks();
    }
    void TearDown() override { processPostedTasks(); }
};

TEST_F(MainThreadTest, AHandOverRunsOnTheMainThreadAndTheWorkerWaitsForIt) {
    std::atomic<bool> returned{false};
    bool ranOnMain = false;
    WorkerThread worker;
    worker.start([&] {
        // invokeOnMainThread blocks the worker until the main thread has run the call.
        // waitOnMainThread with no time limit (-1) must run that call while it waits, or the
        // worker never returns.
        invokeOnMainThread([&] { ranOnMain = isMainThread(); });
        returned = true;
    });
    // The worker cannot return before the main thread has run the task.
    EXPECT_TRUE(waitOnMainThread([&] { return returned.load(); }, -1));
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(ranOnMain);
}

// On the main thread the call runs directly, so nothing is queued and processPostedTasks reports 0
// tasks.
TEST_F(MainThreadTest, AHandOverOnTheMainThreadRunsAtOnce) {
    int value = 0;
    invokeOnMainThread([&] { value = 1; });
    EXPECT_EQ(value, 1);
    EXPECT_EQ(processPostedTasks(), 0);
}

// The exception thrown by the call on the main thread is carried back and thrown again inside the
// worker. The worker catches it, so the join succeeds.
TEST_F(MainThreadTest, AnExceptionOfAHandOverReachesTheWorker) {
    std::string caught;
    WorkerThread worker;
    worker.start([&] {
        try {
            invokeOnMainThread([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(caught, "refused");
}

// A join on the main thread must run the hand-over the worker waits for;
// otherwise each would wait for the other for ever.
TEST_F(MainThreadTest, JoiningAWorkerThatWaitsForTheMainThreadDoesNotDeadlock) {
    std::vector<int> ran;
    WorkerThread worker;
    worker.start([&] {
        for (int i = 0; i < 3; ++i)
            invokeOnMainThread([&ran, i] { ran.push_back(i); });
    });
    // Each hand-over blocks the worker until it has run, so the three calls run in order 0, 1, 2.
    EXPECT_TRUE(worker.join(-1));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

// 4 workers × 50 hand-overs gives 200. sum is changed only on the main thread, so a plain int
// needs no atomic.
TEST_F(MainThreadTest, ManyWorkersHandOverWhileTheMainThreadJoinsThem) {
    int sum = 0; // main thread only
    std::vector<std::unique_ptr<WorkerThread>> workers;
    for (int w = 0; w < 4; ++w) {
        workers.push_back(std::make_unique<WorkerThread>());
        workers.back()->start([&sum] {
            for (int i = 0; i < 50; ++i)
                invokeOnMainThread([&sum] { ++sum; });
        });
    }
    for (auto& w : workers)
        EXPECT_TRUE(w->join());
    EXPECT_EQ(sum, 200);
}

// The worker sets queued just before it calls, so revoke may land before or after the call is
// queued. Either way the call must not run and invoke must return false. The posted task, queued
// before the revoke, is dropped as well.
TEST_F(MainThreadTest, ARevokedTokenDropsPostedAndHandedOverCalls) {
    auto token = std::make_unique<MainThreadToken>();
    int posted = 0;
    postToMainThread(*token, [&] { ++posted; });
    std::atomic<bool> handedOver{false};
    std::atomic<bool> invokeResult{true};
    std::atomic<bool> queued{false};
    WorkerThread worker;
    worker.start([&] {
        queued = true;
        invokeResult = invokeOnMainThread(*token, [&] { handedOver = true; });
    });
    // Spin until the worker is about to hand over, so the revoke races the queued call.
    while (!queued)
        std::this_thread::yield();
    token->revoke();
    EXPECT_TRUE(worker.join());
    processPostedTasks();
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(invokeResult);
    // After revoke, any further call through the token returns false without running.
    EXPECT_FALSE(
        invokeOnMainThread(*token, [] { FAIL() << "revoked call ran on the main thread"; }));
}

TEST_F(MainThreadTest, ALiveTokenLetsCallsThrough) {
    MainThreadToken token;
    int posted = 0;
    postToMainThread(token, [&] { ++posted; });
    // Posting never runs the task inline, not even on the main thread; the task waits for
    // processPostedTasks.
    EXPECT_EQ(posted, 0); // never inline
    processPostedTasks();
    EXPECT_EQ(posted, 1);
    bool result = false;
    WorkerThread worker;
    worker.start([&] { result = invokeOnMainThread(token, [] {}); });
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(result);
}

TEST_F(MainThreadTest, PostedTaskProcessingAlsoRunsHandOvers) {
    bool ran = false;
    WorkerThread worker;
    worker.start([&] { invokeOnMainThread([&] { ran = true; }); });
    // waitForPostedTasks wakes for the hand-over, as it does for a posted task.
    while (!ran)
        waitForPostedTasks(1000);
    EXPECT_TRUE(worker.join());
}

TEST_F(MainThreadTest, AWaitEndsWhenItsConditionIsWokenFromAWorker) {
    std::atomic<int> stage{0};
    WorkerThread worker;
    worker.start([&] {
        stage = 1;
        wakeMainThreadWaiters();
    });
    EXPECT_TRUE(waitOnMainThread([&] { return stage.load() == 1; }, -1));
    EXPECT_TRUE(worker.join());
}

TEST_F(MainThreadTest, AJoinThatTimesOutLeavesTheWorkerRunningAndJoinable) {
    std::atomic<bool> release{false};
    WorkerThread worker;
    worker.start([&] {
        while (!release)
            std::this_thread::yield();
    });
    // A join with limit 1 returns false while the body still spins. The worker stays joinable and
    // unfinished until release lets it end.
    EXPECT_FALSE(worker.join(1));
    EXPECT_TRUE(worker.joinable());
    EXPECT_FALSE(worker.finished());
    release = true;
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(worker.joinable());
}

TEST_F(MainThreadTest, AnExceptionThatEscapesTheBodyIsRethrownByTheJoin) {
    WorkerThread worker;
    worker.start([] { throw std::runtime_error("worker failed"); });
    // The join throws the body's exception again, and the worker is no longer joinable afterwards.
    EXPECT_THROW(worker.join(), std::runtime_error);
    EXPECT_FALSE(worker.joinable());
}

// The worker's body needs the main thread to run its hand-over. The destructor's join must
// therefore run hand-overs as join does; otherwise leaving the scope would never end.
TEST_F(MainThreadTest, TheDestructorJoinsARunningWorker) {
    std::atomic<bool> ran{false};
    {
        WorkerThread worker;
        worker.start([&] { invokeOnMainThread([&] { ran = true; }); });
    }
    EXPECT_TRUE(ran);
}

} // namespace
