#pragma once
// The shared 25 ms timer: one periodic tick serves any number of clients,
// each with its own interval (meters, load displays). The tick runs while at
// least one client is registered.
//
// Callbacks run on the timer's own thread while the client list is locked, so
// a callback may add, suspend, resume or remove clients (itself included, and
// the last one) but must not wait for another thread that is adding or
// removing clients.

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

struct TTimerClient;

/// Called on the timer thread with the client record and its Data.
using TTimerCallback = void (*)(TTimerClient* Client, void* Data);

/// A registered client. The fields belong to the service and are guarded by
/// its lock; clients keep the pointer only as a handle.
struct TTimerClient {
    int32_t Interval = 25;          // ms, at least 25
    void* Data = nullptr;           // passed to Callback
    TTimerCallback Callback = nullptr;
    int32_t Suspended = 0;          // served only while 0
    int32_t Elapsed = 0;            // ms gathered since the last call
    TTimerClient* Next = nullptr;   // registration order
    bool m_removed = false;         // removed during a walk; freed when the walk ends
};

/// The period of the shared tick in ms.
constexpr int32_t TimerServicePeriod = 25;

/// Registers a client; the first one starts the tick. Interval is raised to
/// 25 ms; Suspended is the initial suspension count (0 or 1). nullptr when the
/// tick cannot be started. Any thread.
TTimerClient* AddTimerClient(int32_t Interval, int32_t Suspended, TTimerCallback Callback, void* Data);
/// Adds one suspension and clears the gathered time. nullptr or an idle service: nothing. Any thread.
void SuspendTimerClient(TTimerClient* Client);
/// Takes one suspension away when there is one. Any thread.
void ResumeTimerClient(TTimerClient* Client);
/// Unregisters and frees the client; the last one stops the tick. A client
/// that is not registered (or nullptr) is ignored. Once this returns, the
/// client's callback is not running and will not run again; an object whose
/// callback it is removes it while it is whole, first thing in the
/// destructor of its final class (engine/threads_end_first.h). Any thread,
/// including the client's own callback.
void RemoveTimerClient(TTimerClient* Client);

/// Number of registered clients. Any thread.
int32_t TimerClientCount();

// ---------------------------------------------------------------------------
// Where the ticks come from. The service uses a thread that sleeps to absolute
// deadlines; tests install their own source and deliver ticks by hand.

/// One started tick stream. Destroying it stops the ticks; this may happen on
/// the tick thread itself (from inside a callback) and must not wait for it.
class TimerTickRun {
public:
    virtual ~TimerTickRun() = default;
};

class TimerTickSource {
public:
    virtual ~TimerTickSource() = default;
    /// Starts calling onTick every periodMs until the returned run is
    /// destroyed; nullptr when no tick can be started.
    virtual std::unique_ptr<TimerTickRun> start(int32_t periodMs, std::function<void()> onTick) = 0;
};

/// Installs the tick source for the next start of the tick (nullptr restores
/// the thread). Only while no client is registered; tests only.
void setTimerTickSource(TimerTickSource* source);

/// The ticks of a thread that sleeps to absolute deadlines on the monotonic
/// clock (the service's own, and the high-resolution timer's). Any thread.
TimerTickSource& threadTimerTickSource();

/// The thread's deadline rule: the first deadline after `now` on the grid
/// first + k * period (k >= 1). Ticks that were missed are skipped, never
/// queued. Microseconds.
int64_t nextTimerDeadline(int64_t first, int64_t period, int64_t now);

} // namespace engine
