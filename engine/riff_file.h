#pragma once
// RIFF chunk I/O: a buffered file (read, or create and write) or a read-only
// memory image, with chunk descent and ascent. Ascending out of a chunk that
// was created here writes its final size into its header and the pad byte
// that keeps the next chunk on an even offset.
//
// Every header read from outside is checked: a chunk header must lie wholly
// inside its parent and inside the file, reads never pass the end of the file
// or image, and a write that would take the file past its size limit (by
// default the largest size a RIFF header can describe) is refused without
// writing anything.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using FOURCC = uint32_t;

/// c0 in the lowest byte, c3 in the highest.
constexpr FOURCC MakeFOURCC(char c0, char c1, char c2, char c3) {
    return static_cast<FOURCC>(static_cast<uint8_t>(c0)) | static_cast<FOURCC>(static_cast<uint8_t>(c1)) << 8 |
           static_cast<FOURCC>(static_cast<uint8_t>(c2)) << 16 | static_cast<FOURCC>(static_cast<uint8_t>(c3)) << 24;
}

/// The first four characters of text, padded with blanks.
FOURCC StringToFOURCC(std::string_view text);
/// The four characters of a FOURCC (non-printable ones as '?').
std::string FOURCCToString(FOURCC id);

inline constexpr FOURCC FOURCC_RIFF = MakeFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = MakeFOURCC('L', 'I', 'S', 'T');
inline constexpr FOURCC FOURCC_WAVE = MakeFOURCC('W', 'A', 'V', 'E');
inline constexpr FOURCC FOURCC_fmt = MakeFOURCC('f', 'm', 't', ' ');
inline constexpr FOURCC FOURCC_data = MakeFOURCC('d', 'a', 't', 'a');
inline constexpr FOURCC FOURCC_fact = MakeFOURCC('f', 'a', 'c', 't');
inline constexpr FOURCC FOURCC_INFO = MakeFOURCC('I', 'N', 'F', 'O');
inline constexpr FOURCC FOURCC_DISP = MakeFOURCC('D', 'I', 'S', 'P');

/// One chunk. For RIFF and LIST chunks the data begin with the 4-byte form
/// type, which the size counts.
struct RiffChunkInfo {
    FOURCC ckid = 0;
    uint32_t cksize = 0;
    FOURCC fccType = 0;       // RIFF and LIST only
    int64_t dwDataOffset = 0; // file offset of the chunk's data
    uint32_t dwFlags = 0;     // RiffChunkCreated for chunks made by createChunk

    /// File offset just past the data (without the pad byte).
    int64_t dataEnd() const { return dwDataOffset + cksize; }
    /// File offset of the next chunk's header.
    int64_t nextChunk() const { return dataEnd() + (cksize & 1); }
};

inline constexpr uint32_t RiffChunkCreated = 0x1;

/// How descend() finds its chunk.
enum class RiffFind {
    Next,  // the chunk at the current position, whatever it is
    Chunk, // the first chunk with ckid
    Riff,  // the first RIFF chunk with fccType
    List,  // the first LIST chunk with fccType
};

class RiffFile {
public:
    /// Largest size of a file the RIFF header can describe.
    static constexpr int64_t MaxRiffFileSize = int64_t{0xFFFFFFFF} + 8;
    static constexpr int64_t DefaultBufferSize = 64 * 1024;

    /// Opens an existing file read-only; nullptr (errno set) on failure.
    static std::unique_ptr<RiffFile> openRead(const std::filesystem::path& path,
                                              int64_t bufferSize = DefaultBufferSize);
    /// Creates or truncates a file for reading and writing (a new file gets
    /// read and write for all, less the umask); nullptr (errno set) on failure.
    static std::unique_ptr<RiffFile> create(const std::filesystem::path& path,
                                            int64_t bufferSize = DefaultBufferSize);
    /// A read-only view of a memory image; the caller keeps the bytes alive.
    static std::unique_ptr<RiffFile> openMemory(const void* data, int64_t size);

    /// Writes what is buffered and closes; errors here are lost (call close()).
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    /// Bytes read (fewer at the end of the file, 0 there), or -1 on an error.
    int64_t read(void* buffer, int64_t bytes);
    /// Reads exactly `bytes` bytes; false when fewer are there.
    bool readExact(void* buffer, int64_t bytes);
    /// Writes all bytes (the count) or none (-1): read-only files and a
    /// refused size give -1. After a failed write only writes inside what is
    /// already on disk are taken (header patches), so a later write can never
    /// leave a hole of zeros in the file.
    int64_t write(const void* buffer, int64_t bytes);
    /// New position, or -1 (negative result, or an error). origin: SEEK_SET, SEEK_CUR, SEEK_END.
    int64_t seek(int64_t offset, int origin);
    int64_t tell() const { return m_pos; }
    /// Current end of the file, buffered writes included.
    int64_t size() const;

    /// Writes out buffered data; false on a write failure.
    bool flush();
    /// Flushes and closes; false when anything failed since opening.
    bool close();
    /// Cuts the file to `size` bytes (only shorter). Files only.
    bool truncate(int64_t size);
    /// Replaces the I/O buffer (0 = unbuffered). Flushes first.
    bool setBuffer(int64_t size);

    /// True once any write succeeded: the file needs finishing.
    bool written() const { return m_written; }
    /// True once a write reached the disk only in part or not at all.
    bool failed() const { return m_failed; }
    /// The system's error number of the first failed write (ENOSPC for a
    /// write that reached the disk in part only); 0 while none failed.
    int writeError() const { return m_writeError; }
    bool isMemory() const { return m_memory != nullptr; }

    /// Largest file size writes may reach (tests lower it to reach the limit quickly).
    int64_t sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(int64_t bytes) { m_sizeLimit = bytes; }

    /// Reads the chunk header at the current position (searching onward for
    /// Chunk/Riff/List) inside parent (nullptr: anywhere in the file). The
    /// header must lie wholly inside the parent and the file; the chunk's
    /// data may reach beyond (the caller decides). The form type of RIFF
    /// chunks and of LIST chunks of at least 4 bytes is read too. Leaves the position at
    /// the start of the data (after the form type). False when no such chunk.
    bool descend(RiffChunkInfo& ck, const RiffChunkInfo* parent, RiffFind find = RiffFind::Next);
    /// Leaves a chunk: for a created one writes its size (from the current
    /// position) and an odd size's pad byte; then stands at the next chunk.
    bool ascend(RiffChunkInfo& ck);
    /// Writes a chunk header at the current position: ck.ckid and ck.cksize,
    /// or "RIFF"/"LIST" with ck.fccType when `form` is Riff or List. Marks ck
    /// created and stands at the start of its data.
    bool createChunk(RiffChunkInfo& ck, RiffFind form = RiffFind::Next);

private:
    RiffFile() = default;
    bool readHeader(RiffChunkInfo& ck, int64_t limit);
    bool fillReadBuffer();
    /// Writes the buffered bytes and then Bytes of Data, as far as they fit
    /// whole pages; the rest stays buffered.
    bool writeThrough(const uint8_t* Data, int64_t Bytes);
    /// Writes First and then Second at Offset; false (failed()) when not all
    /// of them reached the file.
    bool writeOut(const void* First, int64_t FirstBytes, const void* Second, int64_t SecondBytes,
                  int64_t Offset);

    int m_fd = -1;
    const uint8_t* m_memory = nullptr;
    int64_t m_memorySize = 0;
    bool m_writable = false;

    int64_t m_pos = 0;
    int64_t m_diskSize = 0; // bytes on disk
    std::vector<uint8_t> m_buffer;
    int64_t m_bufferStart = 0; // file offset of m_buffer[0]
    int64_t m_readLength = 0;  // valid read bytes in the buffer
    int64_t m_writeLength = 0; // pending write bytes in the buffer
    bool m_written = false;
    bool m_failed = false;
    int m_writeError = 0;
    int64_t m_sizeLimit = MaxRiffFileSize;
};

} // namespace engine
