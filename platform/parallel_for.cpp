/*
 * Hands out item numbers from one atomic counter to the caller and to helper threads. The caller
 * joins every helper before returning, which keeps the references captured by the lambda valid.
 */
#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void parallelFor(int64_t Count, int Workers, const std::function<void(int, int64_t)>& Body) {
    std::atomic<int64_t> next{0};
    auto work = [&](int worker) {
        for (int64_t item = next++; item < Count; item = next++)
            Body(worker, item);
    };
    std::vector<std::thread> helpers;
    // For example, with Workers 4 and Count 2 there is one helper. A Count or Workers of zero
    // makes this negative, so no helper starts.
    const int64_t wanted = std::min<int64_t>(Workers, Count) - 1;
    for (int worker = 1; worker <= wanted; ++worker) {
        try {
            helpers.emplace_back(work, worker);
        } catch (const std::system_error&) {
            // No further helpers are attempted; the threads already started and the caller share
            // all the items.
            break;
        }
    }
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace platform
