#pragma once
// The waveform overview cache. Drawing a wave at any zoom would mean reading
// the whole file, so every wave gets a display-data file (".SDD"): a pyramid
// of minimum/maximum pairs from one pair for the whole wave up to about one
// pair per millisecond. Lanes and the cutter ask for one pair per pixel;
// coarse zooms come from the pyramid level with at least as many pairs as
// the wave has pixels, fine zooms of PCM files from the wave file itself.
//
// The ".SDD" file (little-endian): magic 2000, the wave's sample count N,
// the wave file's DOS time stamp, the finest level's bytes 2^G * P,
// resolution 1 (ms per finest point), 0; then a spare point slot and the
// levels k = 0 .. G, level k holding 2^k points from byte 24 + 2^k * P.
// P is 8 for stereo (left first, right first, left second, right second)
// and 4 for mono (first, second), signed 16-bit values; 8-bit data are
// stored as value * 256 - 32768. G = Trunc(log2((N + 1) / rate * 1000)).
//
// The file lies beside the wave when that is a fixed, writable volume with
// room for it; otherwise in a private per-user cache folder, the wave's
// folder folded into the name. Its name is the wave's upper-cased, as
// overview files have always been named, unless two waves of a folder
// would share it: each of those has a file of its own. At most 25 display files are open at once,
// each with a 64 KB window of its data.
//
// Threads: main thread only (the registry, the windows and the shared read
// buffer belong to it).

#include "engine/display_point.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_wave.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

inline constexpr int32_t DisplayDataMagic = 2000;
inline constexpr int32_t DisplayHeaderSize = 24;
inline constexpr int32_t MaxOpenDisplayFiles = 25;
inline constexpr int32_t DisplayWindowSize = 65536;
/// Bytes of the wave read at a time when zoomed in beyond the pyramid.
inline constexpr int32_t DisplayReadBufferSize = 131064;

/// "Could not read Display Data": the wave file or its display file cannot
/// be opened for reading.
class EDisplayDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Progress of a generation in percent; setting Cancel ends it (and leaves
/// no display file).
using TDisplayProgressEvent = std::function<void(TMMWave* Wave, int32_t Percent, bool& Cancel)>;

/// A registry entry: one per wave file name (compared exactly).
struct TDataFile {
    std::string WaveName;
    std::string DisplayName; ///< the ".SDD" file's path
    int32_t References = 0;
    bool IsOpen() const { return Handle >= 0; }

    // Reading state (the registry's).
    int Handle = -1;
    uint64_t LastUse = 0;
    int64_t FileSize = 0;
    std::vector<uint8_t> Window;
    int64_t WindowStart = 0; ///< from byte 24
    int32_t WindowBytes = 0; ///< 0: nothing loaded
};

// Registry.

/// One more reference to the wave's entry (a new entry for a new name).
void AddDisplayFile(const std::string& WaveName);
/// The wave's entry, null when there is none.
const TDataFile* FindDisplayFile(const std::string& WaveName);
/// The wave's entry; added with one reference when there was none.
const TDataFile* GetDisplayFile(const std::string& WaveName);
/// One reference less; at none the entry goes (its display file deleted with Delete).
void ReleaseDisplayFile(const std::string& WaveName, bool Delete);
/// Releases the entry with Delete until it is gone.
void DeleteDisplayFile(const std::string& WaveName);
void AddWaveDisplayFile(const TMMWave& Wave);
void ReleaseWaveDisplayFile(const TMMWave& Wave, bool Delete);
/// The entry's display file when it exists, else MakeDisplayFileName.
std::string GetDisplayFileName(const std::string& WaveName);
/// Opens the entry's display file for reading (closing the least recently
/// used one when 25 are open). The entry stays closed when its file does
/// not exist or cannot be opened.
const TDataFile* OpenDisplayFile(const std::string& WaveName);
/// Display files open now.
int32_t OpenDisplayFileCount();
/// Bytes of the levels for the wave: 2^(G+1) * P; 0 when it cannot be opened.
int32_t GetDisplayDataSize(const std::string& WaveName);
/// Where the wave's display file belongs: beside the wave (only the file
/// name upper-cased: "song.wav" -> "SONG.SDD", "song.mp3" -> "SONGMP3.SDD")
/// on a fixed, writable volume with room; else in the private cache folder
/// as "SONG-<hash of the wave's folder>.SDD". A wave that shares that name
/// with another file of its folder (Take.wav and take.wav) has one of its
/// own instead: its file name as it stands and ".sdd" ("Take.wav.sdd",
/// "Take.wav-<hash>.sdd"). Empty for an empty name.
std::string MakeDisplayFileName(const std::string& WaveName);

// Generation and validity.

/// True when the wave's display file exists and its header names the wave's
/// sample count, the wave file's present time stamp and resolution 1, and
/// it holds both halves of its levels. Registers the wave's entry.
bool DisplayDataValid(const TMMWave& Wave);
/// Builds the display file again unless it is valid.
void UpdateDisplayData(TMMWave& Wave, const TDisplayProgressEvent& OnProgress = {});
/// Builds the wave's display file (nothing for an empty wave): reads the
/// whole file once as PCM, writes the finest level, the coarser levels from
/// it and the header last. Raises EMMWaveError "Unable to create Display
/// Data" for a wave that cannot be opened or converted and for a file that
/// cannot be created or written; a failed or cancelled generation leaves no
/// display file.
void GenerateDisplayData(TMMWave& Wave, const TDisplayProgressEvent& OnProgress = {});

// Reading.

/// Fills Points[0 .. EndPixel - FirstPixel - 1] (never more than Points
/// holds) for the pixels FirstPixel .. EndPixel - 1 of a view in which the
/// whole wave spans WaveStartPixel .. WaveEndPixel; pixels outside the wave
/// stay zero. 1 when the points came from the wave file itself (zoomed in
/// beyond the finest level; a compressed file then gives zeros), 0 when
/// from the pyramid or nothing. Raises EDisplayDataError when a needed file
/// cannot be opened.
int32_t ReadDisplayData(const TMMWave& Wave, int32_t FirstPixel, int32_t EndPixel,
                        std::span<TDisplayPoint> Points, int32_t WaveEndPixel,
                        int32_t WaveStartPixel);

/// The left and right gains of a fade list at Position: unity before its
/// first point and for fewer than two points, else on the line between the
/// neighbouring points (the last line extended beyond the end).
void GetFadeGainAt(int32_t Position, const TMMFadeList* FadeList, int32_t& LeftGain,
                   int32_t& RightGain);
/// Scales point i of Count by the gains at FirstPos + (EndPos - FirstPos) *
/// i / Count: left values by the left gain, right ones by the right gain,
/// clamped to -32767..32767. Nothing without points or list, or for an
/// empty span.
void ApplyFadesToDisplay(int32_t FirstPos, int32_t EndPos, int32_t Count,
                         std::span<TDisplayPoint> Points, const TMMFadeList* FadeList);

} // namespace engine
