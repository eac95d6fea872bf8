#pragma once
// TMMCustomWaveIn and TMMWaveIn: the sound component at the start of a
// recording chain. It records from a wave input device into a set of
// buffers, hands every filled buffer downstream and gives it back to the
// device, until it is stopped or MaxRecordTime is reached.
//
// The component reaches the device only through a table of functions that
// a descendant fills (BindDevice); TMMWaveIn binds the platform's wave input
// (ALSA capture, or the virtual device paced by the clock).
//
// Threads: the owner calls the device operations in the main thread. In
// cmThread mode the buffer handling (and with it the whole downstream
// chain's BufferReady and OnBufferReady) runs in the component's own
// thread; in cmWindow mode in the main thread. A stop asked for in the
// thread (the record limit, a failing buffer) ends in the main thread, as
// do the errors of the thread, which are reported there after the stop.

#include "engine/mm_sound_device.h"
#include "engine/mm_wave.h"
#include "engine/mm_wave_device.h"

#include "platform/main_thread.h"
#include "platform/wave_device.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace engine {

class EMMWaveInError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TMMBits : int32_t { b8Bit, b16Bit };

/// The device functions a wave input calls; the open device's own
/// operations are those of platform::WaveDevice.
struct TMMWaveInFunctions {
    std::function<uint32_t()> GetNumDevs;
    std::function<platform::MMRESULT(int32_t Id, platform::WaveCaps& Caps)> GetDevCaps;
    std::function<platform::MMRESULT(platform::MMRESULT Error, std::string& Text)> GetErrorText;
    std::function<platform::MMRESULT(std::unique_ptr<platform::WaveDevice>* Device, int32_t Id,
                                     const platform::WaveFormatEx& Format, platform::WaveCallback Callback,
                                     uint32_t Flags)>
        Open;
};

/// The product name of input device Id (-1: the mapper); empty for an
/// invalid Id.
std::string GetWaveInDeviceName(int32_t Id);

class TMMCustomWaveIn : public TMMSoundDevice {
public:
    static constexpr int32_t MaxBuffers = 500;

    /// Binds the device (the descendant's BindDevice runs in the most
    /// derived constructor: call InitDevice there), closed, NumBuffers 10,
    /// mono 8-bit 11025 Hz, bytes, cmWindow, no record limit, device 0.
    explicit TMMCustomWaveIn(TMMComponent* Owner = nullptr);
    /// Frees the buffers. The descendant, a final class, has closed the
    /// device and joined the thread first (endThreadsFirst).
    ~TMMCustomWaveIn() override;

    bool PublishesInput() const override { return false; }

    // Properties; all but TimeFormat and MaxRecordTime raise engine text 60
    // while the device is open.
    int32_t NumBuffers() const { return m_numBuffers; }
    /// Values below 2 are ignored, above 500 taken as 500.
    void SetNumBuffers(int32_t Value);
    TMMCBMode CallBackMode() const { return m_callBackMode; }
    /// cmCallback is refused with a message; the mode stays.
    void SetCallBackMode(TMMCBMode Value);
    int32_t DeviceID() const { return m_deviceId; }
    /// -1 the mapper; an Id outside -1..count-1 becomes -2 (invalid).
    void SetDeviceID(int32_t Value);
    const std::string& ProductName() const { return m_productName; }
    TMMMode Mode() const { return m_mode; }
    void SetMode(TMMMode Value);
    TMMBits BitLength() const { return m_bits; }
    void SetBitLength(TMMBits Value);
    int32_t SampleRate() const { return m_sampleRate; }
    /// Clamped to 8000..100000.
    void SetSampleRate(int32_t Value);
    TMMTimeFormat TimeFormat() const { return m_timeFormat; }
    /// Rewrites MaxRecordTime from the byte limit in the new unit.
    void SetTimeFormat(TMMTimeFormat Value);
    int32_t MaxRecordTime() const { return m_maxRecordTime; }
    /// The recording limit in TimeFormat units; negative: none.
    void SetMaxRecordTime(int32_t Value);
    /// The limit in bytes (whole blocks); the largest value without one.
    int64_t RecordLimit() const { return m_limit; }
    /// Bytes handed downstream since the start. Any thread.
    int64_t BytesRecorded() const { return m_bytesRecorded.load(); }
    /// Times the device found no buffer to record into (or its stream ran
    /// over) since it opened; the recording went on with a gap. Main thread.
    int64_t Overruns() const { return m_device ? m_device->xruns() : 0; }

    /// Whether input device Id records Format (the device's query and, for
    /// PCM up to 48000 Hz, its band bit).
    bool QueryFormat(int32_t Id, const TWaveFormatEx* Format) const;

    /// Closes the device; a valid PCM format sets SampleRate, BitLength and
    /// Mode; then the format is stored and travels down the chain.
    void SetPWaveFormat(PWaveFormat Format) override;
    int32_t GetBufferSize() const override;
    /// Counts the bytes, cuts the buffer at the record limit, hands it on
    /// and stops at the limit. The buffer thread.
    void BufferReady(PWaveHdr lpWaveHdr) override;

protected:
    /// Fills the device table. Descendants call InitDevice from their
    /// constructors so that their binding is the one used.
    virtual void BindDevice(TMMWaveInFunctions& Functions) = 0;
    void InitDevice();

private:
    struct Returned {
        PWaveHdr Header;
        bool Dropped; // came back by a reset
        uint64_t Run;
    };

    void rebuildFormat();
    void recomputeLimit();

    // Device errors: the failing call's name and the device's text.
    std::exception_ptr errorWith(const std::string& Text) const override;
    std::string deviceErrorText(platform::MMRESULT Result) const;
    void deviceError(const char* Operation, platform::MMRESULT Result);
    void check(const char* Operation, platform::MMRESULT Result);

    // Opening and closing (the steps TMMSoundDevice calls, and theirs).
    /// No device, an invalid DeviceID or no format.
    void checkOpen() override;
    /// The format query, the chain part (connector, ring buffer, wave file),
    /// the thread (cmThread), the device and its buffers, prepared.
    void openSteps() override;
    void allocateBuffers();
    /// The device gives back and unprepares every buffer and closes; the
    /// chain part, the thread, the buffers.
    void closeSteps() override;
    bool freeBuffers();

    // Starting, pausing and stopping.
    void beginRun() override;
    /// Every buffer goes to the device; the chain part starts before the
    /// device records, so the first buffer finds it ready.
    void startSteps() override;
    /// The device stops recording; the buffers stay queued.
    void pauseSteps() override;
    void restartSteps() override;
    /// The partly filled buffer of the stop still goes on; what the reset
    /// gives back is dropped.
    void stopSteps() override;
    /// The end of a stop once every buffer is back: the chain part stops.
    void finishStop();

    // Returned buffers.
    void onDevice(platform::WaveMessage Message, platform::WaveHdr* Header);
    /// cmThread: hands the returned buffers to the buffer handling in order.
    void threadLoop() override;
    /// No notice of the device comes after this.
    void releaseDevice() override { m_device.reset(); }
    /// Counted: the thread counted the handling in when it took the buffer.
    void bufferDone(const Returned& Item, bool Counted);
    static platform::WaveHdr* deviceHeader(PWaveHdr Header);
    static PWaveHdr chainHeader(platform::WaveHdr* Header);

    TMMWaveInFunctions m_functions;
    int32_t m_numBuffers = 10;
    TMMCBMode m_callBackMode = cmWindow;
    int32_t m_deviceId = 0;
    uint32_t m_deviceCount = 0;
    std::string m_productName;
    TMMMode m_mode = mMono;
    TMMBits m_bits = b8Bit;
    int32_t m_sampleRate = 11025;
    TMMTimeFormat m_timeFormat = tfByte;
    int32_t m_maxRecordTime = -1;
    int64_t m_limit = INT32_MAX;
    bool m_applyingFormat = false;

    std::unique_ptr<platform::WaveDevice> m_device;
    std::array<PWaveHdr, MaxBuffers> m_buffers{};
    int32_t m_buffersAllocated = 0;

    // Shared with the buffer thread and the device's callback.
    std::atomic<int64_t> m_bytesRecorded{0};
    std::atomic<bool> m_limitReached{false};
    std::atomic<bool> m_openNotice{false};
    std::atomic<bool> m_closeNotice{false};
    // Guarded by the base's m_lock, with its nesting (buffer handlings
    // running), stop flags, run count and the thread's wake-up.
    std::deque<Returned> m_returned; // cmThread: buffers for the thread
    int32_t m_queued = 0;            // buffers at the device
    int32_t m_currentIndex = 0;
    bool m_resetting = false;
    bool m_stopPosted = false; // the buffer handling posted this run's stop
};

/// The wave input bound to the platform's wave input devices.
class TMMWaveIn final : public TMMCustomWaveIn {
public:
    explicit TMMWaveIn(TMMComponent* Owner = nullptr);
    /// Completes a pending stop and closes the device; the thread is joined,
    /// all while the input is whole.
    ~TMMWaveIn() override { endThreadsFirst(this); }

protected:
    void BindDevice(TMMWaveInFunctions& Functions) override;
};

} // namespace engine
