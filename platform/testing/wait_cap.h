#pragma once
// How long a test waits for what another thread or process is to do before
// it gives up. A wait ends as soon as the event comes, so the cap costs
// nothing when all goes well; it is long enough that a sanitizer build on
// a machine busy with a parallel build still sees the event, and short
// enough that a test which never sees it fails within ctest's time limit.

#include <chrono>

namespace platform::testsupport {

inline constexpr std::chrono::milliseconds WaitCap{120'000};
inline constexpr int WaitCapMs = int(WaitCap.count());

/// Runs Step until Done holds or WaitCap has passed; Done's last value.
template <typename D, typename S> bool untilDone(D&& Done, S&& Step) {
    const auto Deadline = std::chrono::steady_clock::now() + WaitCap;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return Done();
        Step();
    }
    return true;
}

} // namespace platform::testsupport
