#pragma once
// TMMSoundDevice: what the sound components that run a device or a pump
// share (the trigger, the wave output, the wave input): the life-cycle
// events, the state bits (closed, open, started, paused), the chain
// operations that map onto the device operations, and the end of a run
// that the component's own thread asked for.

#include "engine/mm_dsp_component.h"

#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace engine {

class TMMSoundDevice : public TMMCustomSoundComponent {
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

    /// Fires OnError, then raises the component's error with Text. Main thread.
    [[noreturn]] virtual void Error(const std::string& Text) = 0;
    virtual void OpenDevice() = 0;
    virtual void CloseDevice() = 0;
    virtual void StartDevice() = 0;
    virtual void PauseDevice() = 0;
    virtual void RestartDevice() = 0;
    virtual void StopDevice() = 0;

    bool IsOpen() const { return (m_state.load() & stOpen) != 0; }
    bool IsStarted() const { return (m_state.load() & stStarted) != 0; }
    bool IsPaused() const { return (m_state.load() & stPaused) != 0; }

protected:
    enum : uint32_t { stClosed = 1, stOpen = 2, stStarted = 4, stPaused = 8 };

    void fire(const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    }
    void setState(uint32_t Bits) { m_state.store(Bits); }
    void setStateBits(uint32_t Bits) { m_state.fetch_or(Bits); }
    void clearStateBits(uint32_t Bits) { m_state.fetch_and(~Bits); }

    /// A stop asked for outside the main thread (a handler in the
    /// component's thread, or another thread): no more work starts, and the
    /// stop ends in the main thread after the work that runs, or at once
    /// when none runs.
    void requestStopFromThread();
    /// Posts the stop of run Run to the main thread.
    void postThreadStop(uint64_t Run);

    /// Revoked by the destructors first: no posted stop reaches a freed
    /// component.
    platform::MainThreadToken m_token;

    // The state the component's thread and the main thread share; guarded
    // by m_lock.
    mutable std::mutex m_lock;
    int32_t m_nesting = 0;      ///< work of the thread running (cycles, buffer handlings)
    bool m_stopping = false;    ///< no more work starts
    bool m_stopPending = false; ///< a stop waits for the running work's end
    uint64_t m_run = 0; ///< counts starts (and resets), so a late stop cannot end a newer run
    std::string m_threadError; ///< an error of the thread's work, reported after the stop

private:
    /// The posted stop, in the main thread: nothing for an earlier run;
    /// else OnError when the work failed, the stop (a stop that fails closes
    /// and shows its own error), then the work's error for the user.
    void stopFromThread(uint64_t Run);

    std::atomic<uint32_t> m_state{stClosed};
};

} // namespace engine
