#pragma once
// "Call on the main thread": the stand-in for posted window messages.
//
// Worker and audio threads post tasks; the main thread runs them. Programs
// with a Qt event loop install a poster that hands tasks to that loop
// (platform/qt_main_thread.h); without one, tasks wait in our own queue until
// processPostedTasks() or waitForPostedTasks() runs them (command-line tools
// and tests).

#include <functional>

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

} // namespace platform

#ifdef NDEBUG
#define assertMainThread() ((void)0)
#else
#include <cassert>
#define assertMainThread() assert(::platform::isMainThread())
#endif
