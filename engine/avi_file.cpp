/*
 * Writes an AVI file in one pass and can grow it into OpenDML parts. Streams are declared and
 * given formats first. The first Write fixes the header layout: it reserves the header area as one
 * JUNK chunk after the RIFF AVI header and opens the movi list. Each Write appends one chunk and
 * records its place in m_chunks. When a chunk and the indexes to close its part would pass
 * m_riffLimit, nextPart closes the part with a standard index per stream (plus idx1 in the first
 * part) and opens an AVIX part. Close finishes the last part and writes buildHeader's output over
 * the reserved area. After a write failure, Close cuts the file back to whole chunks first. A
 * detached file only holds stream information and formats.
 */
#include "engine/avi_file.h"

#include "engine/mm_stream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace engine {

namespace {

constexpr FOURCC formtypeAVI = MakeFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC formtypeAVIX = MakeFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC listtypeHDRL = MakeFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC listtypeSTRL = MakeFOURCC('s', 't', 'r', 'l');
constexpr FOURCC listtypeMOVI = MakeFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC listtypeODML = MakeFOURCC('o', 'd', 'm', 'l');
constexpr FOURCC ckidAVIMAINHDR = MakeFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC ckidSTREAMHEADER = MakeFOURCC('s', 't', 'r', 'h');
constexpr FOURCC ckidSTREAMFORMAT = MakeFOURCC('s', 't', 'r', 'f');
constexpr FOURCC ckidSTREAMNAME = MakeFOURCC('s', 't', 'r', 'n');
constexpr FOURCC ckidSUPERINDEX = MakeFOURCC('i', 'n', 'd', 'x');
constexpr FOURCC ckidODMLHEADER = MakeFOURCC('d', 'm', 'l', 'h');
constexpr FOURCC ckidAVIINDEX = MakeFOURCC('i', 'd', 'x', '1');
constexpr FOURCC ckidJUNK = MakeFOURCC('J', 'U', 'N', 'K');

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIF_TRUSTCKTYPE = 0x800;

// Index types: 0 marks the super index in the header's indx chunk, and 1 marks a standard ix##
// index of chunks.
constexpr uint8_t AVI_INDEX_OF_INDEXES = 0x00;
constexpr uint8_t AVI_INDEX_OF_CHUNKS = 0x01;
/// Size bit of a standard index entry: the chunk is no key frame.
constexpr uint32_t IndexNotKeyFrame = 0x80000000u;

// Body sizes of the chunks without their 8-byte headers; headerReserve and indexReserve add those
// headers themselves.
constexpr int32_t MainHeaderBytes = 56;
constexpr int32_t StreamHeaderBytes = 56;
constexpr int32_t IndexHeaderBytes = 24;
constexpr int32_t SuperEntryBytes = 16;
constexpr int32_t StandardEntryBytes = 8;
constexpr int32_t Idx1EntryBytes = 16;
// The dmlh body: a 4-byte total frame count followed by zeros.
constexpr int32_t OdmlHeaderBytes = 248;
// CreateStream truncates names to this many bytes.
constexpr size_t MaxNameLength = 64;

// RIFF chunks are padded to even lengths. For example, 5 becomes 6 and 6 stays 6.
int64_t padded(int64_t Bytes) { return Bytes + (Bytes & 1); }

/// A block of chunks built in memory (the header area and the indexes).
class ChunkBytes {
public:
    // The writers store little-endian values, low byte first.
    void u8(uint8_t v) { m_b.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_b.insert(m_b.end(), b, b + n);
    }
    void zeros(size_t n) { m_b.insert(m_b.end(), n, 0); }
    /// Opens a chunk; returns where its size goes.
    size_t begin(FOURCC Id) {
        u32(Id);
        const size_t at = m_b.size();
        u32(0);
        return at;
    }
    size_t beginList(FOURCC Type) {
        const size_t at = begin(FOURCC_LIST);
        u32(Type);
        return at;
    }
    /// Closes the chunk opened at At: its size, and a pad byte after an odd one.
    void end(size_t At) {
        // The size counts the bytes after the size field. For example, a chunk with its size field
        // at 4 and 5 body bytes ends at 13, so the size is 13 - 4 - 4 = 5. The pad byte that
        // follows is not counted.
        const auto size = uint32_t(m_b.size() - At - 4);
        putLE32(m_b.data() + At, size);
        if (size & 1)
            u8(0);
    }
    const std::vector<uint8_t>& data() const { return m_b; }
    size_t size() const { return m_b.size(); }

private:
    std::vector<uint8_t> m_b;
};

// The width comes from byte 4 of the bitmap header, the height from byte 8 and the compression
// from byte 16. A format too short for the field gives 0.
int32_t dibWidth(const std::vector<uint8_t>& Format) {
    return Format.size() >= 12 ? int32_t(getLE32(Format.data() + 4)) : 0;
}
int32_t dibHeight(const std::vector<uint8_t>& Format) {
    if (Format.size() < 12)
        return 0;
    // The height is taken as its magnitude in 64 bits, so -2147483648 becomes 2147483648 and is
    // then capped to 2147483647.
    const auto h = int64_t(int32_t(getLE32(Format.data() + 8)));
    return int32_t(std::min<int64_t>(h < 0 ? -h : h, std::numeric_limits<int32_t>::max()));
}
uint32_t dibCompression(const std::vector<uint8_t>& Format) {
    return Format.size() >= 20 ? getLE32(Format.data() + 16) : 0;
}

} // namespace

AVIRESULT TAVIFile::Create(const std::filesystem::path& Path, std::shared_ptr<TAVIFile>& File) {
    File.reset();
    auto riff = RiffFile::create(Path);
    // errno may be zero here, in which case EIO is reported instead.
    if (!riff)
        return AVIErrorFromSystem(errno ? errno : EIO);
    // OpenDML files pass the size a single RIFF header can describe.
    riff->setSizeLimit(std::numeric_limits<int64_t>::max());
    // The constructor is reached only through Create and CreateDetached.
    File.reset(new TAVIFile);
    File->m_file = std::move(riff);
    File->m_path = Path;
    return AVIERR_OK;
}

std::shared_ptr<TAVIFile> TAVIFile::CreateDetached() {
    std::shared_ptr<TAVIFile> file(new TAVIFile);
    // A detached file has no RiffFile; Write refuses it and Close only clears its streams.
    file->m_detached = true;
    return file;
}

TAVIFile::~TAVIFile() {
    Close();
}

TAVIFile::TStream* TAVIFile::stream(int32_t Stream) {
    // Out-of-range indexes give null, which callers report as a bad handle.
    return Stream >= 0 && Stream < StreamCount() ? &m_streams[size_t(Stream)] : nullptr;
}

const TAVIFile::TStream* TAVIFile::stream(int32_t Stream) const {
    return Stream >= 0 && Stream < StreamCount() ? &m_streams[size_t(Stream)] : nullptr;
}

int32_t TAVIFile::frameStream() const {
    // The first video stream; its pictures drive the main header and the cut after a failure.
    for (int32_t i = 0; i < StreamCount(); ++i)
        if (m_streams[size_t(i)].Info.fccType == streamtypeVIDEO)
            return i;
    return -1;
}

FOURCC TAVIFile::chunkId(int32_t Stream) const {
    const TStream& s = m_streams[size_t(Stream)];
    // Audio is "wb", uncompressed video "db" and everything else "dc", after two decimal digits of
    // the stream number. For example, stream 1 audio gives "01wb".
    const char* kind = "dc";
    if (s.Info.fccType == streamtypeAUDIO)
        kind = "wb";
    else if (s.Info.fccType == streamtypeVIDEO && dibCompression(s.Format) == 0)
        kind = "db"; // uncompressed pictures
    return MakeFOURCC(char('0' + Stream / 10), char('0' + Stream % 10), kind[0], kind[1]);
}

AVIRESULT TAVIFile::CreateStream(const TAVIStreamInfo& Info, int32_t& Stream) {
    Stream = -1;
    if (!m_detached && !m_file)
        return AVIERR_BADHANDLE;
    // Streams are fixed once the first Write has laid out the header.
    if (m_dataStarted || StreamCount() >= MaxStreams)
        return AVIERR_UNSUPPORTED;
    if (Info.dwScale == 0 || Info.dwRate == 0)
        return AVIERR_BADPARAM;
    TStream s;
    s.Info = Info;
    // The length counts only samples actually written.
    s.Info.dwLength = 0;
    if (s.Info.szName.size() > MaxNameLength)
        s.Info.szName.resize(MaxNameLength);
    // A name ends at its first zero byte, as the header stores it.
    s.Info.szName = s.Info.szName.substr(0, s.Info.szName.find('\0'));
    m_streams.push_back(std::move(s));
    Stream = StreamCount() - 1;
    return AVIERR_OK;
}

bool TAVIFile::StreamInfo(int32_t Stream, TAVIStreamInfo& Info) const {
    const TStream* s = stream(Stream);
    if (!s)
        return false;
    Info = s->Info;
    // The length is capped to 32 bits. An unset suggested buffer size reports the largest chunk so
    // far.
    Info.dwLength = uint32_t(std::min<int64_t>(s->Length, UINT32_MAX));
    if (Info.dwSuggestedBufferSize == 0)
        Info.dwSuggestedBufferSize = s->MaxChunk;
    return true;
}

int32_t TAVIFile::StreamStart(int32_t Stream) const {
    return stream(Stream) ? 0 : -1;
}

int64_t TAVIFile::StreamLength(int32_t Stream) const {
    const TStream* s = stream(Stream);
    return s ? s->Length : -1;
}

AVIRESULT TAVIFile::SetFormat(int32_t Stream, int32_t Pos, const void* Format, int32_t Size) {
    TStream* s = stream(Stream);
    if (!s)
        return AVIERR_BADHANDLE;
    if (!Format || Size <= 0 || Pos < 0)
        return AVIERR_BADPARAM;
    if (Size > MaxFormatSize)
        return AVIERR_BADSIZE;
    const auto* bytes = static_cast<const uint8_t*>(Format);
    // A format can be replaced only while its stream is empty and Pos is 0. After data has started
    // it must also fit the room beginData reserved for it.
    if (s->Length == 0 && Pos == 0) {
        // The header area was laid out at the first chunk of the file.
        if (m_dataStarted && Size > s->FormatRoom)
            return AVIERR_BADSIZE;
        s->Format.assign(bytes, bytes + Size);
        return AVIERR_OK;
    }
    // Once the stream holds data its format stays: the file has one.
    if (s->Format.size() == size_t(Size) && std::memcmp(s->Format.data(), bytes, size_t(Size)) == 0)
        return AVIERR_OK;
    return AVIERR_UNSUPPORTED;
}

AVIRESULT TAVIFile::ReadFormat(int32_t Stream, int32_t Pos, void* Buffer, int32_t& Size) const {
    const TStream* s = stream(Stream);
    if (!s)
        return AVIERR_BADHANDLE;
    if (Pos < 0)
        return AVIERR_BADPARAM;
    if (s->Format.empty())
        return AVIERR_NODATA;
    // At most Size bytes are copied, and Size then returns the whole format's size; a null Buffer
    // only asks for the size.
    if (Buffer && Size > 0)
        std::memcpy(Buffer, s->Format.data(), std::min<size_t>(size_t(Size), s->Format.size()));
    Size = int32_t(s->Format.size());
    return AVIERR_OK;
}

AVIRESULT TAVIFile::EndRecord() const {
    return m_detached || m_file ? AVIERR_OK : AVIERR_BADHANDLE;
}

// ---------------------------------------------------------------------------
// Writing chunks

int64_t TAVIFile::headerReserve() const {
    // Covers the hdrl list header (12) and avih. Each stream adds strl, strh, strf at FormatRoom,
    // a full super index of MaxRiffParts entries and strn. Then come odml with dmlh and the
    // trailing JUNK header. indx and odml are reserved even if the file stays one part, since the
    // part count is unknown when the area is laid out.
    int64_t bytes = 12 + 8 + MainHeaderBytes;
    for (const TStream& s : m_streams) {
        bytes += 12;                                             // LIST strl
        bytes += 8 + StreamHeaderBytes;                          // strh
        bytes += 8 + padded(s.FormatRoom);                       // strf
        bytes += 8 + IndexHeaderBytes + int64_t{SuperEntryBytes} * MaxRiffParts;         // indx
        // The name's bytes plus its terminating zero, padded.
        bytes += 8 + padded(int64_t(s.Info.szName.size()) + 1);                          // strn
    }
    bytes += 12 + 8 + OdmlHeaderBytes; // LIST odml, dmlh
    return bytes + 8;                  // the JUNK chunk behind the header
}

AVIRESULT TAVIFile::fail() {
    // The first file error is kept. m_failed makes later Writes fail and makes Close cut the file
    // back.
    if (m_writeError == 0 && m_file)
        m_writeError = m_file->writeError();
    m_failed = true;
    return AVIERR_FILEWRITE;
}

AVIRESULT TAVIFile::beginData() {
    // Each stream gets room for at least ReservedFormatSize bytes, so SetFormat on a still-empty
    // stream can grow its format later.
    for (TStream& s : m_streams)
        s.FormatRoom = std::max<int64_t>(ReservedFormatSize, int64_t(s.Format.size()));
    m_headerSpace = headerReserve();
    m_riff = RiffChunkInfo{};
    m_riff.fccType = formtypeAVI;
    // Rewinding to 0 puts the RIFF AVI header at the start; the header area then starts at offset
    // 12, where writeHeader puts it.
    if (m_file->seek(0, SEEK_SET) != 0 || !m_file->createChunk(m_riff, RiffFind::Riff))
        return fail();
    // The header area is written last; until then it is one JUNK chunk.
    std::vector<uint8_t> junk(size_t(m_headerSpace), 0);
    // The JUNK chunk's size excludes its own 8-byte header.
    putLE32(junk.data(), ckidJUNK);
    putLE32(junk.data() + 4, uint32_t(m_headerSpace - 8));
    if (m_file->write(junk.data(), int64_t(junk.size())) != int64_t(junk.size()))
        return fail();
    m_movi = RiffChunkInfo{};
    m_movi.fccType = listtypeMOVI;
    if (!m_file->createChunk(m_movi, RiffFind::List) || !m_file->flush())
        return fail();
    // From here on CreateStream is refused and formats must fit FormatRoom.
    m_dataStarted = true;
    m_parts = 1;
    m_chunks.clear();
    return AVIERR_OK;
}

int64_t TAVIFile::indexReserve(int64_t ExtraChunks) const {
    // The bytes needed to close the current part if it held ExtraChunks more chunks. Each stream
    // adds an ix header of 32 bytes and each chunk adds 8; the first part adds idx1's 8 plus 16
    // per chunk. For example, 2 streams and 100 chunks in part one need 64 + 800 + 1608 = 2472
    // bytes.
    const int64_t chunks = int64_t(m_chunks.size()) + ExtraChunks;
    int64_t bytes = StreamCount() * int64_t{8 + IndexHeaderBytes} + chunks * StandardEntryBytes;
    if (m_parts == 1)
        bytes += 8 + chunks * Idx1EntryBytes;
    return bytes;
}

AVIRESULT TAVIFile::Write(int32_t Stream, int32_t Pos, const void* Data, int32_t Bytes, int32_t Samples,
                          bool KeyFrame) {
    if (m_detached)
        return AVIERR_READONLY;
    if (!m_file)
        return AVIERR_BADHANDLE;
    TStream* s = stream(Stream);
    if (!s)
        return AVIERR_BADHANDLE;
    // Positions never go back; only video may jump ahead.
    if (Bytes < 0 || Samples < 0 || (Bytes > 0 && !Data) || Pos < s->Length)
        return AVIERR_BADPARAM;
    if (Pos > s->Length && s->Info.fccType != streamtypeVIDEO)
        return AVIERR_BADPARAM;
    if (m_failed)
        return AVIERR_FILEWRITE;
    if (!m_dataStarted) {
        // The first Write lays out the header area and opens the first part.
        if (const AVIRESULT r = beginData(); r != AVIERR_OK)
            return r;
    }
    // Frames skipped by the caller stay on the previous picture.
    while (s->Length < Pos)
        if (const AVIRESULT r = writeChunk(Stream, nullptr, 0, 1, false); r != AVIERR_OK)
            return r;
    return writeChunk(Stream, Data, uint32_t(Bytes), Samples, KeyFrame);
}

AVIRESULT TAVIFile::writeChunk(int32_t Stream, const void* Data, uint32_t Bytes, int32_t Samples, bool Key) {
    // Bytes of the part so far, counted from its RIFF header. A new part starts only when the part
    // already holds chunks, so a single oversized chunk still goes into an empty part.
    const int64_t partBytes = m_file->tell() - (m_riff.dwDataOffset - 8);
    if (!m_chunks.empty() && partBytes + 8 + padded(Bytes) + indexReserve(1) > m_riffLimit)
        if (const AVIRESULT r = nextPart(); r != AVIERR_OK)
            return r;
    TChunk chunk;
    chunk.Stream = Stream;
    chunk.Id = chunkId(Stream);
    // The offset of the chunk's own header; index entries add 8 to reach its data.
    chunk.Offset = m_file->tell();
    chunk.Size = Bytes;
    chunk.Samples = Samples;
    chunk.Key = Key;
    uint8_t header[8];
    putLE32(header, chunk.Id);
    putLE32(header + 4, Bytes);
    const uint8_t pad = 0;
    // An odd chunk gets a zero pad byte, so the next chunk starts on an even offset.
    if (m_file->write(header, 8) != 8 || (Bytes > 0 && m_file->write(Data, Bytes) != int64_t(Bytes)) ||
        ((Bytes & 1) && m_file->write(&pad, 1) != 1))
        return fail();
    // The chunk is recorded only after all its bytes are written.
    m_chunks.push_back(chunk);
    TStream& s = m_streams[size_t(Stream)];
    s.Length += Samples;
    s.Bytes += Bytes;
    // The largest chunk feeds suggested buffer sizes in the header.
    s.MaxChunk = std::max(s.MaxChunk, Bytes);
    return AVIERR_OK;
}

AVIRESULT TAVIFile::writeStandardIndexes() {
    // Offsets count from the part's RIFF header, so they fit 32 bits
    // however far into the file the part lies.
    const int64_t base = m_riff.dwDataOffset - 8;
    std::vector<TSuperEntry> entries(m_streams.size());
    for (int32_t i = 0; i < StreamCount(); ++i) {
        uint32_t count = 0;
        int64_t duration = 0;
        // Streams without chunks in this part get neither an ix chunk nor a super index entry.
        for (const TChunk& c : m_chunks)
            if (c.Stream == i) {
                ++count;
                duration += c.Samples;
            }
        if (count == 0)
            continue;
        ChunkBytes ix;
        const size_t at = ix.begin(MakeFOURCC('i', 'x', char('0' + i / 10), char('0' + i % 10)));
        ix.u16(2); // longs per entry
        ix.u8(0);  // sub type
        ix.u8(AVI_INDEX_OF_CHUNKS);
        ix.u32(count);
        ix.u32(chunkId(i));
        // The base offset, then a reserved 32-bit field.
        ix.u64(uint64_t(base));
        ix.u32(0);
        for (const TChunk& c : m_chunks)
            if (c.Stream == i) {
                // For example, with the part starting at 0x40000000 and a chunk header at
                // 0x40001000, the entry is 0x1008.
                ix.u32(uint32_t(c.Offset + 8 - base)); // the chunk's data
                ix.u32(c.Size | (c.Key ? 0 : IndexNotKeyFrame));
            }
        ix.end(at);
        // Each super index entry holds the ix chunk's file offset, its size and the samples it
        // covers.
        entries[size_t(i)] = {m_file->tell(), uint32_t(ix.size()), uint32_t(duration)};
        if (m_file->write(ix.data().data(), int64_t(ix.size())) != int64_t(ix.size()))
            return fail();
    }
    // Super entries are appended only after every ix chunk is written.
    for (int32_t i = 0; i < StreamCount(); ++i)
        if (entries[size_t(i)].Size > 0)
            m_streams[size_t(i)].Super.push_back(entries[size_t(i)]);
    return AVIERR_OK;
}

AVIRESULT TAVIFile::writeIdx1() {
    ChunkBytes idx;
    const size_t at = idx.begin(ckidAVIINDEX);
    for (const TChunk& c : m_chunks) {
        idx.u32(c.Id);
        idx.u32(c.Key ? AVIIF_KEYFRAME : 0);
        // For example, with the movi type field at 0x800 and a chunk at 0x804, the offset is 4.
        idx.u32(uint32_t(c.Offset - m_movi.dwDataOffset)); // from the list's type
        idx.u32(c.Size);
    }
    idx.end(at);
    if (m_file->write(idx.data().data(), int64_t(idx.size())) != int64_t(idx.size()))
        return fail();
    // The header then sets AVIF_HASINDEX.
    m_hasIdx1 = true;
    return AVIERR_OK;
}

AVIRESULT TAVIFile::closePart(bool StandardIndexes) {
    // Standard indexes go inside movi before it is closed; idx1 follows movi within the first
    // RIFF. Ascending the RIFF closes the part.
    if (StandardIndexes)
        if (const AVIRESULT r = writeStandardIndexes(); r != AVIERR_OK)
            return r;
    if (!m_file->ascend(m_movi))
        return fail();
    if (m_parts == 1)
        if (const AVIRESULT r = writeIdx1(); r != AVIERR_OK)
            return r;
    if (!m_file->ascend(m_riff))
        return fail();
    m_partClosed = true;
    return AVIERR_OK;
}

AVIRESULT TAVIFile::nextPart() {
    // The super indexes have room for MaxRiffParts parts; the file stays
    // whole as it is and takes nothing more.
    if (m_parts >= MaxRiffParts)
        return AVIERR_BADSIZE;
    if (const AVIRESULT r = closePart(true); r != AVIERR_OK)
        return r;
    // Part one's lengths are kept for the main header, which counts only the first RIFF.
    if (m_parts == 1)
        for (TStream& s : m_streams)
            s.FirstPartLength = s.Length;
    RiffChunkInfo riff;
    riff.fccType = formtypeAVIX;
    RiffChunkInfo movi;
    movi.fccType = listtypeMOVI;
    if (!m_file->createChunk(riff, RiffFind::Riff) || !m_file->createChunk(movi, RiffFind::List))
        return fail();
    m_riff = riff;
    m_movi = movi;
    ++m_parts;
    m_partClosed = false;
    m_chunks.clear();
    // cutBackAfterFailure recounts lengths from these starting values.
    for (TStream& s : m_streams)
        s.PartStartLength = s.Length;
    return AVIERR_OK;
}

// ---------------------------------------------------------------------------
// The header

std::vector<uint8_t> TAVIFile::buildHeader() const {
    // indx and odml are written only for files of more than one part.
    const bool openDML = m_parts > 1;
    const int32_t frames = frameStream();
    const TStream* video = frames >= 0 ? &m_streams[size_t(frames)] : nullptr;

    uint32_t suggested = 0;
    double bytesPerSecond = 0;
    for (const TStream& s : m_streams) {
        // Suggested buffer size is the largest chunk plus its 8-byte header. The data rate sums
        // each stream's bytes over its duration of Length * dwScale / dwRate seconds. For example,
        // 1000000 bytes in 250 frames at 25/1 gives 100000 bytes per second.
        suggested = std::max(suggested, s.MaxChunk + 8);
        if (s.Length > 0)
            bytesPerSecond += double(s.Bytes) * s.Info.dwRate / (double(s.Info.dwScale) * double(s.Length));
    }

    ChunkBytes h;
    const size_t hdrl = h.beginList(listtypeHDRL);
    const size_t avih = h.begin(ckidAVIMAINHDR);
    // Microseconds per frame. For example, a scale of 1 and a rate of 25 give 40000.
    h.u32(video ? uint32_t(std::lround(1e6 * video->Info.dwScale / video->Info.dwRate)) : 0);
    h.u32(uint32_t(std::min(bytesPerSecond, double(UINT32_MAX))));
    h.u32(0); // padding granularity
    h.u32((m_hasIdx1 ? AVIF_HASINDEX : 0) | AVIF_ISINTERLEAVED | AVIF_TRUSTCKTYPE);
    // An OpenDML file's main header counts only part one's frames; dmlh holds the total.
    const int64_t firstFrames = video ? (openDML ? video->FirstPartLength : video->Length) : 0;
    h.u32(uint32_t(std::min<int64_t>(firstFrames, UINT32_MAX)));
    h.u32(0); // initial frames
    h.u32(uint32_t(m_streams.size()));
    h.u32(suggested);
    h.u32(video ? uint32_t(dibWidth(video->Format)) : 0);
    h.u32(video ? uint32_t(dibHeight(video->Format)) : 0);
    h.zeros(16);
    h.end(avih);

    for (int32_t i = 0; i < StreamCount(); ++i) {
        const TStream& s = m_streams[size_t(i)];
        const size_t strl = h.beginList(listtypeSTRL);
        const size_t strh = h.begin(ckidSTREAMHEADER);
        h.u32(s.Info.fccType);
        // A compressed picture stream names its compressor.
        h.u32(s.Info.fccHandler == 0 && s.Info.fccType == streamtypeVIDEO ? dibCompression(s.Format)
                                                                          : s.Info.fccHandler);
        h.u32(s.Info.dwFlags);
        h.u16(s.Info.wPriority);
        h.u16(s.Info.wLanguage);
        h.u32(s.Info.dwInitialFrames);
        h.u32(s.Info.dwScale);
        h.u32(s.Info.dwRate);
        h.u32(s.Info.dwStart);
        h.u32(uint32_t(std::min<int64_t>(s.Length, UINT32_MAX)));
        h.u32(s.Info.dwSuggestedBufferSize ? s.Info.dwSuggestedBufferSize : s.MaxChunk);
        h.u32(s.Info.dwQuality);
        h.u32(s.Info.dwSampleSize);
        int16_t frame[4] = {s.Info.rcFrame[0], s.Info.rcFrame[1], s.Info.rcFrame[2], s.Info.rcFrame[3]};
        // A frame rectangle with both right and bottom at zero takes the picture's size, capped to
        // int16.
        if (s.Info.fccType == streamtypeVIDEO && frame[2] == 0 && frame[3] == 0) {
            frame[2] = int16_t(std::min(dibWidth(s.Format), 32767));
            frame[3] = int16_t(std::min(dibHeight(s.Format), 32767));
        }
        for (const int16_t v : frame)
            h.u16(uint16_t(v));
        h.end(strh);

        const size_t strf = h.begin(ckidSTREAMFORMAT);
        h.bytes(s.Format.data(), s.Format.size());
        h.end(strf);

        if (openDML) {
            const size_t indx = h.begin(ckidSUPERINDEX);
            // The super index has MaxRiffParts entries, filled with zeros past the used ones, so
            // it matches the space headerReserve counted.
            h.u16(4); // longs per entry
            h.u8(0);
            h.u8(AVI_INDEX_OF_INDEXES);
            h.u32(uint32_t(s.Super.size()));
            h.u32(chunkId(i));
            // Reserved fields.
            h.zeros(12);
            for (const TSuperEntry& e : s.Super) {
                h.u64(uint64_t(e.Offset));
                h.u32(e.Size);
                h.u32(e.Duration);
            }
            h.zeros(size_t(SuperEntryBytes) * size_t(MaxRiffParts - int32_t(s.Super.size())));
            h.end(indx);
        }

        const size_t strn = h.begin(ckidSTREAMNAME);
        h.bytes(s.Info.szName.data(), s.Info.szName.size());
        h.u8(0);
        h.end(strn);
        h.end(strl);
    }

    if (openDML) {
        const size_t odml = h.beginList(listtypeODML);
        const size_t dmlh = h.begin(ckidODMLHEADER);
        // The total frame count of every part.
        h.u32(uint32_t(std::min<int64_t>(video ? video->Length : 0, UINT32_MAX)));
        h.zeros(OdmlHeaderBytes - 4);
        h.end(dmlh);
        h.end(odml);
    }
    h.end(hdrl);
    return h.data();
}

AVIRESULT TAVIFile::writeHeader() {
    std::vector<uint8_t> header = buildHeader();
    // The rest of the reserved area stays one JUNK chunk, so the movi list
    // keeps its place.
    if (int64_t(header.size()) + 8 > m_headerSpace)
        return AVIERR_INTERNAL;
    // For example, a 4096-byte area with a 3000-byte header leaves a JUNK chunk of 1088 bytes.
    const int64_t junk = m_headerSpace - int64_t(header.size()) - 8;
    uint8_t junkHeader[8];
    putLE32(junkHeader, ckidJUNK);
    putLE32(junkHeader + 4, uint32_t(junk));
    header.insert(header.end(), junkHeader, junkHeader + 8);
    header.resize(size_t(m_headerSpace), 0);
    // Offset 12 is just past the RIFF header and its form type.
    if (m_file->seek(12, SEEK_SET) != 12 || m_file->write(header.data(), int64_t(header.size())) != int64_t(header.size()))
        return fail();
    return AVIERR_OK;
}

// ---------------------------------------------------------------------------
// Closing

AVIRESULT TAVIFile::finish() {
    // A file closed without any Write still gets a header and an empty movi list.
    if (!m_dataStarted)
        if (const AVIRESULT r = beginData(); r != AVIERR_OK)
            return r;
    // A single part ends with idx1 only; later parts close with standard indexes.
    if (!m_partClosed)
        if (const AVIRESULT r = closePart(m_parts > 1); r != AVIERR_OK)
            return r;
    if (const AVIRESULT r = writeHeader(); r != AVIERR_OK)
        return r;
    return m_file->flush() ? AVIERR_OK : fail();
}

void TAVIFile::cutBackAfterFailure() {
    // Flushing first makes the size on disk include every buffered write.
    m_file->flush();
    const int64_t onDisk = m_file->size();
    // Without the movi list's type on disk, no part of the file is kept.
    if (!m_dataStarted || onDisk < m_movi.dwDataOffset + 4) {
        // Not even the header reached the disk: nothing of it is readable.
        m_file->truncate(0);
        return;
    }
    // If the current part closed completely, only what followed it is dropped.
    if (m_partClosed && onDisk >= m_riff.nextChunk()) {
        // The failure came after the part was whole (starting the next one).
        m_file->truncate(m_riff.nextChunk());
        return;
    }
    // The part's last whole picture (or, without pictures, its last whole
    // chunk) ends what stays.
    const int32_t frames = frameStream();
    int64_t cut = -1;
    // Only chunks whose End lies on disk count; with a video stream, only its chunks can end what
    // stays.
    for (const TChunk& c : m_chunks)
        if (c.End() <= onDisk && (frames < 0 || c.Stream == frames))
            cut = c.End();
    // A later part with no whole chunk is removed from its RIFF header on. The first part instead
    // keeps an empty movi list.
    const bool dropPart = cut < 0 && m_parts > 1;
    if (dropPart)
        cut = m_riff.dwDataOffset - 8; // the part goes; the parts before are whole
    else if (cut < 0)
        cut = m_movi.dwDataOffset + 4;
    m_file->truncate(cut);
    // Chunks past the cut are forgotten. Lengths are recounted from the part's starting values,
    // and super entries pointing at or past the cut are removed.
    std::erase_if(m_chunks, [cut](const TChunk& c) { return c.End() > cut; });
    for (int32_t i = 0; i < StreamCount(); ++i) {
        TStream& s = m_streams[size_t(i)];
        s.Length = s.PartStartLength;
        for (const TChunk& c : m_chunks)
            if (c.Stream == i)
                s.Length += c.Samples;
        std::erase_if(s.Super, [cut](const TSuperEntry& e) { return e.Offset >= cut; });
    }
    if (dropPart) {
        // The previous part was closed whole, so the file ends there and finish has nothing to
        // close.
        --m_parts;
        m_chunks.clear();
        m_partClosed = true;
        return;
    }
    // The part's lists end at the cut; their sizes are patched in place,
    // which a failed file still takes.
    if (m_parts == 1)
        m_hasIdx1 = false;
    uint8_t size[4];
    // The movi and RIFF sizes are patched to end at the cut; each counts from its data offset,
    // which includes the list or form type.
    putLE32(size, uint32_t(cut - m_movi.dwDataOffset));
    if (m_file->seek(m_movi.dwDataOffset - 4, SEEK_SET) >= 0)
        m_file->write(size, 4);
    putLE32(size, uint32_t(cut - m_riff.dwDataOffset));
    if (m_file->seek(m_riff.dwDataOffset - 4, SEEK_SET) >= 0)
        m_file->write(size, 4);
    m_partClosed = true;
}

AVIRESULT TAVIFile::Close() {
    if (m_detached) {
        m_streams.clear();
        m_detached = false;
        return AVIERR_OK;
    }
    if (!m_file)
        return AVIERR_OK;
    // finish can fail too, which sets m_failed and leads into the cut-back below.
    AVIRESULT result = m_failed ? AVIERR_FILEWRITE : finish();
    if (m_failed) {
        cutBackAfterFailure();
        // The header is rewritten whenever more than the RIFF header remains, so the kept data
        // stays described.
        if (m_dataStarted && m_file->size() > 12)
            writeHeader();
        result = AVIERR_FILEWRITE;
    }
    // A failed close turns a good result into a write error.
    if (!m_file->close() && result == AVIERR_OK)
        result = AVIERR_FILEWRITE;
    if (m_writeError == 0)
        m_writeError = m_file->writeError();
    m_file.reset();
    return result;
}

void TAVIFile::Discard() {
    // Closes without finishing and deletes the file, ignoring any error from the removal.
    if (m_file) {
        m_file->close();
        m_file.reset();
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    m_detached = false;
}

} // namespace engine
