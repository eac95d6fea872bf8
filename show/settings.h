#pragma once
// The show program's options: one global record `Settings`, read by every
// subsystem and written only by the options dialog and this store. The whole
// set is kept in the registry (program-wide defaults) and in a ".cfg" file
// beside each project; a validation value marks a complete set in either.
//
// Values are kept as read, even when out of range, so that a project's
// settings file survives a round trip unchanged. Code that divides by a
// setting, indexes with it or sizes an allocation from it goes through the
// clamped accessors below instead of the raw field: a settings file written
// elsewhere may hold zero, negative or huge numbers.
//
// Texts are Windows-1252 bytes as stored. Folder and file settings are
// stored paths: translate them with platform::translateStoredPath where they
// are opened. The folders and files of this system are the file system's
// own names (UTF-8), kept so in both stores, so that a folder the user
// picks is the folder used, whatever its name holds; a stored folder that
// is no UTF-8 (the old program's, which wrote Windows-1252) is read as
// Windows-1252.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace show {

inline constexpr int ProjectorCount = 16;
inline constexpr int ScreenCount = 8;

/// Marks a complete settings set (value `Magic` of section `Validate`).
inline constexpr int32_t SettingsMagic = 2345682;

/// The program's registry key under HKEY_CURRENT_USER (other stores add their subkeys).
inline constexpr const char* KaleonRegKey = "Software\\Velmark\\Kaleon\\5.0\\";
/// The options: one subkey per section below it.
inline constexpr const char* OptionsRegKey = "Software\\Velmark\\Kaleon\\5.0\\Options\\";

/// One projector's tray and timing data. The field order is kept: each cue
/// list holds a copy of this record.
struct TProjectorSettings {
    bool Carousel = true;      // circular tray; false for a straight magazine
    uint8_t TrayMode = 1;      // 0 early, 1 optimal, 2 late transport
    int32_t CyclusTime = 1500; // ms to move the tray by one slot
    bool RandomAccess = false; // random-access projector
    int32_t StepDelay = 700;   // ms of lamp afterglow a transport waits for
    int32_t DiaMax = 80;       // slots of the tray
    int32_t ProScreen = 0;     // screen 0..7 the projector lights

    // Clamped for use: DiaMax 1..80 (a tray section has 81 positions, 0 is
    // none), TrayMode 0..2, ProScreen 0..7, times 0..60000 ms so slot counts
    // times them stay inside 32 bits.
    int32_t clampedDiaMax() const;
    int32_t clampedTrayMode() const;
    int32_t clampedProScreen() const;
    int32_t clampedCyclusTime() const;
    int32_t clampedStepDelay() const;

    bool operator==(const TProjectorSettings&) const = default;
};

/// One screen of the virtual screen.
struct TScreenSettings {
    std::string ScrName;
    int32_t OffsetX = 0; // pixels, unscaled
    int32_t OffsetY = 0;

    // Clamped for use: 0..MaxPictureArea, so offset times picture scale
    // cannot overflow. Pictures placed by them must still be clipped.
    int32_t clampedOffsetX() const;
    int32_t clampedOffsetY() const;

    bool operator==(const TScreenSettings&) const = default;
};

/// Largest picture-area side (unscaled pixels) the clamped accessors allow.
inline constexpr int32_t MaxPictureArea = 2048;
/// Smallest picture area (unscaled pixels) the clamped accessors allow: the
/// screen designer's board holds at least one screen of a slide's size, so
/// no user makes a smaller one (a settings file holding 4 x 2048 would make
/// the virtual screen a strip a pixel wide).
inline constexpr int32_t MinPictureAreaWidth = 192;
inline constexpr int32_t MinPictureAreaHeight = 128;

/// Every option, one field per settings key, in the keys' declared order.
/// Defaults are those of the registry store.
struct TSettings {
    bool Alpin = true;
    bool WaveFastDisplay = false;
    bool DisplaySpikes = true;
    bool Hints = true;
    int32_t MaxArrangerTime = 1800000; // ms
    bool SecMode = false;
    int32_t DefFadeUp = 3000; // ms
    int32_t DefTop = 6000;    // ms
    int32_t DefFadeDown = 3000; // ms
    bool DefNextLeft = false;
    bool DefConnect = false;
    std::array<TProjectorSettings, ProjectorCount> ProjectorSettings{};
    std::array<bool, ProjectorCount> DefProjector{true, true, true};
    std::array<TScreenSettings, ScreenCount> ScreenSettings{};
    int32_t RealSizeX = 192; // pixels
    int32_t RealSizeY = 128;
    uint8_t CueSignalMode = 2; // 0 serial feed, 1 cue words, 2 state packets, 3 track frames
    bool AutoSaveMode = false;
    int32_t AutoSaveTime = 300; // s
    bool SnapToMarker = false;
    bool SnapToGrid = false;
    bool SnapToEvent = false;
    int32_t GridSteps = 0;
    bool DrawGrid = false;
    bool ShowHelpLocator = true;
    std::string ProjectTitle;
    int32_t SampleFreq = 44100; // Hz, 44100 or 48000
    int32_t DeviceIDRec = 0;
    int32_t DeviceIDPlay = 0;
    int32_t ComPort = 0; // 0 = COM1 .. 3 = COM4
    int32_t TcTol = 1;
    bool AutoPlay = false;
    int32_t OptionPage = 0;
    bool AutoLoad = true;
    int32_t PreRollSize = 10; // buffers
    bool TcBit16 = false;
    uint8_t HomeMode = 0; // 0 off, 1 each projector, 2 after the last slide cue
    bool IgnoreVolume = false;
    bool NoScroll = false;
    bool IgnoreStop = false;
    bool ShowTrackVolume = true;
    // The four folders are filled by the readers (a fallback below the user
    // data folder when the stored one does not exist). UTF-8 file names.
    std::string PicPath;
    std::string AltPicPath;
    std::string WavPath;
    std::string AltWavPath;
    bool PicMixBigMode = false;
    int32_t PicMixScale = 1;
    int32_t ScreenScale = 1000; // per mille
    bool ScreenOnTop = true;
    bool SpectrumVisible = true;
    int32_t AviRate = 5; // pictures per second
    // The Sonpress section belongs to the user: a project's settings file
    // stores these three but never sets them (see ReadOptionsFromCfg).
    std::string SonpressFileName = defaultSonpressFileName();
    std::string TempWavName; // empty: "temp.wav" in the private temporary folder
    std::string MP3OutPath = "c:";

    /// The encoder tool where it is: FindSonpressFile(programDir()).
    static std::string defaultSonpressFileName();

    // Clamped for use; the ranges are those the options dialog offers unless
    // said otherwise.
    int32_t clampedMaxArrangerTime() const; // 3..180 minutes, in ms
    int32_t clampedGridSteps() const;       // 1..10
    int32_t clampedCueSignalMode() const;   // 0..3
    int32_t clampedHomeMode() const;        // 0..2
    int32_t clampedComPort() const;         // 0..3
    int32_t clampedPreRollSize() const;     // 3..40 buffers
    int32_t clampedSampleFreq() const;      // 44100 or 48000
    int32_t clampedRealSizeX() const;       // MinPictureAreaWidth..MaxPictureArea
    int32_t clampedRealSizeY() const;       // MinPictureAreaHeight..MaxPictureArea
    int32_t clampedPicMixScale() const;     // 1..8
    int32_t clampedScreenScale() const;     // 1000..3000 per mille
    int32_t clampedAviRate() const;         // 1..1000 pictures per second
    int32_t clampedDefFadeUp() const;       // 0..12000 ms
    int32_t clampedDefTop() const;          // 500..20000 ms
    int32_t clampedDefFadeDown() const;     // 0..12000 ms
    int32_t clampedAutoSaveTime() const;    // at least 5 s (the save timer's period)
    /// The options dialog's page index, 0..pageCount - 1 (0 when pageCount < 1).
    int32_t clampedOptionPage(int32_t pageCount) const;

    bool operator==(const TSettings&) const = default;
};

/// The program's settings. Main thread (the audio threads read copies).
extern TSettings Settings;
// The per-projector and per-screen records and the standard-projector flags
// live inside Settings; these names reach them directly.
inline std::array<TProjectorSettings, ProjectorCount>& ProjectorSettings = Settings.ProjectorSettings;
inline std::array<TScreenSettings, ScreenCount>& ScreenSettings = Settings.ScreenSettings;
inline std::array<bool, ProjectorCount>& DefProjector = Settings.DefProjector;

/// The defaults a project's settings file supplies for keys it lacks (a few
/// differ from the registry's).
TSettings CfgDefaults();

/// Section names: "Projector00".."Projector0F" (hexadecimal), "Screen0".."Screen7".
std::string ProjectorSection(int projector);
std::string ScreenSection(int screen);

/// The encoder tool of a program in ProgramDir: the first of these that
/// is a file, else the first: beside the program (an install's bin), in the
/// bin folder next to the program's folder, in the tool's own folder of the
/// build tree (<build>/encoder beside <build>/mainwin).
std::filesystem::path FindSonpressFile(const std::filesystem::path& ProgramDir);

/// The settings file of a project: its name with the extension ".cfg".
std::filesystem::path CfgFileName(const std::filesystem::path& projectFileName);

/// Whether both stores keep a folder as it is, to be read back the same:
/// UTF-8 without control characters (a line break would end a settings
/// file's line), and no blank at its start or end (a settings file drops
/// those).
bool StorableFolder(std::string_view Folder);
/// The message for a folder the stores cannot keep; Kept is the folder that
/// stays in force.
std::string UnstorableFolderText(std::string_view Folder, std::string_view Kept);
/// The message for a folder chosen that does not exist; Kept stays in force.
std::string MissingFolderText(std::string_view Folder, std::string_view Kept);

/// A folder setting whose stored folder does not exist, read as the
/// folder it falls back to (UTF-8 file names).
struct TFolderFallback {
    std::string Key;    ///< "PicPath", "AltPicPath", "WavPath" or "AltWavPath"
    std::string Stored; ///< as the settings named it
    std::string Used;   ///< the fallback in force
};
/// The folders the last read of the options (registry or settings file)
/// put fallbacks in place of; none for a folder never chosen.
const std::vector<TFolderFallback>& FolderFallbacks();
/// Whether a folder of the settings (a stored path, translated) exists.
bool StoredFolderExists(std::string_view Folder);
/// The options dialog's label of a folder setting by its key.
std::string FolderLabel(std::string_view Key);
/// The message that names the fallbacks, each with the folder used; empty
/// for none. UTF-8.
std::string FolderFallbackText(const std::vector<TFolderFallback>& Fallbacks);

/// Reads every option from the registry; a missing key or value gives the
/// default. When the registry lacks the validation value (first run) the
/// whole set is written back. Main thread. A value stored in another kind
/// than its option's raises platform::ERegistryException.
void ReadOptionsFromRegistry();
/// Writes every option to the registry, the validation value first, in one
/// store write. Main thread. Throws platform::ERegistryException.
void WriteOptionsToRegistry();
/// Writes the virtual screen's display scale (ScreenScale) alone to the
/// registry: the standard window layout keeps its virtual screen's size
/// there. Main thread. Throws platform::ERegistryException.
void WriteScreenScaleToRegistry();
/// Writes the Sonpress section (the export's tool, wave and card, which are
/// the user's, never a project's) to the registry. Main thread. Throws
/// platform::ERegistryException.
void WriteSonpressOptionsToRegistry();
/// What reading a project's settings file found.
struct TCfgRead {
    /// Why a settings file that is there was not taken (it cannot be read,
    /// or it holds no complete set of options), naming no file; empty when
    /// it was read or there is none.
    std::string Unread;
};
/// Reads every option from the project's settings file; when the file is
/// missing or lacks the validation value, from the registry instead. The
/// Sonpress section keeps the user's values either way: a project from
/// someone else must not choose the program the export starts or the files
/// it overwrites. A file saved with a byte order mark holds its texts in
/// UTF-8: the title and the screens' names are taken into Windows-1252.
TCfgRead ReadOptionsFromCfg(const std::filesystem::path& projectFileName);
/// Writes every option into the project's settings file, keeping its other
/// sections. Throws platform::IniFileError when the file cannot be written.
void WriteOptionsToCfg(const std::filesystem::path& projectFileName);

} // namespace show
