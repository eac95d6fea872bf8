#pragma once
// Project files (".kl5": the whole show) and block files (".kb5": the
// selected cues, aux cues and samples with the slides they show), read into
// and written from a show document (arranger/show_document.h).
//
// A file is lines (control/show_file_format.h): line 1 the cipher's start,
// then "KALEON Data-File", "VersionID=51000", "KaleonID%8.8X", the three
// counts, "AUXLINES=12", the MIMA record with 11 fillers, the 15 user
// curves, (whole show) the audio and slide lanes' records, the markers, the
// tray and light-table slides, the aux cues and "EAUX", the slide cues and
// "EDIA", the samples and "EAUD". Records carry big-endian fields at fixed
// 1-based positions; tags the reader does not know are skipped, and the
// records of older versions (DTIT, ETIT, XTIT, QULT, XULT, VOLP) are read.
//
// Saving is atomic (platform/safe_save.h): the file of the name is either
// the old one or the whole new one, and the old one stays as ".bak". A
// failed save raises EShowFileError and changes nothing.
//
// Reading treats the file as outside input: counts and lengths never reach
// past their line, lane, tray, slot, place and curve numbers out of range
// skip their record, times plus the block offset are formed in 64 bits and
// a record whose time leaves 32 bits is skipped, and a fault inside a record
// skips that record. Levels, pulse indexes and curve numbers are kept as
// read (the model holds them to range where it uses them), so a save writes
// them back unchanged. Main thread only.

#include "arranger/show_document.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace control {

inline constexpr const char* ProjectExtension = ".kl5";
inline constexpr const char* BlockExtension = ".kb5";
inline constexpr const char* BackupExtension = ".bak";
/// Projects of the previous version: opened as they are, saved as ".kl5".
inline constexpr const char* OldProjectExtension = ".kl4";

/// The second line of every project and block file.
inline constexpr const char* ShowFileSignature = "KALEON Data-File";
/// The message for a file that is no project or block file.
inline constexpr const char* NoShowFileText = "No KALEON file.";

/// A save that failed: the text says which file and why.
class EShowFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file a save writes: Name with ".kl5" (whole show) or ".kb5" (block).
std::filesystem::path ShowFileNameFor(const std::filesystem::path& Name, bool WholeShow);

struct TUnloadedSamples;

/// WriteShowFile: writes the whole show (WholeShow) or the selected items
/// as ShowFileNameFor(Name, WholeShow); the file that had that name becomes
/// its ".bak". A whole show also writes back the records of the samples
/// Unloaded holds, as they were read. A block save counts the slides its
/// selected cues show first (CountSlideUse). Returns the name written: for
/// a version-4 name (".kl4") the ".kl5" beside it, which becomes the
/// project's name; the ".kl4" is never renamed or deleted. A whole-show
/// save clears the document's modified flag; a block save leaves it.
/// Raises EShowFileError.
std::filesystem::path WriteShowFile(arranger::TShowDocument& Doc, const std::filesystem::path& Name,
                                    bool WholeShow, const TUnloadedSamples* Unloaded = nullptr);

/// How a read went.
enum class TShowFileStatus {
    Read,         ///< the file was read (see SampleErrors and Losses for what it lacked)
    Missing,      ///< no file of the name: nothing happened
    NotAShowFile, ///< not a project or block file: nothing read; NoShowFileText was shown
    Unreadable,   ///< the file could not be opened: nothing read; the reason was shown
};

/// The samples of a project file that are not in the show: their wave was
/// not found or not opened, or they fit on no lane. Each is the plain lines
/// of its records as they were read, from its "WAVE=" line to its volume
/// record. A project save writes them back unchanged, so a show opened
/// without its waves keeps every placement; ReadShowAudio loads those whose
/// wave is found later.
struct TUnloadedSamples {
    std::vector<std::vector<std::string>> Samples;
    bool empty() const { return Samples.empty(); }
    int32_t size() const { return int32_t(Samples.size()); }
};

/// What a read could not take from a damaged or cut-short file.
struct TShowFileLosses {
    /// One kind of element: how many the file's header counts (whole-show
    /// reads; -1 when not known) and how many came into the show (samples:
    /// or were kept as TUnloadedSamples).
    struct TCount {
        int32_t Expected = -1;
        int32_t Read = 0;
        int32_t Missing() const { return Expected > Read ? Expected - Read : 0; }
    };
    TCount Samples;
    TCount SlideCues;
    TCount AuxCues;
    /// Lines that did not decipher or parse, and records whose numbers
    /// (lane, tray, slot, place, curve, the order of a cue's times) are
    /// impossible: each skipped.
    int32_t DamagedLines = 0;
    /// The file stops before its last line ("EAUD"): it was cut short.
    bool EndMissing = false;
    /// It stops among its slides, after this many tray and light-table
    /// slides (the file does not count its slides, so what followed the
    /// cut is told by where the cut came).
    bool SlidesCut = false;
    int32_t TraySlidesRead = 0;
    int32_t TableSlidesRead = 0;

    bool any() const {
        return DamagedLines > 0 || EndMissing || Samples.Missing() > 0 || SlideCues.Missing() > 0 ||
               AuxCues.Missing() > 0;
    }
};

/// What the user is told of a damaged file: which file, how many elements
/// of each kind are missing, how many lines could not be read, whether it
/// ends early; for a project also that saving will not go over it.
std::string ShowFileLossText(const std::filesystem::path& Name, const TShowFileLosses& Losses,
                             bool WholeShow);

/// A sample whose wave holds less than the stretch of it the file places
/// (the wave was replaced by a shorter one since the save). The sample is
/// loaded with its place and length as stored (show::TSample::
/// SetStoredPlayRange): it plays the wave as far as it goes, then silence.
struct TShorterWave {
    std::string File;     ///< the wave as found
    int32_t PlacedMs = 0; ///< where the sample's play range ends in the wave (edited ms)
    int32_t WaveMs = 0;   ///< the wave's edited length (ms)
};

/// What the user is told of waves shorter than their samples: each wave
/// once (its farthest-reaching sample), what it holds and how far its
/// samples reach, and that the samples keep their places and lengths.
std::string ShorterWavesText(const std::vector<TShorterWave>& Waves);

/// A sample whose wave has another sample rate than the show plays at (the
/// wave was replaced by one of another rate since the save; a wave the user
/// places is converted to the show's rate on its way in).
struct TOtherRateWave {
    std::string File;     ///< the wave as found
    int32_t WaveRate = 0; ///< Hz
    int32_t ShowRate = 0; ///< Hz
};

/// What the user is told of waves of another rate: each wave once, its rate
/// and the show's, and that the show converts them as it plays them (so
/// a wave swapped behind the show's back is not played unnoticed).
std::string OtherRateWavesText(const std::vector<TOtherRateWave>& Waves);

/// A sample the read did not load, by its wave and why.
struct TUnloadedWave {
    std::string File;   ///< the wave as found, else as the file names it
    std::string Reason; ///< "not found", "holds no sample", ...
};

/// The "%d %s" line of language text 268 with Count, and each wave of
/// Waves once (the first ones; the rest counted) with why its samples were
/// not loaded and how many they are.
std::string UnloadedWavesText(int32_t Count, const std::vector<TUnloadedWave>& Waves);

struct TShowFileReadResult {
    TShowFileStatus Status = TShowFileStatus::Missing;
    /// Samples not loaded: wave files not found or not opened, waves that
    /// hold no sample, samples that fit on no lane, faults inside sample
    /// records. Shown as "%d %s" with language text 268 when not 0, and
    /// the waves named (UnloadedWavesText).
    int32_t SampleErrors = 0;
    /// The waves of those samples, one entry a sample.
    std::vector<TUnloadedWave> UnloadedWaves;
    /// The samples kept as read because they could not be loaded (whole-show
    /// reads and ReadShowAudio).
    TUnloadedSamples Unloaded;
    /// Samples loaded whose waves are shorter than they were placed; shown
    /// (ShorterWavesText) when any.
    std::vector<TShorterWave> ShorterWaves;
    /// Samples loaded whose waves have another rate than the show's; shown
    /// (OtherRateWavesText) when any.
    std::vector<TOtherRateWave> OtherRateWaves;
    /// What the file lacked; shown (ShowFileLossText) when any. The reader
    /// shows at most one message for a read: this text, the text 268 line,
    /// the shorter waves and the waves of another rate together.
    TShowFileLosses Losses;
    bool Damaged() const { return Losses.any(); }
};

/// ReadShowFile: reads a project into the document (WholeShow, OffsetMs 0)
/// or inserts a block file (WholeShow false; every time read is moved by
/// OffsetMs and the items arrive selected; the block's markers are
/// skipped). The document is not emptied first (the caller clears it for
/// a project). A whole-show read sets the modified flag when samples were
/// not loaded or the file was damaged and clears it otherwise; a block
/// insert sets it when it changed anything. NotAShowFile and Unreadable
/// change nothing and show a message: the caller must not keep the file's
/// name as its project, so a wrong file is never saved over. A damaged
/// file (see TShowFileLosses) is read as far as it goes and reported: the
/// caller must not save over it without asking.
TShowFileReadResult ReadShowFile(arranger::TShowDocument& Doc, const std::filesystem::path& Name,
                                 bool WholeShow, int32_t OffsetMs);

/// ReadBlockStart: the block's stored selection start in ms (the file of
/// Name with the extension ".kb5"); 0 when it does not exist, is no show
/// file or has no selection.
int32_t ReadBlockStart(const std::filesystem::path& Name);

/// The offset LoadBlock inserts a block with: at the locator, the locator
/// minus the block's selection start (so the block's selection starts at
/// the locator), held to 32 bits; else 0.
int32_t BlockInsertOffset(const arranger::TShowDocument& Doc, const std::filesystem::path& Name,
                          bool AtLocator);

/// ReadShowAudio: reads the samples Unloaded holds again (after the wave
/// folders changed), each onto its own lane; Name is the project file they
/// belong to (relative wave paths and the project's folder count from it),
/// which is not read. The result's Unloaded holds those still not loaded.
/// Sets the modified flag when samples could not be loaded; never clears it.
TShowFileReadResult ReadShowAudio(arranger::TShowDocument& Doc, const std::filesystem::path& Name,
                                  const TUnloadedSamples& Unloaded);

/// CountSlideUse: every slide's UseCount := the number of selected slide
/// cues on the 16 slide lanes that show it (slides of the store and slides
/// cues hold outside it).
void CountSlideUse(arranger::TShowDocument& Doc);

/// ResetUserCurves: every curve to its reset state ("ENV1".."ENV15").
void ResetUserCurves(show::TCurveTable& Curves);

// Placement while reading.

/// PlaceSampleOnAnyLane: the first of the 8 audio lanes where the sample
/// fits takes a copy; false when none.
bool PlaceSampleOnAnyLane(arranger::TShowDocument& Doc, const show::TSample& Sample);
/// PlaceCueOnAnyLane: the first of the 16 slide lanes where the cue fits
/// into a free gap takes a copy; false when none.
bool PlaceCueOnAnyLane(arranger::TShowDocument& Doc, const show::TCue& Cue);
/// PutSlideOnLightTable: the first free light-table place takes the slide;
/// false (the slide stays out of the store) when all 4000 are used.
bool PutSlideOnLightTable(show::TDias& Slides, const show::TDiaRef& Slide);

} // namespace control
