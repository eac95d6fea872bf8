#pragma once
// TMMSoundDevice: the life cycle that the sound components running a device
// or a pump share (the trigger, the wave output, the wave input), kept in one
// place: the state bits (closed, open, started, paused), the device
// operations and the chain operations that map onto them, the events they
// fire, a failed opening or start (OnError once, then the close), the
// component's own thread, and the end of a run that its thread asked for.
//
// Threads: the device operations belong to the main thread. A close asked
// for in another thread is posted there; a stop asked for there ends there,
// after the thread's running work (a pump cycle, a buffer handling), and so
// does every error of that work. Every thread is joined before what it uses
// goes; a join that times out is reported and frees nothing. A device that
// goes is closed and its threads ended while it is whole: each device class
// is final and its destructor begins with endThreadsFirst(this)
// (engine/threads_end_first.h).
//
// Each component keeps its own steps (device, buffers, positions, loops):
// the operations call them at the points each hook names.

#include "engine/mm_dsp_component.h"
#include "engine/threads_end_first.h"

#include "platform/main_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

class TMMSoundDevice : public TMMCustomSoundComponent, protected ThreadsEndFirst {
public:
    explicit TMMSoundDevice(TMMComponent* Owner = nullptr) : TMMCustomSoundComponent(Owner) {}

    TNotifyEvent OnError, OnOpen, OnStart, OnPause, OnRestart, OnStop, OnClose;
    /// A buffer was filled and is about to go on (to the device, or
    /// downstream), in the thread that filled it.
    TMMBufferEvent OnBufferFilled;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    void Open() override { OpenDevice(); }
    void Close() override { CloseDevice(); }
    void Start() override { StartDevice(); }
    void Pause() override { PauseDevice(); }
    void Restart() override { RestartDevice(); }
    void Stop() override { StopDevice(); }

    /// Closes the device first, then stores the format.
    void SetPWaveFormat(PWaveFormat Format) override;
    /// At least 32 bytes; engine text 60 while open.
    void SetBufferSize(int32_t Size) override;

    /// Fires OnError, then raises the component's error with Text. Main thread.
    [[noreturn]] virtual void Error(const std::string& Text);
    /// The component's refusals; an open device is closed first; then its
    /// opening steps and OnOpen. Main thread.
    virtual void OpenDevice();
    /// Stops a running device first; while that stop waits for the
    /// thread's running work, the close waits for it too and ends after it.
    /// From another thread the close is carried out in the main thread.
    virtual void CloseDevice();
    /// CloseDevice, and when its stop waits for the thread's running work,
    /// that work is waited for here (hand-overs run meanwhile; TimeoutMs
    /// negative: no limit) and the stop and the close end here too, so the
    /// device and its chain part are free once this returns true. False when
    /// the work did not end in time: the stop and the close stay pending.
    /// Main thread.
    bool CloseDeviceAndWait(int TimeoutMs);
    /// StopDevice, and when the stop waits for the thread's running work,
    /// that work is waited for here the same way and the stop ends here, so
    /// OnStop has fired once this returns true. False when the work did not
    /// end in time: the stop stays pending. Main thread.
    bool StopDeviceAndWait(int TimeoutMs);
    /// Opens a closed device first; then the component's starting steps and
    /// OnStart. Main thread.
    virtual void StartDevice();
    /// Opens a closed device first. Main thread.
    virtual void PauseDevice();
    /// Only a started and paused device. Main thread.
    virtual void RestartDevice();
    /// From another thread (a handler in the thread's work) the stop is only
    /// asked for: it ends in the main thread after that work.
    virtual void StopDevice();

    bool IsOpen() const { return (m_state.load() & stOpen) != 0; }
    bool IsStarted() const { return (m_state.load() & stStarted) != 0; }
    bool IsPaused() const { return (m_state.load() & stPaused) != 0; }

protected:
    enum : uint32_t { stClosed = 1, stOpen = 2, stStarted = 4, stPaused = 8 };

    // The component's own steps, each in the main thread at the point named.

    /// The component's own exception with Text, for Error to raise.
    virtual std::exception_ptr errorWith(const std::string& Text) const = 0;
    /// OpenDevice, before anything changes: what refuses the opening (no
    /// device, an invalid one, no format), through Error.
    virtual void checkOpen() = 0;
    /// OpenDevice: the chain part, the thread (openThread), the device and
    /// the buffers. A failure closes again.
    virtual void openSteps() = 0;
    /// StartDevice, under m_lock as a run begins: the run's own counters.
    virtual void beginRun() {}
    /// StartDevice, after beginRun: the chain part, the first buffers, the
    /// started bit, the device. A failure closes again.
    virtual void startSteps() = 0;
    /// PauseDevice, before the paused bit is set.
    virtual void pauseSteps() = 0;
    /// RestartDevice, before the paused bit is cleared.
    virtual void restartSteps() = 0;
    /// StopDevice in the main thread, on a started or paused device: halts
    /// the work, or leaves it pending (m_stopPending) while the thread's
    /// work runs; a stop carried out ends with stopped().
    virtual void stopSteps() = 0;
    /// CloseDevice, once no stop is pending: the device, the chain part,
    /// the thread (endThread) and what they used; sets the state closed. A
    /// failure to end something keeps what it may still use.
    virtual void closeSteps() = 0;
    /// A failed opening or start, before its close: what the device or the
    /// chain part holds of the run.
    virtual void abandonRun() {}
    /// Whether a failed opening or start leaves the component open after
    /// its close (a device that refused the close still holds buffers).
    virtual bool staysOpenAfterFailure() const { return false; }
    /// Whether OnStop and OnClose fire while the component is destroyed.
    virtual bool reportsEndWhileDestroying() const { return false; }
    /// The component's thread: runs until m_terminate (under m_lock, woken
    /// through m_wake).
    virtual void threadLoop() = 0;
    /// While the component goes, once its close is done: lets go of what
    /// calls into it from a thread of its own (the device, whose notices
    /// come from the device's thread). Nothing by default.
    virtual void releaseDevice() {}

    void fire(const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    }
    void setState(uint32_t Bits) { m_state.store(Bits); }
    void setStateBits(uint32_t Bits) { m_state.fetch_or(Bits); }
    void clearStateBits(uint32_t Bits) { m_state.fetch_and(~Bits); }
    /// Engine text 60 while open.
    void refuseWhileOpen();

    /// The end of every stop carried out: OnStop, then a close that waited
    /// for the stop.
    void stopped();

    /// Gives this opening a thread of its own (Wanted) or none. A thread that
    /// an earlier close could not end in time is joined first, so two never
    /// run side by side; Error (Prefix + engine text 88) when it cannot be
    /// joined or made.
    void openThread(bool Wanted, const char* Prefix);
    /// Ends and joins the thread (TimeoutMs negative: no limit); false when
    /// it did not end in time: it still runs, and keeps what it uses.
    bool endThread(int TimeoutMs);
    TMMDSPThread* thread() const { return m_thread.get(); }

    /// A stop asked for outside the main thread (a handler in the
    /// component's thread, or another thread): no more work starts, and the
    /// stop ends in the main thread after the work that runs, or at once
    /// when none runs.
    void requestStopFromThread();
    /// Posts the stop of run Run to the main thread (the end of the run's
    /// last work), and wakes the main thread's waits for that work.
    void postThreadStop(uint64_t Run);

    /// Revoked when the component goes: no posted stop reaches a freed
    /// component.
    platform::MainThreadToken m_token;

    // Main thread only (m_closing is read by position readers anywhere).
    std::atomic<bool> m_closing{false};
    bool m_closePending = false; ///< the close ends after a pending stop

    // The state the component's thread and the main thread share; guarded
    // by m_lock.
    mutable std::mutex m_lock;
    std::condition_variable m_wake; ///< wakes the thread: work, or m_terminate
    bool m_terminate = false;       ///< the thread ends
    int32_t m_nesting = 0;      ///< work of the thread running (cycles, buffer handlings)
    bool m_stopping = false;    ///< no more work starts
    bool m_stopPending = false; ///< a stop waits for the running work's end
    uint64_t m_run = 0; ///< counts starts (and resets), so a late stop cannot end a newer run
    std::string m_threadError; ///< an error of the thread's work, reported after the stop

private:
    class TSoundDeviceThread;

    /// The first step of the destructor of the final class: completes a stop
    /// that waits for the thread's running work (hand-overs run meanwhile)
    /// and the close, releases the device and joins the thread, however
    /// long it takes; no posted call reaches the component afterwards.
    void endThreads() noexcept override;

    /// Opens a closed device first (a start or pause does); whether it is
    /// open now. Main thread.
    bool openFirst();
    /// Runs an opening or starting step; a failure reports OnError (once:
    /// not again after Error), closes the device without OnStop and goes on
    /// to the caller.
    void closeOnFailure(const std::function<void()>& Body);
    /// Waits for the thread's running work to end (hand-overs run
    /// meanwhile), then drops the stop waiting for it, for the caller to
    /// carry out. False when the work did not end in time. Main thread.
    bool waitForRunningWork(int TimeoutMs);
    void fireEnd(const TNotifyEvent& Event);
    /// The posted stop, in the main thread: nothing for an earlier run;
    /// else OnError when the work failed, the stop (a stop that fails closes
    /// and shows its own error), then the work's error for the user.
    void stopFromThread(uint64_t Run);

    std::atomic<uint32_t> m_state{stClosed};
    std::atomic<bool> m_reported{false}; ///< Error reported the failure on its way
    std::unique_ptr<TMMDSPThread> m_thread;
};

} // namespace engine
