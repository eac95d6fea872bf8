#pragma once
// TMMWaveOut: the sound component at the end of a playback chain. It owns a
// set of buffers, fills them by pulling from its Input, writes them to a
// wave output device (platform/wave_device.h) and, as each buffer comes back
// played, hands it downstream, refills it and writes it again until the
// chain has no more data. It keeps the play position (64-bit inside),
// pauses, restarts, stops and loops.
//
// Threads: open, start, pause, restart, stop, reset and close belong to the
// main thread. Returned buffers are handled (BufferDone: the downstream
// BufferReady, the upstream BufferLoad, OnBufferFilled, OnLooping) in the
// component's own thread in cmThread mode and in the main thread in
// cmWindow mode. A stop or close asked for there, the end of the data and
// any error of that handling end in the main thread: the handling thread
// only pauses the device and posts the stop; the error is reported after
// the stop (OnError, then the user message). Nothing is freed while the
// device or a thread may still use it.

#include "engine/mm_dsp_component.h"
#include "engine/mm_wave.h"
#include "engine/mm_wave_device.h"

#include "platform/main_thread.h"
#include "platform/wave_device.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace engine {

class EMMWaveOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The product name of output device Id; empty for an Id below -1 or not
/// below the device count, or when the capabilities cannot be read.
std::string GetWaveOutDeviceName(int32_t Id);

class TMMWaveOut : public TMMCustomSoundComponent {
public:
    /// The most buffers a wave output queues.
    static constexpr int32_t MaxBuffers = 500;

    explicit TMMWaveOut(TMMComponent* Owner = nullptr);
    /// Completes a pending stop and the close first (a buffer handling that
    /// runs is waited for); then the thread is joined and the device closed
    /// before the buffers go.
    ~TMMWaveOut() override;

    TNotifyEvent OnError, OnOpen, OnStart, OnPause, OnRestart, OnStop, OnClose, OnLooping;
    /// A buffer was filled and is about to be written to the device (in the
    /// thread that fills it).
    TMMBufferEvent OnBufferFilled;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    int32_t NumBuffers() const { return m_numBuffers; }
    /// Ignored below 2 or unchanged; at most MaxBuffers; engine text 60 while open.
    void SetNumBuffers(int32_t Value);
    int32_t DeviceID() const { return m_deviceId; }
    /// -1 is the mapper; an Id outside -1..count-1 becomes -2 (opening then
    /// fails). Engine text 60 while open.
    void SetDeviceID(int32_t Id);
    const std::string& ProductName() const { return m_productName; }
    uint32_t DriverVersion() const { return m_driverVersion; }
    TMMTimeFormat TimeFormat() const { return m_timeFormat.load(); }
    void SetTimeFormat(TMMTimeFormat Value) { m_timeFormat.store(Value); }
    TMMCBMode CallBackMode() const { return m_callBackMode; }
    /// Engine text 60 while open; cmCallback is refused with a message.
    void SetCallBackMode(TMMCBMode Mode);
    bool Looping() const { return m_looping.load(); }
    void SetLooping(bool Value);
    uint16_t LoopCount() const { return m_loopCount.load(); }
    void SetLoopCount(uint16_t Value);
    bool ShowHourGlass() const { return m_showHourGlass; }
    void SetShowHourGlass(bool Value) { m_showHourGlass = Value; }

    /// Closes the device first.
    void SetPWaveFormat(PWaveFormat Format) override;
    /// At least 32; engine text 60 while open.
    void SetBufferSize(int32_t Size) override;
    void Open() override { OpenDevice(); }
    void Close() override { CloseDevice(); }
    void Start() override { StartDevice(); }
    void Pause() override { PauseDevice(); }
    void Restart() override { RestartDevice(); }
    void Stop() override { StopDevice(); }
    /// A wave output takes no pushed buffers.
    void BufferReady(PWaveHdr) override {}
    /// Asks the Input for one working buffer with the looping fields;
    /// dwBufferLength becomes the bytes delivered.
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    /// Fires OnError, then raises EMMWaveOutError with Text. Main thread.
    [[noreturn]] virtual void Error(const std::string& Text);
    virtual void OpenDevice();
    virtual void CloseDevice();
    /// Gives every buffer back, rewinds the chain part and fills and
    /// writes the buffers again as at the start.
    virtual void ResetDevice();
    virtual void StartDevice();
    virtual void PauseDevice();
    virtual void RestartDevice();
    /// From another thread (a handler in the buffer handling) the stop is
    /// only asked for: it ends in the main thread after that handling.
    virtual void StopDevice();

    /// Whether device Id plays Format (the device's query and the band bit).
    static bool QueryFormat(int32_t Id, const TWaveFormatEx* Format);
    /// The play position in TimeFormat units, rounded to the nearest; 0 when
    /// not open, without a format or while closing. Restarts from a loop's
    /// wrap. Main thread.
    int64_t GetPosition();

    bool IsOpen() const { return (m_state.load() & stOpen) != 0; }
    bool IsStarted() const { return (m_state.load() & stStarted) != 0; }
    bool IsPaused() const { return (m_state.load() & stPaused) != 0; }
    /// Buffers filled at the start (the device queue in use).
    int32_t BuffersInUse() const { return m_buffersInUse.load(); }

private:
    class TMMWaveOutThread;
    enum : uint32_t { stClosed = 1, stOpen = 2, stStarted = 4, stPaused = 8 };

    /// The device's notices, in the device's thread.
    void deviceMessage(platform::WaveMessage Message, platform::WaveHdr* Header);
    /// A returned buffer, in the handling thread; Run tells a buffer of an
    /// earlier start or reset, which is left alone.
    void BufferDone(PWaveHdr Header, uint64_t Run);
    uint32_t LoadBuffer(PWaveHdr Header);
    /// Fires OnBufferFilled and writes the buffer unless a stop began.
    void WriteBuffer(PWaveHdr Header);
    /// Loads and writes every buffer while the source has data (start and
    /// reset); the number written.
    int32_t fillBuffers();
    /// The device's position in samples; raises a not yet reported error.
    int64_t deviceSamples();
    /// Ends the handling of a buffer: the stop when it is due. Error stops
    /// the run now; EndOfData once what is queued has played.
    void endBufferDone(const std::string& Error, const std::string& EndOfData);
    /// The stop the handling asked for, in the main thread.
    void stopFromThread(uint64_t Run);
    void startThread();
    bool endThread();
    /// Runs an opening or starting step; a failure reports OnError (once),
    /// closes the device and goes on to the caller.
    void closeOnFailure(const std::function<void()>& Body);
    /// Waits (real time, hand-overs run) until Done holds; false after the guard.
    bool waitFor(const std::function<bool()>& Done);
    void freeBuffers();
    void fire(const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    }
    void setStateBits(uint32_t Bits) { m_state.fetch_or(Bits); }
    void clearStateBits(uint32_t Bits) { m_state.fetch_and(~Bits); }

    // Properties (main thread, fixed while open).
    int32_t m_numBuffers = 10;
    int32_t m_deviceId = 0;
    int32_t m_deviceCount = 0;
    std::string m_productName;
    uint32_t m_driverVersion = 0;
    TMMCBMode m_callBackMode = cmWindow;
    bool m_showHourGlass = true;
    std::atomic<TMMTimeFormat> m_timeFormat{tfByte};
    std::atomic<bool> m_looping{false};
    std::atomic<uint16_t> m_loopCount{0};

    std::atomic<uint32_t> m_state{stClosed};
    std::atomic<bool> m_deviceOpen{false}; ///< between the device's Open and Close notices
    std::unique_ptr<platform::WaveDevice> m_device;
    std::unique_ptr<TMMWaveOutThread> m_thread;
    std::array<PWaveHdr, MaxBuffers> m_buffers{};
    std::atomic<int32_t> m_buffersInUse{0};
    int32_t m_currentIndex = 0; ///< the handling thread's, reset by the main thread while it is idle
    std::atomic<bool> m_more{false};
    std::atomic<int32_t> m_loopsLeft{0};
    platform::MainThreadToken m_token;

    // Main thread only.
    bool m_closing = false;
    bool m_closePending = false;
    bool m_reported = false; ///< the failure on its way was reported by Error

    // Guarded by m_lock.
    std::mutex m_lock;
    int32_t m_queued = 0;   ///< written to the device and not yet back
    int32_t m_inFlight = 0; ///< written and not yet handled (or dropped)
    int32_t m_nesting = 0;  ///< buffer handlings running
    bool m_stopPending = false;
    bool m_stopping = false;  ///< no more writes
    bool m_resetting = false; ///< returned buffers are dropped
    int64_t m_positionOffset = 0; ///< samples
    int64_t m_loopBase = 0;       ///< samples
    uint64_t m_run = 0;           ///< counts starts and resets
    std::string m_threadError;    ///< an error of the handling, reported after the stop
};

} // namespace engine
