#pragma once
// The time source of the engine and the controller link. Tests install a
// ManualClock so that nothing depends on real time.

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    /// Monotonic microseconds since an arbitrary start. Any thread.
    virtual int64_t microseconds() const = 0;
    int64_t milliseconds() const { return microseconds() / 1000; }
    /// Blocks the calling thread for the given time (a ManualClock advances instead).
    virtual void sleepMicroseconds(int64_t us) = 0;
    /// False for a clock that moves only when told to: waiting for it costs
    /// no real time, only the wake-up of its next move.
    virtual bool movesByItself() const { return true; }
};

/// The clock in force: the monotonic system clock unless a test set another.
Clock& currentClock();
/// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void setClock(Clock* clock);

/// Waits until the clock in force reads at least deadlineUs (true) or stop()
/// holds (false). A ManualClock's moves and wakeClockWaiters() make the wait
/// look again; it may return early, so callers check their state and wait
/// again. stop() is called under the waiters' lock: it reads atomics and
/// takes no lock that a caller of wakeClockWaiters() may hold. Any thread.
bool waitForClock(int64_t deadlineUs, const std::function<bool()>& stop);
/// Makes every waitForClock look at its stop condition again, and every
/// waitOnMainThread (platform/main_thread.h) at its condition, which may read
/// the clock. Any thread.
void wakeClockWaiters();

/// A clock that only moves when told to. Sleeping advances it; every move
/// wakes the threads waiting for it (waitForClock, waitOnMainThread), which
/// never move it.
class ManualClock : public Clock {
public:
    int64_t microseconds() const override { return m_now.load(); }
    void sleepMicroseconds(int64_t us) override { advance(us); }
    bool movesByItself() const override { return false; }
    void advance(int64_t us) {
        m_now.fetch_add(us);
        wakeClockWaiters();
    }
    void set(int64_t us) {
        m_now.store(us);
        wakeClockWaiters();
    }

private:
    std::atomic<int64_t> m_now{0};
};

/// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace platform
