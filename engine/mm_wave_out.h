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

#include "engine/mm_sound_device.h"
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

class TMMWaveOut final : public TMMSoundDevice {
public:
    /// The most buffers a wave output queues.
    static constexpr int32_t MaxBuffers = 500;

    explicit TMMWaveOut(TMMComponent* Owner = nullptr);
    /// Completes a pending stop and the close first (a buffer handling that
    /// runs is waited for); then the device is closed and the thread joined,
    /// all while the output is whole, before the buffers go.
    ~TMMWaveOut() override;

    /// The source wrapped to its start (in the thread that handles buffers).
    TNotifyEvent OnLooping;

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

    /// A wave output takes no pushed buffers.
    void BufferReady(PWaveHdr) override {}
    /// Asks the Input for one working buffer with the looping fields;
    /// dwBufferLength becomes the bytes delivered.
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    /// Gives every buffer back, rewinds the chain part and fills and
    /// writes the buffers again as at the start.
    virtual void ResetDevice();

    /// Whether device Id plays Format (the device's query and the band bit).
    static bool QueryFormat(int32_t Id, const TWaveFormatEx* Format);
    /// The play position in TimeFormat units, rounded to the nearest; 0 when
    /// not open, without a format or while closing. Restarts from a loop's
    /// wrap. Main thread.
    int64_t GetPosition();

    /// Buffers filled at the start (the device queue in use).
    int32_t BuffersInUse() const { return m_buffersInUse.load(); }

private:
    struct Returned {
        PWaveHdr Header = nullptr;
        uint64_t Run = 0;
    };

    // Opening and closing (the steps TMMSoundDevice calls, and theirs).
    std::exception_ptr errorWith(const std::string& Text) const override;
    /// No device, an invalid DeviceID or no format.
    void checkOpen() override;
    /// The format query, the chain part, the thread (cmThread) and the
    /// device, whose open notice it waits for.
    void openSteps() override;
    /// Waits (real time, hand-overs run) until Done holds; false after the guard.
    bool waitFor(const std::function<bool()>& Done);
    /// The device's close and its notice, the chain part, the thread, the
    /// buffers.
    void closeSteps() override;
    void freeBuffers();
    /// A device that refused its close still holds the buffers.
    bool staysOpenAfterFailure() const override { return m_device != nullptr; }

    // Starting, pausing and stopping.
    /// The position, the loop base and the queue counts start again.
    void beginRun() override;
    /// Fills and writes the buffers while the device is held, then lets it
    /// play; a source with nothing fails the start.
    void startSteps() override;
    /// Loads and writes every buffer while the source has data (start and
    /// reset); the number written.
    int32_t fillBuffers();
    uint32_t LoadBuffer(PWaveHdr Header);
    /// Fires OnBufferFilled and writes the buffer unless a stop began.
    void WriteBuffer(PWaveHdr Header);
    /// The device gives back what a failed start wrote.
    void abandonRun() override;
    /// Holds the device; driven from upstream it also gives the buffers back.
    void pauseSteps() override;
    void restartSteps() override;
    /// The device gives every buffer back; the buffers are freed.
    void stopSteps() override;

    // Returned buffers.
    /// The device's notices, in the device's thread.
    void deviceMessage(platform::WaveMessage Message, platform::WaveHdr* Header);
    /// cmThread: hands the returned buffers to BufferDone in order.
    void threadLoop() override;
    /// No notice of the device comes after this.
    void releaseDevice() override;
    /// Drops the returned buffers that the thread has not taken yet.
    void flushReturned();
    /// A returned buffer, in the handling thread; Run tells a buffer of an
    /// earlier start or reset, which is left alone.
    void BufferDone(PWaveHdr Header, uint64_t Run);
    /// The device's position in samples; raises a not yet reported error.
    int64_t deviceSamples();
    /// Ends the handling of a buffer: the stop when it is due. Error stops
    /// the run now; EndOfData once what is queued has played.
    void endBufferDone(const std::string& Error, const std::string& EndOfData);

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

    std::atomic<bool> m_deviceOpen{false}; ///< between the device's Open and Close notices
    std::unique_ptr<platform::WaveDevice> m_device;
    std::array<PWaveHdr, MaxBuffers> m_buffers{};
    std::atomic<int32_t> m_buffersInUse{0};
    int32_t m_currentIndex =
        0; ///< the handling thread's, reset by the main thread while it is idle
    std::atomic<bool> m_more{false};
    std::atomic<int32_t> m_loopsLeft{0};

    // Guarded by m_lock (with the shared state of TMMSoundDevice).
    int32_t m_queued = 0;         ///< written to the device and not yet back
    int32_t m_inFlight = 0;       ///< written and not yet handled (or dropped)
    bool m_resetting = false;     ///< returned buffers are dropped
    int64_t m_positionOffset = 0; ///< samples
    int64_t m_loopBase = 0;       ///< samples
    /// cmThread: the returned buffers the thread has not taken yet, in the
    /// device's order; a fixed ring, so the device's thread posts without
    /// allocating.
    std::array<Returned, MaxBuffers + 12> m_returned{};
    size_t m_returnedFirst = 0;
    size_t m_returnedCount = 0;
};

} // namespace engine
