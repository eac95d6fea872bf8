#pragma once
// "Call on the main thread": the stand-in for posted window messages.
//
// Worker and audio threads post tasks; the main thread runs them. Programs
// with a Qt event loop install a poster that hands tasks to that loop
// (platform/qt_main_thread.h); without one, tasks wait in our own queue until
// processPostedTasks() or waitForPostedTasks() runs them (command-line tools
// and tests).

#include <functional>
#include <memory>

namespace platform {

using MainThreadTask = std::function<void()>;

/// Marks the calling thread as the main thread. Called once at start-up;
/// the first thread that touches this module is the main thread until then.
void setMainThread();
bool isMainThread();

/// Thread-safe. Never runs the task inline, even on the main thread.
void postToMainThread(MainThreadTask task);

/// Installs the function that delivers posted tasks (nullptr: our own queue).
/// `processEvents` runs pending events of that loop for at most the given ms.
void setMainThreadPoster(std::function<void(MainThreadTask)> poster,
                         std::function<void(int timeoutMs)> processEvents);

/// Main thread only: runs every task queued so far. Returns how many ran.
int processPostedTasks();
/// Main thread only: waits up to timeoutMs for posted work (or events of the
/// installed loop) and processes it. Returns at once when there is none left.
void waitForPostedTasks(int timeoutMs);

/// Set while the application shuts down; waiting loops end early.
void setApplicationTerminating(bool terminating);
bool applicationTerminating();

// ---------------------------------------------------------------------------
// Blocking hand-overs and revocable calls.
//
// A worker that needs the main thread for a moment (to fire an event that
// touches windows) hands the task over and waits until it has run. The main
// thread runs such hand-overs from its event loop, from processPostedTasks
// and from every waitOnMainThread, so a main thread that waits for a worker
// (stop, close, join) never deadlocks against a worker that waits for it.

/// Revokes the calls posted or handed over with it: once revoked, a queued
/// call is dropped instead of run. The object that calls target owns one and
/// destroys it first, so no call reaches it after it is gone. Revoke on the
/// main thread (where the calls run), so revoking never races a running call.
class MainThreadToken {
public:
    MainThreadToken();
    ~MainThreadToken();
    MainThreadToken(const MainThreadToken&) = delete;
    MainThreadToken& operator=(const MainThreadToken&) = delete;

    void revoke();
    bool revoked() const;

private:
    friend struct TokenAccess;
    struct State;
    std::shared_ptr<State> m_state;
};

/// postToMainThread, dropped when the token has been revoked by the time the
/// task would run. Any thread.
void postToMainThread(const MainThreadToken& token, MainThreadTask task);

/// Runs the task on the main thread and returns once it has run; an
/// exception the task throws is rethrown here. On the main thread the task
/// runs at once. Any thread.
void invokeOnMainThread(MainThreadTask task);
/// The same, but the task is dropped when the token is revoked before it
/// runs: false then, true when the task ran. Any thread.
bool invokeOnMainThread(const MainThreadToken& token, MainThreadTask task);

/// Main thread only: runs the hand-overs waiting now. Returns how many ran
/// (dropped ones included).
int runPendingHandOvers();

/// Waits until done() holds or timeoutMs passes (a negative time-out waits
/// without limit) and returns done()'s last value. done() is checked again
/// after every wakeMainThreadWaiters(). On the main thread, hand-overs from
/// workers run while it waits; other posted tasks wait for the event loop.
/// The time-out runs on real time: it guards against a stuck peer and is
/// never part of a result. Any thread.
bool waitOnMainThread(const std::function<bool()>& done, int timeoutMs);
/// Makes every waitOnMainThread check its condition again. Call after
/// changing what such a condition reads. Any thread.
void wakeMainThreadWaiters();

} // namespace platform

#ifdef NDEBUG
#define assertMainThread() ((void)0)
#else
#include <cassert>
#define assertMainThread() assert(::platform::isMainThread())
#endif
