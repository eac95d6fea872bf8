#pragma once
// A worker thread that is always joined. Its owner starts it with a body and
// joins it before the owner goes away; the thread never frees itself or
// anything of its owner. A join on the main thread runs the workers' blocking
// hand-overs while it waits (platform/main_thread.h), so a worker that waits
// for the main thread cannot deadlock its own join.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class WorkerThread {
public:
    WorkerThread() = default;
    /// Joins a thread that still runs, without a time limit.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Runs body on a new thread. Only while no thread is joinable. Raises
    /// std::system_error when the system cannot create a thread.
    void start(std::function<void()> body);
    /// Waits up to timeoutMs (negative: no limit) for the body to return and
    /// joins the thread. False on a time-out: the thread still runs and stays
    /// joinable. An exception that escaped the body is rethrown here once.
    /// Not from the worker itself.
    bool join(int timeoutMs = -1);
    /// True from start until a successful join.
    bool joinable() const { return m_thread.joinable(); }
    /// True when the body has returned (the thread may still need joining).
    bool finished() const;
    /// True when called from this worker.
    bool isCurrent() const { return m_thread.get_id() == std::this_thread::get_id(); }

private:
    struct State {
        std::atomic<bool> finished{false};
        std::exception_ptr error; // written by the worker before finished
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace platform
