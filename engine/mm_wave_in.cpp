/*
 * Drives a wave input device through the component's life cycle. openSteps checks the format,
 * opens the device and waits for its open notice. startSteps queues every buffer. Each buffer the
 * device returns goes through bufferDone, which passes it down the chain and queues it again.
 * Returned buffers reach bufferDone either from the component's own thread (cmThread, through
 * m_returned and m_wake) or posted to the main thread; m_lock guards the counts and markers the
 * two paths share. A failing buffer, or the record limit reached in BufferReady, ends the run with
 * a stop.
 */
#include "engine/mm_wave_in.h"

#include "engine/mm_strings.h"
#include "engine/mm_time.h"
#include "engine/mm_utils.h"
#include "engine/virtual_input.h"
#include "engine/wave_format.h"

#include "platform/user_message.h"
#include "platform/wave_device_list.h"

#include <algorithm>
#include <new>
#include <utility>

namespace engine {

namespace {

constexpr int32_t TextInvalidDeviceId = 61;
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextUnknownError = 86;
constexpr int32_t TextCannotRecord = 87;
constexpr int32_t TextInvalidFormat = 89;
constexpr int32_t TextNoDevice = 160;
constexpr int32_t TextOpenTimeout = 162;
constexpr int32_t TextCloseTimeout = 163;

// The device's open and close notices: 100 polls of 10 ms.
constexpr int NoticePolls = 100;
constexpr int32_t NoticePollMs = 10;
std::string prefixed(const char* Operation, const std::string& Text) {
    return std::string(Operation) + "\n\r" + Text;
}

} // namespace

// ---------------------------------------------------------------------------

std::string GetWaveInDeviceName(int32_t Id) {
    // Id -1 is taken without counting devices. Any Id at or past the count, or a failed caps
    // query, gives an empty name.
    if (Id < -1 || (Id >= 0 && uint32_t(Id) >= platform::waveInGetNumDevs()))
        return {};
    platform::WaveCaps caps;
    if (platform::waveInGetDevCaps(Id, caps) != platform::MMSYSERR_NOERROR)
        return {};
    return caps.productName;
}

TMMCustomWaveIn::TMMCustomWaveIn(TMMComponent* Owner) : TMMSoundDevice(Owner) {}

void TMMCustomWaveIn::InitDevice() {
    BindDevice(m_functions);
    // Without a bound count function the component has no devices, and SetDeviceID below then
    // stores BadDeviceId.
    m_deviceCount = m_functions.GetNumDevs ? m_functions.GetNumDevs() : 0;
    rebuildFormat();
    SetDeviceID(0);
}

TMMCustomWaveIn::~TMMCustomWaveIn() {
    freeBuffers();
}

// ---------------------------------------------------------------------------
// Properties

void TMMCustomWaveIn::SetNumBuffers(int32_t Value) {
    // Counts below 2 are ignored and counts above MaxBuffers are cut to MaxBuffers. An unchanged
    // count returns before the open check.
    if (Value == m_numBuffers || Value < 2)
        return;
    refuseWhileOpen();
    m_numBuffers = std::min(Value, MaxBuffers);
}

int32_t TMMCustomWaveIn::GetBufferSize() const {
    return TMMSoundDevice::GetBufferSize();
}

void TMMCustomWaveIn::SetCallBackMode(TMMCBMode Value) {
    if (Value == m_callBackMode)
        return;
    refuseWhileOpen();
    // A refused mode has already shown its message, and the old mode stays.
    if (AcceptCallBackMode(Value))
        m_callBackMode = Value;
}

void TMMCustomWaveIn::SetDeviceID(int32_t Value) {
    refuseWhileOpen();
    // The no-device text stays as the product name when the caps query fails, although the Id is
    // still taken.
    m_productName = LoadMMString(TextNoDevice);
    // -1 is accepted as soon as one device exists. Any other value outside the range stores
    // BadDeviceId, which checkOpen refuses.
    if (m_deviceCount > 0 && Value >= -1 && Value < int32_t(m_deviceCount)) {
        platform::WaveCaps caps;
        if (m_functions.GetDevCaps && m_functions.GetDevCaps(Value, caps) == platform::MMSYSERR_NOERROR)
            m_productName = caps.productName;
        m_deviceId = Value;
    } else {
        m_deviceId = BadDeviceId;
    }
}

void TMMCustomWaveIn::SetMode(TMMMode Value) {
    if (Value == m_mode)
        return;
    refuseWhileOpen();
    m_mode = Value;
    rebuildFormat();
}

void TMMCustomWaveIn::SetBitLength(TMMBits Value) {
    if (Value == m_bits)
        return;
    refuseWhileOpen();
    m_bits = Value;
    rebuildFormat();
}

void TMMCustomWaveIn::SetSampleRate(int32_t Value) {
    // The value is clamped first, so 5000 becomes 8000 before the comparison. A value that clamps
    // to the present rate changes nothing.
    Value = std::clamp(Value, 8000, 100000);
    if (Value == m_sampleRate)
        return;
    refuseWhileOpen();
    m_sampleRate = Value;
    rebuildFormat();
}

void TMMCustomWaveIn::rebuildFormat() {
    // Returns while SetPWaveFormat copies a format's fields, so the format being applied is not
    // replaced by a rebuilt one.
    if (m_applyingFormat)
        return;
    WaveFormatBlock block{};
    // Each step of the bits value adds 8 bits (value 1 gives 16). mMono gives 1 channel and
    // mStereo gives 2.
    InitPCMFormat(block.Format, (int32_t(m_bits) + 1) * 8, int32_t(m_mode) + 1, m_sampleRate);
    SetPWaveFormat(&block);
}

void TMMCustomWaveIn::SetPWaveFormat(PWaveFormat Format) {
    // The device closes before its format changes, except while the component is being destroyed.
    if (!Destroying())
        CloseDevice();
    // Only a valid PCM format updates rate, bits and mode. Any other format is still stored below,
    // with those fields left as they were.
    if (Format && IsValidPCMFormat(&Format->Format)) {
        m_applyingFormat = true;
        // The field is clamped into 8000..100000. Any bits value other than 16 counts as 8.
        m_sampleRate = std::clamp(int32_t(Format->Format.nSamplesPerSec), 8000, 100000);
        m_bits = Format->Format.wBitsPerSample == 16 ? b16Bit : b8Bit;
        m_mode = Format->Format.nChannels == 2 ? mStereo : mMono;
        m_applyingFormat = false;
    }
    TMMCustomSoundComponent::SetPWaveFormat(Format); // closed above
    // A new block size or byte rate changes the byte limit.
    recomputeLimit();
}

// Turns the byte limit back into the new unit as the max record time. At 44100 Hz 16-bit mono
// (88200 bytes a second), a limit of 88200 bytes becomes 1000 ms or 44100 samples; tfByte keeps
// 88200.
void TMMCustomWaveIn::SetTimeFormat(TMMTimeFormat Value) {
    m_timeFormat = Value;
    const PWaveFormat format = GetPWaveFormat();
    if (m_maxRecordTime < 0 || !format || format->Format.nAvgBytesPerSec == 0)
        return;
    const int64_t perSecond = format->Format.nAvgBytesPerSec;
    int64_t value = m_limit;
    if (Value == tfMillisecond)
        value = m_limit * 1000 / perSecond;
    else if (Value == tfSample)
        value = m_limit * int64_t{format->Format.nSamplesPerSec} / perSecond;
    m_maxRecordTime = static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

void TMMCustomWaveIn::SetMaxRecordTime(int32_t Value) {
    m_maxRecordTime = Value;
    recomputeLimit();
}

// m_limit is the byte count BufferReady stops at. It is INT32_MAX when the time is negative or the
// format has no block size.
void TMMCustomWaveIn::recomputeLimit() {
    const PWaveFormat format = GetPWaveFormat();
    if (m_maxRecordTime < 0 || !format || format->Format.nBlockAlign == 0) {
        m_limit = INT32_MAX;
        return;
    }
    const TWaveFormatEx& f = format->Format;
    const int64_t block = f.nBlockAlign;
    int64_t bytes = m_maxRecordTime;
    // Milliseconds and samples are taken up to whole blocks; bytes stay as
    // they are and, like every limit, are cut down to whole blocks.
    if (m_timeFormat == tfMillisecond) {
        // Rounded up twice: 1 ms at 176400 bytes a second is 176.4, which gives 177 bytes and then
        // 180 for a block of 4.
        bytes = (int64_t{m_maxRecordTime} * f.nAvgBytesPerSec + 999) / 1000;
        bytes = (bytes + block - 1) / block * block;
    } else if (m_timeFormat == tfSample) {
        // A sample here is a whole block, so 100 samples with a block of 4 are 400 bytes.
        bytes = int64_t{m_maxRecordTime} * block;
    }
    bytes = std::min<int64_t>(bytes, INT32_MAX);
    // Cut down to whole blocks: 10 bytes with a block of 4 give 8. A capped INT32_MAX is cut the
    // same way.
    m_limit = bytes - bytes % block;
}

// Makes the test of QueryDeviceFormat through the bound functions. Without a bound Open, every
// format is refused.
bool TMMCustomWaveIn::QueryFormat(int32_t Id, const TWaveFormatEx* Format) const {
    if (!Format || Id < -1 || (Id >= 0 && uint32_t(Id) >= m_deviceCount) || !m_functions.Open)
        return false;
    if (m_functions.Open(nullptr, Id, *Format, {}, platform::WAVE_FORMAT_QUERY) != platform::MMSYSERR_NOERROR)
        return false;
    platform::WaveCaps caps;
    if (!m_functions.GetDevCaps || m_functions.GetDevCaps(Id, caps) != platform::MMSYSERR_NOERROR)
        return false;
    if (Format->wFormatTag != WAVE_FORMAT_PCM)
        return true;
    const uint32_t bit = WaveFormatBandBit(*Format);
    return bit == 0 || (caps.formats & bit) != 0;
}

// ---------------------------------------------------------------------------
// Errors

std::exception_ptr TMMCustomWaveIn::errorWith(const std::string& Text) const {
    return std::make_exception_ptr(EMMWaveInError(Text));
}

std::string TMMCustomWaveIn::deviceErrorText(platform::MMRESULT Result) const {
    std::string text;
    // Without a bound text function, or when it fails, engine text 86 is used.
    if (!m_functions.GetErrorText || m_functions.GetErrorText(Result, text) != platform::MMSYSERR_NOERROR)
        return LoadMMString(TextUnknownError);
    return text;
}

void TMMCustomWaveIn::deviceError(const char* Operation, platform::MMRESULT Result) {
    Error(prefixed(Operation, deviceErrorText(Result)));
}

void TMMCustomWaveIn::check(const char* Operation, platform::MMRESULT Result) {
    if (Result != platform::MMSYSERR_NOERROR)
        deviceError(Operation, Result);
}

// The chain's header begins with the device's header.
platform::WaveHdr* TMMCustomWaveIn::deviceHeader(PWaveHdr Header) {
    return Header;
}

// The device is only given headers from m_buffers, so each one it returns can be cast back here.
PWaveHdr TMMCustomWaveIn::chainHeader(platform::WaveHdr* Header) {
    return static_cast<PWaveHdr>(Header);
}

// ---------------------------------------------------------------------------
// The device's notices and the returned buffers

void TMMCustomWaveIn::onDevice(platform::WaveMessage Message, platform::WaveHdr* Header) {
    // Runs in the device's callback. Open and close notices only raise the flags that openSteps
    // and closeSteps poll.
    switch (Message) {
    case platform::WaveMessage::Open:
        m_openNotice.store(true);
        return;
    case platform::WaveMessage::Close:
        m_closeNotice.store(true);
        return;
    case platform::WaveMessage::Done:
        break;
    }
    Returned item{chainHeader(Header), false, 0};
    {
        std::lock_guard lock(m_lock);
        // Buffers a reset gives back carry no recording to keep.
        item.Dropped = m_resetting;
        // The run stamp lets bufferDone drop a buffer that belongs to an earlier run.
        item.Run = m_run;
        if (m_callBackMode == cmThread)
            m_returned.push_back(item);
    }
    // The thread is woken after the lock is released. In the other modes the buffer is posted to
    // the main thread under m_token.
    if (m_callBackMode == cmThread)
        m_wake.notify_all();
    else
        platform::postToMainThread(m_token, [this, item] { bufferDone(item, false); });
}

// Terminate is tested before the queue, so buffers still queued at termination are not handled.
void TMMCustomWaveIn::threadLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_terminate || !m_returned.empty(); });
        if (m_terminate)
            return;
        const Returned item = m_returned.front();
        m_returned.pop_front();
        ++m_nesting; // counted while still locked, so a stop sees it as running
        lock.unlock();
        // bufferDone takes m_lock itself, so it runs with the lock released.
        bufferDone(item, true);
        lock.lock();
    }
}

// Counted is true when the caller has already raised m_nesting; a posted buffer raises it here.
// Every path lowers it once and wakes the main thread's waiters.
void TMMCustomWaveIn::bufferDone(const Returned& Item, bool Counted) {
    PWaveHdr header = Item.Header;
    bool normal = false;
    {
        std::lock_guard lock(m_lock);
        if (!Counted)
            ++m_nesting;
        // A buffer that arrives when the component is not started, or from an earlier run, is
        // dropped without touching m_queued.
        if (!IsStarted() || Item.Run != m_run) {
            --m_nesting;
            platform::wakeMainThreadWaiters();
            return;
        }
        // Normal means neither a reset nor a stop is under way. Only a normal buffer is queued
        // again.
        normal = !m_resetting && !m_stopping;
        --m_queued;
    }
    std::string error;
    try {
        // While stopping, what was recorded up to the stop still goes on;
        // what a reset gives back is dropped.
        if (normal || (!Item.Dropped && header->dwBytesRecorded > 0))
            BufferReady(header);
        // The lock is held across the write, so a stop cannot begin between the test and the new
        // queued buffer.
        std::lock_guard lock(m_lock);
        if (normal && !m_stopPending && !m_stopping) {
            header->dwBytesRecorded = 0;
            ++m_queued;
            const platform::MMRESULT r = m_device->write(deviceHeader(header));
            if (r != platform::MMSYSERR_NOERROR) {
                --m_queued;
                error = prefixed("WaveInAddBuffer:", deviceErrorText(r));
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = PrefixedText("WaveIn:", TextUnknownError);
    }
    bool post = false;
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        // Only the first error is kept, and none is kept once the stop has been posted.
        if (!error.empty() && !m_stopPosted) {
            // A failing buffer ends the recording in order; the error is
            // reported in the main thread after the stop. Buffers that fail
            // on the way out add nothing.
            if (m_threadError.empty())
                m_threadError = error;
            m_stopPending = true;
        }
        --m_nesting;
        // The last handling to leave posts the stop once, together with the run it ends.
        if (m_nesting == 0 && m_stopPending && !m_stopPosted) {
            m_stopping = true;
            m_stopPosted = true;
            post = true;
            run = m_run;
        }
        // The reset is over once no buffer is left with the device.
        if (m_resetting && m_queued <= 0)
            m_resetting = false;
    }
    platform::wakeMainThreadWaiters();
    if (post)
        postThreadStop(run);
}

// Cuts the recording at m_limit bytes. Example: with a limit of 1000, 900 bytes recorded and a
// 256-byte buffer, 100 bytes pass, the header is set to 100, and the device stops. Later buffers
// return at once.
void TMMCustomWaveIn::BufferReady(PWaveHdr lpWaveHdr) {
    if (m_limitReached.load())
        return;
    const int64_t before = m_bytesRecorded.load();
    int64_t bytes = lpWaveHdr->dwBytesRecorded;
    bool reached = false;
    if (before + bytes >= m_limit) {
        bytes = std::max<int64_t>(0, m_limit - before);
        lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(bytes);
        reached = true;
        m_limitReached.store(true);
    }
    m_bytesRecorded.store(before + bytes);
    {
        std::lock_guard lock(m_lock);
        // The index walks the buffers in turn; max keeps a zero count from dividing.
        m_currentIndex = (m_currentIndex + 1) % std::max(1, m_numBuffers);
    }
    // A buffer trimmed to nothing is not passed down the chain.
    if (bytes > 0)
        TMMSoundDevice::BufferReady(lpWaveHdr);
    if (reached)
        StopDevice();
}

// ---------------------------------------------------------------------------
// Buffers

void TMMCustomWaveIn::allocateBuffers() {
    // Headers that already exist are reused. Each one gets the present buffer size and is prepared
    // with the open device.
    const int32_t size = GetBufferSize();
    for (int32_t i = 0; i < m_numBuffers; ++i) {
        if (!m_buffers[size_t(i)]) {
            try {
                m_buffers[size_t(i)] = AllocWaveHdr(size);
            } catch (const std::bad_alloc&) {
                Error(LoadMMString(TextAllocHeader));
            }
            // A high-water mark: closeSteps unprepares and freeBuffers checks this many headers.
            m_buffersAllocated = std::max(m_buffersAllocated, i + 1);
        }
        PWaveHdr h = m_buffers[size_t(i)];
        h->dwBufferLength = uint32_t(size);
        h->dwBytesRecorded = 0;
        check("WaveInPrepareHeader:", m_device->prepareHeader(deviceHeader(h)));
    }
}

// Frees nothing while any header is still queued with a device. A true result means FreeWaveHdr
// ran on every slot.
bool TMMCustomWaveIn::freeBuffers() {
    // A buffer the device still holds is never freed.
    for (int32_t i = 0; i < m_buffersAllocated; ++i)
        if (m_buffers[size_t(i)] && (m_buffers[size_t(i)]->dwFlags & platform::WHDR_INQUEUE) && m_device)
            return false;
    for (PWaveHdr& h : m_buffers)
        FreeWaveHdr(h);
    m_buffersAllocated = 0;
    return true;
}

// ---------------------------------------------------------------------------
// The wave input's steps of the life cycle

void TMMCustomWaveIn::checkOpen() {
    if (m_deviceCount == 0)
        Error(LoadMMString(TextNoDevice));
    if (m_deviceId == BadDeviceId)
        Error(LoadMMString(TextInvalidDeviceId));
    if (!GetPWaveFormat())
        Error(LoadMMString(TextInvalidFormat));
}

void TMMCustomWaveIn::openSteps() {
    const PWaveFormat format = GetPWaveFormat();
    {
        std::lock_guard lock(m_lock);
        m_resetting = false;
    }
    // The format is refused before anything is opened.
    if (!QueryFormat(m_deviceId, &format->Format))
        Error(PrefixedText("WaveInOpen:", TextCannotRecord));
    TMMCustomSoundComponent::Open();
    {
        std::lock_guard lock(m_lock);
        m_returned.clear();
    }
    openThread(m_callBackMode == cmThread, "WaveIn:");
    // Cleared before the device opens, so only this open's notice ends the wait below.
    m_openNotice.store(false);
    m_closeNotice.store(false);
    const platform::MMRESULT r = m_functions.Open(
        &m_device, m_deviceId, format->Format,
        [this](platform::WaveMessage Message, platform::WaveHdr* Header) { onDevice(Message, Header); }, 0);
    if (r != platform::MMSYSERR_NOERROR) {
        m_device.reset();
        deviceError("WaveInOpen:", r);
    }
    // At most 100 polls of 10 ms, about one second, for the open notice.
    for (int i = 0; i < NoticePolls && !m_openNotice.load(); ++i)
        DelayMS(NoticePollMs, false);
    if (!m_openNotice.load())
        Error(PrefixedText("WaveInOpen:", TextOpenTimeout));
    // Buffers are prepared only after the device has opened and answered.
    allocateBuffers();
}

void TMMCustomWaveIn::closeSteps() {
    std::string failure;
    if (m_device) {
        {
            std::lock_guard lock(m_lock);
            // Set before the stop and the reset, so every buffer they give back counts as dropped.
            m_resetting = true;
        }
        m_device->stop();
        m_device->reset();
        for (int32_t i = 0; i < m_buffersAllocated; ++i)
            if (m_buffers[size_t(i)])
                m_device->unprepareHeader(deviceHeader(m_buffers[size_t(i)]));
        const platform::MMRESULT r = m_device->close();
        for (int i = 0; i < NoticePolls && r == platform::MMSYSERR_NOERROR && !m_closeNotice.load(); ++i)
            DelayMS(NoticePollMs, false);
        // On a failed close or a missing notice the device is kept, so freeBuffers below still
        // sees the headers it holds.
        if (r != platform::MMSYSERR_NOERROR)
            failure = prefixed("WaveInClose:", deviceErrorText(r));
        else if (!m_closeNotice.load())
            failure = PrefixedText("WaveInClose:", TextCloseTimeout);
        else
            m_device.reset();
    }
    setState(stClosed);
    TMMCustomSoundComponent::Close();
    // A thread that did not end keeps its buffers: freeing them could
    // pull memory from under it.
    if (!endThread(DeviceWaitMs()) && failure.empty())
        failure = PrefixedText("WaveIn:", TextCloseTimeout);
    // Buffers are freed only when no thread is left. Failures are kept until every step has run,
    // and only the first one is reported.
    if (!thread() && !freeBuffers() && failure.empty())
        failure = PrefixedText("WaveInClose:", TextCloseTimeout);
    if (!failure.empty())
        Error(failure);
}

void TMMCustomWaveIn::beginRun() {
    m_currentIndex = 0;
    m_queued = 0;
    m_resetting = false;
    m_stopPosted = false;
    m_returned.clear();
}

void TMMCustomWaveIn::startSteps() {
    // Each start counts afresh and recomputes the limit from the present format and time.
    m_bytesRecorded.store(0);
    m_limitReached.store(false);
    recomputeLimit();
    for (int32_t i = 0; i < m_numBuffers; ++i) {
        PWaveHdr h = m_buffers[size_t(i)];
        h->dwBytesRecorded = 0;
        {
            std::lock_guard lock(m_lock);
            // Raised before the write, so a buffer that comes back before write returns is already
            // counted. It is taken back if the write fails.
            ++m_queued;
        }
        const platform::MMRESULT r = m_device->write(deviceHeader(h));
        if (r != platform::MMSYSERR_NOERROR) {
            std::lock_guard lock(m_lock);
            --m_queued;
        }
        check("WaveInAddBuffer:", r);
    }
    // The chain is ready before the first buffer can arrive.
    TMMCustomSoundComponent::Start();
    setStateBits(stStarted);
    // A paused component queues its buffers but leaves the device stopped until restartSteps runs.
    if (!IsPaused())
        check("WaveInStart:", m_device->start());
}

void TMMCustomWaveIn::pauseSteps() {
    if (IsStarted())
        check("WaveInPause:", m_device->stop());
}

void TMMCustomWaveIn::restartSteps() {
    check("WaveInRestart:", m_device->start());
}

void TMMCustomWaveIn::stopSteps() {
    {
        std::lock_guard lock(m_lock);
        if (m_callBackMode == cmWindow && m_nesting > 0) {
            // Asked for inside the buffer handling of this very thread: the
            // handling's end posts the stop.
            m_stopPending = true;
            return;
        }
        m_stopping = true;
    }
    // The partly filled buffer of the stop still goes on; what the reset
    // gives back is dropped.
    const platform::MMRESULT stopResult = m_device ? m_device->stop() : platform::MMSYSERR_NOERROR;
    {
        std::lock_guard lock(m_lock);
        m_resetting = true;
    }
    const platform::MMRESULT resetResult = m_device ? m_device->reset() : platform::MMSYSERR_NOERROR;
    // Every buffer is back; wait until the handling has taken them.
    const auto drained = [this] {
        std::lock_guard lock(m_lock);
        return m_nesting == 0 && (m_callBackMode == cmWindow || m_returned.empty());
    };
    if (m_callBackMode == cmWindow)
        ProcessWindowMessages();
    // On a timeout, finishStop does not run here and the component stays started.
    if (!platform::waitOnMainThread(drained, DeviceWaitMs())) {
        std::lock_guard lock(m_lock);
        m_stopPending = true; // the handling's end posts the stop
        return;
    }
    finishStop();
    // Device errors are reported only after the stop has finished, so the component ends stopped
    // either way.
    if (stopResult != platform::MMSYSERR_NOERROR)
        deviceError("WaveInStop:", stopResult);
    if (resetResult != platform::MMSYSERR_NOERROR)
        deviceError("WaveInReset:", resetResult);
}

void TMMCustomWaveIn::finishStop() {
    {
        std::lock_guard lock(m_lock);
        m_stopPending = false;
        m_currentIndex = 0;
        m_queued = 0;
        m_returned.clear();
    }
    clearStateBits(stStarted | stPaused);
    TMMCustomSoundComponent::Stop();
    stopped();
}

// ---------------------------------------------------------------------------

TMMWaveIn::TMMWaveIn(TMMComponent* Owner) : TMMCustomWaveIn(Owner) {
    // Binding happens in this constructor, so the functions bound are this class's.
    InitDevice();
}

void TMMWaveIn::BindDevice(TMMWaveInFunctions& Functions) {
    Functions.GetNumDevs = [] { return platform::waveInGetNumDevs(); };
    Functions.GetDevCaps = [](int32_t Id, platform::WaveCaps& Caps) { return platform::waveInGetDevCaps(Id, Caps); };
    Functions.GetErrorText = [](platform::MMRESULT Error, std::string& Text) {
        return platform::waveInGetErrorText(Error, Text);
    };
    // Only a real open of device 0 or the mapper goes to the virtual device. Format queries reach
    // the system unchanged.
    Functions.Open = [](std::unique_ptr<platform::WaveDevice>* Device, int32_t Id, const platform::WaveFormatEx& Format,
                        platform::WaveCallback Callback, uint32_t Flags) {
        // The selected virtual device (listed first, and the mapper) records
        // the samples of a WAV source file, not its header, in the format
        // opened; a source that does not convert to it is refused.
        if (!(Flags & platform::WAVE_FORMAT_QUERY) && (Id == 0 || Id == platform::WAVE_MAPPER))
            if (const auto device = platform::selectedVirtualWaveDevice();
                device && !UseWaveSourceFile(*device, Format))
                return platform::WAVERR_BADFORMAT;
        return platform::waveInOpen(Device, Id, Format, std::move(Callback), Flags);
    };
}

} // namespace engine
