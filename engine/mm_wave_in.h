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
#include <condition_variable>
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
    /// Completes a pending stop and closes the device; the thread is joined.
    ~TMMCustomWaveIn() override;

    bool PublishesInput() const override { return false; }

    // Properties; all but TimeFormat and MaxRecordTime raise engine text 60
    // while the device is open.
    int32_t NumBuffers() const { return m_numBuffers; }
    /// Values below 2 are ignored, above 500 taken as 500.
    void SetNumBuffers(int32_t Value);
    /// At least 32 bytes.
    void SetBufferSize(int32_t Size) override;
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

    /// Fires OnError, then raises EMMWaveInError with Text.
    [[noreturn]] void Error(const std::string& Text) override;
    void OpenDevice() override;
    void CloseDevice() override;
    void StartDevice() override;
    void PauseDevice() override;
    void RestartDevice() override;
    /// Main thread; from another thread it is carried out in the main
    /// thread after the buffer handling that runs.
    void StopDevice() override;

protected:
    /// Fills the device table. Descendants call InitDevice from their
    /// constructors so that their binding is the one used.
    virtual void BindDevice(TMMWaveInFunctions& Functions) = 0;
    void InitDevice();

private:
    class TMMWaveInThread;
    struct Returned {
        PWaveHdr Header;
        bool Dropped; // came back by a reset
        uint64_t Run;
    };

    void rebuildFormat();
    void recomputeLimit();
    void refuseWhileOpen();
    std::string deviceErrorText(platform::MMRESULT Result) const;
    void deviceError(const char* Operation, platform::MMRESULT Result);
    void check(const char* Operation, platform::MMRESULT Result);
    void onDevice(platform::WaveMessage Message, platform::WaveHdr* Header);
    /// Counted: the thread counted the handling in when it took the buffer.
    void bufferDone(const Returned& Item, bool Counted);
    void threadLoop();
    void startThread();
    bool endThread(int TimeoutMs);
    void finishStop();
    void closeOnFailure(const std::function<void()>& Body);
    void allocateBuffers();
    bool freeBuffers();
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
    std::unique_ptr<TMMWaveInThread> m_thread;

    // Main thread only.
    bool m_closing = false;
    bool m_closePending = false;

    // Shared with the buffer thread and the device's callback.
    std::atomic<int64_t> m_bytesRecorded{0};
    std::atomic<bool> m_limitReached{false};
    std::atomic<bool> m_openNotice{false};
    std::atomic<bool> m_closeNotice{false};
    // Guarded by the base's m_lock, with its nesting (buffer handlings
    // running), stop flags and run count.
    std::condition_variable m_wake;
    std::deque<Returned> m_returned; // cmThread: buffers for the thread
    int32_t m_queued = 0;            // buffers at the device
    int32_t m_currentIndex = 0;
    bool m_resetting = false;
    bool m_stopPosted = false; // the buffer handling posted this run's stop
    bool m_terminate = false;
};

/// The wave input bound to the platform's wave input devices.
class TMMWaveIn : public TMMCustomWaveIn {
public:
    explicit TMMWaveIn(TMMComponent* Owner = nullptr);

protected:
    void BindDevice(TMMWaveInFunctions& Functions) override;
};

} // namespace engine
