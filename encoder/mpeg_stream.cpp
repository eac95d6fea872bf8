/*
 * Opens an MPEG audio source (a file, a resource or a memory block), steps past a wave header and
 * a trailing ID3 version 1 tag, and finds the first frame whose follower confirms it. start then
 * fills m_info from that frame with an estimate built from plain and padded frame lengths. A
 * ".scn" frame table beside the file replaces that estimate when it fits; failing that, a stream
 * with a Xing or VBRI marker is walked header by header. m_searchStart and m_audioEnd bound every
 * search, and m_info.FirstFrame anchors the walk and ReadAudio. Each public method takes m_lock
 * before touching any state.
 */
#include "encoder/mpeg_stream.h"

#include "encoder/mpeg_errors.h"
#include "engine/mm_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/stat.h>

namespace encoder {

namespace {

// Bytes after the audio start in which the first header must begin.
constexpr int64_t HeaderSearchRange = 4096;
// Cap on sync-like positions (0xFF followed by 0xFx) tried before the search gives up with
// MpegNoHeader.
constexpr int32_t MaxCandidates = 50;
constexpr int64_t Id3TagSize = 128;
// The tag start is sought up to 3 bytes before the last 128, so 131 bounds the backward search.
constexpr int64_t Id3TagSearch = 131;

// Negatives become 0 and anything above INT32_MAX becomes INT32_MAX.
int32_t clampToInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// True only when stat fails because the path or one of its directories does not exist; other stat
// failures leave the decision to the bit-stream reader.
bool fileMissing(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

// Checks run in order: already open, empty name, missing file. A resource skips the file check and
// passes no file name, so no ".scn" table is looked for. Only bad_alloc is caught here; other
// exceptions from TBitStream reach the caller.
int32_t MpegStream::Open(const std::string& Source) {
    std::lock_guard guard(m_lock);
    if (m_bits)
        return MpegAlreadyOpen;
    if (Source.empty())
        return MpegInvalidParam;
    const bool resource = IsResourceName(Source);
    if (!resource && fileMissing(Source))
        return MpegFileNotFound;
    try {
        return start(std::make_unique<TBitStream>(Source), resource ? std::string() : Source);
    } catch (const std::bad_alloc&) {
        return abandon(MpegInitError);
    }
}

// A null pointer is accepted only with an empty block; memory sources pass no file name, so they
// never get a ".scn" table.
int32_t MpegStream::OpenMemory(std::span<const uint8_t> Block) {
    std::lock_guard guard(m_lock);
    if (m_bits)
        return MpegAlreadyOpen;
    if (!Block.data() && !Block.empty())
        return MpegInvalidParam;
    try {
        return start(std::make_unique<TBitStream>(Block), std::string());
    } catch (const std::bad_alloc&) {
        return abandon(MpegInitError);
    }
}

// m_first and the search bounds are left as they are; start rewrites them before they are used
// again.
int32_t MpegStream::abandon(int32_t Error) {
    m_bits.reset();
    m_info = TMpegInfo{};
    m_frameLengths.clear();
    return Error;
}

// The order matters: the ID3 tag shortens m_audioEnd first, findAudio may narrow both bounds to a
// wave data chunk, and only then is the first frame sought inside them. The estimate is always
// made and is what a constant stream without a table keeps, with Exact false.
int32_t MpegStream::start(std::unique_ptr<TBitStream> Bits, const std::string& FileName) {
    m_bits = std::move(Bits);
    m_info = TMpegInfo{};
    m_frameLengths.clear();
    m_searchStart = m_bits->DataStart();
    m_audioEnd = m_bits->Size();
    readId3Tag();
    int32_t error = findAudio();
    if (error == MpegOk)
        error = findFirstFrame();
    if (error != MpegOk)
        return abandon(error);
    m_info.Version = m_first.Version();
    m_info.Layer = m_first.Layer();
    m_info.SampleRate = m_first.SampleRate();
    m_info.PlayBackRate = m_first.PlayBackRate();
    m_info.Mode = m_first.Mode();
    m_info.FrameTime = m_first.FrameTime();
    m_info.AudioBytes = std::max<int64_t>(m_audioEnd - m_info.FirstFrame, 0);
    const bool variable = variableBitRate();
    // A variable stream reports 0 because the first frame's rate does not hold for the rest.
    m_info.BitRate = variable ? 0 : m_first.BitRate();
    estimate();
    // A fitting table takes precedence and skips the walk, even for a variable stream.
    if (!FileName.empty() &&
        readFrameTable(std::filesystem::path(FileName).replace_extension(".scn").string()))
        return MpegOk;
    if (variable) {
        const Walk counted = walk(FrameVisitor());
        if (counted.error != MpegOk)
            return abandon(counted.error);
        takeWalk(counted);
    }
    return MpegOk;
}

void MpegStream::readId3Tag() {
    // The tag belongs at the very end; a few stray bytes behind it are
    // tolerated, but the whole tag must lie inside the source.
    const int64_t last = m_audioEnd - Id3TagSize;
    // Tries the tag start at last, last-1, last-2 and last-3, never before m_searchStart; a
    // 10000-byte source checks offsets 9872 down to 9869.
    for (int64_t at = last; at >= last - (Id3TagSearch - Id3TagSize) && at >= m_searchStart; --at) {
        std::array<uint8_t, Id3TagSize> tag{};
        // A short read just moves on; the first position holding "TAG" wins.
        if (m_bits->ReadAt(at, tag.data(), Id3TagSize) == Id3TagSize &&
            std::memcmp(tag.data(), "TAG", 3) == 0) {
            m_info.Id3Tag = tag;
            m_audioEnd = at;
            return;
        }
    }
}

// A failed read is an error, but a source shorter than 12 bytes or not starting with "RIFF" counts
// as raw MPEG and keeps its bounds.
int32_t MpegStream::findAudio() {
    uint8_t riff[12];
    const int64_t got = m_bits->ReadAt(m_searchStart, riff, sizeof riff);
    if (got < 0)
        return MpegReadError;
    if (got < int64_t(sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0)
        return MpegOk;
    // A wave file that holds MPEG audio: the frames are the "data" chunk.
    for (int64_t at = m_searchStart + 12; at + 8 <= m_audioEnd;) {
        uint8_t chunk[8];
        if (m_bits->ReadAt(at, chunk, 8) != 8)
            return MpegReadError;
        const int64_t size = engine::getLE32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            m_searchStart = at + 8;
            // A data size larger than the source is cut back to the current audio end.
            m_audioEnd = std::min(m_audioEnd, m_searchStart + size);
            return MpegOk;
        }
        // Chunks are padded to even length: a 13-byte chunk at offset 12 puts the next chunk
        // header at 12+8+13+1 = 34.
        at += 8 + size + (size & 1);
    }
    return MpegNoHeader;
}

int32_t MpegStream::findFirstFrame() {
    // Candidates may start anywhere in the first 4096 bytes (and at 4096).
    std::vector<uint8_t> bytes(static_cast<std::size_t>(HeaderSearchRange + 4));
    // Reads no further than the audio end, so for short audio got can be below 4100 bytes.
    const int64_t got = m_bits->ReadAt(
        m_searchStart, bytes.data(),
        std::min<int64_t>(int64_t(bytes.size()), std::max<int64_t>(m_audioEnd - m_searchStart, 0)));
    if (got < 0)
        return MpegReadError;
    int32_t candidates = 0;
    // i+4 <= got keeps a whole header word inside the bytes read.
    for (int64_t i = 0; i + 4 <= got && i <= HeaderSearchRange; ++i) {
        if (bytes[std::size_t(i)] != 0xFF || (bytes[std::size_t(i) + 1] & 0xF0) != 0xF0)
            continue;
        THeader candidate;
        if (candidate.Decode(HeaderWord(&bytes[std::size_t(i)])) &&
            candidate.FrameLength() <= MaxFrameLength) {
            int32_t error = MpegOk;
            if (confirmed(candidate, m_searchStart + i, error)) {
                m_first = candidate;
                m_info.FirstFrame = m_searchStart + i;
                return MpegOk;
            }
            // A read failure while confirming ends the search with that error; an unconfirmed
            // candidate just counts toward the cap.
            if (error != MpegOk)
                return error;
        }
        // Sync-like bytes count here even when Decode rejects them.
        if (++candidates >= MaxCandidates)
            break;
    }
    return MpegNoHeader;
}

bool MpegStream::confirmed(const THeader& Candidate, int64_t Position, int32_t& Error) {
    // Sync bits with valid indexes turn up by chance in junk before the
    // audio (cut streams, broken tags) and inside frames of formats this
    // reader does not take (MPEG 2.5); such a candidate would fix the stream
    // to the wrong fields and end the scan after one false frame. A real
    // frame is followed by another of its stream, or ends the audio.
    const int64_t next = Position + Candidate.FrameLength();
    // A frame ending exactly at the audio end needs no follower, which lets a one-frame stream
    // open.
    if (next == m_audioEnd)
        return true;
    uint32_t word = 0;
    // A frame with fewer than four bytes behind it before the end fails here.
    return next + 4 <= m_audioEnd && readWord(next, word, Error) && Candidate.Matches(word);
}

// Looks for the marker right after the header and side information, at offset 4+32 = 36 in an
// MPEG-1 stereo frame, and only inside the first frame.
bool MpegStream::variableBitRate() {
    const int64_t at = m_info.FirstFrame + 4 + m_first.SideInfoSize();
    char marker[4];
    if (at + 4 > m_info.FirstFrame + m_first.FrameLength() || m_bits->ReadAt(at, marker, 4) != 4)
        return false;
    return std::memcmp(marker, "Xing", 4) == 0 || std::memcmp(marker, "VBRI", 4) == 0;
}

// Averages the frame counts for all-plain and all-padded frames: 100000 bytes of 417- and 418-byte
// frames give (239+239)/2 = 239 frames, 239 × 26.12245 = 6243 ms.
void MpegStream::estimate() {
    const int64_t bytes = std::max<int64_t>(m_audioEnd - m_info.FirstFrame, 0);
    const int32_t plain = m_first.FrameLength(false);
    const int32_t padded = m_first.FrameLength(true);
    const int64_t frames = (bytes / plain + bytes / padded) / 2;
    m_info.Frames = clampToInt32(frames);
    m_info.Time = clampToInt32(int64_t(double(m_info.Frames) * m_info.FrameTime));
    m_info.FrameBytes = (plain + padded) / 2.0;
    m_info.Exact = false;
}

bool MpegStream::readFrameTable(const std::string& ScnFile) {
    // Precomputed time and frame lengths. The file is outside input: a table
    // that does not fit the stream is ignored and the estimate stands.
    std::error_code error;
    if (!std::filesystem::is_regular_file(ScnFile, error))
        return false;
    const auto size = int64_t(std::filesystem::file_size(ScnFile, error));
    const int64_t audio = m_audioEnd - m_info.FirstFrame;
    // No frame of this stream is shorter than one at the lowest bit rate.
    THeader lowest;
    // Clears the bit-rate index and the padding bit, then sets index 1: the same stream at its
    // lowest rate without padding.
    lowest.Decode((m_first.Word() & ~0x0000F200u) | 0x00001000u);
    const int32_t shortest = lowest.FrameLength();
    // The layout is a 4-byte little-endian time, then one 4-byte length per frame. A table listing
    // more frames than the audio could hold at the shortest length is refused before it is read.
    if (error || size < 8 || size % 4 != 0 || (size - 4) / 4 > audio / shortest)
        return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(ScnFile, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return false;
    const auto time = int32_t(engine::getLE32(bytes.data()));
    if (time < 0)
        return false;
    std::vector<uint16_t> lengths;
    lengths.reserve(std::size_t((size - 4) / 4));
    int64_t total = 0;
    for (int64_t at = 4; at < size; at += 4) {
        const uint32_t length = engine::getLE32(bytes.data() + at);
        total += length;
        // Each length must lie between the shortest frame and MaxFrameLength, which also keeps it
        // inside uint16_t, and the running total may not pass the audio size.
        if (length < uint32_t(shortest) || length > uint32_t(MaxFrameLength) || total > audio)
            return false;
        lengths.push_back(uint16_t(length));
    }
    // Only a fully accepted table replaces the lengths; Exact stays as the estimate left it.
    m_frameLengths = std::move(lengths);
    m_info.Frames = clampToInt32(int64_t(m_frameLengths.size()));
    m_info.Time = time;
    m_info.FrameBytes = double(total) / double(m_frameLengths.size());
    return true;
}

// A short read returns false with Error MpegOk, which callers take as the end of the audio; only a
// negative ReadAt result becomes MpegReadError.
bool MpegStream::readWord(int64_t Position, uint32_t& Word, int32_t& Error) {
    uint8_t bytes[4];
    const int64_t got = m_bits->ReadAt(Position, bytes, 4);
    if (got != 4) {
        Error = got < 0 ? MpegReadError : MpegOk;
        return false;
    }
    Word = HeaderWord(bytes);
    return true;
}

// Each header is read at the previous start plus its length. The walk stops at the first header
// that cannot be read, does not match m_first or runs past the audio end. Visit is called before a
// frame's length is added, so BytesBefore sums only the earlier frames. The lengths are stored
// only when no read error occurred.
MpegStream::Walk MpegStream::walk(const FrameVisitor& Visit) {
    Walk result;
    std::vector<uint16_t> lengths;
    for (int64_t at = m_info.FirstFrame; at + 4 <= m_audioEnd && result.frames < INT32_MAX;) {
        uint32_t word = 0;
        THeader header;
        // Matches compares the word with m_first's fixed fields; Decode then only loads the word
        // that Matches already found usable.
        if (!readWord(at, word, result.error) || !m_first.Matches(word) || !header.Decode(word))
            break;
        const int32_t length = header.FrameLength();
        // Only whole frames count: a cut-off last frame cannot be played.
        if (length > MaxFrameLength || at + length > m_audioEnd)
            break;
        if (Visit)
            Visit(result.frames, result.bytes);
        lengths.push_back(uint16_t(length));
        result.bytes += length;
        result.time += header.FrameTime();
        ++result.frames;
        at += length;
    }
    if (result.error == MpegOk)
        m_frameLengths = std::move(lengths);
    return result;
}

void MpegStream::takeWalk(const Walk& W) {
    m_info.Frames = W.frames;
    // nearbyint rounds in the default mode: halves to even.
    m_info.Time = clampToInt32(int64_t(std::nearbyint(W.time)));
    // An empty walk gives 0 rather than dividing by zero.
    m_info.FrameBytes = W.frames > 0 ? double(W.bytes) / W.frames : 0.0;
    m_info.Exact = true;
}

// Percent is based on the frame count known before the scan (at least 1) and is capped at 100 when
// that count was low. With zero frames m_info is kept, but the walk has already emptied the frame
// lengths.
int32_t MpegStream::Scan(const TMpegScanProgress& Progress, int32_t UserValue) {
    std::lock_guard guard(m_lock);
    if (!m_bits)
        return MpegInvalidHandle;
    const int64_t known = std::max<int32_t>(m_info.Frames, 1);
    const Walk scanned = walk([&](int32_t Index, int64_t BytesBefore) {
        if (Progress) {
            const auto percent = int32_t(std::min<int64_t>(int64_t(Index) * 100 / known, 100));
            Progress(percent, UserValue, Index, BytesBefore);
        }
    });
    if (scanned.error != MpegOk)
        return scanned.error;
    if (scanned.frames == 0)
        return MpegNoHeader;
    takeWalk(scanned);
    return MpegOk;
}

int32_t MpegStream::Close() {
    std::lock_guard guard(m_lock);
    if (!m_bits)
        return MpegInvalidHandle;
    // The handle is dropped whether or not Close succeeds; only the returned number differs.
    const bool closed = m_bits->Close();
    return abandon(closed ? MpegOk : MpegCloseError);
}

bool MpegStream::IsOpen() const {
    std::lock_guard guard(m_lock);
    return m_bits != nullptr;
}

int32_t MpegStream::GetInfo(TMpegInfo& Info) const {
    std::lock_guard guard(m_lock);
    if (!m_bits)
        return MpegInvalidHandle;
    Info = m_info;
    return MpegOk;
}

int32_t MpegStream::GetFrameLengths(std::vector<uint16_t>& Lengths) const {
    std::lock_guard guard(m_lock);
    if (!m_bits)
        return MpegInvalidHandle;
    Lengths = m_frameLengths;
    return MpegOk;
}

int32_t MpegStream::ReadAudio(int64_t Offset, void* Buffer, int32_t Count, int32_t& Read) {
    std::lock_guard guard(m_lock);
    // Read is cleared first, so it is 0 on every error.
    Read = 0;
    if (!m_bits)
        return MpegInvalidHandle;
    if (Offset < 0 || Count < 0 || (Count > 0 && !Buffer))
        return MpegInvalidParam;
    if (Offset >= m_info.AudioBytes || Count == 0)
        return MpegOk;
    // Offset 1000 with AudioBytes 1500 and Count 4096 copies at most 500 bytes.
    const int64_t wanted = std::min<int64_t>(Count, m_info.AudioBytes - Offset);
    const int64_t got = m_bits->ReadAt(m_info.FirstFrame + Offset, Buffer, wanted);
    if (got < 0)
        return MpegReadError;
    Read = int32_t(got);
    return MpegOk;
}

} // namespace encoder
