/*
 * Plays wave data through an output device. Each buffer is loaded from upstream (BufferLoad),
 * prepared and written to the device, and when the device gives it back, BufferDone passes it down
 * the DSP chain and refills and rewrites it until the data ends. A returned buffer reaches
 * BufferDone in one of three ways: straight from the device callback (cmCallback), by a post to
 * the main thread (cmWindow), or through a ring that the component's thread reads (cmThread). The
 * counters under m_lock let the main thread's stop and reset wait for buffers and skip stale ones:
 * m_queued is the number of buffers at the device, m_inFlight the number written but not yet
 * handled, m_nesting the number of handlings running, and m_run tags each run. A handling never
 * stops the run itself: it pauses the device and posts the stop to the main thread.
 */
#include "engine/mm_wave_out.h"

#include "engine/mm_strings.h"
#include "engine/mm_utils.h"
#include "engine/wave_format.h"

#include "platform/busy_cursor.h"
#include "platform/user_message.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Engine texts of the wave output.
constexpr int32_t TextInvalidDevice = 61;
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextCantPlay = 70;
constexpr int32_t TextResetDevice = 77;
constexpr int32_t TextStartDevice = 80;
constexpr int32_t TextFillBuffer = 81;
constexpr int32_t TextInvalidFormat = 89;
constexpr int32_t TextNoDevice = 161;
constexpr int32_t TextOpenDevice = 162;
constexpr int32_t TextCloseDevice = 163;

/// A start that fills more than this shows the busy cursor.
constexpr int64_t HourGlassBytes = 100000;

// Builds the message of a failing device call from the call's name and Result.
std::string outError(const char* Prefix, platform::MMRESULT Result) {
    return DeviceErrorMessage(true, Prefix, Result);
}

} // namespace

// The count is widened to int64_t so the comparison stays signed; against the unsigned count, -1
// would turn into the largest value. With 2 devices, Ids -1, 0 and 1 pass.
std::string GetWaveOutDeviceName(int32_t Id) {
    if (Id < -1 || Id >= static_cast<int64_t>(platform::waveOutGetNumDevs()))
        return {};
    platform::WaveCaps caps;
    // A failing capability query also yields an empty name.
    if (platform::waveOutGetDevCaps(Id, caps) != platform::MMSYSERR_NOERROR)
        return {};
    return caps.productName;
}

// ---------------------------------------------------------------------------

TMMWaveOut::TMMWaveOut(TMMComponent* Owner) : TMMSoundDevice(Owner) {
    // The count is read once here, and SetDeviceID checks Ids against this stored value.
    m_deviceCount = static_cast<int32_t>(platform::waveOutGetNumDevs());
    // With no devices, Id 0 fails the range check and is stored as BadDeviceId.
    SetDeviceID(0);
}

TMMWaveOut::~TMMWaveOut() {
    endThreadsFirst(this);
    freeBuffers();
}

void TMMWaveOut::releaseDevice() {
    // The device goes before the thread is joined: an open one resets
    // itself and takes back every buffer without a notice, so nothing
    // reaches the thread afterwards.
    m_device.reset();
}

std::exception_ptr TMMWaveOut::errorWith(const std::string& Text) const {
    return std::make_exception_ptr(EMMWaveOutError(Text));
}

// ---------------------------------------------------------------------------
// Properties

void TMMWaveOut::SetDeviceID(int32_t Id) {
    refuseWhileOpen();
    // The no-device text and driver version 0 remain when the Id is invalid or the capability
    // query fails.
    m_productName = LoadMMString(TextNoDevice);
    m_driverVersion = 0;
    // The valid range is -1 up to count-1. With a count of 0, no Id is valid.
    const bool valid = Id >= -1 && Id < m_deviceCount;
    if (m_deviceCount > 0 && valid) {
        platform::WaveCaps caps;
        if (platform::waveOutGetDevCaps(Id, caps) == platform::MMSYSERR_NOERROR) {
            m_productName = caps.productName;
            m_driverVersion = caps.driverVersion;
        }
    }
    // An invalid Id is stored as BadDeviceId, which checkOpen rejects.
    m_deviceId = valid ? Id : BadDeviceId;
}

void TMMWaveOut::SetCallBackMode(TMMCBMode Mode) {
    refuseWhileOpen();
    // The mode changes only when it differs and AcceptCallBackMode accepts it; otherwise the old
    // mode stays.
    if (Mode != m_callBackMode && AcceptCallBackMode(Mode))
        m_callBackMode = Mode;
}

void TMMWaveOut::SetNumBuffers(int32_t Value) {
    // Equal values and values below 2 return before the open check, so they are ignored even while
    // the device is open.
    if (Value == m_numBuffers || Value < 2)
        return;
    refuseWhileOpen();
    // Larger values are capped: 800 becomes MaxBuffers (500).
    m_numBuffers = std::min(Value, MaxBuffers);
}

void TMMWaveOut::SetLooping(bool Value) {
    if (Value != m_looping.load()) {
        m_looping.store(Value);
        // Switching looping on or off starts the loops left from LoopCount again.
        m_loopsLeft.store(m_loopCount.load());
    }
}

void TMMWaveOut::SetLoopCount(uint16_t Value) {
    if (Value != m_loopCount.load()) {
        m_loopCount.store(Value);
        // A new count also restarts the loops left.
        m_loopsLeft.store(Value);
    }
}

bool TMMWaveOut::QueryFormat(int32_t Id, const TWaveFormatEx* Format) {
    return QueryDeviceFormat(true, Id, Format);
}

// ---------------------------------------------------------------------------
// Loading and writing buffers

void TMMWaveOut::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    // Looping is read once, so the header setup and the write-back after the load use the same
    // value.
    const bool looping = m_looping.load();
    // The header offers the full buffer size as capacity, and upstream sets dwBytesRecorded.
    lpWaveHdr->dwBufferLength = static_cast<uint32_t>(GetBufferSize());
    lpWaveHdr->dwBytesRecorded = 0;
    lpWaveHdr->Looping = looping ? 1 : 0;
    if (looping) {
        lpWaveHdr->LoopCount = m_loopCount.load();
        lpWaveHdr->LoopsLeft = m_loopsLeft.load();
        lpWaveHdr->Looped = 0;
    }
    TMMCustomSoundComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    // The length shrinks to the bytes actually loaded, so the device plays only those bytes.
    lpWaveHdr->dwBufferLength = lpWaveHdr->dwBytesRecorded;
    if (looping)
        m_loopsLeft.store(lpWaveHdr->LoopsLeft);
}

uint32_t TMMWaveOut::LoadBuffer(PWaveHdr Header) {
    bool more = false;
    BufferLoad(Header, more);
    const uint32_t bytes = Header->dwBytesRecorded;
    // m_more stays true only when upstream promised more and this load gave bytes.
    m_more.store(more && bytes > 0);
    return bytes;
}

void TMMWaveOut::WriteBuffer(PWaveHdr Header) {
    if (OnBufferFilled)
        OnBufferFilled(this, Header);
    // The check and the write are one step against a stop, whose reset
    // then finds every buffer written before it.
    std::lock_guard lock(m_lock);
    // A buffer offered while stopping or resetting is skipped and left out of the counts.
    if (m_stopping || m_resetting)
        return;
    platform::MMRESULT result = m_device->prepareHeader(Header);
    if (result == platform::MMSYSERR_NOERROR)
        result = m_device->write(Header);
    // A failed prepare or write throws before the counters change.
    if (result != platform::MMSYSERR_NOERROR)
        throw EMMWaveOutError(outError("WaveOutWrite:", result));
    // Each Done notice takes one off m_queued. m_inFlight drops either there or in BufferDone.
    ++m_queued;
    ++m_inFlight;
}

// Headers are allocated on first use, then loaded and written in order until m_numBuffers is
// reached or upstream ends. With 10 buffers and data for 3.5 buffers that reports no more on the
// fourth load, four are written. The count returned becomes m_buffersInUse.
int32_t TMMWaveOut::fillBuffers() {
    m_more.store(true);
    int32_t written = 0;
    for (int32_t i = 0; i < m_numBuffers && m_more.load(); ++i) {
        if (!m_buffers[static_cast<size_t>(i)]) {
            try {
                m_buffers[static_cast<size_t>(i)] = AllocWaveHdr(GetBufferSize());
            } catch (const std::bad_alloc&) {
                Error(LoadMMString(TextAllocHeader));
            }
        }
        PWaveHdr header = m_buffers[static_cast<size_t>(i)];
        if (LoadBuffer(header) < 1)
            break;
        WriteBuffer(header);
        ++written;
    }
    return written;
}

void TMMWaveOut::freeBuffers() {
    for (PWaveHdr& header : m_buffers)
        if (header)
            FreeWaveHdr(header);
}

// ---------------------------------------------------------------------------
// Returned buffers

void TMMWaveOut::deviceMessage(platform::WaveMessage Message, platform::WaveHdr* Header) {
    // Every notice other than Done is an open or a close notice. It sets m_deviceOpen and wakes
    // the waitFor calls in openSteps and closeSteps.
    if (Message != platform::WaveMessage::Done) {
        m_deviceOpen.store(Message == platform::WaveMessage::Open);
        platform::wakeMainThreadWaiters();
        return;
    }
    auto* header = static_cast<PWaveHdr>(Header);
    bool handle = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        --m_queued;
        // During a reset, returned buffers are not handled, and the last one clears m_resetting:
        // with 3 queued, the third notice ends the reset.
        if (m_resetting) {
            if (m_queued == 0)
                m_resetting = false;
        } else {
            handle = !m_stopping;
        }
        // An unhandled buffer leaves the in-flight count here; a handled one leaves it in
        // BufferDone.
        if (!handle)
            --m_inFlight;
        // The run tag lets BufferDone ignore buffers from before a reset.
        run = m_run;
        if (handle && m_callBackMode == cmThread) {
            // At most MaxBuffers buffers are ever out, so the ring never fills.
            m_returned[(m_returnedFirst + m_returnedCount) % m_returned.size()] = Returned{header, run};
            ++m_returnedCount;
        }
    }
    // This wakes the main-thread waits for m_queued to reach zero.
    platform::wakeMainThreadWaiters();
    if (!handle)
        return;
    switch (m_callBackMode) {
    case cmThread:
        m_wake.notify_one();
        break;
    case cmCallback:
        // In cmCallback mode, the handling runs inside the device's callback.
        BufferDone(header, run);
        break;
    case cmWindow:
        platform::postToMainThread(m_token, [this, header, run] { BufferDone(header, run); });
        break;
    }
}

// The oldest entry is taken under the lock. The lock is released while BufferDone runs so
// deviceMessage can queue more. m_terminate is checked first, so entries still queued at
// termination are abandoned.
void TMMWaveOut::threadLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_terminate || m_returnedCount > 0; });
        if (m_terminate)
            return;
        const Returned entry = m_returned[m_returnedFirst];
        m_returnedFirst = (m_returnedFirst + 1) % m_returned.size();
        --m_returnedCount;
        lock.unlock();
        BufferDone(entry.Header, entry.Run);
        lock.lock();
    }
}

void TMMWaveOut::flushReturned() {
    std::lock_guard lock(m_lock);
    // Queued entries are dropped unhandled. The ring start may stay anywhere because indexing is
    // modular.
    m_returnedCount = 0;
}

void TMMWaveOut::BufferDone(PWaveHdr Header, uint64_t Run) {
    {
        std::lock_guard lock(m_lock);
        // A buffer of an earlier run may already be freed: it is not touched.
        if (Run != m_run || !IsStarted() || m_resetting || m_stopping)
            return;
        // m_nesting counts running handlings; ResetDevice waits for it to reach zero, and
        // stopSteps defers its work to it.
        ++m_nesting;
        --m_inFlight;
    }
    std::string error;     // ends the run now
    std::string endOfData; // ends it once the queue has played
    try {
        m_device->unprepareHeader(Header);
        // The index advances modulo the buffers in use, with at least 1 to avoid dividing by zero.
        // With 4 in use it goes 0, 1, 2, 3, 0, so PlayingBuffer is the next header in write order.
        m_currentIndex = (m_currentIndex + 1) % std::max(m_buffersInUse.load(), 1);
        Header->PlayingBuffer = m_buffers[static_cast<size_t>(m_currentIndex)];
        TMMDSPComponent::BufferReady(Header);
        const int64_t position = deviceSamples();
        const auto stopPending = [this] {
            std::lock_guard lock(m_lock);
            return m_stopPending;
        };
        if (m_more.load() && !stopPending()) {
            // Looped is set by the upstream load. Moving m_loopBase to the current position makes
            // GetPosition count from the start of the loop.
            if (m_looping.load() && Header->Looped) {
                {
                    std::lock_guard lock(m_lock);
                    m_loopBase = position;
                }
                Header->Looped = 0;
                fire(OnLooping);
            }
            // A load of nothing ends the data even when more was promised:
            // what is queued plays out, the run stops in order and the
            // error is reported after it.
            if (LoadBuffer(Header) == 0) {
                if (!stopPending())
                    endOfData = LoadMMString(TextFillBuffer);
            } else if (!stopPending()) {
                WriteBuffer(Header);
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = PrefixedText("WaveOut:", TextFillBuffer);
    }
    endBufferDone(error, endOfData);
}

// The first text kept becomes m_threadError, and an error makes the stop pending. Only the
// outermost handling posts the stop, and only when a stop is pending or nothing is left in flight.
// For example, at the end of data with 2 buffers still playing, no stop is posted; the handling of
// the last returned buffer finds m_inFlight at 0 and posts it.
void TMMWaveOut::endBufferDone(const std::string& Error, const std::string& EndOfData) {
    bool post = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        for (const std::string* text : {&Error, &EndOfData})
            if (!text->empty() && m_threadError.empty())
                m_threadError = *text;
        if (!Error.empty() || !EndOfData.empty())
            m_more.store(false);
        if (!Error.empty())
            m_stopPending = true;
        if (m_nesting == 1 && (m_stopPending || m_inFlight == 0)) {
            // Setting m_stopping makes later returns and writes be ignored until the main thread
            // runs the stop.
            m_stopping = true;
            post = true;
            run = m_run;
        } else {
            --m_nesting;
        }
    }
    if (!post)
        return;
    // Only the main thread stops and closes: here the device is paused
    // (while this handling still counts, so the device stays) and the stop
    // is posted.
    m_device->pause();
    {
        std::lock_guard lock(m_lock);
        --m_nesting;
    }
    postThreadStop(run);
}

// The sample position is preferred. Otherwise bytes are converted as bytes × samplesPerSec ÷
// avgBytesPerSec: at 16-bit stereo 44100 Hz, 352800 bytes give 88200 samples. Without a format or
// rate the result is 0.
int64_t TMMWaveOut::deviceSamples() {
    platform::WaveTimeUnit unit = platform::WaveTimeUnit::Samples;
    int64_t value = 0;
    platform::MMRESULT result = m_device->getPosition(unit, value);
    if (result == platform::MMSYSERR_NOERROR && unit == platform::WaveTimeUnit::Samples)
        return value;
    unit = platform::WaveTimeUnit::Bytes;
    result = m_device->getPosition(unit, value);
    if (result != platform::MMSYSERR_NOERROR)
        throw EMMWaveOutError(outError("WaveOutGetPosition:", result));
    const PWaveFormat format = GetPWaveFormat();
    const int64_t perSecond = format ? format->Format.nAvgBytesPerSec : 0;
    return perSecond > 0 ? value * int64_t{format->Format.nSamplesPerSec} / perSecond : 0;
}

int64_t TMMWaveOut::GetPosition() {
    const PWaveFormat format = GetPWaveFormat();
    // Returns 0 while closed or closing, or when there is no device or format.
    if (!IsOpen() || !format || m_closing || !m_device)
        return 0;
    int64_t samples = 0;
    try {
        samples = deviceSamples();
    } catch (const EMMWaveOutError& e) {
        Error(e.what());
    }
    {
        std::lock_guard lock(m_lock);
        // The pause offset adds the samples played before a reset, and the loop base subtracts
        // those played before the current loop.
        samples = m_positionOffset + samples - m_loopBase;
    }
    switch (m_timeFormat.load()) {
    case tfMillisecond:
        return SamplesToMs64(&format->Format, samples);
    case tfByte:
        return SamplesToBytes64(&format->Format, samples);
    case tfSample:
        break;
    }
    return samples;
}

// ---------------------------------------------------------------------------
// The wave output's steps of the life cycle

bool TMMWaveOut::waitFor(const std::function<bool()>& Done) {
    return platform::waitOnMainThread(Done, DeviceWaitMs());
}

// The checks run in order: no devices, an invalid Id, no format.
void TMMWaveOut::checkOpen() {
    if (m_deviceCount == 0)
        Error(LoadMMString(TextNoDevice));
    if (m_deviceId == BadDeviceId)
        Error(LoadMMString(TextInvalidDevice));
    if (!GetPWaveFormat())
        Error(PrefixedText("WaveOutOpen:", TextInvalidFormat));
}

void TMMWaveOut::openSteps() {
    const PWaveFormat format = GetPWaveFormat();
    {
        std::lock_guard lock(m_lock);
        m_resetting = false;
    }
    if (!QueryFormat(m_deviceId, &format->Format))
        Error(PrefixedText("WaveOutOpen:", TextCantPlay));
    TMMCustomSoundComponent::Open();
    openThread(m_callBackMode == cmThread, "WaveOut:");
    // The flag is cleared before opening so a stale value cannot satisfy the wait for the open
    // notice.
    m_deviceOpen.store(false);
    const platform::MMRESULT result = platform::waveOutOpen(
        &m_device, m_deviceId, format->Format,
        [this](platform::WaveMessage Message, platform::WaveHdr* Header) {
            deviceMessage(Message, Header);
        },
        0);
    if (result != platform::MMSYSERR_NOERROR)
        Error(outError("WaveOutOpen:", result));
    // A device that sends no open notice within DeviceWaitMs is reported as unable to open.
    if (!waitFor([this] { return m_deviceOpen.load(); }))
        Error(PrefixedText("WaveOutOpen:", TextOpenDevice));
}

void TMMWaveOut::abandonRun() {
    // What the device holds comes back first, and the chain part that did
    // start is stopped all the same.
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_resetting = true;
    }
    if (m_device)
        m_device->reset();
    if (IsStarted() || IsPaused())
        TMMCustomSoundComponent::Stop();
}

void TMMWaveOut::closeSteps() {
    bool timedOut = false;
    if (m_device) {
        const platform::MMRESULT result = m_device->close();
        // A device that refuses still holds buffers: it stays, and so do
        // they.
        if (result != platform::MMSYSERR_NOERROR)
            Error(outError("WaveOutClose:", result));
        // This waits for the close notice to clear m_deviceOpen.
        timedOut = !waitFor([this] { return !m_deviceOpen.load(); });
    }
    TMMCustomSoundComponent::Close();
    if (!endThread(DeviceWaitMs()))
        timedOut = true;
    m_device.reset();
    freeBuffers();
    // The state becomes closed before any timeout is reported, so the component counts as closed
    // even then.
    setState(stClosed);
    if (timedOut)
        Error(PrefixedText("WaveOutClose:", TextCloseDevice));
}

void TMMWaveOut::beginRun() {
    m_positionOffset = 0;
    m_loopBase = 0;
    m_resetting = false;
    m_queued = 0;
    m_inFlight = 0;
}

void TMMWaveOut::startSteps() {
    m_currentIndex = 0;
    // Loops left start again from LoopCount on each start.
    m_loopsLeft.store(m_loopCount.load());
    int32_t written = 0;
    {
        std::optional<platform::BusyCursor> busy;
        // For example, 10 buffers of 16384 bytes make 163840 bytes, which exceeds HourGlassBytes.
        if (m_showHourGlass && int64_t{GetBufferSize()} * m_numBuffers > HourGlassBytes)
            busy.emplace();
        // Nothing plays until every buffer is queued.
        if (const platform::MMRESULT result = m_device->pause())
            Error(outError("WaveOutPause:", result));
        TMMCustomSoundComponent::Start();
        written = fillBuffers();
        // m_buffersInUse bounds the playing index and the unprepare loop in stopSteps.
        m_buffersInUse.store(written);
        setStateBits(stStarted);
    }
    // When nothing is written, the chain stops and the started bit clears before the error.
    if (written == 0) {
        TMMCustomSoundComponent::Stop();
        clearStateBits(stStarted);
        Error(PrefixedText("WaveOutStart:", TextStartDevice));
    }
    // A start made while paused leaves the device paused until the restart.
    if (!IsPaused()) {
        if (const platform::MMRESULT result = m_device->restart())
            Error(outError("WaveOutRestart:", result));
    }
}

void TMMWaveOut::pauseSteps() {
    if (!IsStarted())
        return;
    if (const platform::MMRESULT result = m_device->pause())
        Error(outError("WaveOutPause:", result));
    if (DrivenFromUpstream()) {
        // The buffers come back now; the upstream component drives anew.
        const int64_t position = deviceSamples();
        {
            std::lock_guard lock(m_lock);
            // The position reached so far goes into the offset, so GetPosition keeps counting
            // after the reset.
            m_positionOffset += position;
            m_resetting = true;
        }
        m_device->reset();
        std::lock_guard lock(m_lock);
        m_resetting = false;
        m_queued = 0;
        m_inFlight = 0;
        m_currentIndex = 0;
    }
}

void TMMWaveOut::restartSteps() {
    {
        std::lock_guard lock(m_lock);
        m_resetting = false;
    }
    if (const platform::MMRESULT result = m_device->restart())
        Error(outError("WaveOutRestart:", result));
}

void TMMWaveOut::ResetDevice() {
    assertMainThread();
    if (!IsStarted() && !IsPaused())
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_resetting)
            return;
        m_resetting = true;
        ++m_run; // buffers returned before the reset are left alone
    }
    // A handling that runs finishes first; it writes nothing more.
    if (!waitFor([this] {
            std::lock_guard lock(m_lock);
            return m_nesting == 0;
        }))
        Error(PrefixedText("WaveOutReset:", TextResetDevice));
    // The device is paused before the ring is flushed so no buffer plays in between.
    m_device->pause();
    flushReturned();
    if (const platform::MMRESULT result = m_device->reset())
        Error(outError("WaveOutReset:", result));
    // The device gives every buffer back before its reset returns; one that
    // does not keeps them, and they are not refilled.
    if (!waitFor([this] {
            std::lock_guard lock(m_lock);
            return m_queued == 0;
        }))
        Error(PrefixedText("WaveOutReset:", TextResetDevice));
    {
        std::lock_guard lock(m_lock);
        m_resetting = false;
        m_stopping = false;
        m_stopPending = false;
        m_queued = 0;
        m_inFlight = 0;
        m_positionOffset = 0;
        m_loopBase = 0;
    }
    m_currentIndex = 0;
    TMMCustomSoundComponent::Reset();
    // Refilling starts from the first buffer after the chain is reset. If nothing was written, the
    // old m_buffersInUse is kept and the run is stopped.
    const int32_t written = fillBuffers();
    if (written > 0)
        m_buffersInUse.store(written);
    if (!IsPaused())
        m_device->restart();
    if (written == 0)
        StopDevice();
}

void TMMWaveOut::stopSteps() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        m_resetting = true;
    }
    m_device->reset();
    {
        std::lock_guard lock(m_lock);
        if (m_nesting > 0) {
            m_stopPending = true; // the running handling's end posts the stop again
            return;
        }
    }
    clearStateBits(stStarted | stPaused);
    // A device that does not give its buffers back keeps them: they are not
    // freed, and the close that follows fails.
    const bool returned = waitFor([this] {
        std::lock_guard lock(m_lock);
        return m_queued == 0;
    });
    TMMCustomSoundComponent::Stop();
    flushReturned();
    if (!returned)
        Error(PrefixedText("WaveOutReset:", TextResetDevice));
    // Only the buffers in use were prepared, so only those are unprepared before every buffer is
    // freed.
    for (int32_t i = 0; i < m_buffersInUse.load(); ++i)
        m_device->unprepareHeader(m_buffers[static_cast<size_t>(i)]);
    freeBuffers();
    m_buffersInUse.store(0);
    m_currentIndex = 0;
    {
        std::lock_guard lock(m_lock);
        m_queued = 0;
        m_inFlight = 0;
        m_stopPending = false;
        m_resetting = false;
    }
    stopped();
}

} // namespace engine
