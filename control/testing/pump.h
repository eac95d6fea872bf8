#pragma once
// Runs the main thread's posted tasks until a condition holds (real time,
// for tests that wait on another thread or a pseudo-terminal).

#include "platform/main_thread.h"

#include <chrono>
#include <functional>

namespace control::testing {

/// True when `done` held before `timeoutMs` ran out.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        platform::processPostedTasks();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        platform::waitForPostedTasks(5);
    }
}

/// Runs posted tasks for the given time, for checks that something does not happen.
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

} // namespace control::testing
