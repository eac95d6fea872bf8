#pragma once
// The time source of the engine and the controller link. Tests install a
// ManualClock so that nothing depends on real time.

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    /// Monotonic microseconds since an arbitrary start. Any thread.
    virtual int64_t microseconds() const = 0;
    int64_t milliseconds() const { return microseconds() / 1000; }
    /// Blocks the calling thread for the given time (a ManualClock advances instead).
    virtual void sleepMicroseconds(int64_t us) = 0;
};

/// The clock in force: the monotonic system clock unless a test set another.
Clock& currentClock();
/// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void setClock(Clock* clock);

/// A clock that only moves when told to. Sleeping advances it.
class ManualClock : public Clock {
public:
    int64_t microseconds() const override { return m_now.load(); }
    void sleepMicroseconds(int64_t us) override { advance(us); }
    void advance(int64_t us) { m_now.fetch_add(us); }
    void set(int64_t us) { m_now.store(us); }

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
