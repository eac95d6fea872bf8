#include "engine/mm_wave_out.h"

#include "engine/mm_strings.h"
#include "engine/mm_utils.h"
#include "engine/wave_format.h"

#include "platform/busy_cursor.h"
#include "platform/user_message.h"

#include <algorithm>
#include <condition_variable>
#include <new>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Engine texts of the wave output.
constexpr int32_t TextChangeWhileOpen = 60;
constexpr int32_t TextInvalidDevice = 61;
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextCantPlay = 70;
constexpr int32_t TextResetDevice = 77;
constexpr int32_t TextStartDevice = 80;
constexpr int32_t TextFillBuffer = 81;
constexpr int32_t TextCreateThread = 88;
constexpr int32_t TextInvalidFormat = 89;
constexpr int32_t TextNoDevice = 161;
constexpr int32_t TextOpenDevice = 162;
constexpr int32_t TextCloseDevice = 163;

/// A start that fills more than this shows the busy cursor.
constexpr int64_t HourGlassBytes = 100000;

std::string outError(const char* Prefix, platform::MMRESULT Result) {
    return DeviceErrorMessage(true, Prefix, Result);
}

} // namespace

std::string GetWaveOutDeviceName(int32_t Id) {
    if (Id < -1 || Id >= static_cast<int64_t>(platform::waveOutGetNumDevs()))
        return {};
    platform::WaveCaps caps;
    if (platform::waveOutGetDevCaps(Id, caps) != platform::MMSYSERR_NOERROR)
        return {};
    return caps.productName;
}

// ---------------------------------------------------------------------------
// The thread of cmThread mode: returned buffers come through a fixed ring
// (the device's thread posts into it without allocating) and are handled in
// order.

class TMMWaveOut::TMMWaveOutThread : public TMMDSPThread {
public:
    explicit TMMWaveOutThread(TMMWaveOut* Owner) : TMMDSPThread(Owner), m_owner(Owner) {}
    ~TMMWaveOutThread() override {
        terminate();
        WaitFor(-1);
    }

    /// From the device's thread.
    void post(PWaveHdr Header, uint64_t Run) {
        {
            std::lock_guard lock(m_mutex);
            // At most MaxBuffers buffers are ever out, so the ring never fills.
            m_ring[(m_first + m_count) % m_ring.size()] = Entry{Header, Run};
            ++m_count;
        }
        m_wake.notify_one();
    }
    /// Drops the returned buffers not yet handled.
    void flush() {
        std::lock_guard lock(m_mutex);
        m_count = 0;
    }
    void terminate() {
        {
            std::lock_guard lock(m_mutex);
            m_terminate = true;
        }
        m_wake.notify_one();
    }

protected:
    void Execute() override {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_terminate || m_count > 0; });
            if (m_terminate)
                return;
            const Entry entry = m_ring[m_first];
            m_first = (m_first + 1) % m_ring.size();
            --m_count;
            lock.unlock();
            m_owner->BufferDone(entry.header, entry.run);
            lock.lock();
        }
    }

private:
    struct Entry {
        PWaveHdr header = nullptr;
        uint64_t run = 0;
    };
    TMMWaveOut* m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Entry, MaxBuffers + 12> m_ring{};
    size_t m_first = 0;
    size_t m_count = 0;
    bool m_terminate = false;
};

// ---------------------------------------------------------------------------

TMMWaveOut::TMMWaveOut(TMMComponent* Owner) : TMMSoundDevice(Owner) {
    m_deviceCount = static_cast<int32_t>(platform::waveOutGetNumDevs());
    SetDeviceID(0);
}

TMMWaveOut::~TMMWaveOut() {
    BeginDestroy();
    try {
        CloseDevice();
        if (IsOpen()) {
            // A stop waits for the buffer handling that runs; nobody is left
            // to wait for it later, so it is waited for now, as long as it
            // takes: the device goes only after it.
            platform::waitOnMainThread(
                [this] {
                    std::lock_guard lock(m_lock);
                    return m_nesting == 0;
                },
                -1);
            {
                std::lock_guard lock(m_lock);
                m_stopPending = false;
            }
            StopDevice();
            CloseDevice();
        }
    } catch (...) {
        // A destructor has nobody to report to; what the device and the
        // thread may use is still freed only after they are gone below.
    }
    m_token.revoke();
    // The device goes first: an open one resets itself and takes back every
    // buffer without a notice, so nothing reaches the thread afterwards.
    m_device.reset();
    m_thread.reset();
    freeBuffers();
}

[[noreturn]] void TMMWaveOut::Error(const std::string& Text) {
    m_reported = true;
    fire(OnError);
    throw EMMWaveOutError(Text);
}

// ---------------------------------------------------------------------------
// Properties

void TMMWaveOut::SetDeviceID(int32_t Id) {
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
    m_productName = LoadMMString(TextNoDevice);
    m_driverVersion = 0;
    const bool valid = Id >= -1 && Id < m_deviceCount;
    if (m_deviceCount > 0 && valid) {
        platform::WaveCaps caps;
        if (platform::waveOutGetDevCaps(Id, caps) == platform::MMSYSERR_NOERROR) {
            m_productName = caps.productName;
            m_driverVersion = caps.driverVersion;
        }
    }
    m_deviceId = valid ? Id : BadDeviceId;
}

void TMMWaveOut::SetCallBackMode(TMMCBMode Mode) {
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
    if (Mode != m_callBackMode && AcceptCallBackMode(Mode))
        m_callBackMode = Mode;
}

void TMMWaveOut::SetNumBuffers(int32_t Value) {
    if (Value == m_numBuffers || Value < 2)
        return;
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
    m_numBuffers = std::min(Value, MaxBuffers);
}

void TMMWaveOut::SetBufferSize(int32_t Size) {
    if (Size == BufferSize())
        return;
    if (IsOpen())
        Error(LoadMMString(TextChangeWhileOpen));
    TMMCustomSoundComponent::SetBufferSize(std::max(Size, 32));
}

void TMMWaveOut::SetLooping(bool Value) {
    if (Value != m_looping.load()) {
        m_looping.store(Value);
        m_loopsLeft.store(m_loopCount.load());
    }
}

void TMMWaveOut::SetLoopCount(uint16_t Value) {
    if (Value != m_loopCount.load()) {
        m_loopCount.store(Value);
        m_loopsLeft.store(Value);
    }
}

void TMMWaveOut::SetPWaveFormat(PWaveFormat Format) {
    if (!Destroying())
        CloseDevice();
    TMMCustomSoundComponent::SetPWaveFormat(Format);
}

bool TMMWaveOut::QueryFormat(int32_t Id, const TWaveFormatEx* Format) {
    return QueryDeviceFormat(true, Id, Format);
}

// ---------------------------------------------------------------------------
// Loading and writing buffers

void TMMWaveOut::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    const bool looping = m_looping.load();
    lpWaveHdr->dwBufferLength = static_cast<uint32_t>(GetBufferSize());
    lpWaveHdr->dwBytesRecorded = 0;
    lpWaveHdr->Looping = looping ? 1 : 0;
    if (looping) {
        lpWaveHdr->LoopCount = m_loopCount.load();
        lpWaveHdr->LoopsLeft = m_loopsLeft.load();
        lpWaveHdr->Looped = 0;
    }
    TMMCustomSoundComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    lpWaveHdr->dwBufferLength = lpWaveHdr->dwBytesRecorded;
    if (looping)
        m_loopsLeft.store(lpWaveHdr->LoopsLeft);
}

uint32_t TMMWaveOut::LoadBuffer(PWaveHdr Header) {
    bool more = false;
    BufferLoad(Header, more);
    const uint32_t bytes = Header->dwBytesRecorded;
    m_more.store(more && bytes > 0);
    return bytes;
}

void TMMWaveOut::WriteBuffer(PWaveHdr Header) {
    if (OnBufferFilled)
        OnBufferFilled(this, Header);
    // The check and the write are one step against a stop, whose reset
    // then finds every buffer written before it.
    std::lock_guard lock(m_lock);
    if (m_stopping || m_resetting)
        return;
    platform::MMRESULT result = m_device->prepareHeader(Header);
    if (result == platform::MMSYSERR_NOERROR)
        result = m_device->write(Header);
    if (result != platform::MMSYSERR_NOERROR)
        throw EMMWaveOutError(outError("WaveOutWrite:", result));
    ++m_queued;
    ++m_inFlight;
}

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
        if (m_resetting) {
            if (m_queued == 0)
                m_resetting = false;
        } else {
            handle = !m_stopping;
        }
        if (!handle)
            --m_inFlight;
        run = m_run;
    }
    platform::wakeMainThreadWaiters();
    if (!handle)
        return;
    switch (m_callBackMode) {
    case cmThread:
        m_thread->post(header, run);
        break;
    case cmCallback:
        BufferDone(header, run);
        break;
    case cmWindow:
        platform::postToMainThread(m_token, [this, header, run] { BufferDone(header, run); });
        break;
    }
}

void TMMWaveOut::BufferDone(PWaveHdr Header, uint64_t Run) {
    {
        std::lock_guard lock(m_lock);
        // A buffer of an earlier run may already be freed: it is not touched.
        if (Run != m_run || !IsStarted() || m_resetting || m_stopping)
            return;
        ++m_nesting;
        --m_inFlight;
    }
    std::string error;     // ends the run now
    std::string endOfData; // ends it once the queue has played
    try {
        m_device->unprepareHeader(Header);
        m_currentIndex = (m_currentIndex + 1) % std::max(m_buffersInUse.load(), 1);
        Header->PlayingBuffer = m_buffers[static_cast<size_t>(m_currentIndex)];
        TMMDSPComponent::BufferReady(Header);
        const int64_t position = deviceSamples();
        const auto stopPending = [this] {
            std::lock_guard lock(m_lock);
            return m_stopPending;
        };
        if (m_more.load() && !stopPending()) {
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
// Opening and closing

bool TMMWaveOut::waitFor(const std::function<bool()>& Done) {
    return platform::waitOnMainThread(Done, DeviceWaitMs());
}

void TMMWaveOut::startThread() {
    try {
        m_thread = std::make_unique<TMMWaveOutThread>(this);
        m_thread->Resume();
    } catch (const std::exception&) {
        m_thread.reset();
        Error(PrefixedText("WaveOut:", TextCreateThread));
    }
}

bool TMMWaveOut::endThread() {
    if (!m_thread)
        return true;
    m_thread->terminate();
    if (!m_thread->WaitFor(DeviceWaitMs()))
        return false;
    m_thread.reset();
    return true;
}

void TMMWaveOut::closeOnFailure(const std::function<void()>& Body) {
    m_reported = false;
    try {
        Body();
    } catch (...) {
        if (!std::exchange(m_reported, false))
            fire(OnError);
        // The owner never saw a start, so the close reports no stop; what
        // the device holds comes back first, and the chain part that did
        // start is stopped all the same.
        try {
            {
                std::lock_guard lock(m_lock);
                m_stopping = true;
                m_resetting = true;
            }
            if (m_device)
                m_device->reset();
            if (IsStarted() || IsPaused())
                TMMCustomSoundComponent::Stop();
            setState(stOpen);
            CloseDevice();
        } catch (...) {
            // The first failure is the one that goes on.
        }
        if (!m_device)
            setState(stClosed);
        throw;
    }
}

void TMMWaveOut::OpenDevice() {
    assertMainThread();
    if (m_deviceCount == 0)
        Error(LoadMMString(TextNoDevice));
    if (m_deviceId == BadDeviceId)
        Error(LoadMMString(TextInvalidDevice));
    const PWaveFormat format = GetPWaveFormat();
    if (!format)
        Error(PrefixedText("WaveOutOpen:", TextInvalidFormat));
    if (IsOpen())
        CloseDevice();
    if (m_closing)
        return;
    closeOnFailure([&] {
        {
            std::lock_guard lock(m_lock);
            m_resetting = false;
            m_stopping = false;
        }
        if (!QueryFormat(m_deviceId, &format->Format))
            Error(PrefixedText("WaveOutOpen:", TextCantPlay));
        m_closePending = false;
        TMMCustomSoundComponent::Open();
        // A thread that an earlier close could not end in time is still
        // ours to join; it never runs beside a new one.
        if (m_thread && !endThread())
            Error(PrefixedText("WaveOut:", TextCreateThread));
        if (m_callBackMode == cmThread)
            startThread();
        m_deviceOpen.store(false);
        const platform::MMRESULT result = platform::waveOutOpen(
            &m_device, m_deviceId, format->Format,
            [this](platform::WaveMessage Message, platform::WaveHdr* Header) {
                deviceMessage(Message, Header);
            },
            0);
        if (result != platform::MMSYSERR_NOERROR)
            Error(outError("WaveOutOpen:", result));
        if (!waitFor([this] { return m_deviceOpen.load(); }))
            Error(PrefixedText("WaveOutOpen:", TextOpenDevice));
        setState(stOpen);
        fire(OnOpen);
    });
}

void TMMWaveOut::CloseDevice() {
    if (!platform::isMainThread()) {
        platform::postToMainThread(m_token, [this] { CloseDevice(); });
        return;
    }
    if (!IsOpen() || (m_closing && !m_closePending))
        return;
    m_closing = true;
    try {
        if (IsStarted() || IsPaused())
            StopDevice();
        {
            std::lock_guard lock(m_lock);
            if (m_stopPending) {
                // The stop ends after the running handling and closes then.
                m_closePending = true;
                return;
            }
        }
        m_closePending = false;
        bool timedOut = false;
        if (m_device) {
            const platform::MMRESULT result = m_device->close();
            // A device that refuses still holds buffers: it stays, and so do
            // they.
            if (result != platform::MMSYSERR_NOERROR)
                Error(outError("WaveOutClose:", result));
            timedOut = !waitFor([this] { return !m_deviceOpen.load(); });
        }
        TMMCustomSoundComponent::Close();
        if (!endThread())
            timedOut = true;
        m_device.reset();
        freeBuffers();
        setState(stClosed);
        m_closing = false;
        if (timedOut)
            Error(PrefixedText("WaveOutClose:", TextCloseDevice));
    } catch (...) {
        m_closing = false;
        throw;
    }
    if (!Destroying())
        fire(OnClose);
}

// ---------------------------------------------------------------------------
// Starting, pausing and stopping

void TMMWaveOut::StartDevice() {
    assertMainThread();
    if (!IsOpen())
        OpenDevice();
    if (!IsOpen() || IsStarted())
        return;
    closeOnFailure([this] {
        {
            std::lock_guard lock(m_lock);
            m_positionOffset = 0;
            m_loopBase = 0;
            m_nesting = 0;
            m_stopPending = false;
            m_resetting = false;
            m_stopping = false;
            m_queued = 0;
            m_inFlight = 0;
            m_threadError.clear();
            ++m_run;
        }
        m_currentIndex = 0;
        m_loopsLeft.store(m_loopCount.load());
        int32_t written = 0;
        {
            std::optional<platform::BusyCursor> busy;
            if (m_showHourGlass && int64_t{GetBufferSize()} * m_numBuffers > HourGlassBytes)
                busy.emplace();
            // Nothing plays until every buffer is queued.
            if (const platform::MMRESULT result = m_device->pause())
                Error(outError("WaveOutPause:", result));
            TMMCustomSoundComponent::Start();
            written = fillBuffers();
            m_buffersInUse.store(written);
            setStateBits(stStarted);
        }
        if (written == 0) {
            TMMCustomSoundComponent::Stop();
            clearStateBits(stStarted);
            Error(PrefixedText("WaveOutStart:", TextStartDevice));
        }
        if (!IsPaused()) {
            if (const platform::MMRESULT result = m_device->restart())
                Error(outError("WaveOutRestart:", result));
        }
        fire(OnStart);
    });
}

void TMMWaveOut::PauseDevice() {
    assertMainThread();
    if (!IsOpen())
        OpenDevice();
    if (!IsOpen() || IsPaused())
        return;
    if (IsStarted()) {
        if (const platform::MMRESULT result = m_device->pause())
            Error(outError("WaveOutPause:", result));
        if (DrivenFromUpstream()) {
            // The buffers come back now; the upstream component drives anew.
            const int64_t position = deviceSamples();
            {
                std::lock_guard lock(m_lock);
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
    setStateBits(stPaused);
    TMMCustomSoundComponent::Pause();
    fire(OnPause);
}

void TMMWaveOut::RestartDevice() {
    assertMainThread();
    if (!IsStarted() || !IsPaused())
        return;
    {
        std::lock_guard lock(m_lock);
        m_resetting = false;
    }
    if (const platform::MMRESULT result = m_device->restart())
        Error(outError("WaveOutRestart:", result));
    clearStateBits(stPaused);
    TMMCustomSoundComponent::Restart();
    fire(OnRestart);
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
    m_device->pause();
    if (m_thread)
        m_thread->flush();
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
    const int32_t written = fillBuffers();
    if (written > 0)
        m_buffersInUse.store(written);
    if (!IsPaused())
        m_device->restart();
    if (written == 0)
        StopDevice();
}

void TMMWaveOut::StopDevice() {
    if (!IsStarted() && !IsPaused())
        return;
    if (!platform::isMainThread()) {
        requestStopFromThread();
        return;
    }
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
    if (m_thread)
        m_thread->flush();
    if (!returned)
        Error(PrefixedText("WaveOutReset:", TextResetDevice));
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
    if (!Destroying())
        fire(OnStop);
    if (m_closePending)
        CloseDevice();
}

} // namespace engine
