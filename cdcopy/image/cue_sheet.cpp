// Cue sheets. A sheet names files and, inside each, the tracks with the
// places (mm:ss:ff, counted in the file's sectors) of their indexes. Each
// track's data runs in its file from its first index to the next track's
// first index, or to the file's end; gaps (PREGAP, POSTGAP) are silence
// that no file holds. Files follow each other on the disc.
#include "cdcopy/image/disc_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace cdcopy::image {

namespace detail {

// Splits a line into words at whitespace and NUL bytes; a word opened by a quote runs to the next
// quote and keeps its spaces. Returns false only for an opening quote that has no closing one.
bool SplitWords(std::string_view Line, std::vector<std::string>& Words) {
    Words.clear();
    std::size_t i = 0;
    while (i < Line.size()) {
        const unsigned char c = static_cast<unsigned char>(Line[i]);
        if (std::isspace(c) || c == 0) {
            ++i;
            continue;
        }
        if (c == '"') {
            // The closing quote is looked for after the opening one, so an empty quoted name gives
            // an empty word.
            const std::size_t end = Line.find('"', i + 1);
            if (end == std::string_view::npos)
                return false;
            Words.emplace_back(Line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A word that does not start with a quote runs to the next whitespace or NUL, so quotes
        // inside it are kept as plain characters.
        std::size_t end = i;
        while (end < Line.size() && !std::isspace(static_cast<unsigned char>(Line[end])) && Line[end] != 0)
            ++end;
        Words.emplace_back(Line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Turns "mm:ss:ff" into frames, or -1 for any other text. Example: "01:02:03" gives 4500 + 2 * 75
// + 3 = 4653.
int32_t ParseMsf(std::string_view Text) {
    int32_t parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        const std::size_t end = p < 2 ? Text.find(':', at) : Text.size();
        // Each part must be non-empty and at most 6 characters, which keeps the number within
        // int32_t before its range is checked.
        if (end == std::string_view::npos || end == at || end - at > 6)
            return -1;
        const auto [ptr, ec] = std::from_chars(Text.data() + at, Text.data() + end, parts[p]);
        // The whole part must be digits: from_chars has to stop exactly at the separator or the
        // end.
        if (ec != std::errc() || ptr != Text.data() + end)
            return -1;
        at = end + 1;
    }
    // Minutes go up to 99, seconds up to 59 and frames up to 74.
    if (parts[0] < 0 || parts[0] > 99 || parts[1] < 0 || parts[1] >= 60 || parts[2] < 0 || parts[2] >= 75)
        return -1;
    return parts[0] * 4500 + parts[1] * 75 + parts[2];
}

std::string Upper(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Places Extent at Lba, the next free sector, and moves Lba past it. A negative count, or one that
// would carry Lba beyond kMaxDiscSectors, fails; the test is written as a subtraction so the sum
// cannot overflow.
bool AppendExtent(TDiscLayout& Layout, TDiscExtent Extent, int32_t& Lba) {
    if (Extent.Count < 0 || Extent.Count > kMaxDiscSectors - Lba)
        return false;
    // Empty extents (a gap of 0) are not stored, so every stored extent holds at least one sector.
    if (Extent.Count == 0)
        return true;
    Extent.Lba = Lba;
    Layout.Extents.push_back(Extent);
    Lba += Extent.Count;
    return true;
}

// Accepts plain or UTF-8 text and drops a UTF-8 byte-order mark from Text. Any other encoding, or
// binary data, fails with a reason in Error.
bool ReadableText(std::string_view& Text, std::string& Error) {
    const auto starts = [&](std::string_view Mark) { return Text.substr(0, Mark.size()) == Mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) {
        Text.remove_prefix(3);
        return true;
    }
    const char* encoding = nullptr;
    // The UTF-32 marks are tested before the UTF-16 ones because the little-endian UTF-32 mark
    // begins with the UTF-16 one.
    if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv)) {
        encoding = "UTF-32";
    } else if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv)) {
        encoding = "UTF-16";
    } else if (Text.substr(0, 512).find('\0') != std::string_view::npos) {
        // Without a mark: in plain text in UTF-16 the bytes of one side of
        // each pair are zero and those of the other are not. Zeros anywhere
        // else (a picture, a disc image) are no text at all.
        const std::string_view head = Text.substr(0, 512 & ~std::size_t(1));
        // Counts the zero bytes at even and at odd places separately; the slice above has an even
        // length so every pair is whole.
        std::size_t zeros[2] = {0, 0};
        for (std::size_t i = 0; i < head.size(); ++i)
            zeros[i % 2] += head[i] == '\0' ? 1 : 0;
        const std::size_t pairs = head.size() / 2;
        // UTF-16 is assumed when at least nine pairs in ten have a zero on one side and no pair
        // has a zero on the other side.
        const bool utf16 = pairs > 0 && ((zeros[0] * 10 >= pairs * 9 && zeros[1] == 0) ||
                                         (zeros[1] * 10 >= pairs * 9 && zeros[0] == 0));
        if (!utf16) {
            Error = "it is no text file";
            return false;
        }
        encoding = "UTF-16";
    }
    if (!encoding)
        return true;
    Error = std::string("its text encoding (") + encoding + ") is not read; save it as plain text";
    return false;
}

} // namespace detail

namespace {

using detail::ParseMsf;
using detail::Upper;

// One TRACK of the sheet: its mode, its index places in the file's sectors, its gap lengths in
// sectors and the control flags gathered from FLAGS.
struct CueTrack {
    int32_t number = 0;
    bool audio = true;
    int32_t sectorSize = 2352;
    int32_t dataMode = 0;
    // Index 1 is optional while the sheet is read; every track is checked for it before the layout
    // is built.
    std::optional<int32_t> index0;
    std::optional<int32_t> index1;
    int32_t pregap = 0;
    int32_t postgap = 0;
    uint8_t flags = 0;
};

struct CueFile {
    std::string name;
    bool bigEndian = false;
    bool wave = false; ///< type WAVE: the samples are the data chunk
    std::vector<CueTrack> tracks;
};

// Sets audio, sector size and data mode from the mode word, which must already be upper case.
// Returns false for a mode outside the table.
bool trackMode(const std::string& Mode, CueTrack& Track) {
    struct Kind {
        const char* name;
        bool audio;
        int32_t size;
        int32_t mode;
    };
    static constexpr Kind kinds[] = {{"AUDIO", true, 2352, 0},      {"MODE1/2048", false, 2048, 1},
                                     {"MODE1/2352", false, 2352, 1}, {"MODE2/2336", false, 2336, 2},
                                     {"MODE2/2352", false, 2352, 2}};
    for (const Kind& k : kinds) {
        if (Mode == k.name) {
            Track.audio = k.audio;
            Track.sectorSize = k.size;
            Track.dataMode = k.mode;
            return true;
        }
    }
    return false;
}

// Returns false, so a caller can fail and return in one statement.
bool fail(std::string& Error, int Line, const std::string& What) {
    Error = "line " + std::to_string(Line) + ": " + What;
    return false;
}

/// Places the tracks of one file on the disc from Lba on; its sectors
/// start at byte Base and end at byte Size.
bool layOutFile(const CueFile& File, int32_t FileIndex, int64_t Base, int64_t Size,
                TDiscLayout& Layout, int32_t& Lba, std::string& Error) {
    // Needs at least one track, each with index 1; ParseCueSheet checks both before it calls this.
    const std::size_t n = File.tracks.size();
    // Where each track's data starts in the file, in the file's sectors.
    std::vector<int32_t> from(n);
    for (std::size_t i = 0; i < n; ++i) {
        const CueTrack& t = File.tracks[i];
        // A track's data starts at index 0 when the sheet gives one, so the pause before index 1
        // is read from the file.
        from[i] = t.index0 ? *t.index0 : *t.index1;
        if (t.index0 && *t.index0 > *t.index1)
            return (Error = "track " + std::to_string(t.number) + ": index 0 after index 1", false);
        // A track may not start before the previous track's index 1; otherwise that track would
        // hold nothing from its index 1 on.
        if (i > 0 && from[i] < *File.tracks[i - 1].index1)
            return (Error = "track " + std::to_string(t.number) + " starts before the one before it", false);
    }
    // The byte offset advances by each track's own sector size, so a file can mix modes. Only the
    // first track's starting sector is turned into bytes here.
    int64_t offset = Base + int64_t{from[0]} * File.tracks[0].sectorSize;
    for (std::size_t i = 0; i < n; ++i) {
        const CueTrack& t = File.tracks[i];
        int64_t count = 0;
        if (i + 1 < n) {
            count = int64_t{from[i + 1]} - from[i];
        } else {
            // The last track takes the rest of the file; a partial sector
            // at the end is not a sector.
            count = offset < Size ? (Size - offset) / t.sectorSize : 0;
        }
        // Example: the rest of a file of 10,000 bytes from offset 0 with 2352-byte sectors holds 4
        // sectors; the 592 bytes left over are not read.
        if (offset + count * t.sectorSize > Size)
            return (Error = "\"" + File.name + "\" is shorter than its tracks", false);
        if (count > kMaxDiscSectors)
            return (Error = "the disc is too long", false);
        // PREGAP silence comes before the track's data and holds no file bytes (File stays at its
        // default).
        TDiscExtent gap;
        gap.Audio = t.audio;
        gap.DataMode = t.dataMode;
        gap.Count = t.pregap;
        if (!detail::AppendExtent(Layout, gap, Lba))
            return (Error = "the disc is too long", false);
        // Index 1 counted from the track's data start. Example: index 0 at 100 and index 1 at 250
        // give 150, so the track starts 150 sectors into its data.
        const int32_t index1 = *t.index1 - from[i];
        // A track has at least its first sector from index 1 on.
        if (index1 >= count)
            return (Error = "track " + std::to_string(t.number) + " holds no sector from index 1", false);
        TDiscTrackInfo info;
        info.Number = t.number;
        info.Start = Lba + index1;
        info.Audio = t.audio;
        // Data tracks have control bit 0x04; the FLAGS bits are added on top.
        info.Control = static_cast<uint8_t>((t.audio ? 0 : 0x04) | t.flags);
        Layout.Tracks.push_back(info);
        TDiscExtent data;
        data.File = FileIndex;
        data.Offset = offset;
        data.SectorSize = t.sectorSize;
        data.Audio = t.audio;
        data.DataMode = t.dataMode;
        // Bytes are swapped only for audio in a MOTOROLA file.
        data.SwapBytes = File.bigEndian && t.audio;
        data.Count = static_cast<int32_t>(count);
        // The gap extent is reused for the POSTGAP, which follows the data.
        gap.Count = t.postgap;
        if (!detail::AppendExtent(Layout, data, Lba) || !detail::AppendExtent(Layout, gap, Lba))
            return (Error = "the disc is too long", false);
        offset += count * t.sectorSize;
    }
    return true;
}

} // namespace

// Without a wave callback, WAVE files are rejected as an unread file type.
bool ParseCueSheet(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                   std::string& Error) {
    return ParseCueSheet(Text, FileSize, Layout, Error, {});
}

bool ParseCueSheet(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                   std::string& Error, const WaveSamplesFunction& WaveSamples) {
    // The layout is cleared first, so a failed parse leaves it partly filled from this call and
    // never from an earlier one.
    Layout = {};
    if (!detail::ReadableText(Text, Error))
        return false;
    std::vector<CueFile> files;
    CueTrack* track = nullptr;
    int lastNumber = 0;
    std::vector<std::string> w;
    int lineNo = 0;
    // The loop runs while at <= size, so a last line without a newline is read too; a final
    // newline adds one empty line that is skipped.
    for (std::size_t at = 0; at <= Text.size();) {
        std::size_t end = Text.find('\n', at);
        if (end == std::string_view::npos)
            end = Text.size();
        const std::string_view line = Text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!detail::SplitWords(line, w))
            return fail(Error, lineNo, "unterminated quote");
        if (w.empty())
            continue;
        // Command words and types are compared in upper case, but file names keep their case.
        const std::string cmd = Upper(w[0]);
        if (cmd == "FILE") {
            if (w.size() != 3)
                return fail(Error, lineNo, "FILE needs a name and a type");
            const std::string type = Upper(w[2]);
            // WAVE is accepted only when a callback that can find its samples was given.
            const bool wave = type == "WAVE" && WaveSamples;
            if (type != "BINARY" && type != "MOTOROLA" && !wave)
                return fail(Error, lineNo, "file type " + w[2] + " is not read");
            files.push_back({w[1], type == "MOTOROLA", wave, {}});
            // Resetting the track pointer after every FILE means INDEX or FLAGS lines must follow
            // a TRACK in the same file, and the pointer never refers into a vector that push_back
            // may have moved.
            track = nullptr;
        } else if (cmd == "TRACK") {
            if (files.empty() || w.size() != 3)
                return fail(Error, lineNo, "TRACK outside a FILE or without number and mode");
            int number = 0;
            const auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), number);
            // Numbers must rise strictly across the whole sheet, not only within one file.
            if (ec != std::errc() || p != w[1].data() + w[1].size() || number < 1 || number > 99 ||
                number <= lastNumber)
                return fail(Error, lineNo, "track numbers run from 1 to 99 upwards");
            CueTrack t;
            t.number = number;
            if (!trackMode(Upper(w[2]), t))
                return fail(Error, lineNo, "track mode " + w[2] + " is not read");
            files.back().tracks.push_back(t);
            track = &files.back().tracks.back();
            lastNumber = number;
        } else if (cmd == "INDEX" || cmd == "PREGAP" || cmd == "POSTGAP") {
            if (!track)
                return fail(Error, lineNo, cmd + " outside a TRACK");
            const std::string& value = w.back();
            const int32_t frames = ParseMsf(value);
            // INDEX takes a number and a place; PREGAP and POSTGAP take only a place, which is
            // always the last word.
            if (frames < 0 || w.size() != (cmd == "INDEX" ? 3u : 2u))
                return fail(Error, lineNo, "bad " + cmd);
            if (cmd == "PREGAP")
                track->pregap = frames;
            else if (cmd == "POSTGAP")
                track->postgap = frames;
            else if (w[1] == "00" || w[1] == "0")
                track->index0 = frames;
            else if (w[1] == "01" || w[1] == "1")
                track->index1 = frames;
            // Further indexes only mark places inside the track.
        } else if (cmd == "FLAGS") {
            if (!track)
                return fail(Error, lineNo, "FLAGS outside a TRACK");
            // Flags that are not known are skipped without an error.
            for (std::size_t i = 1; i < w.size(); ++i) {
                const std::string f = Upper(w[i]);
                if (f == "DCP")
                    track->flags |= 0x02;
                else if (f == "PRE")
                    track->flags |= 0x01;
                else if (f == "4CH")
                    track->flags |= 0x08;
            }
        }
        // REM, TITLE, PERFORMER, CATALOG, ISRC, ... describe, they place nothing.
    }
    if (files.empty())
        return (Error = "the sheet names no file", false);
    int32_t lba = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        CueFile& f = files[i];
        if (f.tracks.empty())
            return (Error = "\"" + f.name + "\" holds no track", false);
        for (const CueTrack& t : f.tracks)
            if (!t.index1)
                return (Error = "track " + std::to_string(t.number) + " has no index 1", false);
        int64_t base = 0;
        // Without a size function every file counts as unreadable.
        int64_t size = FileSize ? FileSize(f.name) : -1;
        if (size < 0)
            return (Error = "\"" + f.name + "\" cannot be read", false);
        if (f.wave) {
            // Its samples are its data chunk, as every wave of the program
            // is read; the places count from the chunk's start.
            const std::optional<TWaveSamples> samples = WaveSamples(f.name);
            if (!samples)
                return (Error = "\"" + f.name + "\" is no RIFF WAVE file", false);
            if (!samples->Problem.empty())
                return (Error = "\"" + f.name + "\" " + samples->Problem, false);
            base = samples->Offset;
            // For a wave, Size becomes the end of the data chunk, so bytes after the chunk are not
            // taken as samples.
            size = samples->Offset + samples->Size;
        }
        Layout.Files.push_back(f.name);
        if (!layOutFile(f, static_cast<int32_t>(i), base, size, Layout, lba, Error))
            return false;
    }
    // Files follow each other, so the disc ends where the last file's last extent ends.
    Layout.LeadOut = lba;
    return true;
}

} // namespace cdcopy::image
