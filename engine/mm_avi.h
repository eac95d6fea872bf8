#pragma once
// The AVI unit: reference-counted objects and two components over our AVI
// file library (engine/avi_file.h), enough to write an AVI file with one
// stream of device-independent pictures, whole or through the compressor
// the compression options dialog chose (engine/avi_video_codecs.h), and one
// sound stream, converted through the conversion layer when the chosen
// format differs from the source's.
//
// Objects count references: a stream handed to a worker or the compressor
// stays alive until its last holder releases it. Failures of the library
// raise EMMAVIError "AVI error (%8x): %s"; the workers and streams raise
// their fixed texts.
//
// Threads: one thread at a time; the show program uses it from the main
// thread only.

#include "engine/acm_converter.h"
#include "engine/avi_file.h"
#include "engine/avi_video_codecs.h"
#include "engine/mm_component.h"
#include "engine/mm_dib.h"
#include "engine/mm_object.h"
#include "engine/wave_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class EMMAVIError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The text of a library code: the system's message for a system error
/// number, else the library's text for its own codes, else "Unknown error".
std::string AVIErrorText(AVIRESULT Code);
/// Nothing for 0; else raises EMMAVIError "AVI error (%8x): %s" with the
/// code (eight upper-case hex digits) and its text.
void CheckAVIError(AVIRESULT Code);

/// A format record with its extra bytes as a stream stores it (18 + cbSize
/// bytes), and back (a record of 16 bytes reads as PCM without extra bytes;
/// a shorter block gives tag 0).
std::vector<uint8_t> WaveFormatToBytes(const WaveFormatBlock& Format);
WaveFormatBlock WaveFormatFromBytes(const std::vector<uint8_t>& Bytes);

/// A reference count that starts at 1; Release frees the object at 0.
class TMMAVIObject : public TMMObject {
public:
    TMMAVIObject() = default;
    TMMAVIObject(const TMMAVIObject&) = delete;
    TMMAVIObject& operator=(const TMMAVIObject&) = delete;

    int32_t AddRef() { return ++m_refCount; }
    /// One reference less; deletes the object when none is left. Returns
    /// the references left.
    int32_t Release();
    int32_t RefCount() const { return m_refCount; }

protected:
    ~TMMAVIObject() override = default;

private:
    int32_t m_refCount = 1;
};

/// One stream of a file of the library: the file and the stream's number.
struct TAVIStreamHandle {
    std::shared_ptr<TAVIFile> File;
    int32_t Index = -1;
    explicit operator bool() const { return File && Index >= 0; }
};

class TMMAVIStream : public TMMAVIObject {
public:
    /// Holds the stream (a reference of its own) and the file's suggested
    /// buffer size.
    TMMAVIStream(TAVIStreamHandle Stream, int32_t SuggestedBufferSize);

    const TAVIStreamHandle& Handle() const { return m_stream; }
    int32_t SuggestedBufferSize() const { return m_suggestedBufferSize; }
    /// The stream's information record with its length so far.
    TAVIStreamInfo Info() const;

    /// The stream's first sample; "Failed to get start" when the library
    /// has none.
    int32_t GetAVIStreamStart() const;
    int32_t ReadFormatSize(int32_t Pos) const;
    void ReadFormat(int32_t Pos, void* Buffer, int32_t Size) const;
    void SetFormat(int32_t Pos, const void* Format, int32_t Size);
    int32_t SampleSize() const;
    /// Writes Bytes div SampleSize samples (1 when the sample size is 0) at
    /// Pos as one chunk; returns the samples written.
    int32_t Write(int32_t Pos, const void* Data, bool KeyFrame, int32_t Bytes);

protected:
    ~TMMAVIStream() override = default;

private:
    /// The handle, or "Stream not opened".
    const TAVIStreamHandle& checked() const;

    TAVIStreamHandle m_stream;
    int32_t m_suggestedBufferSize = 0;
};

/// Keeps a counted object for the life of a scope or member.
template <class T> class TAVIRef {
public:
    TAVIRef() = default;
    /// Takes over one reference the caller owns.
    explicit TAVIRef(T* Object) : m_object(Object) {}
    TAVIRef(TAVIRef&& Other) noexcept : m_object(Other.m_object) { Other.m_object = nullptr; }
    TAVIRef& operator=(TAVIRef&& Other) noexcept {
        if (this != &Other) {
            reset();
            m_object = Other.m_object;
            Other.m_object = nullptr;
        }
        return *this;
    }
    TAVIRef(const TAVIRef&) = delete;
    TAVIRef& operator=(const TAVIRef&) = delete;
    ~TAVIRef() { reset(); }

    void reset(T* Object = nullptr) {
        if (m_object)
            m_object->Release();
        m_object = Object;
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

/// Compression options of one stream (the options dialog's record).
struct TAVICompressOptions {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0; ///< 0: full frames, uncompressed
    uint32_t dwKeyFrameEvery = 0;
    uint32_t dwQuality = 0;
    uint32_t dwBytesPerSecond = 0;
    uint32_t dwFlags = 0;
    std::vector<uint8_t> Format; ///< the sound stream's format (18 + cbSize bytes)
    uint32_t dwInterleaveEvery = 0;
};

inline constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x01;
inline constexpr uint32_t AVICOMPRESSF_DATARATE = 0x02;
inline constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x04;
inline constexpr uint32_t AVICOMPRESSF_VALID = 0x08;

/// The options dialog's choices: key frames, data rate, preview.
inline constexpr uint32_t ICMF_CHOOSE_KEYFRAME = 0x01;
inline constexpr uint32_t ICMF_CHOOSE_DATARATE = 0x02;
inline constexpr uint32_t ICMF_CHOOSE_PREVIEW = 0x04;

class TMMAVIStreamWorker : public TMMObject {
public:
    /// Holds Stream (one reference more).
    explicit TMMAVIStreamWorker(TMMAVIStream* Stream);
    /// Releases the stream.
    ~TMMAVIStreamWorker() override;
    TMMAVIStreamWorker(const TMMAVIStreamWorker&) = delete;
    TMMAVIStreamWorker& operator=(const TMMAVIStreamWorker&) = delete;

    TMMAVIStream* Stream() const { return m_stream; }

private:
    TMMAVIStream* m_stream = nullptr;
};

class TMMAVIVideoWorker : public TMMAVIStreamWorker {
public:
    /// CreateCompressed: options that name a compressor (a nonzero handler)
    /// compress every frame through it (engine/avi_video_codecs.h); one
    /// that is not present raises "No compressor" and is never replaced by
    /// another. Handler 0 (or no options) writes full frames to Stream
    /// itself.
    TMMAVIVideoWorker(TMMAVIStream* Stream, const TAVICompressOptions* Options);
    /// Ends a running write (errors are lost then).
    ~TMMAVIVideoWorker() override;

    /// The stream takes the format of pictures like Picture: full frames
    /// the DIB's header and colour table; with a compressor, the compressor
    /// is opened for the picture's size at the stream's frame rate ("Compressor
    /// error" when it cannot be) and its header with its codec data becomes
    /// the format. The first WriteFrame does it when it was not done before.
    void Prepare(const TBitmapInfoHeader* Picture);
    /// Full frames: the stream's format at Index becomes the DIB's header
    /// and colour table and its pixel rows go as one key frame at Index.
    /// Compressed: the picture goes through the compressor and each coded
    /// picture it hands back is written at its frame, flagged as key frame
    /// where the compressor made one; frames skipped stay on the picture
    /// before. A picture the compressor refuses (another size, an index
    /// that does not grow) raises "Can't compress".
    void WriteFrame(int32_t Index, const TBitmapInfoHeader* DIB);
    /// Writes the pictures the compressor still holds; nothing is
    /// compressed afterwards.
    void EndWrite();

    bool Compressed() const { return m_options.has_value(); }
    /// The compressor failed to open or refused a picture.
    bool CompressorFailed() const { return m_compressorFailed; }

private:
    /// "Stream not opened", a missing picture or one too large to write.
    void checkPicture(const TBitmapInfoHeader* Picture) const;
    void writePackets(std::vector<TAVIVideoPacket>& Packets);
    [[noreturn]] void compressorFailure(AVIRESULT Code);

    std::optional<TAVICompressOptions> m_options; ///< set when compressing
    std::unique_ptr<TAVIVideoEncoder> m_encoder;
    bool m_compressorFailed = false;
    bool m_ended = false;
};

class TMMAVIAudioWorker : public TMMAVIStreamWorker {
public:
    /// No SourceFormat raises "Need a valid source format". The stream's
    /// format is read at its start; a source that differs from it in tag,
    /// bits, channels or rate is kept for conversion.
    TMMAVIAudioWorker(TMMAVIStream* Stream, const WaveFormatBlock* SourceFormat);
    /// Ends a running write.
    ~TMMAVIAudioWorker() override;

    /// Ends a running write, then writes from sample Pos on. Converting,
    /// a conversion chain for BytesPerWrite source bytes a call is built;
    /// failing that, "Can't create audio compressor".
    void BeginWrite(int32_t Pos, int32_t BytesPerWrite);
    /// Writes Bytes of source data (converted when the formats differ) as
    /// one key-frame chunk at the position, which moves on by the samples
    /// written. Converting, the bytes that fill no whole block wait for the
    /// next call; a failing conversion raises "Can't convert audio
    /// compressor". Nothing for 0 bytes or while not writing.
    void Write(const void* Data, int32_t Bytes);
    /// Ends writing. Converting, what the converter still holds back of
    /// its output is written; source bytes that make no whole block are
    /// dropped.
    void EndWrite();

    bool Writing() const { return m_writing; }
    bool Converting() const { return m_converting; }
    /// The next sample to write.
    int32_t Position() const { return m_position; }
    /// The stream's format.
    const WaveFormatBlock& StreamFormat() const { return m_format; }

private:
    void writeConverted(int32_t Bytes);
    void writeChunk(const void* Data, int32_t Bytes);

    WaveFormatBlock m_format{};
    std::optional<WaveFormatBlock> m_sourceFormat; ///< set when it differs
    int32_t m_position = 0;
    PAcmConverter m_converter;
    bool m_writing = false;
    bool m_converting = false;
};

/// What the compression options dialog shows and changes: the streams with
/// their option records (changed in place on confirmation).
struct TAVISaveOptionsRequest {
    struct TEntry {
        TAVIStreamInfo Info;
        std::vector<uint8_t> StreamFormat; ///< the stream's own format at its start
        TAVICompressOptions* Options = nullptr;
    };
    uint32_t Flags = 0; ///< ICMF_CHOOSE_...
    std::vector<TEntry> Streams;
    TMMComponent* Owner = nullptr;
};

/// Shows the options dialog; true when the user confirmed (the options
/// then hold the choices). Main thread.
using TAVISaveOptionsHandler = std::function<bool(TAVISaveOptionsRequest& Request)>;
/// The window programs install their dialog; without one the defaults are
/// confirmed as they are. Returns the handler it replaces.
TAVISaveOptionsHandler SetAVISaveOptionsHandler(TAVISaveOptionsHandler Handler);

/// The sound formats a stream of Source may be written in: Source itself
/// first, then the PCM formats the conversion layer makes from it (8 and 16
/// bits, mono and stereo, 8000 to 48000 Hz), then the coded formats its
/// encoders write at those rates and channels (IMA and Microsoft ADPCM,
/// A-law, mu-law, GSM 6.10), each once.
std::vector<WaveFormatBlock> AVIAudioFormatChoices(const WaveFormatBlock& Source);

class TMMAVICompressor : public TMMComponent {
public:
    explicit TMMAVICompressor(TMMComponent* Owner = nullptr);
    ~TMMAVICompressor() override;

    bool ChooseKeyFrame = false;
    bool ChooseDataRate = false;
    bool ChoosePreview = false;
    /// Progress of a save (not used by the export; kept for the component's
    /// users).
    std::function<void(TObject* Sender, int32_t Percent, bool& Abort)> OnSave;

    /// Adds Stream (one reference more) with its default option record.
    void AddStream(TMMAVIStream* Stream);
    /// Shows the options dialog for every added stream; true when confirmed.
    bool Execute();
    /// The option record of stream I, null when out of range.
    TAVICompressOptions* GetOptions(int32_t I);
    int32_t StreamCount() const { return int32_t(m_streams.size()); }
    /// Releases the streams and frees the option records.
    void Clear();

private:
    std::vector<TMMAVIStream*> m_streams;
    std::vector<std::unique_ptr<TAVICompressOptions>> m_options;
};

enum TMMAccessMode { amRead, amWrite, amReadWrite };
enum TMMShareMode { smNone, smRead, smWrite, smReadWrite };

/// The open flags of the modes: read 0, write 1, read-write 2; exclusive
/// 0x10, deny write 0x20, deny read 0x30, deny none 0x40; create 0x1000.
uint32_t AVIOpenFlags(TMMAccessMode Access, TMMShareMode Share);

class TMMCustomAVIFile : public TMMComponent {
public:
    explicit TMMCustomAVIFile(TMMComponent* Owner = nullptr);
    /// Closes the file (errors are lost then).
    ~TMMCustomAVIFile() override;

    /// The file of the library; "File not opened" when none.
    const std::shared_ptr<TAVIFile>& GetHandle() const;
    bool IsOpen() const { return m_file != nullptr; }

    /// A new stream, added to the file's list and returned with one
    /// reference for the caller.
    TMMAVIStream* CreateStream(const TAVIStreamInfo& Info);
    /// "auds": scale and sample size nBlockAlign, rate nAvgBytesPerSec, and
    /// the format (18 + cbSize bytes) at the stream's start.
    TMMAVIStream* CreateAudioStream(const WaveFormatBlock& Format, const std::string& Name);
    /// "vids": scale 1, rate Rate (frames per second).
    TMMAVIStream* CreateVideoStream(int32_t Rate, const std::string& Name);
    void EndRecord();
    /// Releases the streams and finishes and closes the file; a failure of
    /// the finish (a write that failed earlier included) is raised after
    /// everything was released. A file named as temporary is deleted.
    void CloseFile();
    /// Releases the streams and closes the file, then removes it.
    void DiscardFile();
    /// The system's error number of the first write to the (last) file that
    /// failed; 0 when none did.
    int WriteError() const;

protected:
    void setFile(std::shared_ptr<TAVIFile> File, bool Temporary);
    std::shared_ptr<TAVIFile> m_file;
    std::vector<TMMAVIStream*> m_streams;

private:
    void releaseStreams();
    bool m_temporary = false;
    int m_writeError = 0; ///< of the file last closed
};

class TMMAVIFile : public TMMCustomAVIFile {
public:
    using TMMCustomAVIFile::TMMCustomAVIFile;

    const std::string& FileName() const { return m_fileName; }
    /// A different name closes the file first.
    void SetFileName(const std::string& Name);
    TMMAccessMode AccessMode = amReadWrite;
    TMMShareMode ShareMode = smNone;
    /// Opens FileName with the modes and create. This library writes only:
    /// read access is refused ("Unsupported").
    void OpenFile();

private:
    std::string m_fileName;
};

/// A sound stream of Format for the options dialog: a stream of a file
/// that exists only in memory. The caller holds one reference.
TMMAVIStream* CreateTempAudioStream(const WaveFormatBlock& Format);

} // namespace engine
