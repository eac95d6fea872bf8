#pragma once
// TMMCustomWaveFile / TMMWaveFile: a wave object in a DSP chain. Without an
// Input the component is a source: it reads the wave's play list into each
// buffer the chain asks for, looping when the buffer header asks for it.
// With an Input it is a sink or a pass-through: it creates the wave's file
// when the chain opens and appends every buffer that passes, as long as the
// file's volume has room.
//
// Threads: BufferLoad and BufferReady run in the thread that drives the
// chain; OnLooping, OnChange and OnChanged fire in the thread that causes
// them, OnOpen and OnClose in the main thread. A recording that runs out of
// room or fails to write stops writing at once and is closed (its file
// finished) in the main thread. The wave must not be changed from the main
// thread while the chain runs.

#include "engine/mm_dsp_component.h"
#include "engine/mm_observer.h"
#include "engine/mm_wave.h"

#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class TMMCustomWaveFile : public TMMDSPComponent {
public:
    explicit TMMCustomWaveFile(TMMComponent* Owner = nullptr);
    /// Closes (finishing a file being written), then frees the wave.
    ~TMMCustomWaveFile() override;

    TNotifyEvent OnOpen, OnClose, OnChange, OnChanged, OnLooping;

    /// The owned wave.
    TMMWave* Wave() const { return m_wave.get(); }
    /// Copies Wave into the owned wave (nothing for the owned wave itself).
    void SetWave(const TMMWave* Wave);
    /// Replaces the owned wave object (a descendant's wave class).
    void SetWaveObject(std::unique_ptr<TMMWave> Wave);
    /// The wave's SaveToFile.
    void SaveToFile(const std::string& Name);

    /// Reading and writing happen only while enabled; a disabled source
    /// delivers silence. Any thread.
    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool Value) { m_enabled.store(Value); }
    /// The byte that fills buffers while the source is not playing: 128 for
    /// 8-bit PCM, else 0.
    uint8_t SilenceByte() const { return m_silence.load(); }
    /// The wave was opened (source) or created (sink) by Open.
    bool IsOpen() const { return m_open.load(); }
    /// A write failed or the volume ran short since the file was created:
    /// the recording has ended and the file is being (or was) closed. The
    /// thread that writes may ask after each buffer.
    bool WriteFailed() const { return m_writeFailed.load(); }
    /// Why: the system's error number (ENOSPC when the volume ran short
    /// before the write); 0 while nothing failed. Main thread, after the
    /// close that followed the failure.
    int WriteError() const { return m_writeError.load(); }

    void SetPWaveFormat(PWaveFormat Format) override;
    void Open() override;
    /// Finishes a written file (four zero bytes when it received none) and
    /// closes the wave. From a thread other than the main thread the close
    /// is carried out in the main thread.
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    void BufferReady(PWaveHdr lpWaveHdr) override;
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

protected:
    /// Called on every change of the wave: OnChange, the wave's format down
    /// the chain, OnChanged (also when passing the format raised).
    virtual void DoChange();
    virtual void DoOpen();
    virtual void DoClose();

private:
    void watch(TMMWave* Wave);
    /// Appends Bytes of Data to the file when the chain records; a write
    /// that fails or would leave the volume too full ends the recording.
    void record(const uint8_t* Data, uint32_t Bytes);
    void endRecording();
    bool records() const;
    void fillFromWave(PWaveHdr lpWaveHdr, bool& MoreBuffers);

    std::unique_ptr<TMMWave> m_wave;
    TMMObserver m_observer;
    std::optional<WaveFormatBlock> m_waveFormat; // the wave's format as the chain carries it
    int32_t m_startPosition = 0;
    bool m_startPending = false; // the first Start after an open goes to m_startPosition
    std::atomic<uint8_t> m_silence{128};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_writeFailed{false};
    std::atomic<int> m_writeError{0};
    platform::MainThreadToken m_token;
};

/// The published wave file component: it has both an Input and an Output.
class TMMWaveFile : public TMMCustomWaveFile {
public:
    using TMMCustomWaveFile::TMMCustomWaveFile;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
};

} // namespace engine
