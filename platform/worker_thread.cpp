/*
 * Runs a body on its own thread and joins it through a state the lambda shares with the owner: the
 * worker stores any escaped exception, sets finished and wakes main-thread waiters, and join waits
 * on that flag through waitOnMainThread before joining and rethrowing the exception once.
 */
#include "platform/worker_thread.h"

#include "platform/main_thread.h"

#include <cassert>
#include <utility>

namespace platform {

WorkerThread::~WorkerThread() {
    if (!m_thread.joinable())
        return;
    try {
        join(-1);
    } catch (...) {
        // The body's exception has nobody left to go to.
    }
}

void WorkerThread::start(std::function<void()> body) {
    assert(!m_thread.joinable());
    auto state = std::make_shared<State>();
    m_thread = std::thread([state, body = std::move(body)] {
        try {
            body();
        } catch (...) {
            state->error = std::current_exception();
        }
        // Set after error is written, so a join that sees finished also sees the error.
        state->finished.store(true);
        wakeMainThreadWaiters();
    });
    m_state = std::move(state);
}

bool WorkerThread::join(int timeoutMs) {
    if (!m_thread.joinable())
        return true;
    assert(!isCurrent());
    State& s = *m_state;
    if (!waitOnMainThread([&s] { return s.finished.load(); }, timeoutMs))
        return false;
    m_thread.join();
    if (std::exception_ptr error = std::exchange(s.error, nullptr))
        std::rethrow_exception(error);
    return true;
}

bool WorkerThread::finished() const {
    return m_state && m_state->finished.load();
}

} // namespace platform
