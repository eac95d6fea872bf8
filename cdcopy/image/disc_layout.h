#pragma once
// A disc image's layout: which sectors of the disc come from which bytes of
// which file, and the tracks. The cue sheet and the TOC file readers build
// it from text the user handed us; everything they read is checked before
// a position is formed, and a layout always describes a disc that fits the
// files it names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdcopy::image {

/// The longest disc a layout may describe, in sectors (99:59:74).
inline constexpr int32_t kMaxDiscSectors = 99 * 4500 + 59 * 75 + 74;

/// A run of sectors on the disc.
struct TDiscExtent {
    int32_t Lba = 0;
    int32_t Count = 0;
    int32_t File = -1;         ///< index into the layout's files; -1: zero sectors (gaps)
    int64_t Offset = 0;        ///< byte of the first sector in the file
    int32_t SectorSize = 2352; ///< bytes a sector takes in the file: 2352, 2336 or 2048
    bool Audio = true;
    bool SwapBytes = false;    ///< the file holds audio samples big-endian
    int32_t DataMode = 0;      ///< 1 or 2 for data sectors
};

struct TDiscTrackInfo {
    int32_t Number = 0;
    int32_t Start = 0;   ///< LBA of index 1
    uint8_t Control = 0; ///< 0x04 data, 0x02 copy permitted, 0x01 pre-emphasis, 0x08 four channels
    bool Audio = true;
};

struct TDiscLayout {
    std::vector<std::string> Files; ///< as the sheet names them
    std::vector<TDiscExtent> Extents; ///< in disc order, without holes, from LBA 0
    std::vector<TDiscTrackInfo> Tracks;
    int32_t LeadOut = 0;
};

/// The size in bytes of a file the sheet names, or -1 when it cannot be read.
using FileSizeFunction = std::function<int64_t(const std::string& Name)>;

/// The samples of a WAVE file that a sheet names: its data chunk.
struct TWaveSamples {
    int64_t Offset = 0;  ///< the data chunk's first byte
    int64_t Size = 0;    ///< its bytes that the file holds
    std::string Problem; ///< why they cannot be a disc's (not 16-bit stereo PCM at 44100 Hz)
};
/// The samples of a file when it is a WAVE file; nothing for any other file.
using WaveSamplesFunction = std::function<std::optional<TWaveSamples>(const std::string& Name)>;

/// Reads a cue sheet (FILE, TRACK, INDEX, PREGAP, POSTGAP, FLAGS; other
/// commands are skipped). Files of type BINARY and MOTOROLA, and WAVE
/// (known by WaveSamples: its data chunk, little-endian, places counted
/// from the chunk's start); tracks AUDIO, MODE1/2048, MODE1/2352,
/// MODE2/2336 and MODE2/2352. False with a reason.
bool ParseCueSheet(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                   std::string& Error, const WaveSamplesFunction& WaveSamples);
/// As above for a sheet whose files are all raw (type WAVE is refused).
bool ParseCueSheet(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                   std::string& Error);

/// Reads a TOC file of the kind cdrdao writes: TRACK with its mode and
/// flags, FILE/AUDIOFILE, DATAFILE, SILENCE, ZERO, PREGAP and START. The
/// samples of a raw audio file are big-endian, as the format keeps them,
/// unless its FILE says SWAP (then little-endian); a WAVE file (known by
/// WaveSamples) gives its data chunk, little-endian unless SWAP, and
/// positions count from the chunk's start. False with a reason.
bool ParseTocFile(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                  std::string& Error, const WaveSamplesFunction& WaveSamples);
/// As above for a TOC file whose audio files are all raw.
bool ParseTocFile(std::string_view Text, const FileSizeFunction& FileSize, TDiscLayout& Layout,
                  std::string& Error);

// Helpers the two readers share.
namespace detail {

/// Splits a line into words; "quoted text" is one word without its quotes.
/// False for an unterminated quote.
bool SplitWords(std::string_view Line, std::vector<std::string>& Words);
/// "mm:ss:ff" as sectors; -1 when it is not one (seconds < 60, frames < 75).
int32_t ParseMsf(std::string_view Text);
/// Upper-case copy.
std::string Upper(std::string_view Text);
/// Appends an extent, merging nothing; checks the disc's length. False when
/// it would pass kMaxDiscSectors.
bool AppendExtent(TDiscLayout& Layout, TDiscExtent Extent, int32_t& Lba);
/// Drops a UTF-8 byte order mark. False with a reason for a text in an
/// encoding whose characters take more than one byte each (UTF-16 and
/// UTF-32, with or without a byte order mark), which the readers do not
/// read, and for bytes that are no text (a picture given as a sheet).
bool ReadableText(std::string_view& Text, std::string& Error);

} // namespace detail

} // namespace cdcopy::image
