/*
 * Lets any thread run tasks on the thread marked as main, either queued or as a blocking hand-over
 * it waits for. Posted tasks go to an installed poster, or else into a process-wide queue.
 * Hand-overs are shared records that the calling worker waits on until the main thread runs them
 * through runPendingHandOvers. One mutex and one condition variable serve every waiter, and a
 * generation counter lets waitOnMainThread notice each wake-up. Tokens share an atomic revoked
 * flag with the tasks they wrap, and each task checks it just before it would run.
 */
#include "platform/main_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

// The flag lives in shared state so that tasks holding a copy of the pointer can still read it
// after the token is destroyed; the destructor sets it.
struct MainThreadToken::State {
    std::atomic<bool> revoked{false};
};

struct TokenAccess {
    using StatePtr = std::shared_ptr<MainThreadToken::State>;
    static StatePtr state(const MainThreadToken& token) { return token.m_state; }
    // A null state, as the untokened invokeOnMainThread passes, never counts as revoked.
    static bool revoked(const StatePtr& state) { return state && state->revoked.load(); }
};

namespace {

using TokenState = TokenAccess::StatePtr;

// One blocking hand-over. The worker that waits for it keeps it alive.
struct HandOver {
    MainThreadTask task;
    TokenState token;
    bool done = false; // guarded by State::mutex
    // Stays false when the token was revoked first; handOver returns it.
    bool ran = false;
    std::exception_ptr error;
};

// Posted tasks, hand-overs and the waiters of both share one lock and one
// condition, so that a wait never misses the work that should end it.
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MainThreadTask> queue;
    std::deque<std::shared_ptr<HandOver>> handOvers;
    uint64_t generation = 0; // counts wake-ups for waitOnMainThread
    // When empty, postTask stores tasks in the queue instead.
    std::function<void(MainThreadTask)> poster;
    std::function<void(int)> processEvents;
};

// A function-local static is built on first use, so calls made during other units' static
// initialisation find it ready.
State& state() {
    static State s;
    return s;
}

// Holds the thread that ran this unit's static initialisation until setMainThread replaces it.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
std::atomic<bool> g_terminating{false};

// The poster is copied under the lock and called after it is released, so a poster that posts
// again cannot deadlock. Bumping the generation ends any waitOnMainThread wait.
void postTask(MainThreadTask task) {
    State& s = state();
    std::function<void(MainThreadTask)> poster;
    {
        std::lock_guard lock(s.mutex);
        poster = s.poster;
        if (!poster) {
            s.queue.push_back(std::move(task));
            ++s.generation;
            s.wake.notify_all();
            return;
        }
    }
    poster(std::move(task));
}

// Runs a hand-over and releases its worker. Exceptions go back to the worker.
void runHandOver(HandOver& h) {
    bool ran = false;
    std::exception_ptr error;
    // A revoked hand-over is skipped, but its worker is still released below with ran false.
    if (!TokenAccess::revoked(h.token)) {
        try {
            h.task();
        } catch (...) {
            error = std::current_exception();
        }
        // Set even when the task threw: the task did run, and its exception goes back separately.
        ran = true;
    }
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        h.ran = ran;
        h.error = std::move(error);
        // The flag is set under the lock so that the worker's wait predicate cannot miss it;
        // notifying happens after unlocking.
        h.done = true;
    }
    s.wake.notify_all();
}

bool handOver(TokenState token, MainThreadTask task) {
    // On the main thread the task runs inline, because waiting for the main thread here would
    // never end. Its exceptions propagate directly.
    if (isMainThread()) {
        if (TokenAccess::revoked(token))
            return false;
        task();
        return true;
    }
    auto h = std::make_shared<HandOver>();
    h->task = std::move(task);
    h->token = std::move(token);
    State& s = state();
    std::function<void(MainThreadTask)> poster;
    {
        std::lock_guard lock(s.mutex);
        // Queued before the poster's task is sent, so runPendingHandOvers is sure to find it.
        s.handOvers.push_back(h);
        ++s.generation;
        poster = s.poster;
    }
    s.wake.notify_all();
    // An installed event loop learns of the hand-over through a task of its
    // own; our own queue's waiters see it directly.
    if (poster)
        poster([] { runPendingHandOvers(); });
    // The exception leaves the hand-over here, so that the worker alone
    // releases it, whichever thread drops the hand-over last.
    std::exception_ptr error;
    bool ran = false;
    {
        std::unique_lock lock(s.mutex);
        // Other wake-ups leave the worker waiting; only done ends the wait. Holding h keeps the
        // record alive after runPendingHandOvers drops its own copy.
        s.wake.wait(lock, [&] { return h->done; });
        error = std::move(h->error);
        ran = h->ran;
    }
    if (error)
        std::rethrow_exception(error);
    return ran;
}

} // namespace

void setMainThread() {
    g_mainThread.store(std::this_thread::get_id());
}

bool isMainThread() {
    return g_mainThread.load() == std::this_thread::get_id();
}

void postToMainThread(MainThreadTask task) {
    postTask(std::move(task));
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
    // Hand-overs go first. The queue is then swapped out whole, so tasks posted by running tasks
    // wait for the next call instead of extending this one.
    int count = runPendingHandOvers();
    std::deque<MainThreadTask> tasks;
    {
        std::lock_guard lock(s.mutex);
        tasks.swap(s.queue);
    }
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
        // With no loop installed and a positive time-out, the thread sleeps until work arrives,
        // termination is set, or the time runs out; a time-out of zero or less does not sleep.
        if (!processEvents && timeoutMs > 0)
            s.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
                return !s.queue.empty() || !s.handOvers.empty() || g_terminating.load();
            });
    }
    if (processEvents)
        processEvents(timeoutMs);
    processPostedTasks();
}

void setApplicationTerminating(bool terminating) {
    g_terminating.store(terminating);
    // Wakes waitForPostedTasks, whose predicate reads the flag, and waitOnMainThread.
    wakeMainThreadWaiters();
}

bool applicationTerminating() {
    return g_terminating.load();
}

MainThreadToken::MainThreadToken() : m_state(std::make_shared<State>()) {}

MainThreadToken::~MainThreadToken() {
    revoke();
}

void MainThreadToken::revoke() {
    m_state->revoked.store(true);
}

bool MainThreadToken::revoked() const {
    return m_state->revoked.load();
}

void postToMainThread(const MainThreadToken& token, MainThreadTask task) {
    // The wrapper holds its own copy of the state pointer and checks the flag when it runs, not
    // when it is posted.
    postTask([state = TokenAccess::state(token), task = std::move(task)] {
        if (!TokenAccess::revoked(state))
            task();
    });
}

void invokeOnMainThread(MainThreadTask task) {
    // A null token is never revoked, so the result is always true and is dropped.
    handOver(nullptr, std::move(task));
}

bool invokeOnMainThread(const MainThreadToken& token, MainThreadTask task) {
    return handOver(TokenAccess::state(token), std::move(task));
}

int runPendingHandOvers() {
    State& s = state();
    int count = 0;
    for (;;) {
        std::shared_ptr<HandOver> h;
        {
            std::lock_guard lock(s.mutex);
            if (s.handOvers.empty())
                return count;
            // Taken one at a time and run without the lock. Hand-overs queued while one runs are
            // handled in this same call; the loop ends only when the deque is empty.
            h = std::move(s.handOvers.front());
            s.handOvers.pop_front();
        }
        runHandOver(*h);
        ++count;
    }
}

bool waitOnMainThread(const std::function<bool()>& done, int timeoutMs) {
    State& s = state();
    const bool onMain = isMainThread();
    // A time-out of 50 gives a deadline 50 ms from now. A negative time-out waits without a
    // deadline, so the clamped value is unused.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(s.mutex);
            // Read before done() is checked, so any wake that comes between the check and the wait
            // changes the generation and the wait returns at once.
            seen = s.generation;
        }
        if (onMain)
            runPendingHandOvers();
        if (done())
            return true;
        std::unique_lock lock(s.mutex);
        // On the main thread a queued hand-over also ends the wait, so the next pass can run it.
        const auto woken = [&] { return s.generation != seen || (onMain && !s.handOvers.empty()); };
        if (timeoutMs < 0) {
            s.wake.wait(lock, woken);
        } else if (!s.wake.wait_until(lock, deadline, woken)) {
            // done() runs without the lock, as it does above.
            lock.unlock();
            return done();
        }
    }
}

void wakeMainThreadWaiters() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        ++s.generation;
    }
    s.wake.notify_all();
}

} // namespace platform
