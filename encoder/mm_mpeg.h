#pragma once
// TMMMpeg: an MPEG audio file as an engine object. Setting FileName opens the
// file and derives its format, frame count and playing time from the first
// frame (estimated, or counted at once for a variable bit rate); Scan walks
// every frame and makes the count and time exact. TMMMPEGFile is the same as
// a chain source that hands on the stream's frames as stored. Decoding is not
// part of this build: the encoder tool uses the object only as a file whose
// frames it indexes.

#include "encoder/mpeg_stream.h"
#include "engine/mm_dsp_component.h"
#include "engine/mm_object.h"
#include "engine/wave_format.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace encoder {

class TMMMpeg : public engine::TMMObject {
public:
    TMMMpeg() = default;
    TMMMpeg(const TMMMpeg&) = delete;
    TMMMpeg& operator=(const TMMMpeg&) = delete;

    const std::string& FileName() const { return m_fileName; }
    /// Closes the open file, then opens Value ("RESOURCE://" + name for a
    /// built-in resource); an empty name only closes. A failure raises
    /// EMMMpegError with the text of its number (EBitStreamError, with the
    /// reader's own text, for a file or resource that cannot be opened) and
    /// leaves the object closed. OnChange follows every open and close.
    void SetFileName(const std::string& Value);
    /// Opens a memory block of the program's own as SetFileName opens a
    /// file; FileName then reads "POINTER://". The caller keeps it alive.
    void OpenMemory(std::span<const uint8_t> Block);

    // The format: read only, and 0 (Version v1) while no file is open.
    TMpegVersion Version() const { return m_info.Version; }
    int32_t Layer() const { return m_info.Layer; }
    TSampleMode Mode() const { return m_info.Mode; }
    /// kbit/s of the first frame; 0 for a stream with a variable-bit-rate tag.
    int32_t BitRate() const { return m_info.BitRate; }
    /// 44100, 48000 or 32000 by the first frame's sampling-rate index, also
    /// for the MPEG-2 rates (a 22050 Hz file gives 44100).
    int32_t SampleRate() const { return m_info.SampleRate; }
    /// The true sampling rate.
    int32_t PlayBackRate() const { return m_info.PlayBackRate; }
    int32_t Frames() const { return m_info.Frames; }
    /// Milliseconds.
    int32_t Time() const { return m_info.Time; }
    /// Everything known of the open file.
    const TMpegInfo& Info() const { return m_info; }

    // Settings of the playback path; kept and reported, without effect here.
    TChannelMode ChannelMode() const { return m_channelMode; }
    void SetChannelMode(TChannelMode Value) { m_channelMode = Value; }
    bool TrailingHeader() const { return m_trailingHeader; }
    void SetTrailingHeader(bool Value) { m_trailingHeader = Value; }
    bool Exactposition() const { return m_exactPosition; }
    void SetExactposition(bool Value) { m_exactPosition = Value; }

    /// Walks all frames from the first, calling Progress (may be empty) for
    /// each, and makes Frames and Time exact. Raises EMMMpegError ("No valid
    /// mpeg header found" when not one whole frame is there, "Invalid Handle"
    /// when no file is open). Whatever thread calls it, one at a time.
    void Scan(const TMpegScanProgress& Progress, int32_t UserValue = 0);
    /// Up to Count bytes of the audio as stored, Offset bytes after the start
    /// of the first frame (MpegStream::ReadAudio); a number of mpeg_errors.h.
    /// Any thread.
    int32_t ReadAudio(int64_t Offset, void* Buffer, int32_t Count, int32_t& Read) {
        return m_stream.ReadAudio(Offset, Buffer, Count, Read);
    }

private:
    void opened(int32_t Result, const std::string& Name);
    void refresh();

    MpegStream m_stream;
    std::string m_fileName;
    TMpegInfo m_info;
    TChannelMode m_channelMode = cmBoth;
    bool m_trailingHeader = false;
    bool m_exactPosition = false;
};

/// The wave format record under which the open stream travels in a chain:
/// the stream's bytes as stored, at its true rate and channel count, with
/// a block align of 1 (a byte stream: blocks say nothing of frame bounds).
/// Layer III is the 30-byte MPEG Layer III record (tag 0x55) with the
/// stream's mean frame length as its block size; Layers I and II the 40-byte
/// MPEG-1 record (tag 0x50). A variable stream gives its mean bit rate.
/// Nothing while no file is open.
std::optional<engine::WaveFormatBlock> MpegWaveFormat(const TMpegInfo& Info);

/// TMMMpeg as a chain source that an owner frees. OnChange reports this
/// component as the sender, and every open and close passes the stream's
/// format (MpegWaveFormat) down the chain. While the chain is open the
/// component hands on the stream's frames unchanged from the first, in
/// buffers as large as the chain asks for; the engine's format conversion
/// decodes them (decoding here is not part of this build).
///
/// Threads: the file, Open, Close, Start and Stop belong to the main thread;
/// BufferLoad runs in the driving sound component's thread and takes the
/// stream's lock, which a scan holds while it walks the file: scan before
/// the chain starts.
class TMMMPEGFile : public engine::TMMDSPComponent {
public:
    explicit TMMMPEGFile(engine::TMMComponent* Owner = nullptr);
    ~TMMMPEGFile() override;

    engine::TNotifyEvent OnChange;

    /// The file object itself. Its own SetFileName does not know the chain:
    /// while the chain may be open, change the file through SetFileName here.
    TMMMpeg& Mpeg() { return m_mpeg; }
    const TMMMpeg& Mpeg() const { return m_mpeg; }

    const std::string& FileName() const { return m_mpeg.FileName(); }
    /// As TMMMpeg::SetFileName. While the chain has the stream open a
    /// different name raises engine text 60 ("Change to property while
    /// device was open"): the reading thread would be handed another stream.
    void SetFileName(const std::string& Value);
    TMpegVersion Version() const { return m_mpeg.Version(); }
    int32_t Layer() const { return m_mpeg.Layer(); }
    TSampleMode Mode() const { return m_mpeg.Mode(); }
    int32_t BitRate() const { return m_mpeg.BitRate(); }
    int32_t SampleRate() const { return m_mpeg.SampleRate(); }
    int32_t PlayBackRate() const { return m_mpeg.PlayBackRate(); }
    int32_t Frames() const { return m_mpeg.Frames(); }
    int32_t Time() const { return m_mpeg.Time(); }
    TChannelMode ChannelMode() const { return m_mpeg.ChannelMode(); }
    void SetChannelMode(TChannelMode Value) { m_mpeg.SetChannelMode(Value); }
    bool TrailingHeader() const { return m_mpeg.TrailingHeader(); }
    void SetTrailingHeader(bool Value) { m_mpeg.SetTrailingHeader(Value); }
    bool Exactposition() const { return m_mpeg.Exactposition(); }
    void SetExactposition(bool Value) { m_mpeg.SetExactposition(Value); }
    void Scan(const TMpegScanProgress& Progress, int32_t UserValue = 0) {
        m_mpeg.Scan(Progress, UserValue);
    }

    /// Reading happens only while enabled; a disabled or stopped source
    /// hands on zero bytes (no frame: a decoder takes them as silence) and
    /// keeps the chain running. Any thread.
    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool Value) { m_enabled.store(Value); }
    /// The chain opened the stream for reading.
    bool IsOpen() const { return m_open.load(); }

    bool PublishesOutput() const override { return true; }
    /// Opens the stream for reading from its first frame (when a file is
    /// open).
    void Open() override;
    void Close() override;
    /// Reading starts again at the first frame after every Start.
    void Start() override;
    void Stop() override;
    void BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    void changed();

    TMMMpeg m_mpeg;
    std::optional<engine::WaveFormatBlock> m_format;
    // The driving thread's while started; Open and Start set them before.
    int64_t m_readOffset = 0;
    int64_t m_audioBytes = 0;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_started{false};
};

} // namespace encoder
