#pragma once
// TMMHiTimer: a periodic timer of millisecond resolution. It fires OnTimer
// every Interval ms in one of three ways: posted to the main thread
// (cmWindow; at most 10 ticks wait there, more are dropped), at once in the
// tick's own thread (cmCallback; refused on this platform), or in a thread
// of its own (cmThread), handed to the main thread when Synchronize is set.
// The ticks come from a thread that sleeps to absolute deadlines and skips
// the ticks it missed; tests install their own tick source.
//
// The timer runs exactly while Interval > 0, Enabled and OnTimer are set and
// the component is not being designed; every change of these or of
// CallBackMode stops it and starts it again. Threads are always joined:
// one stopped from inside its own OnTimer is joined at the next start or
// when the timer goes. The ticks and the timer thread call into the timer,
// so the class is final and its destructor ends them first
// (engine/threads_end_first.h).
//
// Threads: properties belong to the main thread (OnTimer may also change
// them from its own call, in whatever thread it runs).

#include "engine/mm_component.h"
#include "engine/mm_object.h"
#include "engine/mm_wave_device.h"
#include "engine/threads_end_first.h"
#include "engine/timer_service.h"

#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace engine {

class EMMHiTimerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// No timer could be started (the class library's out-of-resources error).
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Thread priorities, kept for the timer thread; this platform runs every
/// thread at the priority it starts with.
enum TThreadPriority : int32_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

/// Installs the tick source of the timers started from now on (nullptr
/// restores the deadline thread). Tests only.
void setHiTimerTickSource(TimerTickSource* Source);

class TMMHiTimer final : public TMMNonVisualComponent, private ThreadsEndFirst {
public:
    /// The most window ticks that wait for the main thread.
    static constexpr int32_t MaxPendingTicks = 10;

    explicit TMMHiTimer(TMMComponent* Owner = nullptr);
    /// Stops the timer and joins every thread it started.
    ~TMMHiTimer() override;

    TMMCBMode CallBackMode() const { return m_callBackMode.load(); }
    /// cmCallback is refused with a message and the mode kept.
    void SetCallBackMode(TMMCBMode Mode);
    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool Value);
    int32_t Interval() const { return m_interval.load(); }
    /// In ms; 0 keeps the timer off.
    void SetInterval(int32_t Value);
    TNotifyEvent OnTimer() const;
    /// Always restarts the timer.
    void SetOnTimer(TNotifyEvent Event);
    TThreadPriority Priority() const { return m_priority.load(); }
    void SetPriority(TThreadPriority Value) { m_priority.store(Value); }
    bool Synchronize() const { return m_synchronize.load(); }
    void SetSynchronize(bool Value) { m_synchronize.store(Value); }
    bool WaitForTerminate() const { return m_waitForTerminate.load(); }
    void SetWaitForTerminate(bool Value) { m_waitForTerminate.store(Value); }

    /// Restarts the timer after the design state changes.
    void SetDesigning(bool Value) override;

    /// Stops and starts the timer again. Nothing while designing.
    void UpdateTimer();
    /// In cmThread mode with the thread running: runs Method in the main
    /// thread and returns when it has run (a tick of the timer thread hands
    /// itself over so). Nothing in the other modes.
    void CallSynchronized(const std::function<void()>& Method);
    /// Fires OnTimer when it is set and the timer is enabled.
    virtual void DoTimer();

    /// Whether ticks are being delivered.
    bool Running() const;
    /// Window ticks posted and not yet handled.
    int32_t PendingTicks() const { return m_pending.load(); }

private:
    class TMMTimerThread;

    /// Stops the ticks and joins every thread the timer started.
    void endThreads() noexcept override;
    void stopTimer();
    void startTimer();
    /// A tick from the tick source, in its thread.
    void tick(uint64_t TimerId);
    /// A posted window tick, in the main thread.
    void windowTick(uint64_t TimerId);
    /// Joins the stopped threads that can be joined from here.
    void joinRetired(bool All);

    std::atomic<TMMCBMode> m_callBackMode{cmWindow};
    std::atomic<bool> m_enabled{true};
    std::atomic<int32_t> m_interval{1000};
    std::atomic<TThreadPriority> m_priority{tpNormal};
    std::atomic<bool> m_synchronize{true};
    std::atomic<bool> m_waitForTerminate{false};

    mutable std::mutex m_eventLock; ///< OnTimer is read by the ticking thread
    TNotifyEvent m_onTimer;

    // The running timer (changed by UpdateTimer only).
    std::unique_ptr<TimerTickRun> m_run;
    std::atomic<uint64_t> m_timerId{0}; ///< 0 when none runs
    uint64_t m_lastId = 0;
    std::atomic<int32_t> m_pending{0};
    std::shared_ptr<TMMTimerThread> m_thread;
    std::vector<std::shared_ptr<TMMTimerThread>> m_retired; ///< stopped, still to be joined
    std::atomic<TMMTimerThread*> m_syncCaller{nullptr}; ///< the thread whose synchronised call runs
    std::recursive_mutex m_updateLock; ///< UpdateTimer from OnTimer in another thread
    platform::MainThreadToken m_token;
};

} // namespace engine
