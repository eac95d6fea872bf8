/*
 * Tests the timer service that serves every registered client from one tick source with a 25 ms
 * period. The fixture installs a ManualTickSource, so each tick runs the clients at once on the
 * calling thread, and the tests can count calls exactly. Clients added through the fixture are
 * removed in TearDown, which then requires the client count to be zero. Tests that call
 * AddTimerClient directly must remove those clients themselves. The last test installs no source
 * and runs on the service's own thread.
 */
#include "engine/timer_service.h"

#include "engine/tests/manual_tick_source.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using namespace engine;
using timertest::ManualTickSource;

class TimerServiceTest : public ::testing::Test {
protected:
    void SetUp() override { setTimerTickSource(&source); }
    // The count must reach zero here, so a client left behind by any test fails that test.
    void TearDown() override {
        for (TTimerClient* c : clients)
            RemoveTimerClient(c);
        EXPECT_EQ(TimerClientCount(), 0);
        setTimerTickSource(nullptr);
    }
    // suspended is the initial suspension count; zero means the client is served from the first
    // tick.
    TTimerClient* add(int32_t interval, void* data, TTimerCallback cb = &count, int32_t suspended = 0) {
        TTimerClient* c = AddTimerClient(interval, suspended, cb, data);
        clients.push_back(c);
        return c;
    }
    static void count(TTimerClient*, void* data) { ++*static_cast<int*>(data); }

    ManualTickSource source;
    std::vector<TTimerClient*> clients;
};

TEST_F(TimerServiceTest, ClientIsCalledOnceEveryWholeNumberOfTicksCoveringItsInterval) {
    struct Case {
        int32_t interval;
        int ticksPerCall;
    };
    // Ticks per call is the interval divided by 25 and rounded up: 26 gives 2, 60 gives 3 (2.4
    // rounded up), and 100 gives 4.
    const Case cases[] = {{1, 1}, {24, 1}, {25, 1}, {26, 2}, {50, 2}, {60, 3}, {75, 3}, {100, 4}};
    for (const Case& c : cases) {
        int calls = 0;
        TTimerClient* client = add(c.interval, &calls);
        ASSERT_NE(client, nullptr);
        source.ticks(c.ticksPerCall * 5);
        EXPECT_EQ(calls, 5) << "interval " << c.interval;
        RemoveTimerClient(client);
        // Each client was already removed above, so the list is emptied to stop TearDown removing
        // it again.
        clients.clear();
    }
    EXPECT_EQ(source.lastPeriod, 25);
}

TEST_F(TimerServiceTest, IntervalBelowThePeriodIsRaisedToIt) {
    int calls = 0;
    EXPECT_EQ(add(10, &calls)->Interval, 25);
}

TEST_F(TimerServiceTest, SuspendedClientGathersNoTimeAndWaitsAFullIntervalAfterResume) {
    int calls = 0;
    TTimerClient* c = add(100, &calls);
    // At 25 ms a tick, three ticks give 75 ms, which is below the 100 ms interval, so nothing is
    // called yet.
    source.ticks(3); // 75 ms gathered
    SuspendTimerClient(c);
    // Suspending throws the gathered time away rather than holding it.
    EXPECT_EQ(c->Elapsed, 0);
    source.ticks(10);
    EXPECT_EQ(calls, 0);
    ResumeTimerClient(c);
    source.ticks(3);
    EXPECT_EQ(calls, 0) << "gathered time survived the suspension";
    // The fourth tick after resuming brings the total to 100 ms.
    source.tick();
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerServiceTest, SuspensionsNestAndResumeNeverGoesBelowZero) {
    int calls = 0;
    TTimerClient* c = add(25, &calls, &count, 1);
    source.tick();
    EXPECT_EQ(calls, 0) << "initially suspended client was served";
    SuspendTimerClient(c);
    // From a count of 1, suspend makes 2 and resume makes 1, so the client is still suspended for
    // the next tick.
    ResumeTimerClient(c);
    source.tick();
    EXPECT_EQ(calls, 0);
    ResumeTimerClient(c);
    // The second resume finds the count at zero and leaves it there.
    ResumeTimerClient(c);
    EXPECT_EQ(c->Suspended, 0);
    source.tick();
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerServiceTest, LastRemovalStopsTheTickAndTheNextAddStartsItAgain) {
    int calls = 0;
    TTimerClient* a = AddTimerClient(25, 0, &count, &calls);
    TTimerClient* b = AddTimerClient(25, 0, &count, &calls);
    // Only the first client starts the source; the second joins it while it runs.
    EXPECT_EQ(source.starts, 1);
    RemoveTimerClient(a);
    EXPECT_TRUE(source.running());
    RemoveTimerClient(b);
    EXPECT_FALSE(source.running());
    EXPECT_EQ(source.stops, 1);
    EXPECT_EQ(TimerClientCount(), 0);

    add(25, &calls);
    EXPECT_EQ(source.starts, 2);
    source.tick();
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerServiceTest, FailedStartReturnsNoClientAndLeavesTheServiceIdle) {
    source.refuseStart = true;
    int calls = 0;
    // A refused start yields null and registers nothing, so the next add tries to start the source
    // again.
    EXPECT_EQ(AddTimerClient(25, 0, &count, &calls), nullptr);
    EXPECT_EQ(TimerClientCount(), 0);
    source.refuseStart = false;
    EXPECT_NE(add(25, &calls), nullptr);
    EXPECT_EQ(TimerClientCount(), 1);
}

TEST_F(TimerServiceTest, UnknownOrNullClientsAreIgnored) {
    SuspendTimerClient(nullptr);
    ResumeTimerClient(nullptr);
    RemoveTimerClient(nullptr);
    int calls = 0;
    TTimerClient* c = add(25, &calls);
    TTimerClient stranger;
    // stranger was never registered; every call on it must leave both the service and the record
    // unchanged.
    RemoveTimerClient(&stranger);
    SuspendTimerClient(&stranger);
    EXPECT_EQ(TimerClientCount(), 1);
    EXPECT_EQ(stranger.Suspended, 0);
    source.tick();
    EXPECT_EQ(calls, 1);
    (void)c;
}

TEST_F(TimerServiceTest, ClientsAreServedInRegistrationOrder) {
    // Static because the lambda below may capture nothing in order to become a plain
    // TTimerCallback.
    static std::vector<int> order;
    order.clear();
    int one = 1, two = 2, three = 3;
    auto record = [](TTimerClient*, void* d) { order.push_back(*static_cast<int*>(d)); };
    add(25, &one, record);
    add(25, &two, record);
    add(25, &three, record);
    source.tick();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A callback that removes itself, and with it the last client, must neither
// touch the freed record nor wait for the tick that is running it.
TEST_F(TimerServiceTest, CallbackMayRemoveItselfEvenAsTheLastClient) {
    // The client removes itself in its own callback; a later tick must not call it again, and the
    // source must already be stopped.
    struct Self {
        TTimerClient* client = nullptr;
        int calls = 0;
    } self;
    auto removeSelf = [](TTimerClient* c, void* d) {
        auto* s = static_cast<Self*>(d);
        ++s->calls;
        RemoveTimerClient(c);
    };
    self.client = AddTimerClient(25, 0, removeSelf, &self);
    source.tick();
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(TimerClientCount(), 0);
    EXPECT_FALSE(source.running());
    source.tick();
    EXPECT_EQ(self.calls, 1);
}

TEST_F(TimerServiceTest, CallbackMayRemoveTheNextClientWhichIsThenNotCalled) {
    struct Pair {
        TTimerClient* victim = nullptr;
        int victimCalls = 0;
    } pair;
    auto removeOther = [](TTimerClient*, void* d) {
        auto* p = static_cast<Pair*>(d);
        RemoveTimerClient(p->victim);
    };
    // Registered first, so it runs first and removes the victim before the victim's turn in the
    // same tick. It is removed at the end of the test because the fixture does not track it.
    TTimerClient* killer = AddTimerClient(25, 0, removeOther, &pair);
    pair.victim = AddTimerClient(25, 0, &count, &pair.victimCalls);
    source.tick();
    EXPECT_EQ(pair.victimCalls, 0);
    EXPECT_EQ(TimerClientCount(), 1);
    RemoveTimerClient(killer);
}

TEST_F(TimerServiceTest, CallbackMayAddAClient) {
    struct Adder {
        TTimerClient* added = nullptr;
        int calls = 0;
    } adder;
    auto addOne = [](TTimerClient*, void* d) {
        auto* a = static_cast<Adder*>(d);
        if (!a->added)
            a->added = AddTimerClient(50, 0, &TimerServiceTest::count, &a->calls);
    };
    add(25, &adder, addOne);
    source.tick();
    ASSERT_NE(adder.added, nullptr);
    // Tracked so that TearDown removes it; with a 50 ms interval, two more ticks are enough for at
    // least one call.
    clients.push_back(adder.added);
    source.ticks(2);
    EXPECT_GE(adder.calls, 1);
}

// A tick that arrives while a callback still runs returns at once and is not
// queued behind it.
TEST_F(TimerServiceTest, TickDuringALongCallbackIsDroppedNotQueued) {
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool release = false;
        int calls = 0;
    } gate;
    auto slow = [](TTimerClient*, void* d) {
        auto* g = static_cast<Gate*>(d);
        std::unique_lock lock(g->m);
        ++g->calls;
        g->entered = true;
        g->cv.notify_all();
        g->cv.wait(lock, [&] { return g->release; });
    };
    add(25, &gate, slow);
    // This thread's tick blocks inside the callback until release is set.
    std::thread first([&] { source.tick(); });
    {
        std::unique_lock lock(gate.m);
        gate.cv.wait(lock, [&] { return gate.entered; });
    }
    // Both of these ticks must come back while the callback still holds its turn; if they waited
    // for it, this thread would never set release.
    source.tick(); // must return while the first tick is still inside the callback
    source.tick();
    {
        std::lock_guard lock(gate.m);
        EXPECT_EQ(gate.calls, 1);
        gate.release = true;
    }
    gate.cv.notify_all();
    first.join();
    // Still 1 after the release, so the dropped ticks were not run later.
    EXPECT_EQ(gate.calls, 1);
}

TEST(TimerDeadline, MissedTicksAreSkippedNotQueued) {
    struct Case {
        int64_t now, expected;
    };
    // Grid 1000 + k * 25000.
    const Case cases[] = {{0, 26000},      {1000, 26000},   {25999, 26000},
                          {26000, 51000},  {26001, 51000},  {130000, 151000}};
    for (const Case& c : cases)
        EXPECT_EQ(nextTimerDeadline(1000, 25000, c.now), c.expected) << "now " << c.now;
}

// The one test on real time: the thread delivers ticks and can be stopped
// from inside its own callback.
TEST(TimerServiceRealTime, ThreadDeliversTicksAndStopsFromInsideItsCallback) {
    // No fixture here, so no manual source is installed and the service's own thread delivers
    // ticks.
    struct Probe {
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        bool removed = false;
    } probe;
    auto cb = [](TTimerClient* c, void* d) {
        auto* p = static_cast<Probe*>(d);
        std::lock_guard lock(p->m);
        if (++p->calls == 3) {
            RemoveTimerClient(c);
            p->removed = true;
            p->cv.notify_all();
        }
    };
    ASSERT_NE(AddTimerClient(25, 0, cb, &probe), nullptr);
    {
        std::unique_lock lock(probe.m);
        // WaitCap bounds the wait, so a thread that never reaches the third call fails the test
        // instead of hanging it.
        ASSERT_TRUE(probe.cv.wait_for(lock, platform::testsupport::WaitCap, [&] { return probe.removed; }));
    }
    EXPECT_EQ(TimerClientCount(), 0);

    // Removing from another thread joins the tick thread.
    int calls = 0;
    TTimerClient* c = AddTimerClient(25, 0, [](TTimerClient*, void* d) { ++*static_cast<int*>(d); }, &calls);
    ASSERT_NE(c, nullptr);
    // The client is removed from the main thread, which must wait for the tick thread to end
    // before the count reads zero.
    RemoveTimerClient(c);
    EXPECT_EQ(TimerClientCount(), 0);
}

} // namespace
