#pragma once
// A tick source for the timer tests: ticks come when the test says so, in
// the test's thread.

#include "engine/timer_service.h"

#include <functional>
#include <memory>
#include <mutex>

namespace timertest {

using namespace engine;

/// Delivers ticks when the test says so.
class ManualTickSource : public TimerTickSource {
public:
    struct Run : TimerTickRun {
        explicit Run(ManualTickSource& s) : source(s) {}
        ~Run() override {
            std::lock_guard lock(source.mutex);
            source.onTick = nullptr;
            ++source.stops;
        }
        ManualTickSource& source;
    };

    std::unique_ptr<TimerTickRun> start(int32_t periodMs, std::function<void()> tick) override {
        std::lock_guard lock(mutex);
        ++starts;
        lastPeriod = periodMs;
        if (refuseStart)
            return nullptr;
        onTick = std::move(tick);
        return std::make_unique<Run>(*this);
    }

    /// One tick; the copy survives the run being stopped inside the tick.
    void tick() {
        std::function<void()> t;
        {
            std::lock_guard lock(mutex);
            t = onTick;
        }
        if (t)
            t();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    bool running() {
        std::lock_guard lock(mutex);
        return static_cast<bool>(onTick);
    }

    std::mutex mutex;
    std::function<void()> onTick;
    int starts = 0;
    int stops = 0;
    int32_t lastPeriod = 0;
    bool refuseStart = false;
};

} // namespace timertest
