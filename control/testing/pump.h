#pragma once
// Runs the main thread's posted tasks until a condition holds (real time,
// for tests that wait on another thread or a pseudo-terminal).

#include "platform/main_thread.h"
#include "platform/testing/wait_cap.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace control::testing {

/// Runs posted tasks until `done` holds (true) or `ms` ran out.
inline bool pumpUntilOrAfter(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        platform::processPostedTasks();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        platform::waitForPostedTasks(5);
    }
}

/// True when `done` held before the wait ran out: `timeoutMs`, what the
/// event needs on an idle machine, but at least WaitCap, so a busy one
/// still sees it.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = platform::testsupport::WaitCapMs) {
    return pumpUntilOrAfter(done, std::max(timeoutMs, platform::testsupport::WaitCapMs));
}

/// Runs posted tasks for the given time, for checks that something does not happen.
inline void pumpFor(int ms) {
    pumpUntilOrAfter([] { return false; }, ms);
}

} // namespace control::testing
