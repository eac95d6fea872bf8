#include "engine/mm_trigger.h"

#include "engine/mm_strings.h"

#include "platform/clock.h"
#include "platform/user_message.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Engine texts of the trigger.
constexpr int32_t TextChangeWhileOpen = 60;
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextCloseDevice = 72;
constexpr int32_t TextStartDevice = 80;
constexpr int32_t TextFillBuffer = 81;
constexpr int32_t TextCreateThread = 88;
constexpr int32_t TextInvalidFormat = 89;

// The thread waits of opening and closing.
constexpr int ThreadWaitMs = 5000;

std::string prefixed(const char* operation, int32_t textId) {
    return std::string(operation) + "\n\r" + LoadMMString(textId);
}

} // namespace

class TMMTrigger::TMMTriggerThread : public TMMDSPThread {
public:
    explicit TMMTriggerThread(TMMTrigger* Trigger) : TMMDSPThread(Trigger), m_trigger(Trigger) {}
    ~TMMTriggerThread() override { WaitFor(-1); }

protected:
    void Execute() override { m_trigger->pumpLoop(); }

private:
    TMMTrigger* m_trigger;
};

TMMTrigger::TMMTrigger(TMMComponent* Owner) : TMMSoundDevice(Owner) {}

TMMTrigger::~TMMTrigger() {
    BeginDestroy();
    try {
        CloseDevice();
        if (IsOpen()) {
            // The close waits for a running cycle; here nobody is left to
            // wait for, so the cycle is waited for now.
            endThread(-1);
            {
                std::lock_guard lock(m_lock);
                m_stopPending = false;
            }
            StopDevice();
            CloseDevice();
        }
    } catch (...) {
        // A destructor has nobody to report to; what the thread may use is
        // still freed only after it has been joined below.
    }
    m_token.revoke();
    m_thread.reset();
    FreeWaveHdr(m_buffer);
}

[[noreturn]] void TMMTrigger::Error(const std::string& Text) {
    fire(OnError);
    throw EMMTriggerError(Text);
}

void TMMTrigger::SetInterval(int32_t Value) {
    if (Value != m_interval.load())
        m_interval.store(std::max(Value, 1));
}

void TMMTrigger::SetPWaveFormat(PWaveFormat Format) {
    if (!Destroying())
        CloseDevice();
    TMMCustomSoundComponent::SetPWaveFormat(Format);
}

void TMMTrigger::SetBufferSize(int32_t Size) {
    if (Size == BufferSize())
        return;
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
    TMMCustomSoundComponent::SetBufferSize(std::max(Size, 32));
}

void TMMTrigger::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    lpWaveHdr->dwBufferLength = static_cast<uint32_t>(GetBufferSize());
    lpWaveHdr->dwBytesRecorded = 0;
    lpWaveHdr->Looping = 0;
    TMMCustomSoundComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    lpWaveHdr->dwBufferLength = lpWaveHdr->dwBytesRecorded;
}

uint32_t TMMTrigger::loadBuffer() {
    m_more = false;
    BufferLoad(m_buffer, m_more);
    const uint32_t bytes = m_buffer->dwBytesRecorded;
    if (bytes == 0)
        m_more = false;
    return bytes;
}

void TMMTrigger::fireBufferFilled() {
    if (OnBufferFilled)
        OnBufferFilled(this, m_buffer);
}

int64_t TMMTrigger::GetPosition() const {
    const PWaveFormat format = GetPWaveFormat();
    if (!IsOpen() || !format || m_closing.load())
        return 0;
    int64_t bytes = 0;
    {
        std::lock_guard lock(m_lock);
        bytes = m_bytesPassed;
    }
    const int64_t perSecond = format->Format.nAvgBytesPerSec;
    if (perSecond <= 0)
        return 0;
    // 64-bit products: a long render passes the 32-bit range in bytes.
    switch (m_timeFormat) {
    case tfMillisecond:
        return bytes * 1000 / perSecond;
    case tfSample:
        return bytes * int64_t{format->Format.nSamplesPerSec} / perSecond;
    case tfByte:
        break;
    }
    return bytes;
}

void TMMTrigger::CallSynchronized(const TMMBufferEvent& Method, PWaveHdr Buffer) {
    if (m_thread)
        m_thread->Synchronize([&] { Method(this, Buffer); });
    else
        Method(this, Buffer);
}

// ---------------------------------------------------------------------------
// Opening and closing

void TMMTrigger::startThread() {
    {
        std::lock_guard lock(m_lock);
        m_terminate = false;
        m_work = false;
        m_paused = false;
    }
    try {
        m_thread = std::make_unique<TMMTriggerThread>(this);
        m_thread->Resume();
    } catch (const std::exception&) {
        m_thread.reset();
        Error(prefixed("Trigger:", TextCreateThread));
    }
}

bool TMMTrigger::endThread(int TimeoutMs) {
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

void TMMTrigger::OpenDevice() {
    assertMainThread();
    if (!GetPWaveFormat())
        Error(prefixed("TriggerOpen:", TextInvalidFormat));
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
        TMMCustomSoundComponent::Open();
        // A pump thread that an earlier close could not end in time is
        // still ours to join; it never runs beside a new one.
        if (m_thread && !endThread(ThreadWaitMs))
            Error(prefixed("Trigger:", TextCreateThread));
        startThread();
        FreeWaveHdr(m_buffer);
        try {
            m_buffer = AllocWaveHdr(GetBufferSize());
        } catch (const std::bad_alloc&) {
            Error(LoadMMString(TextAllocHeader));
        }
        setState(stOpen);
        fire(OnOpen);
    });
}

void TMMTrigger::closeOnFailure(const std::function<void()>& Body) {
    try {
        Body();
    } catch (const EMMTriggerError&) {
        failAndClose(true);
        throw;
    } catch (...) {
        failAndClose(false);
        throw;
    }
}

void TMMTrigger::failAndClose(bool AlreadyReported) {
    if (!AlreadyReported)
        fire(OnError);
    // The owner never saw a start, so the close reports no stop; the chain
    // part that did start is stopped all the same.
    try {
        if (IsStarted() || IsPaused())
            TMMCustomSoundComponent::Stop();
        setState(stOpen);
        CloseDevice();
    } catch (...) {
        // The first failure is the one that goes on.
    }
    setState(stClosed);
}

void TMMTrigger::CloseDevice() {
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
            if (m_stopPending) {
                // The stop ends after the running cycle and closes then.
                m_closePending = true;
                return;
            }
        }
        m_closePending = false;
        setState(stClosed);
        TMMCustomSoundComponent::Close();
        // A thread that did not end keeps its buffer: freeing it could pull
        // memory from under a cycle.
        if (!endThread(ThreadWaitMs))
            Error(prefixed("Trigger:", TextCloseDevice));
        FreeWaveHdr(m_buffer);
        m_closing.store(false);
    } catch (...) {
        m_closing.store(false);
        throw;
    }
    fire(OnClose);
}

// ---------------------------------------------------------------------------
// Starting, pausing and stopping

void TMMTrigger::StartDevice() {
    assertMainThread();
    if (!IsOpen())
        OpenDevice();
    if (!IsOpen() || IsStarted())
        return;
    closeOnFailure([this] {
        {
            std::lock_guard lock(m_lock);
            m_bytesPassed = 0;
            m_nesting = 0;
            m_stopPending = false;
            m_stopping = false;
            m_threadError.clear();
            ++m_run;
        }
        TMMCustomSoundComponent::Start();
        m_more = true;
        setStateBits(stStarted);
        const uint32_t bytes = loadBuffer();
        if (bytes > 0)
            fireBufferFilled();
        if (bytes == 0) {
            TMMCustomSoundComponent::Stop();
            clearStateBits(stStarted);
            Error(prefixed("TriggerStart:", TextStartDevice));
        }
        {
            std::lock_guard lock(m_lock);
            m_work = true; // a paused pump waits for the restart
        }
        m_wake.notify_all();
        fire(OnStart);
    });
}

void TMMTrigger::PauseDevice() {
    assertMainThread();
    if (!IsOpen())
        OpenDevice();
    if (!IsOpen() || IsPaused())
        return;
    // The pump finishes the cycle it is in and then waits: threads are never
    // suspended from outside.
    {
        std::lock_guard lock(m_lock);
        m_paused = true;
    }
    setStateBits(stPaused);
    TMMCustomSoundComponent::Pause();
    fire(OnPause);
}

void TMMTrigger::RestartDevice() {
    assertMainThread();
    if (!IsStarted() || !IsPaused())
        return;
    {
        std::lock_guard lock(m_lock);
        m_paused = false;
    }
    m_wake.notify_all();
    clearStateBits(stPaused);
    TMMCustomSoundComponent::Restart();
    fire(OnRestart);
}

void TMMTrigger::StopDevice() {
    if (!IsStarted() && !IsPaused())
        return;
    if (!platform::isMainThread()) {
        requestStopFromThread();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        if (m_nesting > 0) {
            m_stopPending = true; // the cycle's end posts the stop again
            return;
        }
        m_stopPending = false;
        m_paused = false;
    }
    clearStateBits(stStarted | stPaused);
    TMMCustomSoundComponent::Stop();
    fire(OnStop);
    if (m_closePending)
        CloseDevice();
}


// ---------------------------------------------------------------------------
// The pump thread

void TMMTrigger::pumpLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_terminate || (m_work && !m_paused); });
        if (m_terminate)
            return;
        m_work = false;
        lock.unlock();
        pumpCycle();
        bool stopping = false;
        {
            std::lock_guard check(m_lock);
            stopping = m_stopping;
        }
        if (!stopping) {
            const int32_t interval = m_interval.load();
            if (interval > 0)
                platform::currentClock().sleepMicroseconds(int64_t{interval} * 1000);
            else
                std::this_thread::yield();
        }
        lock.lock();
        if (!m_stopping)
            m_work = true;
    }
}

void TMMTrigger::pumpCycle() {
    {
        std::lock_guard lock(m_lock);
        if (!IsStarted() || m_stopping)
            return;
        ++m_nesting;
        m_bytesPassed += m_buffer->dwBufferLength;
    }
    const auto stopPending = [this] {
        std::lock_guard lock(m_lock);
        return m_stopPending;
    };
    std::string error;
    try {
        TMMDSPComponent::BufferReady(m_buffer);
        if (m_more && !stopPending()) {
            // A load of nothing ends the data even when more was promised;
            // the run stops in order and the error is reported after it.
            if (loadBuffer() == 0) {
                error = LoadMMString(TextFillBuffer);
            } else {
                if (!stopPending())
                    fireBufferFilled();
                if (!m_more)
                    TMMDSPComponent::BufferReady(m_buffer); // the source's last data
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = prefixed("Trigger:", TextFillBuffer);
    }
    if (!error.empty())
        m_more = false;
    bool post = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        if (!error.empty() && m_threadError.empty())
            m_threadError = error;
        --m_nesting;
        if (m_nesting == 0 && (m_stopPending || !m_more)) {
            m_stopping = true;
            post = true;
            run = m_run;
        }
    }
    if (post)
        postThreadStop(run);
}

} // namespace engine
