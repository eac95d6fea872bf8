/*
 * Drives a DSP chain from its own pump thread: each cycle hands the one wave buffer to
 * BufferReady, reloads it from the source, reports it and sleeps the interval. The control steps
 * and the pump share flags, the byte count and a nesting count under m_lock, and wake the pump
 * through m_wake. A stop asked for during a cycle is only marked; the outermost cycle's end then
 * posts it with the run number. openSteps allocates the buffer before startSteps loads it, and
 * closeSteps frees it after the thread has ended.
 */
#include "engine/mm_trigger.h"

#include "engine/mm_strings.h"
#include "engine/mm_wave_device.h"

#include "platform/clock.h"
#include "platform/user_message.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Engine texts of the trigger.
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextCloseDevice = 72;
constexpr int32_t TextStartDevice = 80;
constexpr int32_t TextFillBuffer = 81;
constexpr int32_t TextInvalidFormat = 89;

} // namespace

TMMTrigger::TMMTrigger(TMMComponent* Owner) : TMMSoundDevice(Owner) {}

TMMTrigger::~TMMTrigger() {
    endThreadsFirst(this);
    FreeWaveHdr(m_buffer);
}

std::exception_ptr TMMTrigger::errorWith(const std::string& Text) const {
    return std::make_exception_ptr(EMMTriggerError(Text));
}

void TMMTrigger::SetInterval(int32_t Value) {
    // Values below 1 are stored as 1, so the pump sleeps at least 1 ms between cycles;
    // SetInterval(0) stores 1.
    if (Value != m_interval.load())
        m_interval.store(std::max(Value, 1));
}

void TMMTrigger::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    // The source may fill up to the whole buffer; afterwards the length is cut to what it
    // recorded, so BufferReady passes on only loaded bytes: 1000 bytes into a 4096-byte buffer
    // leave a length of 1000.
    lpWaveHdr->dwBufferLength = static_cast<uint32_t>(GetBufferSize());
    lpWaveHdr->dwBytesRecorded = 0;
    lpWaveHdr->Looping = 0;
    TMMCustomSoundComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    lpWaveHdr->dwBufferLength = lpWaveHdr->dwBytesRecorded;
}

uint32_t TMMTrigger::loadBuffer() {
    // The source must set MoreBuffers to ask for another cycle, and a load of zero bytes ends the
    // data whatever it said.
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
        // Example: 88200 bytes at 176400 bytes per second give 500 ms, or 22050 samples at 44100
        // per second.
        return bytes * 1000 / perSecond;
    case tfSample:
        return bytes * int64_t{format->Format.nSamplesPerSec} / perSecond;
    case tfByte:
        break;
    }
    return bytes;
}

void TMMTrigger::CallSynchronized(const TMMBufferEvent& Method, PWaveHdr Buffer) {
    if (TMMDSPThread* pump = thread())
        pump->Synchronize([&] { Method(this, Buffer); });
    else
        Method(this, Buffer);
}

// ---------------------------------------------------------------------------
// The trigger's steps of the life cycle

void TMMTrigger::checkOpen() {
    if (!GetPWaveFormat())
        Error(PrefixedText("TriggerOpen:", TextInvalidFormat));
}

void TMMTrigger::openSteps() {
    TMMCustomSoundComponent::Open();
    {
        std::lock_guard lock(m_lock);
        m_work = false;
        m_paused = false;
    }
    openThread(true, "Trigger:");
    // Any previous buffer is dropped first; a failed allocation becomes engine text 64.
    FreeWaveHdr(m_buffer);
    try {
        m_buffer = AllocWaveHdr(GetBufferSize());
    } catch (const std::bad_alloc&) {
        Error(LoadMMString(TextAllocHeader));
    }
}

void TMMTrigger::abandonRun() {
    // The chain part that did start is stopped all the same.
    if (IsStarted() || IsPaused())
        TMMCustomSoundComponent::Stop();
}

void TMMTrigger::closeSteps() {
    setState(stClosed);
    TMMCustomSoundComponent::Close();
    // A thread that did not end keeps its buffer: freeing it could pull
    // memory from under a cycle.
    if (!endThread(DeviceWaitMs()))
        Error(PrefixedText("Trigger:", TextCloseDevice));
    FreeWaveHdr(m_buffer);
}

void TMMTrigger::beginRun() {
    m_bytesPassed = 0;
}

void TMMTrigger::startSteps() {
    TMMCustomSoundComponent::Start();
    m_more = true;
    setStateBits(stStarted);
    // The first buffer is loaded on the calling thread before the pump is woken; an empty source
    // undoes the chain start and the started bit before raising, so no half-started run is left.
    const uint32_t bytes = loadBuffer();
    if (bytes > 0)
        fireBufferFilled();
    if (bytes == 0) {
        TMMCustomSoundComponent::Stop();
        clearStateBits(stStarted);
        Error(PrefixedText("TriggerStart:", TextStartDevice));
    }
    {
        std::lock_guard lock(m_lock);
        m_work = true; // a paused pump waits for the restart
    }
    m_wake.notify_all();
}

void TMMTrigger::pauseSteps() {
    // The pump finishes the cycle it is in and then waits: threads are never
    // suspended from outside.
    std::lock_guard lock(m_lock);
    m_paused = true;
}

void TMMTrigger::restartSteps() {
    {
        std::lock_guard lock(m_lock);
        m_paused = false;
    }
    m_wake.notify_all();
}

void TMMTrigger::stopSteps() {
    {
        std::lock_guard lock(m_lock);
        // m_stopping is set even when the stop is deferred, so the pump neither starts another
        // cycle nor sleeps; the cycle in progress sees m_stopPending and posts the stop.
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
    stopped();
}

// ---------------------------------------------------------------------------
// The pump thread

void TMMTrigger::threadLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        // Spurious wake-ups fall back into the wait, and terminating wins over pending work.
        m_wake.wait(lock, [this] { return m_terminate || (m_work && !m_paused); });
        if (m_terminate)
            return;
        // Consuming m_work gives one cycle per wake-up, and the lock is released so control calls
        // can pause or stop while the cycle runs.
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
        // A pause set meanwhile leaves m_work set, but the wait blocks until restartSteps clears
        // m_paused.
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
        // The count grows by the length the previous load left, before that buffer is passed on.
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
        error = PrefixedText("Trigger:", TextFillBuffer);
    }
    // Any error ends the data, so this cycle's end posts the stop.
    if (!error.empty())
        m_more = false;
    bool post = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        // Only the first error of the run is kept.
        if (!error.empty() && m_threadError.empty())
            m_threadError = error;
        --m_nesting;
        // Nested cycles leave posting to the outermost one; the run number taken here is passed to
        // postThreadStop.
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
