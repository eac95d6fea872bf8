#pragma once
// Our AVI file library: writes an AVI file of one or more streams on the
// RIFF layer. Streams are declared with their information record and
// format; chunks are written in the order they come, so a caller that
// writes each buffer's audio and then its frames gets an interleaved file.
//
// Layout: RIFF 'AVI ' (LIST hdrl: avih, one LIST strl per stream with strh,
// strf and strn; JUNK up to a reserved size), LIST movi with the chunks
// ("00db" for pictures, "01wb" for sound), idx1 with a key-frame flag per
// chunk. A file that grows past the RIFF size limit (1 GiB) continues in
// RIFF 'AVIX' parts and becomes an OpenDML file: each part's movi ends
// with a standard index per stream ("ix00", ...), the header area takes a
// super index per stream ("indx") and LIST odml with dmlh (all frames),
// and avih counts the frames of the first part only. The header is
// written last into the space reserved at the first chunk, so a stream's
// format may be set after other streams wrote data.
//
// Failures give the library's codes (AVIERR_...). After a failed write
// nothing more is written; closing then cuts the file back to its last
// whole picture (the last whole chunk when there is no picture stream) and
// patches the sizes in place, so readers see every picture up to there
// with its sound. The indexes of the part that failed cannot be written
// then; readers find those chunks by scanning.
//
// Threads: one thread at a time (the export's main thread).

#include "engine/riff_file.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// Result codes of the AVI library: 0 for success, else an error code with
/// the interface facility (0x8004 4000 + n) or, for an error number of the
/// system, 0x8007 0000 + the number.
using AVIRESULT = uint32_t;

constexpr AVIRESULT MakeAVIError(uint32_t Number) {
    return 0x80040000u | (0x4000u + Number);
}
inline constexpr AVIRESULT AVIERR_OK = 0;
inline constexpr AVIRESULT AVIERR_UNSUPPORTED = MakeAVIError(101);
inline constexpr AVIRESULT AVIERR_BADFORMAT = MakeAVIError(102);
inline constexpr AVIRESULT AVIERR_MEMORY = MakeAVIError(103);
inline constexpr AVIRESULT AVIERR_INTERNAL = MakeAVIError(104);
inline constexpr AVIRESULT AVIERR_BADFLAGS = MakeAVIError(105);
inline constexpr AVIRESULT AVIERR_BADPARAM = MakeAVIError(106);
inline constexpr AVIRESULT AVIERR_BADSIZE = MakeAVIError(107);
inline constexpr AVIRESULT AVIERR_BADHANDLE = MakeAVIError(108);
inline constexpr AVIRESULT AVIERR_FILEREAD = MakeAVIError(109);
inline constexpr AVIRESULT AVIERR_FILEWRITE = MakeAVIError(110);
inline constexpr AVIRESULT AVIERR_FILEOPEN = MakeAVIError(111);
inline constexpr AVIRESULT AVIERR_COMPRESSOR = MakeAVIError(112);
inline constexpr AVIRESULT AVIERR_NOCOMPRESSOR = MakeAVIError(113);
inline constexpr AVIRESULT AVIERR_READONLY = MakeAVIError(114);
inline constexpr AVIRESULT AVIERR_NODATA = MakeAVIError(115);
inline constexpr AVIRESULT AVIERR_BUFFERTOOSMALL = MakeAVIError(116);
inline constexpr AVIRESULT AVIERR_CANTCOMPRESS = MakeAVIError(117);
inline constexpr AVIRESULT AVIERR_USERABORT = MakeAVIError(198);
inline constexpr AVIRESULT AVIERR_ERROR = MakeAVIError(199);

/// The code of a system error number (errno).
constexpr AVIRESULT AVIErrorFromSystem(int Number) {
    return 0x80070000u | (static_cast<uint32_t>(Number) & 0xFFFFu);
}

inline constexpr FOURCC streamtypeVIDEO = MakeFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC streamtypeAUDIO = MakeFOURCC('a', 'u', 'd', 's');

/// Chunk flag of the indexes: the chunk can be decoded on its own.
inline constexpr uint32_t AVIIF_KEYFRAME = 0x10;

/// A stream's information record.
struct TAVIStreamInfo {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    uint32_t dwFlags = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwScale = 1;
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;
    uint32_t dwLength = 0; ///< filled in by the file from what was written
    uint32_t dwInitialFrames = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0xFFFFFFFF;
    uint32_t dwSampleSize = 0;
    int16_t rcFrame[4] = {0, 0, 0, 0}; ///< left, top, right, bottom
    std::string szName;                ///< at most 64 characters are kept
};

class TAVIFile {
public:
    /// The largest RIFF part: the first one and each 'AVIX' part.
    static constexpr int64_t DefaultRiffSizeLimit = int64_t{1} << 30;
    /// Parts a file may have (the entries of each super index).
    static constexpr int32_t MaxRiffParts = 256;
    /// Header room every stream's format gets: a DIB header with a full
    /// colour table. A format set after the file's first chunk must fit it.
    static constexpr int32_t ReservedFormatSize = 40 + 256 * 4;
    /// A stream's format may take at most this many bytes (a compressor's
    /// header with its codec data, set before the first chunk).
    static constexpr int32_t MaxFormatSize = 64 * 1024;
    /// Most streams a file holds.
    static constexpr int32_t MaxStreams = 16;

    /// Creates (or empties) the file for writing. AVIERR_FILEOPEN-style
    /// codes (the system's error number) when it cannot be created.
    static AVIRESULT Create(const std::filesystem::path& Path, std::shared_ptr<TAVIFile>& File);
    /// A file without a file on disk: streams and formats only, every write
    /// refused (AVIERR_READONLY). The options dialog's audio stream.
    static std::shared_ptr<TAVIFile> CreateDetached();

    /// Finishes the file when it was not closed (errors are lost then).
    ~TAVIFile();
    TAVIFile(const TAVIFile&) = delete;
    TAVIFile& operator=(const TAVIFile&) = delete;

    /// A new stream; Stream receives its number. Refused once chunks were
    /// written (AVIERR_UNSUPPORTED) and past MaxStreams.
    AVIRESULT CreateStream(const TAVIStreamInfo& Info, int32_t& Stream);
    int32_t StreamCount() const { return static_cast<int32_t>(m_streams.size()); }
    /// The stream's information with its length so far; false for no such stream.
    bool StreamInfo(int32_t Stream, TAVIStreamInfo& Info) const;
    /// First sample of a stream (always 0 here), -1 for no such stream.
    int32_t StreamStart(int32_t Stream) const;
    /// Samples written so far, -1 for no such stream.
    int64_t StreamLength(int32_t Stream) const;

    /// The format at Pos: before the stream's first chunk any format (at
    /// most MaxFormatSize bytes, ReservedFormatSize once the file holds
    /// chunks); later only the same bytes again. A picture stream without
    /// a handler of its own is stored with its format's compressor.
    AVIRESULT SetFormat(int32_t Stream, int32_t Pos, const void* Format, int32_t Size);
    /// Copies the format into Buffer (at most Size bytes) and sets Size to
    /// the format's size; a null Buffer only asks for the size.
    AVIRESULT ReadFormat(int32_t Stream, int32_t Pos, void* Buffer, int32_t& Size) const;

    /// Writes one chunk of Samples samples at Pos, the stream's end. A
    /// picture stream may skip ahead: the frames between become empty
    /// chunks (no picture change). Key frames are flagged in the indexes.
    AVIRESULT Write(int32_t Stream, int32_t Pos, const void* Data, int32_t Bytes, int32_t Samples,
                    bool KeyFrame);
    /// The end of a record: chunks are written as they come, so nothing
    /// needs doing.
    AVIRESULT EndRecord() const;

    /// Writes the indexes and the header and closes the file; after a
    /// failed write, finishes the file as far as it is whole (and still
    /// reports the failure). Nothing more is written afterwards.
    AVIRESULT Close();
    /// Closes and removes the file (an export that was cancelled).
    void Discard();
    bool IsOpen() const { return m_file != nullptr; }
    bool IsDetached() const { return m_detached; }
    /// A write failed: the file is finished up to its last whole picture.
    bool Failed() const { return m_failed; }
    /// The system's error number of the first write that failed (ENOSPC
    /// for one that reached the disk in part only); 0 while none did.
    int WriteError() const { return m_file && m_file->writeError() ? m_file->writeError() : m_writeError; }

    /// The RIFF part size (tests lower it to reach the OpenDML layout soon).
    int64_t RiffSizeLimit() const { return m_riffLimit; }
    void SetRiffSizeLimit(int64_t Bytes) { m_riffLimit = Bytes; }
    /// RIFF parts so far (1 until the file passes the limit).
    int32_t RiffParts() const { return m_parts; }

private:
    struct TSuperEntry {
        int64_t Offset = 0; ///< of the standard index chunk
        uint32_t Size = 0;  ///< of that chunk, header included
        uint32_t Duration = 0;
    };
    struct TStream {
        TAVIStreamInfo Info;
        std::vector<uint8_t> Format;
        int64_t FormatRoom = 0;      ///< header bytes reserved for the format
        int64_t Length = 0;          ///< samples written
        int64_t PartStartLength = 0; ///< Length when the current part began
        int64_t FirstPartLength = 0; ///< Length when the first part closed
        uint32_t MaxChunk = 0;
        int64_t Bytes = 0;
        std::vector<TSuperEntry> Super;
    };
    struct TChunk {
        int32_t Stream = 0;
        FOURCC Id = 0;
        int64_t Offset = 0; ///< of the chunk's header
        uint32_t Size = 0;
        int32_t Samples = 0;
        bool Key = false;
        int64_t End() const { return Offset + 8 + Size + (Size & 1); }
    };

    TAVIFile() = default;
    TStream* stream(int32_t Stream);
    const TStream* stream(int32_t Stream) const;
    /// The picture stream whose chunks mark the whole frames, or -1.
    int32_t frameStream() const;
    /// "00db", "01wb", ...: the stream's number and the kind of its data.
    FOURCC chunkId(int32_t Stream) const;

    AVIRESULT beginData();
    AVIRESULT writeChunk(int32_t Stream, const void* Data, uint32_t Bytes, int32_t Samples, bool Key);
    /// Bytes the indexes of the current part would take if it closed now.
    int64_t indexReserve(int64_t ExtraChunks) const;
    AVIRESULT nextPart();
    AVIRESULT writeStandardIndexes();
    AVIRESULT writeIdx1();
    /// Ends the current part's movi list (its indexes first when the file
    /// has several parts) and the part itself; the first part gets idx1.
    AVIRESULT closePart(bool StandardIndexes);
    AVIRESULT writeHeader();
    std::vector<uint8_t> buildHeader() const;
    AVIRESULT finish();
    void cutBackAfterFailure();
    AVIRESULT fail();
    int64_t headerReserve() const;

    std::unique_ptr<RiffFile> m_file;
    std::filesystem::path m_path;
    bool m_detached = false;
    bool m_failed = false;
    int m_writeError = 0;
    bool m_dataStarted = false;
    int64_t m_riffLimit = DefaultRiffSizeLimit;
    int64_t m_headerSpace = 0; ///< bytes from offset 12 to the first movi list
    int32_t m_parts = 0;
    RiffChunkInfo m_riff;   ///< the current RIFF part
    RiffChunkInfo m_movi;   ///< its movi list
    bool m_partClosed = false; ///< the current part's sizes and indexes are written
    bool m_hasIdx1 = false;    ///< the first part's idx1 was written
    std::vector<TStream> m_streams;
    std::vector<TChunk> m_chunks; ///< chunks of the current part
};

} // namespace engine
