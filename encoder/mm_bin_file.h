#pragma once
// TMMBinaryFile: the chain sink of the encoder tool. Every buffer it receives
// is written into a file, either unchanged or, with EncodeMP3, as MPEG Layer
// III frames through the codec library (encoder/kodra_binding.h). The output
// is a bare byte stream (ftRAW) or a WAVE file (ftWAV).
//
// Threads: Open, Close, Start, Stop and the properties belong to the main
// thread; BufferReady runs in the driving sound component's thread (the
// trigger's pump thread) and closes the sink there when a write fails.
// OnOpen and OnClose reach the main thread through SynchronizeDSP.

#include "engine/mm_dsp_component.h"
#include "engine/wave_io.h"

#include "codec/kodra.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace encoder {

class EMMBinaryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TMMFileType { ftWAV, ftRAW };

/// Bytes of the encoder's output buffer: more than any Layer III frame, so
/// every encoder call writes whole frames.
inline constexpr int32_t EncodeBufferBytes = 8192;
/// Free space kept on the output's drive beyond the bytes of a write.
inline constexpr int64_t DiskSpaceReserve = 10240;

/// The 30-byte MPEG Layer III wave format record for an output format: the
/// format record (tag 0x55) and its 12 extra bytes.
engine::WaveFormatBlock MakeMpegLayer3Format(const OutputFormat& Format);

class TMMBinaryFile : public engine::TMMDSPComponent {
public:
    explicit TMMBinaryFile(engine::TMMComponent* Owner = nullptr);
    /// Closes the output (flushing the encoder).
    ~TMMBinaryFile() override;

    engine::TNotifyEvent OnOpen, OnClose;

    bool PublishesInput() const override { return true; }

    const std::string& FileName() const { return m_fileName; }
    /// Raises engine text 60 when a different name is set while open.
    void SetFileName(const std::string& Value);
    TMMFileType FileType() const { return m_fileType; }
    /// Raises engine text 60 when changed while open.
    void SetFileType(TMMFileType Value);
    bool EncodeMP3() const { return m_encodeMP3; }
    void SetEncodeMP3(bool Value) { m_encodeMP3 = Value; }
    /// The encoder's output format (44100 Hz, 2 channels, 128000 bit/s until
    /// set); taken at the next open.
    const OutputFormat& GetOutputFormat() const { return m_outputFormat; }
    void SetOutputFormat(const OutputFormat& Value) { m_outputFormat = Value; }

    /// Creates the output (and opens the encoder) when there is a format, an
    /// Input and a FileName; raises EMMBinaryFileError "Unable to create
    /// \"<FileName>\"" when that fails.
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    /// Writes the buffer's recorded bytes while started; a failed write
    /// closes the sink and the buffer goes no further. Driving thread.
    void BufferReady(engine::PWaveHdr lpWaveHdr) override;

    /// Whether the output is open.
    bool OutputOpened() const { return m_opened.load(); }
    /// Set when a write failed since the last Open (disk full, short write,
    /// encoder error): the output ends where the failure happened. Any thread.
    bool WriteFailed() const { return m_writeFailed.load(); }
    /// Why the write failed: the system's error number (ENOSPC when the
    /// volume ran short before it); 0 when none failed or the encoder did.
    int WriteError() const { return m_writeError.load(); }

protected:
    virtual bool OpenOutput();
    virtual void CloseOutput();
    virtual bool WriteData(const uint8_t* Data, int32_t Length);

private:
    bool writeOut(const uint8_t* Data, int32_t Length);

    std::string m_fileName;
    TMMFileType m_fileType = ftRAW;
    bool m_encodeMP3 = false;
    OutputFormat m_outputFormat{44100, 2, 128000};
    int m_fd = -1;
    engine::PWaveIOInfo m_wave;
    void* m_encoder = nullptr;
    std::vector<uint8_t> m_outBuffer;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_writeFailed{false};
    std::atomic<int> m_writeError{0};
};

} // namespace encoder
