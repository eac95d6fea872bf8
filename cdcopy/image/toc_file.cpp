// TOC files of the kind cdrdao writes: a list of tracks, each made of data
// pieces (parts of files, silence, zeros) in order, with START marking where
// index 1 lies in the track. Lengths are mm:ss:ff or, for audio, a count of
// samples (588 to a sector); pieces must come in whole sectors. The format
// keeps raw audio samples big-endian; SWAP after a file's name says that
// they are the other way round. A WAVE file's samples are its data chunk,
// little-endian like every WAVE file's.
#include "cdcopy/image/disc_layout.h"

#include <charconv>
#include <optional>

namespace cdcopy::image {

namespace {

using detail::ParseMsf;
using detail::Upper;

// 588 stereo 16-bit samples of 4 bytes each fill one 2352-byte audio sector.
constexpr int64_t kSamplesPerSector = 588;

/// Words of the whole text; comments (// to the line's end) dropped.
bool tokenize(std::string_view Text, std::vector<std::string>& Words, std::string& Error) {
    // Text is cut at each newline; the loop runs to at == Text.size() so a last line without a
    // newline is read, and a trailing newline adds one empty line.
    Words.clear();
    std::vector<std::string> line;
    for (std::size_t at = 0; at <= Text.size();) {
        std::size_t end = Text.find('\n', at);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view l = Text.substr(at, end - at);
        at = end + 1;
        // A comment starts at // outside quotes.
        bool quoted = false;
        // A quote toggles the quoted state, so "a//b" inside quotes stays part of a word.
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            if (l[i] == '"')
                quoted = !quoted;
            else if (!quoted && l[i] == '/' && l[i + 1] == '/') {
                l = l.substr(0, i);
                break;
            }
        }
        // Any failure of SplitWords is reported as an unterminated quote.
        if (!detail::SplitWords(l, line)) {
            Error = "unterminated quote";
            return false;
        }
        Words.insert(Words.end(), line.begin(), line.end());
    }
    return true;
}

// The whole word must be digits; from_chars takes no '+', and the check on Value turns down "-5".
bool parseNumber(const std::string& Word, int64_t& Value) {
    const auto [p, ec] = std::from_chars(Word.data(), Word.data() + Word.size(), Value);
    return ec == std::errc() && p == Word.data() + Word.size() && Value >= 0;
}

// Tells whether the next word is an optional length, so the readers know whether to consume it.
bool isLength(const std::string& Word) {
    int64_t v = 0;
    return ParseMsf(Word) >= 0 || parseNumber(Word, v);
}

// Defaults match an AUDIO track: 2352 bytes a sector, no data mode.
struct TrackKind {
    bool audio = true;
    int32_t sectorSize = 2352;
    int32_t dataMode = 0;
};

// The sector size is the bytes each sector takes in the track's files; MODE1 takes 2048, so a
// 4096-byte DATAFILE piece makes 2 sectors.
bool trackKind(const std::string& Mode, TrackKind& Kind) {
    if (Mode == "AUDIO")
        Kind = {true, 2352, 0};
    else if (Mode == "MODE1")
        Kind = {false, 2048, 1};
    else if (Mode == "MODE1_RAW")
        Kind = {false, 2352, 1};
    else if (Mode == "MODE2")
        Kind = {false, 2336, 2};
    else if (Mode == "MODE2_RAW")
        Kind = {false, 2352, 2};
    else
        return false;
    return true;
}

class TocReader {
public:
    TocReader(const std::vector<std::string>& Words, const FileSizeFunction& FileSize,
              const WaveSamplesFunction& WaveSamples, TDiscLayout& Layout, std::string& Error)
        : m_w(Words), m_fileSize(FileSize), m_waveSamples(WaveSamples), m_layout(Layout),
          m_error(Error) {}

    // Disc-type words are skipped, CATALOG drops its one value and CD_TEXT its braced block; any
    // other word before the first TRACK fails.
    bool run() {
        while (m_at < m_w.size()) {
            const std::string word = Upper(m_w[m_at++]);
            if (word == "CD_DA" || word == "CD_ROM" || word == "CD_ROM_XA" || word == "CD_I")
                continue;
            if (word == "CATALOG") {
                if (!skip(1))
                    return false;
            } else if (word == "CD_TEXT") {
                if (!skipBlock())
                    return false;
            } else if (word == "TRACK") {
                if (!track())
                    return false;
            } else if (!m_inTrack) {
                return fail("\"" + m_w[m_at - 1] + "\" before the first TRACK");
            } else if (!trackStatement(word)) {
                return false;
            }
        }
        // Closes the last track, which no later TRACK did.
        if (!endTrack())
            return false;
        if (m_layout.Tracks.empty())
            return fail("the file names no track");
        // The lead-out lies right after the last piece, at the sector count of the whole layout.
        m_layout.LeadOut = m_lba;
        return true;
    }

private:
    bool fail(const std::string& What) {
        m_error = What;
        return false;
    }
    // m_at never passes the word count, so the subtraction cannot wrap.
    bool skip(std::size_t N) {
        if (m_w.size() - m_at < N)
            return fail("the file ends inside a statement");
        m_at += N;
        return true;
    }
    // The first word must be "{", which makes depth 1; nested braces are counted, so "{ x { y } }"
    // ends after its last "}".
    bool skipBlock() {
        if (m_at >= m_w.size() || m_w[m_at] != "{")
            return fail("CD_TEXT without {");
        int depth = 0;
        do {
            if (m_at >= m_w.size())
                return fail("CD_TEXT without }");
            if (m_w[m_at] == "{")
                ++depth;
            else if (m_w[m_at] == "}")
                --depth;
            ++m_at;
        } while (depth > 0);
        return true;
    }
    bool next(std::string& Word) {
        if (m_at >= m_w.size())
            return fail("the file ends inside a statement");
        Word = m_w[m_at++];
        return true;
    }

    /// A length in sectors: mm:ss:ff, or samples (audio) / bytes (data)
    /// that make whole sectors.
    bool sectors(const std::string& Word, bool Samples, int32_t BytesPerSector, int32_t& Count) {
        // An mm:ss:ff length is already in sectors, whatever the unit; other numbers must divide
        // exactly, e.g. 1176 samples give 2 sectors and 1000 samples fail.
        const int32_t msf = ParseMsf(Word);
        if (msf >= 0) {
            Count = msf;
            return true;
        }
        int64_t v = 0;
        const int64_t unit = Samples ? kSamplesPerSector : BytesPerSector;
        if (!parseNumber(Word, v) || v % unit != 0 || v / unit > kMaxDiscSectors)
            return fail("\"" + Word + "\" is not a length of whole sectors");
        Count = static_cast<int32_t>(v / unit);
        return true;
    }

    // The previous track is closed first, so the 99-track check below counts only finished tracks
    // and turns down a 100th.
    bool track() {
        if (!endTrack())
            return false;
        std::string mode;
        if (!next(mode) || !trackKind(Upper(mode), m_kind))
            return fail("track mode " + mode + " is not read");
        // A sub-channel mode word after the track mode fails the parse rather than being skipped.
        if (m_at < m_w.size() && (Upper(m_w[m_at]) == "RW" || Upper(m_w[m_at]) == "RW_RAW"))
            return fail("sub-channel data is not read");
        if (m_layout.Tracks.size() >= 99)
            return fail("more than 99 tracks");
        m_inTrack = true;
        m_trackFirst = m_lba;
        m_start.reset();
        // Data tracks start with control bit 0x04 set; the COPY and PRE_EMPHASIS statements change
        // the other bits.
        m_control = m_kind.audio ? 0 : 0x04;
        return true;
    }

    bool endTrack() {
        if (!m_inTrack)
            return true;
        // A track must hold at least one sector of its own.
        if (m_lba == m_trackFirst)
            return fail("track " + std::to_string(m_layout.Tracks.size() + 1) + " holds no data");
        TDiscTrackInfo info;
        info.Number = static_cast<int32_t>(m_layout.Tracks.size()) + 1;
        // Without START or PREGAP, index 1 lies at the track's first sector; with START 00:02:00
        // on a track from sector 1000 it lies at 1150.
        info.Start = m_trackFirst + m_start.value_or(0);
        // Index 1 must fall inside the track's own sectors.
        if (info.Start >= m_lba)
            return fail("track " + std::to_string(info.Number) + " starts after its data");
        info.Audio = m_kind.audio;
        info.Control = m_control;
        m_layout.Tracks.push_back(info);
        m_inTrack = false;
        return true;
    }

    // Every piece takes the kind of the track it is in; m_lba, where the next piece starts, goes
    // to AppendExtent with it.
    bool append(TDiscExtent Extent) {
        Extent.Audio = m_kind.audio;
        Extent.DataMode = m_kind.dataMode;
        if (!detail::AppendExtent(m_layout, Extent, m_lba))
            return fail("the disc is too long");
        return true;
    }

    // The size is looked up on every use, even for a name already listed; names match only as
    // exact strings, and without a size function every file reads as missing.
    int32_t fileIndex(const std::string& Name, int64_t& Size) {
        Size = m_fileSize ? m_fileSize(Name) : -1;
        for (std::size_t i = 0; i < m_layout.Files.size(); ++i)
            if (m_layout.Files[i] == Name)
                return static_cast<int32_t>(i);
        m_layout.Files.push_back(Name);
        return static_cast<int32_t>(m_layout.Files.size()) - 1;
    }

    bool filePiece(bool Audio) {
        std::string name;
        if (!next(name))
            return false;
        int64_t size = 0;
        const int32_t file = fileIndex(name, size);
        if (size < 0)
            return fail("\"" + name + "\" cannot be read");
        // Where the samples lie and in which byte order.
        int64_t base = 0;
        bool bigEndian = true;
        if (Audio) {
            // When WaveSamples knows the file as WAVE, its data chunk is the file: offsets count
            // from the chunk's start, its size bounds the piece, and the samples are
            // little-endian.
            if (const std::optional<TWaveSamples> wave =
                    m_waveSamples ? m_waveSamples(name) : std::nullopt) {
                if (!wave->Problem.empty())
                    return fail("\"" + name + "\" " + wave->Problem);
                base = wave->Offset;
                size = wave->Size;
                bigEndian = false;
            }
            // SWAP inverts whichever order applies, so SWAP on a WAVE file marks its samples
            // big-endian.
            if (m_at < m_w.size() && Upper(m_w[m_at]) == "SWAP") {
                ++m_at;
                bigEndian = !bigEndian;
            }
        }
        int64_t byteStart = 0;
        // An optional "#n" is a byte offset into the file (or into the WAVE data chunk).
        if (m_at < m_w.size() && !m_w[m_at].empty() && m_w[m_at][0] == '#') {
            const std::string offset = m_w[m_at++].substr(1);
            if (!parseNumber(offset, byteStart))
                return fail("bad file offset #" + offset);
        }
        if (Audio) {
            std::string start;
            if (!next(start))
                return false;
            int32_t startSectors = 0;
            if (!sectors(start, true, 2352, startSectors))
                return false;
            // An audio piece's start is always given, in samples or mm:ss:ff, and adds to the byte
            // offset: "#44 00:00:01" starts at byte 44 + 2352.
            byteStart += int64_t{startSectors} * 2352;
        }
        const int32_t sectorSize = Audio ? 2352 : m_kind.sectorSize;
        int32_t count = 0;
        if (m_at < m_w.size() && isLength(m_w[m_at])) {
            if (!sectors(m_w[m_at++], Audio, sectorSize, count))
                return false;
        } else {
            // Without a length the piece runs to the file's end in whole sectors, capped at
            // kMaxDiscSectors; a 10000-byte audio file gives 4 sectors and its last 592 bytes are
            // left out.
            count = byteStart < size ? static_cast<int32_t>(std::min<int64_t>(
                                           (size - byteStart) / sectorSize, kMaxDiscSectors))
                                     : 0;
        }
        // The start and the whole length must lie inside the file (or data chunk).
        if (byteStart > size || int64_t{count} * sectorSize > size - byteStart)
            return fail("\"" + name + "\" is shorter than its piece");
        TDiscExtent e;
        e.File = file;
        e.Offset = base + byteStart;
        e.SectorSize = sectorSize;
        e.Count = count;
        // Only audio stored big-endian is marked for swapping; data sectors never are.
        e.SwapBytes = Audio && bigEndian;
        return append(e);
    }

    bool zeroPiece(bool Samples) {
        std::string length;
        // ZERO may name a data mode and a sub-channel mode before its length.
        do {
            if (!next(length))
                return false;
        } while (!Samples && !isLength(length));
        TDiscExtent e;
        // ZERO counts samples in an audio track but 2352-byte units in a data track.
        if (!sectors(length, Samples || m_kind.audio, 2352, e.Count))
            return false;
        return append(e);
    }

    bool trackStatement(const std::string& Word) {
        std::string value;
        // NO COPY clears bit 0x02 and NO PRE_EMPHASIS bit 0x01; any other word after NO is
        // consumed and has no effect.
        if (Word == "NO") {
            if (!next(value))
                return false;
            const std::string what = Upper(value);
            if (what == "COPY")
                m_control &= static_cast<uint8_t>(~0x02);
            else if (what == "PRE_EMPHASIS")
                m_control &= static_cast<uint8_t>(~0x01);
            return true;
        }
        if (Word == "COPY") {
            m_control |= 0x02;
            return true;
        }
        if (Word == "PRE_EMPHASIS") {
            m_control |= 0x01;
            return true;
        }
        if (Word == "FOUR_CHANNEL_AUDIO") {
            m_control |= 0x08;
            return true;
        }
        if (Word == "TWO_CHANNEL_AUDIO")
            return true;
        if (Word == "ISRC")
            return skip(1);
        if (Word == "CD_TEXT")
            return skipBlock();
        if (Word == "SILENCE")
            return zeroPiece(true);
        if (Word == "ZERO")
            return zeroPiece(false);
        if (Word == "FILE" || Word == "AUDIOFILE") {
            if (!m_kind.audio)
                return fail("FILE in a data track");
            return filePiece(true);
        }
        if (Word == "DATAFILE") {
            if (m_kind.audio)
                return fail("DATAFILE in an audio track");
            return filePiece(false);
        }
        if (Word == "START" || Word == "PREGAP" || Word == "INDEX") {
            // A START without a length marks the current place: the sectors the track holds so
            // far.
            int32_t at = m_lba - m_trackFirst;
            if (m_at < m_w.size() && isLength(m_w[m_at])) {
                // These lengths are read in samples or mm:ss:ff even in data tracks.
                if (!sectors(m_w[m_at++], true, 2352, at))
                    return false;
            } else if (Word != "START") {
                return fail(Word + " needs a length");
            }
            // PREGAP adds its length of empty sectors before any data and, as below, also sets
            // index 1 there, so PREGAP 00:02:00 puts index 1 150 sectors into the track.
            if (Word == "PREGAP") {
                if (m_lba != m_trackFirst)
                    return fail("PREGAP after the track's data");
                TDiscExtent gap;
                gap.Count = at;
                if (!append(gap))
                    return false;
            }
            // INDEX lengths are read and dropped; START and PREGAP both set index 1, so a track
            // may have only one of them.
            if (Word != "INDEX") {
                if (m_start)
                    return fail("a track has one START");
                m_start = at;
            }
            return true;
        }
        return fail("unknown statement " + Word);
    }

    const std::vector<std::string>& m_w;
    const FileSizeFunction& m_fileSize;
    const WaveSamplesFunction& m_waveSamples;
    TDiscLayout& m_layout;
    std::string& m_error;
    std::size_t m_at = 0;
    int32_t m_lba = 0;
    bool m_inTrack = false;
    int32_t m_trackFirst = 0;
    std::optional<int32_t> m_start;
    TrackKind m_kind;
    uint8_t m_control = 0;
};

} // namespace

bool ParseTocFile(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                  std::string& Error, const WaveSamplesFunction& WaveSamples) {
    // The layout is cleared first; a parse that fails partway leaves in it what was read before
    // the failure.
    Layout = {};
    if (!detail::ReadableText(Text, Error))
        return false;
    std::vector<std::string> words;
    if (!tokenize(Text, words, Error))
        return false;
    return TocReader(words, FileSize, WaveSamples, Layout, Error).run();
}

bool ParseTocFile(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                  std::string& Error) {
    // With no WAVE check, every audio file is read as raw samples, big-endian unless marked SWAP.
    return ParseTocFile(Text, FileSize, Layout, Error, {});
}

} // namespace cdcopy::image
