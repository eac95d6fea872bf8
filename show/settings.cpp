/*
 * Loads and stores the program's options, the global Settings record, from the registry or from a
 * project's ".cfg" settings file, and supplies clamped accessors and the texts shown about
 * folders. Each section is a table that maps key names to TSettings members held in a variant.
 * readSection and writeSection visit each entry, and readField or writeField picks the store's
 * bool, integer or string call from the member's type. Folders, screens and projectors have their
 * own routines. Each read fills a fresh TSettings and only then moves it into Settings. The
 * file-level state FoldersAsStored and LastFallbacks links readPaths to writePaths and
 * FolderFallbacks.
 */
#include "show/settings.h"

#include "show/option_store.h"

#include "show/language_texts.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

namespace show {

// The record that every read below replaces as a whole and every write stores from.
TSettings Settings;

namespace {

// The tool's file name that FindSonpressFile looks for in each candidate folder.
constexpr const char* SonpressProgramName = "sonpress";

// ---- The keys -----------------------------------------------------------

// Flags are stored as 0/1 integers; one-byte numbers (CueSignalMode,
// HomeMode, TrayMode) as integers, keeping the low byte when read.
using SettingsField = std::variant<bool TSettings::*, uint8_t TSettings::*, int32_t TSettings::*,
                                   std::string TSettings::*>;
using ProjectorField = std::variant<bool TProjectorSettings::*, uint8_t TProjectorSettings::*,
                                    int32_t TProjectorSettings::*>;

// One key: its name within the section and the TSettings member it maps to. The variant's
// alternative decides whether the value is stored as a flag, an integer or a string.
struct SettingsKey {
    const char* name;
    SettingsField field;
};

// A section's name and its keys, which are read and written in vector order.
struct Section {
    const char* name;
    std::vector<SettingsKey> keys;
};

// Keys of each section in their declared order. The four folders are
// handled apart (they get fallbacks), as are screens and projectors.
const Section& displaySection() {
    // Function-local static, built on the first call and shared by every read and write after
    // that.
    static const Section s{"Display",
                           {{"Alpin", &TSettings::Alpin},
                            {"WaveFastDisplay", &TSettings::WaveFastDisplay},
                            {"DisplaySpikes", &TSettings::DisplaySpikes},
                            {"Hints", &TSettings::Hints},
                            {"SecMode", &TSettings::SecMode},
                            {"SnapToMarker", &TSettings::SnapToMarker},
                            {"SnapToGrid", &TSettings::SnapToGrid},
                            {"SnapToEvent", &TSettings::SnapToEvent},
                            {"GridSteps", &TSettings::GridSteps},
                            {"DrawGrid", &TSettings::DrawGrid},
                            {"ShowHelpLocator", &TSettings::ShowHelpLocator}}};
    return s;
}

const Section& generalSection() {
    static const Section s{"General",
                           {{"MaxArrangerTime", &TSettings::MaxArrangerTime},
                            {"CueSignalMode", &TSettings::CueSignalMode},
                            {"AutoSaveMode", &TSettings::AutoSaveMode},
                            {"AutoSaveTime", &TSettings::AutoSaveTime},
                            {"ProjectTitle", &TSettings::ProjectTitle},
                            {"OptionPage", &TSettings::OptionPage},
                            {"AutoLoad", &TSettings::AutoLoad}}};
    return s;
}

const Section& eventsSection() {
    static const Section s{"Events",
                           {{"DefFadeUp", &TSettings::DefFadeUp},
                            {"DefTop", &TSettings::DefTop},
                            {"DefFadeDown", &TSettings::DefFadeDown},
                            {"DefNextLeft", &TSettings::DefNextLeft},
                            {"DefConnect", &TSettings::DefConnect}}};
    return s;
}

const Section& virtualScreenSection() {
    static const Section s{"VirtualScreen",
                           {{"RealSizeX", &TSettings::RealSizeX},
                            {"RealSizeY", &TSettings::RealSizeY},
                            {"PicMixBigMode", &TSettings::PicMixBigMode},
                            {"PicMixScale", &TSettings::PicMixScale},
                            {"ScreenScale", &TSettings::ScreenScale},
                            {"ScreenOnTop", &TSettings::ScreenOnTop}}};
    return s;
}

const Section& audioSection() {
    static const Section s{"Audio",
                           {{"SampleFreq", &TSettings::SampleFreq},
                            {"DeviceIDRec", &TSettings::DeviceIDRec},
                            {"DeviceIDPlay", &TSettings::DeviceIDPlay},
                            {"PreRollSize", &TSettings::PreRollSize},
                            {"IgnoreVolume", &TSettings::IgnoreVolume},
                            {"NoScroll", &TSettings::NoScroll},
                            {"ShowTrackVolume", &TSettings::ShowTrackVolume},
                            {"SpectrumVisible", &TSettings::SpectrumVisible}}};
    return s;
}

const Section& avHardwareSection() {
    static const Section s{"AVHardware",
                           {{"ComPort", &TSettings::ComPort},
                            {"TcTol", &TSettings::TcTol},
                            {"AutoPlay", &TSettings::AutoPlay},
                            {"TcBit16", &TSettings::TcBit16},
                            {"HomeMode", &TSettings::HomeMode},
                            {"IgnoreStop", &TSettings::IgnoreStop},
                            {"AviRate", &TSettings::AviRate}}};
    return s;
}

// ReadOptionsFromCfg saves these three fields before it reads and restores them afterwards, so a
// project's settings file never changes them.
const Section& sonpressSection() {
    static const Section s{"Sonpress",
                           {{"SonpressFileName", &TSettings::SonpressFileName},
                            {"TempWavName", &TSettings::TempWavName},
                            {"MP3OutPath", &TSettings::MP3OutPath}}};
    return s;
}

// The four folders' section, handled only by readPaths and writePaths.
const char* const PathSection = "Path";

// The projector counterpart of SettingsKey. It has no string alternative because no projector key
// holds text.
struct ProjectorKey {
    const char* name;
    ProjectorField field;
};

// The order in which a projector's keys are written; DefProjector sits
// between TrayMode and ProScreen.
const ProjectorKey ProjectorKeysBeforeDef[] = {{"Carousel", &TProjectorSettings::Carousel},
                                               {"RandomAccess", &TProjectorSettings::RandomAccess},
                                               {"CyclusTime", &TProjectorSettings::CyclusTime},
                                               {"StepDelay", &TProjectorSettings::StepDelay},
                                               {"DiaMax", &TProjectorSettings::DiaMax},
                                               {"TrayMode", &TProjectorSettings::TrayMode}};
// Placed after DefProjector, which readProjectors and writeProjectors handle between the two
// tables.
const ProjectorKey ProjectorKeysAfterDef[] = {{"ProScreen", &TProjectorSettings::ProScreen}};

// ---- Reading and writing one field by its kind ---------------------------

template <typename Record, typename T>
void readField(OptionStore& store, std::string_view section, const char* key, Record& record,
               T Record::*field) {
    // The field still holds its default and is passed as the fallback, so a missing key leaves it
    // unchanged. A uint8_t keeps only the low byte of the integer read, so 300 becomes 44.
    T& value = record.*field;
    if constexpr (std::is_same_v<T, bool>)
        value = store.readBool(section, key, value);
    else if constexpr (std::is_same_v<T, uint8_t>)
        value = static_cast<uint8_t>(store.readInteger(section, key, value));
    else if constexpr (std::is_same_v<T, int32_t>)
        value = store.readInteger(section, key, value);
    else
        value = store.readString(section, key, value);
}

template <typename Record, typename T>
void writeField(OptionStore& store, std::string_view section, const char* key, const Record& record,
                T Record::*field) {
    // Both uint8_t and int32_t fields go through writeInteger; only bool and std::string have
    // their own calls.
    const T& value = record.*field;
    if constexpr (std::is_same_v<T, bool>)
        store.writeBool(section, key, value);
    else if constexpr (std::is_same_v<T, std::string>)
        store.writeString(section, key, value);
    else
        store.writeInteger(section, key, value);
}

// The record's fields hold the defaults when these run: a missing key keeps them.
void readSection(OptionStore& store, const Section& section, TSettings& s) {
    // std::visit instantiates readField for whichever member-pointer type the entry holds.
    for (const SettingsKey& key : section.keys)
        std::visit([&](auto field) { readField(store, section.name, key.name, s, field); }, key.field);
}

void writeSection(OptionStore& store, const Section& section, const TSettings& s) {
    for (const SettingsKey& key : section.keys)
        std::visit([&](auto field) { writeField(store, section.name, key.name, s, field); }, key.field);
}

// Each of the ScreenCount screens has its own section, "Screen0", "Screen1" and so on, with three
// keys.
void readScreens(OptionStore& store, TSettings& s) {
    for (int i = 0; i < ScreenCount; ++i) {
        const std::string section = ScreenSection(i);
        TScreenSettings& screen = s.ScreenSettings[i];
        readField(store, section, "ScrName", screen, &TScreenSettings::ScrName);
        readField(store, section, "OffsetX", screen, &TScreenSettings::OffsetX);
        readField(store, section, "OffsetY", screen, &TScreenSettings::OffsetY);
    }
}

void writeScreens(OptionStore& store, const TSettings& s) {
    for (int i = 0; i < ScreenCount; ++i) {
        const std::string section = ScreenSection(i);
        const TScreenSettings& screen = s.ScreenSettings[i];
        writeField(store, section, "ScrName", screen, &TScreenSettings::ScrName);
        writeField(store, section, "OffsetX", screen, &TScreenSettings::OffsetX);
        writeField(store, section, "OffsetY", screen, &TScreenSettings::OffsetY);
    }
}

void readProjectors(OptionStore& store, TSettings& s) {
    for (int i = 0; i < ProjectorCount; ++i) {
        const std::string section = ProjectorSection(i);
        TProjectorSettings& p = s.ProjectorSettings[i];
        for (const ProjectorKey& key : ProjectorKeysBeforeDef)
            std::visit([&](auto field) { readField(store, section, key.name, p, field); }, key.field);
        // DefProjector is kept in the TSettings array s.DefProjector, not in TProjectorSettings. A
        // missing key gives true for projectors 0 to 2 and false for the rest.
        s.DefProjector[i] = store.readBool(section, "DefProjector", i < 3);
        for (const ProjectorKey& key : ProjectorKeysAfterDef)
            std::visit([&](auto field) { readField(store, section, key.name, p, field); }, key.field);
    }
}

void writeProjectors(OptionStore& store, const TSettings& s) {
    for (int i = 0; i < ProjectorCount; ++i) {
        const std::string section = ProjectorSection(i);
        const TProjectorSettings& p = s.ProjectorSettings[i];
        for (const ProjectorKey& key : ProjectorKeysBeforeDef)
            std::visit([&](auto field) { writeField(store, section, key.name, p, field); }, key.field);
        // Written between the two key tables so that DefProjector sits between TrayMode and
        // ProScreen in the stored section.
        store.writeBool(section, "DefProjector", s.DefProjector[i]);
        for (const ProjectorKey& key : ProjectorKeysAfterDef)
            std::visit([&](auto field) { writeField(store, section, key.name, p, field); }, key.field);
    }
}

// ---- Folders --------------------------------------------------------------

bool storedFolderExists(const std::string& stored) {
    // An empty name means the folder was never chosen, so it counts as missing and the caller uses
    // the fallback.
    if (stored.empty())
        return false;
    std::error_code ec;
    // The error_code overload returns false, rather than throwing, for a path that is missing or
    // cannot be examined. The stored name goes through platform::translateStoredPath first.
    return std::filesystem::is_directory(platform::translateStoredPath(stored), ec);
}

/// Removes one trailing separator; a lone separator (a root) stays.
std::string withoutTrailingSeparator(std::string path) {
    // Only one separator is removed: "D:\Snd\" becomes "D:\Snd", "a//" becomes "a/", and "/" stays
    // as it is.
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// The program folder is not writable here, so the folders that the settings
// fall back to live below the user's data folder.
std::string fallbackFolder(const char* name) { return (platform::userDataDir() / name).string(); }

/// A stored folder, or the fallback when no folder of that name exists.
std::string folderOrFallback(std::string stored, const char* fallback) {
    // The stored name is tested exactly as given, trailing separator included.
    return storedFolderExists(stored) ? stored : fallbackFolder(fallback);
}

// One of the four folder keys: its name, its TSettings member, its fallback folder name, and
// whether it is a sound folder.
struct TFolderKey {
    const char* name;
    std::string TSettings::*field;
    /// Below the user data folder when the stored folder does not exist.
    /// The same fallback from either store: the registry's, written into a
    /// project's settings file, must read back as it was written (another
    /// fallback there turned an untouched second folder into the first).
    const char* fallback;
    /// A settings file keeps the sound folders' trailing separator as stored.
    bool sound;
};
// The index in this array is also the index into FoldersAsStored. Both sound folders share the
// fallback "Sound".
constexpr std::array<TFolderKey, 4> FolderKeys{
    {{"PicPath", &TSettings::PicPath, "Pictures", false},
     {"AltPicPath", &TSettings::AltPicPath, "Bitmaps", false},
     {"WavPath", &TSettings::WavPath, "Sound", true},
     {"AltWavPath", &TSettings::AltWavPath, "Sound", true}}};

/// A folder as the project's settings file held it and as it was read.
struct TFolderAsStored {
    // The text exactly as the settings file held it, before any conversion or fallback.
    std::string stored;
    // The folder that this read placed in Settings. writePaths compares it with the current
    // folder.
    std::string read;
};
/// The folders of the settings file read last; none after the registry's.
/// A project made on another machine names folders this one lacks (read
/// as the fallback here) or writes them with a trailing separator: saved
/// unchanged, it keeps them as they were, so they still hold where the
/// project came from. A folder the user chose since is saved as chosen.
std::optional<std::array<TFolderAsStored, FolderKeys.size()>> FoldersAsStored;

/// A stored folder as a file system name: UTF-8 as it is, else the old
/// program's Windows-1252.
std::string folderName(std::string stored) {
    // A name that is not valid UTF-8 is converted from Windows-1252. A valid one is returned
    // unchanged.
    return platform::IsUtf8(stored) ? stored : platform::cp1252ToUtf8(stored);
}

/// The stored folders the last read put fallbacks in place of.
std::vector<TFolderFallback> LastFallbacks;

// fromCfg selects the settings-file rules. Sound folders keep their trailing separator, and the
// stored names are remembered for writePaths. The registry read drops the separator and forgets
// them.
void readPaths(OptionStore& store, TSettings& s, bool fromCfg) {
    std::array<std::string, FolderKeys.size()> stored;
    // Cleared first so that FolderFallbacks reports only the folders of this read.
    LastFallbacks.clear();
    for (size_t i = 0; i < FolderKeys.size(); ++i) {
        const TFolderKey& key = FolderKeys[i];
        // A missing key reads as "", which storedFolderExists rejects, so the fallback is used.
        stored[i] = store.readString(PathSection, key.name, "");
        const std::string folder = folderName(stored[i]);
        // With "D:\Snd\" existing, a settings file keeps "D:\Snd\" for WavPath while the registry
        // yields "D:\Snd". A folder that does not exist becomes userDataDir()/fallback.
        s.*key.field = folderOrFallback(
            key.sound && fromCfg ? folder : withoutTrailingSeparator(folder), key.fallback);
        // A folder never chosen (empty) or the fallback itself is no loss.
        if (!folder.empty() && withoutTrailingSeparator(folder) != withoutTrailingSeparator(s.*key.field))
            LastFallbacks.push_back({key.name, folder, s.*key.field});
    }
    // Reset before the early return, so a registry read leaves no folders remembered from an
    // earlier settings file.
    FoldersAsStored.reset();
    if (!fromCfg)
        return;
    // Pairs each stored name with the folder it was read as, in FolderKeys order.
    FoldersAsStored.emplace();
    for (size_t i = 0; i < FolderKeys.size(); ++i)
        (*FoldersAsStored)[i] = {stored[i], s.*FolderKeys[i].field};
}

void writePaths(OptionStore& store, const TSettings& s, bool toCfg) {
    for (size_t i = 0; i < FolderKeys.size(); ++i) {
        const std::string& folder = s.*FolderKeys[i].field;
        // The stored name is written back only to a settings file, and only while the folder is
        // unchanged since the read. For example, "X:\Pics", which is missing here, was read as the
        // fallback. An untouched save writes "X:\Pics" again, while a newly chosen folder is
        // written as chosen. The registry always gets the current folder.
        const bool asRead = toCfg && FoldersAsStored && (*FoldersAsStored)[i].read == folder;
        store.writeString(PathSection, FolderKeys[i].name, asRead ? (*FoldersAsStored)[i].stored : folder);
    }
}

// Only 44100 and 48000 are kept. Any other value, such as 22050 or 0, becomes 44100.
void normaliseSampleFreq(TSettings& s) {
    if (s.SampleFreq != 44100 && s.SampleFreq != 48000)
        s.SampleFreq = 44100;
}

// The virtual screen places pictures on a 4-pixel raster; the registry's
// offsets are brought onto it ((x + 2) div 4 * 4, truncating toward zero).
// Computed in 64 bits; the top of the range keeps the largest multiple of 4.
int32_t toRaster4(int32_t x) {
    // Examples: 5 gives 7/4*4 = 4, 6 gives 8, -3 gives -1/4, which is 0, and -7 gives -5/4, which
    // is -4. INT32_MAX gives 2147483648, which does not fit, so the result is 2147483644.
    // INT32_MIN gives -2147483644, which fits.
    const int64_t r = (int64_t(x) + 2) / 4 * 4;
    return static_cast<int32_t>(r > INT32_MAX ? r - 4 : r);
}

/// A text of a settings file saved in UTF-8 (with its mark) as the
/// program keeps it.
std::string windows1252Of(const std::string& text) {
    // Text that is not valid UTF-8 is taken as already Windows-1252 and returned as it is.
    return platform::IsUtf8(text) ? platform::utf8ToCp1252(text) : text;
}

// A missing key reads as 0, so a store without [Validate] Magic does not count as holding a
// complete set.
int32_t readMagic(OptionStore& store) { return store.readInteger("Validate", "Magic", 0); }

// Both full writes put the magic first, ahead of every option key.
void writeMagic(OptionStore& store) { store.writeInteger("Validate", "Magic", SettingsMagic); }

} // namespace

// ---- Clamped accessors ------------------------------------------------------

int32_t TProjectorSettings::clampedDiaMax() const { return std::clamp<int32_t>(DiaMax, 1, 80); }
// The stored fields stay as read. Clamping happens only on use, so an out-of-range value is saved
// back unchanged.
int32_t TProjectorSettings::clampedTrayMode() const { return std::clamp<int32_t>(TrayMode, 0, 2); }
int32_t TProjectorSettings::clampedProScreen() const {
    // Keeps ProScreen a valid screen index, 0 to ScreenCount-1.
    return std::clamp<int32_t>(ProScreen, 0, ScreenCount - 1);
}
int32_t TProjectorSettings::clampedCyclusTime() const { return std::clamp<int32_t>(CyclusTime, 0, 60000); }
int32_t TProjectorSettings::clampedStepDelay() const { return std::clamp<int32_t>(StepDelay, 0, 60000); }

// Both offsets are held to 0..MaxPictureArea; the lower bound cuts off the negatives that
// toRaster4 can produce.
int32_t TScreenSettings::clampedOffsetX() const { return std::clamp<int32_t>(OffsetX, 0, MaxPictureArea); }
int32_t TScreenSettings::clampedOffsetY() const { return std::clamp<int32_t>(OffsetY, 0, MaxPictureArea); }

// Candidates are the program folder itself, then ../bin and ../encoder beside it, with ".."
// resolved by lexically_normal. The first one that is a regular file wins.
std::filesystem::path FindSonpressFile(const std::filesystem::path& ProgramDir) {
    const std::filesystem::path candidates[] = {
        (ProgramDir / SonpressProgramName).lexically_normal(),
        (ProgramDir / ".." / "bin" / SonpressProgramName).lexically_normal(),
        (ProgramDir / ".." / "encoder" / SonpressProgramName).lexically_normal()};
    for (const std::filesystem::path& file : candidates) {
        std::error_code error;
        // An error while testing counts as "not a file", and the search moves on.
        if (std::filesystem::is_regular_file(file, error))
            return file;
    }
    // With no candidate found, the name in the program folder is still returned, so a default name
    // always exists.
    return candidates[0];
}

std::string TSettings::defaultSonpressFileName() { return FindSonpressFile(platform::programDir()).string(); }

// Between 3 and 180 minutes, in milliseconds: 180000 to 10800000.
int32_t TSettings::clampedMaxArrangerTime() const {
    return std::clamp<int32_t>(MaxArrangerTime, 3 * 60000, 180 * 60000);
}
int32_t TSettings::clampedGridSteps() const { return std::clamp<int32_t>(GridSteps, 1, 10); }
int32_t TSettings::clampedCueSignalMode() const { return std::clamp<int32_t>(CueSignalMode, 0, 3); }
int32_t TSettings::clampedHomeMode() const { return std::clamp<int32_t>(HomeMode, 0, 2); }
int32_t TSettings::clampedComPort() const { return std::clamp<int32_t>(ComPort, 0, 3); }
int32_t TSettings::clampedPreRollSize() const { return std::clamp<int32_t>(PreRollSize, 3, 40); }
// Any value other than 48000, including nonsense, plays at 44100.
int32_t TSettings::clampedSampleFreq() const { return SampleFreq == 48000 ? 48000 : 44100; }
int32_t TSettings::clampedRealSizeX() const {
    return std::clamp<int32_t>(RealSizeX, MinPictureAreaWidth, MaxPictureArea);
}
int32_t TSettings::clampedRealSizeY() const {
    return std::clamp<int32_t>(RealSizeY, MinPictureAreaHeight, MaxPictureArea);
}
int32_t TSettings::clampedPicMixScale() const { return std::clamp<int32_t>(PicMixScale, 1, 8); }
int32_t TSettings::clampedScreenScale() const { return std::clamp<int32_t>(ScreenScale, 1000, 3000); }
int32_t TSettings::clampedAviRate() const { return std::clamp<int32_t>(AviRate, 1, 1000); }
int32_t TSettings::clampedDefFadeUp() const { return std::clamp<int32_t>(DefFadeUp, 0, 12000); }
int32_t TSettings::clampedDefTop() const { return std::clamp<int32_t>(DefTop, 500, 20000); }
int32_t TSettings::clampedDefFadeDown() const { return std::clamp<int32_t>(DefFadeDown, 0, 12000); }
// Only a lower bound of 5; there is no upper limit.
int32_t TSettings::clampedAutoSaveTime() const { return std::max<int32_t>(AutoSaveTime, 5); }
// With no pages the result is 0. Otherwise, OptionPage 9 with 4 pages gives 3, and -2 gives 0.
int32_t TSettings::clampedOptionPage(int32_t pageCount) const {
    return pageCount < 1 ? 0 : std::clamp<int32_t>(OptionPage, 0, pageCount - 1);
}

// ---- Names --------------------------------------------------------------------

TSettings CfgDefaults() {
    // A settings file's missing keys take these values rather than TSettings' own defaults: grid
    // step 1 and the spectrum hidden. The registry read starts from plain TSettings.
    TSettings s;
    s.GridSteps = 1;
    s.SpectrumVisible = false;
    return s;
}

std::string ProjectorSection(int projector) {
    char name[16];
    // The low byte as two uppercase hex digits: 10 gives "Projector0A", and -1 gives
    // "ProjectorFF". The 16 bytes hold the 11 characters plus the terminator.
    std::snprintf(name, sizeof name, "Projector%2.2X", static_cast<unsigned>(projector) & 0xFFu);
    return name;
}

// The screen number in decimal, with no padding.
std::string ScreenSection(int screen) { return "Screen" + std::to_string(screen); }

std::filesystem::path CfgFileName(const std::filesystem::path& projectFileName) {
    std::filesystem::path name = projectFileName;
    // "show.prj" becomes "show.cfg". A name with no extension gets ".cfg" appended.
    name.replace_extension(".cfg");
    return name;
}

bool StorableFolder(std::string_view Folder) {
    // A name that is not valid UTF-8 is refused outright, before the character checks.
    if (!platform::IsUtf8(Folder))
        return false;
    for (const char c : Folder)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // Bytes 0x00 to 0x1F and 0x7F are refused above. Here a leading or trailing blank is refused;
    // the empty name passes.
    return Folder.empty() || (Folder.front() != ' ' && Folder.back() != ' ');
}

std::string UnstorableFolderText(std::string_view Folder, std::string_view Kept) {
    return "The folder \"" + std::string(Folder) +
           "\" cannot be kept in the settings: its name begins or ends with a blank or holds a "
           "control character. The folder stays \"" +
           std::string(Kept) + "\".";
}

// Refers to the file-level list, which the next readPaths clears and refills.
const std::vector<TFolderFallback>& FolderFallbacks() { return LastFallbacks; }

// The same existence test the reads use, so a folder that passes keeps its stored name at the next
// read, with no fallback.
bool StoredFolderExists(std::string_view Folder) { return storedFolderExists(std::string(Folder)); }

// Numbers 360 to 363 select the options dialog's texts through LLStr. Any other key is returned
// unchanged as its own label.
std::string FolderLabel(std::string_view Key) {
    // The options dialog's labels of the four folders.
    const std::pair<const char*, int32_t> labels[] = {
        {"PicPath", 360}, {"WavPath", 361}, {"AltPicPath", 362}, {"AltWavPath", 363}};
    for (const auto& [key, text] : labels)
        if (Key == key)
            return LLStr(text);
    return std::string(Key);
}

// One line per fallback, separated by newlines, then a closing hint. An empty list gives an empty
// text, so the caller can test for nothing to report.
std::string FolderFallbackText(const std::vector<TFolderFallback>& Fallbacks) {
    std::string text;
    for (const TFolderFallback& f : Fallbacks)
        text += (text.empty() ? "" : "\n") + std::string("The folder \"") + f.Stored + "\" (" + FolderLabel(f.Key) +
                ") does not exist; \"" + f.Used + "\" is used in its place.";
    if (!text.empty())
        text += "\nThe options' Paths page chooses the folders; a save keeps the folders the "
                "settings named.";
    return text;
}

std::string MissingFolderText(std::string_view Folder, std::string_view Kept) {
    return "The folder \"" + std::string(Folder) + "\" does not exist. The folder stays \"" +
           std::string(Kept) + "\".";
}

// ---- The four operations ------------------------------------------------------

void ReadOptionsFromRegistry() {
    // The registry read: sound folders lose their trailing separator, and FoldersAsStored is
    // cleared.
    RegistryOptionStore store(OptionsRegKey);
    TSettings s;
    readSection(store, displaySection(), s);
    readSection(store, audioSection(), s);
    readSection(store, avHardwareSection(), s);
    readSection(store, generalSection(), s);
    readSection(store, eventsSection(), s);
    readSection(store, sonpressSection(), s);
    readPaths(store, s, false);
    readSection(store, virtualScreenSection(), s);
    readScreens(store, s);
    readProjectors(store, s);

    normaliseSampleFreq(s);
    // Brought onto the 4-pixel raster on a registry read only. A settings file's offsets are kept
    // as stored.
    for (TScreenSettings& screen : s.ScreenSettings)
        screen.OffsetX = toRaster4(screen.OffsetX);

    // Settings changes only after every section has been read.
    Settings = std::move(s);
    // Runs after the move, because WriteOptionsToRegistry writes from Settings. A missing or
    // different magic stores the options just read, with defaults for missing keys, together with
    // the magic, so the next read finds a complete set.
    if (readMagic(store) != SettingsMagic)
        WriteOptionsToRegistry();
}

void WriteOptionsToRegistry() {
    RegistryOptionStore store(OptionsRegKey);
    // The batch lives until the function returns, spanning every write below.
    platform::Registry::Batch batch;
    // The magic goes in first, ahead of the option keys.
    writeMagic(store);
    writeSection(store, displaySection(), Settings);
    writeSection(store, audioSection(), Settings);
    writeSection(store, avHardwareSection(), Settings);
    writeSection(store, sonpressSection(), Settings);
    writeSection(store, generalSection(), Settings);
    writeSection(store, eventsSection(), Settings);
    writePaths(store, Settings, false);
    writeSection(store, virtualScreenSection(), Settings);
    writeScreens(store, Settings);
    writeProjectors(store, Settings);
}

// Stores only the screen scale; every other registry value stays as it was.
void WriteScreenScaleToRegistry() {
    RegistryOptionStore store(OptionsRegKey);
    store.writeInteger(virtualScreenSection().name, "ScreenScale", Settings.ScreenScale);
}

// Only the three Sonpress keys, inside one batch.
void WriteSonpressOptionsToRegistry() {
    RegistryOptionStore store(OptionsRegKey);
    platform::Registry::Batch batch;
    writeSection(store, sonpressSection(), Settings);
}

namespace {

// Every option of a settings file that holds the validation value.
void readCfgOptions(IniOptionStore& store) {
    // Starts from CfgDefaults. Unlike the registry read, it neither rasters offsets nor writes
    // anything back.
    TSettings s = CfgDefaults();
    readSection(store, displaySection(), s);
    readSection(store, generalSection(), s);
    readSection(store, audioSection(), s);
    readSection(store, avHardwareSection(), s);
    readSection(store, eventsSection(), s);
    readSection(store, sonpressSection(), s);
    readPaths(store, s, true);
    readSection(store, virtualScreenSection(), s);
    readScreens(store, s);
    readProjectors(store, s);
    normaliseSampleFreq(s);
    Settings = std::move(s);
}

} // namespace

// Returns a TCfgRead whose Unread stays empty when the settings file held a complete set.
// Otherwise Unread names the reason, and the registry's options are used instead.
TCfgRead ReadOptionsFromCfg(const std::filesystem::path& projectFileName) {
    platform::IniFile ini(CfgFileName(projectFileName));
    IniOptionStore store(ini);
    // Kept before either read and restored at the end, so neither the settings file nor the
    // registry fallback changes the tool, the temporary wave or the output folder.
    const std::string toolName = Settings.SonpressFileName;
    const std::string waveName = Settings.TempWavName;
    const std::string cardFolder = Settings.MP3OutPath;
    TCfgRead result;
    if (readMagic(store) != SettingsMagic) {
        // The file's own read error, if it has one.
        result.Unread = ini.readError();
        // A file that holds something, but no complete set, is not the
        // project's options either: a save would put others in its place.
        if (result.Unread.empty() && !ini.readSections().empty())
            result.Unread = "it holds no complete set of options (section [Validate] lacks Magic=" +
                            std::to_string(SettingsMagic) + ")";
        // Takes the registry's options instead, and that read may itself write the registry back.
        ReadOptionsFromRegistry();
    } else {
        readCfgOptions(store);
        // A UTF-8 settings file gives the title and screen names back in Windows-1252. Folders are
        // not converted here, because readPaths's folderName turns them into file system names.
        if (ini.unicode()) {
            Settings.ProjectTitle = windows1252Of(Settings.ProjectTitle);
            for (TScreenSettings& screen : Settings.ScreenSettings)
                screen.ScrName = windows1252Of(screen.ScrName);
        }
    }
    Settings.SonpressFileName = toolName;
    Settings.TempWavName = waveName;
    Settings.MP3OutPath = cardFolder;
    return result;
}

void WriteOptionsToCfg(const std::filesystem::path& projectFileName) {
    platform::IniFile ini(CfgFileName(projectFileName));
    IniOptionStore store(ini);
    // The magic first; ReadOptionsFromCfg reads the file only when it finds this value.
    writeMagic(store);
    writeSection(store, displaySection(), Settings);
    writeSection(store, generalSection(), Settings);
    writeSection(store, audioSection(), Settings);
    writeSection(store, avHardwareSection(), Settings);
    writeSection(store, eventsSection(), Settings);
    writeSection(store, sonpressSection(), Settings);
    // toCfg lets folders unchanged since the read keep the name the file stored.
    writePaths(store, Settings, true);
    writeSection(store, virtualScreenSection(), Settings);
    writeScreens(store, Settings);
    writeProjectors(store, Settings);
    ini.updateFile();
}

} // namespace show
