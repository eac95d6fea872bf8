#include "engine/mm_sound_device.h"

#include "engine/mm_strings.h"
#include "engine/mm_wave_device.h"

#include "platform/user_message.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace engine {

namespace {

constexpr int32_t TextChangeWhileOpen = 60;
constexpr int32_t TextCreateThread = 88;

} // namespace

// The component's own thread runs the component's loop; its owner joins it.
class TMMSoundDevice::TSoundDeviceThread final : public TMMDSPThread {
public:
    explicit TSoundDeviceThread(TMMSoundDevice* Device) : TMMDSPThread(Device), m_device(Device) {}
    ~TSoundDeviceThread() override { endThreadsFirst(this); }

protected:
    void Execute() override { m_device->threadLoop(); }

private:
    TMMSoundDevice* m_device;
};

// ---------------------------------------------------------------------------
// Errors and properties

[[noreturn]] void TMMSoundDevice::Error(const std::string& Text) {
    m_reported.store(true);
    fire(OnError);
    std::rethrow_exception(errorWith(Text));
}

void TMMSoundDevice::refuseWhileOpen() {
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
}

void TMMSoundDevice::SetPWaveFormat(PWaveFormat Format) {
    if (!Destroying())
        CloseDevice();
    TMMCustomSoundComponent::SetPWaveFormat(Format);
}

void TMMSoundDevice::SetBufferSize(int32_t Size) {
    if (Size == BufferSize())
        return;
    refuseWhileOpen();
    TMMCustomSoundComponent::SetBufferSize(std::max(Size, 32));
}

// ---------------------------------------------------------------------------
// Opening and closing

void TMMSoundDevice::OpenDevice() {
    assertMainThread();
    checkOpen();
    if (IsOpen())
        CloseDevice();
    if (m_closing.load())
        return;
    {
        std::lock_guard lock(m_lock);
        m_stopping = false;
    }
    m_closePending = false;
    closeOnFailure([this] {
        openSteps();
        setState(stOpen);
        fire(OnOpen);
    });
}

void TMMSoundDevice::closeOnFailure(const std::function<void()>& Body) {
    m_reported.store(false);
    try {
        Body();
    } catch (...) {
        if (!m_reported.exchange(false))
            fire(OnError);
        // The owner never saw a start, so the close reports no stop; what the
        // run holds is given back first.
        try {
            abandonRun();
            setState(stOpen);
            CloseDevice();
        } catch (...) {
            // The first failure is the one that goes on.
        }
        if (!staysOpenAfterFailure())
            setState(stClosed);
        throw;
    }
}

void TMMSoundDevice::CloseDevice() {
    if (!platform::isMainThread()) {
        platform::postToMainThread(m_token, [this] { CloseDevice(); });
        return;
    }
    if (!IsOpen() || (m_closing.load() && !m_closePending))
        return;
    m_closing.store(true);
    try {
        if (IsStarted() || IsPaused())
            StopDevice();
        {
            std::lock_guard lock(m_lock);
            if (m_stopPending && IsStarted()) {
                // The stop ends after the thread's running work and closes then.
                m_closePending = true;
                return;
            }
        }
        m_closePending = false;
        closeSteps();
        m_closing.store(false);
    } catch (...) {
        m_closing.store(false);
        throw;
    }
    fireEnd(OnClose);
}

bool TMMSoundDevice::CloseDeviceAndWait(int TimeoutMs) {
    CloseDevice();
    if (!IsOpen())
        return true;
    if (!waitForRunningWork(TimeoutMs))
        return false;
    StopDevice();
    CloseDevice();
    return !IsOpen();
}

bool TMMSoundDevice::StopDeviceAndWait(int TimeoutMs) {
    StopDevice();
    {
        std::lock_guard lock(m_lock);
        if (!m_stopPending)
            return true;
    }
    if (!IsStarted() && !IsPaused())
        return true;
    if (!waitForRunningWork(TimeoutMs))
        return false;
    StopDevice();
    return !IsStarted() && !IsPaused();
}

bool TMMSoundDevice::waitForRunningWork(int TimeoutMs) {
    // A stop that waits for the thread's running work is carried out here
    // once that work is over: the stop its end posted goes to the window's
    // loop, which does not run while the main thread waits. That posted
    // stop then finds the run stopped and does nothing.
    if (!platform::waitOnMainThread(
            [this] {
                std::lock_guard lock(m_lock);
                return m_nesting == 0;
            },
            TimeoutMs))
        return false;
    std::lock_guard lock(m_lock);
    m_stopPending = false;
    return true;
}

void TMMSoundDevice::endThreads() noexcept {
    BeginDestroy();
    try {
        // Nobody is left to wait for a pending stop later: it is waited
        // for now, as long as it takes.
        CloseDeviceAndWait(-1);
    } catch (...) {
        // A destructor has nobody to report to; what the device and the
        // thread may use is still freed only after they are gone.
    }
    releaseDevice();
    try {
        endThread(-1);
    } catch (...) {
        // The thread's own error has nobody left to go to either.
    }
    m_token.revoke();
}

// ---------------------------------------------------------------------------
// Starting, pausing and stopping

bool TMMSoundDevice::openFirst() {
    assertMainThread();
    if (!IsOpen())
        OpenDevice();
    return IsOpen();
}

void TMMSoundDevice::StartDevice() {
    if (!openFirst() || IsStarted())
        return;
    closeOnFailure([this] {
        {
            std::lock_guard lock(m_lock);
            m_nesting = 0;
            m_stopPending = false;
            m_stopping = false;
            m_threadError.clear();
            ++m_run;
            beginRun();
        }
        startSteps();
        fire(OnStart);
    });
}

void TMMSoundDevice::PauseDevice() {
    if (!openFirst() || IsPaused())
        return;
    pauseSteps();
    setStateBits(stPaused);
    TMMCustomSoundComponent::Pause();
    fire(OnPause);
}

void TMMSoundDevice::RestartDevice() {
    assertMainThread();
    if (!IsStarted() || !IsPaused())
        return;
    restartSteps();
    clearStateBits(stPaused);
    TMMCustomSoundComponent::Restart();
    fire(OnRestart);
}

void TMMSoundDevice::StopDevice() {
    if (!IsStarted() && !IsPaused())
        return;
    if (!platform::isMainThread()) {
        requestStopFromThread();
        return;
    }
    stopSteps();
}

void TMMSoundDevice::stopped() {
    fireEnd(OnStop);
    if (m_closePending)
        CloseDevice();
}

void TMMSoundDevice::fireEnd(const TNotifyEvent& Event) {
    if (!Destroying() || reportsEndWhileDestroying())
        fire(Event);
}

// ---------------------------------------------------------------------------
// The component's thread

void TMMSoundDevice::openThread(bool Wanted, const char* Prefix) {
    if (m_thread && !endThread(DeviceWaitMs()))
        Error(PrefixedText(Prefix, TextCreateThread));
    if (!Wanted)
        return;
    {
        std::lock_guard lock(m_lock);
        m_terminate = false;
    }
    try {
        m_thread = std::make_unique<TSoundDeviceThread>(this);
        m_thread->Resume();
        threadStarted();
    } catch (const std::exception&) {
        m_thread.reset();
        Error(PrefixedText(Prefix, TextCreateThread));
    }
}

bool TMMSoundDevice::endThread(int TimeoutMs) {
    if (!m_thread)
        return true;
    {
        std::lock_guard lock(m_lock);
        m_terminate = true;
    }
    m_wake.notify_all();
    if (!m_thread->WaitFor(TimeoutMs))
        return false;
    m_thread.reset();
    return true;
}

// ---------------------------------------------------------------------------
// Stops asked for in another thread

void TMMSoundDevice::requestStopFromThread() {
    bool postNow = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_stopPending = true;
        postNow = m_nesting == 0;
        run = m_run;
    }
    if (postNow)
        postThreadStop(run);
}

void TMMSoundDevice::postThreadStop(uint64_t Run) {
    platform::postToMainThread(m_token, [this, Run] { stopFromThread(Run); });
    platform::wakeMainThreadWaiters();
}

void TMMSoundDevice::stopFromThread(uint64_t Run) {
    std::string error;
    {
        std::lock_guard lock(m_lock);
        if (Run != m_run)
            return; // a stop of an earlier run
        error = std::exchange(m_threadError, {});
    }
    if (!error.empty())
        fire(OnError);
    try {
        StopDevice();
    } catch (const std::exception& e) {
        try {
            CloseDevice();
        } catch (...) {
        }
        platform::showUserMessage(e.what());
    }
    if (!error.empty())
        platform::showUserMessage(error);
}

} // namespace engine
