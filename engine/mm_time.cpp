#include "engine/mm_time.h"

#include "platform/clock.h"
#include "platform/main_thread.h"

#include <chrono>

namespace engine {

int64_t GetTimeMicroseconds() {
    return platform::currentClock().microseconds();
}

void DelayMS(int32_t Milliseconds, bool ProcessMessages) {
    if (Milliseconds <= 0)
        return;
    platform::Clock& clock = platform::currentClock();
    if (!ProcessMessages) {
        clock.sleepMicroseconds(int64_t{Milliseconds} * 1000);
        return;
    }
    assertMainThread();
    const int64_t start = clock.milliseconds();
    for (;;) {
        const int64_t remaining = Milliseconds - (clock.milliseconds() - start);
        if (remaining <= 0)
            return;
        // The wait's own time-out runs on real time, as the event loop's
        // does; a wait that lasted its whole time-out found no work and ends
        // the delay, whatever clock is installed.
        const auto waitStart = std::chrono::steady_clock::now();
        platform::waitForPostedTasks(static_cast<int>(remaining));
        const auto waited = std::chrono::steady_clock::now() - waitStart;
        if (platform::applicationTerminating())
            return;
        if (waited >= std::chrono::milliseconds(remaining))
            return;
    }
}

void ProcessWindowMessages() {
    assertMainThread();
    platform::waitForPostedTasks(0);
    while (platform::processPostedTasks() > 0) {
    }
}

} // namespace engine
