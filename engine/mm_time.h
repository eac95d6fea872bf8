#pragma once
// Time stamps and waiting. Time comes from platform::currentClock(), so
// tests drive it with a ManualClock.

#include <cstdint>

namespace engine {

/// Monotonic time stamp in microseconds. Any thread.
int64_t GetTimeMicroseconds();

/// Waits Milliseconds; returns at once for 0 or less. Without
/// ProcessMessages the calling thread sleeps. With it (main thread only) the
/// wait runs the tasks posted to the main thread as they arrive and goes on
/// until Milliseconds have passed on the clock; it ends early after any
/// wake-up once the application is terminating, and when a wait for posted
/// work times out.
void DelayMS(int32_t Milliseconds, bool ProcessMessages);

/// Runs every task waiting for the main thread (and the pending events of
/// the installed event loop), including tasks those tasks post, and returns
/// when none is left. Main thread only.
void ProcessWindowMessages();

} // namespace engine
