#include "platform/clock.h"

#include "platform/main_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

class SystemClock : public Clock {
public:
    int64_t microseconds() const override {
        using namespace std::chrono;
        return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMicroseconds(int64_t us) override {
        if (us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

// One lock and one condition for every thread that waits for the clock: a
// ManualClock's move wakes them all, and each looks at its own deadline.
struct Waiters {
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t generation = 0;
};

Waiters& waiters() {
    static Waiters w;
    return w;
}

} // namespace

Clock& currentClock() { return *g_clock.load(std::memory_order_acquire); }

void setClock(Clock* c) {
    g_clock.store(c ? c : &g_systemClock, std::memory_order_release);
    wakeClockWaiters();
}

bool waitForClock(int64_t deadlineUs, const std::function<bool()>& stop) {
    Waiters& w = waiters();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (stop && stop())
            return false;
        const Clock& clock = currentClock();
        const int64_t now = clock.microseconds();
        if (now >= deadlineUs)
            return true;
        const uint64_t seen = w.generation;
        const auto moved = [&] { return w.generation != seen; };
        // Waits of an hour at most, so that a deadline far away never
        // overflows the condition's own time arithmetic.
        constexpr int64_t longestWaitUs = int64_t{3600} * 1000 * 1000;
        if (clock.movesByItself())
            w.wake.wait_for(lock, std::chrono::microseconds(std::min(deadlineUs - now, longestWaitUs)),
                            moved);
        else
            w.wake.wait(lock, moved);
    }
}

void wakeClockWaiters() {
    Waiters& w = waiters();
    {
        std::lock_guard lock(w.mutex);
        ++w.generation;
    }
    w.wake.notify_all();
    wakeMainThreadWaiters();
}

} // namespace platform
