#include "platform/main_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MainThreadTask> queue;
    std::function<void(MainThreadTask)> poster;
    std::function<void(int)> processEvents;
};

State& state() {
    static State s;
    return s;
}

std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
std::atomic<bool> g_terminating{false};

} // namespace

void setMainThread() { g_mainThread.store(std::this_thread::get_id()); }

bool isMainThread() { return g_mainThread.load() == std::this_thread::get_id(); }

void postToMainThread(MainThreadTask task) {
    State& s = state();
    std::function<void(MainThreadTask)> poster;
    {
        std::lock_guard lock(s.mutex);
        poster = s.poster;
        if (!poster) {
            s.queue.push_back(std::move(task));
            s.wake.notify_all();
            return;
        }
    }
    poster(std::move(task));
}

void setMainThreadPoster(std::function<void(MainThreadTask)> poster,
                         std::function<void(int)> processEvents) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.poster = std::move(poster);
    s.processEvents = std::move(processEvents);
}

int processPostedTasks() {
    State& s = state();
    std::deque<MainThreadTask> tasks;
    {
        std::lock_guard lock(s.mutex);
        tasks.swap(s.queue);
    }
    int count = 0;
    for (MainThreadTask& task : tasks) {
        task();
        ++count;
    }
    return count;
}

void waitForPostedTasks(int timeoutMs) {
    State& s = state();
    std::function<void(int)> processEvents;
    {
        std::unique_lock lock(s.mutex);
        processEvents = s.processEvents;
        if (!processEvents && timeoutMs > 0)
            s.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return !s.queue.empty() || g_terminating.load(); });
    }
    if (processEvents)
        processEvents(timeoutMs);
    processPostedTasks();
}

void setApplicationTerminating(bool terminating) {
    g_terminating.store(terminating);
    state().wake.notify_all();
}

bool applicationTerminating() { return g_terminating.load(); }

} // namespace platform
