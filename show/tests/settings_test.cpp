/*
 * Tests how the show program's options are stored in the per-user registry section and in a
 * project's .cfg INI file beside the project. Every fixture test starts from a fresh home and
 * default Settings, stages raw registry values or cfg text through the helpers, then calls the
 * read and write functions and checks the global state (Settings, ProjectorSettings,
 * ScreenSettings, DefProjector) or what was stored. A validation value named Magic gates both
 * stores: a registry without it is filled in and stamped, while a cfg without it is ignored. Raw
 * values are kept as stored, and the clamped accessors give in-range views of them.
 */
#include "show/settings.h"

#include "engine/reg_value.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>

using namespace show;
namespace fs = std::filesystem;
using platform::HKEY_CURRENT_USER;
using platform::RegValue;

namespace {

// Fixture for the tests that touch the registry or the file system; every path it builds lies
// below the fresh home made in SetUp.
class SettingsTest : public ::testing::Test {
protected:
    // Settings is global state shared by every test, so it is reset here. Otherwise one test's
    // values would leak into the next.
    void SetUp() override {
        // The returned folder is kept in home, so project(), cfg() and makeFolder() point below
        // it. Later calls to useFreshHome inside a test leave this member unchanged.
        home = platform::testsupport::useFreshHome();
        Settings = TSettings();
    }

    // The section name is appended directly to OptionsRegKey. The subkey walk in the first-start
    // test uses the same helper on each subkey name it lists.
    static std::string key(const std::string& section) { return OptionsRegKey + section; }
    // Returns nullopt when the value is absent, which lets tests check that nothing was written
    // back.
    static std::optional<RegValue> regValue(const std::string& section, const std::string& name) {
        return platform::Registry::instance().readValue(HKEY_CURRENT_USER, key(section), name);
    }
    static void regWrite(const std::string& section, const std::string& name, const RegValue& v) {
        platform::Registry::instance().writeValue(HKEY_CURRENT_USER, key(section), name, v);
    }
    // Stamping the validation value makes ReadOptionsFromRegistry treat the registry as complete.
    // It then only reads, as the second registry test shows.
    static void regWriteMagic() { regWrite("Validate", "Magic", RegValue::fromInteger(SettingsMagic)); }

    // Only the folder and stem of this path matter: CfgFileName swaps the extension and gives
    // demo.cfg beside it. The project file itself is never created.
    fs::path project() const { return home / "shows" / "demo.kl5"; }
    fs::path cfg() const { return home / "shows" / "demo.cfg"; }
    // Binary mode writes the "\r\n" line ends exactly as given. The folder is created first
    // because the shows folder does not exist in a fresh home.
    void writeCfg(const std::string& text) const {
        fs::create_directories(cfg().parent_path());
        std::ofstream(cfg(), std::ios::binary) << text;
    }
    // Creates a real folder, because a folder option that names a missing folder is replaced by a
    // fallback when read.
    fs::path makeFolder(const std::string& name) const {
        fs::path dir = home / name;
        fs::create_directories(dir);
        return dir;
    }

    fs::path home;
};

// One registry value that a first start must leave behind, with the kind and content it must have.
struct ExpectedKey {
    std::string section;
    std::string name;
    RegValue value;
};

RegValue I(int32_t v) { return RegValue::fromInteger(v); }
RegValue S(std::string v) { return RegValue::fromString(std::move(v)); }

// Every key a first start must leave in the registry, with its default.
std::vector<ExpectedKey> expectedDefaults() {
    // The Sonpress file and the four Path values depend on programDir and userDataDir, so the list
    // has to be built after the fresh home exists. The table has 52 fixed entries, and the loops
    // below add 24 screen and 128 projector entries, 204 in total.
    std::vector<ExpectedKey> keys = {
        {"Validate", "Magic", I(2345682)},
        {"Display", "Alpin", I(1)},
        {"Display", "WaveFastDisplay", I(0)},
        {"Display", "DisplaySpikes", I(1)},
        {"Display", "Hints", I(1)},
        {"Display", "SecMode", I(0)},
        {"Display", "SnapToMarker", I(0)},
        {"Display", "SnapToGrid", I(0)},
        {"Display", "SnapToEvent", I(0)},
        {"Display", "GridSteps", I(0)},
        {"Display", "DrawGrid", I(0)},
        {"Display", "ShowHelpLocator", I(1)},
        {"General", "MaxArrangerTime", I(1800000)},
        {"General", "CueSignalMode", I(2)},
        {"General", "AutoSaveMode", I(0)},
        {"General", "AutoSaveTime", I(300)},
        {"General", "ProjectTitle", S("")},
        {"General", "OptionPage", I(0)},
        {"General", "AutoLoad", I(1)},
        {"Events", "DefFadeUp", I(3000)},
        {"Events", "DefTop", I(6000)},
        {"Events", "DefFadeDown", I(3000)},
        {"Events", "DefNextLeft", I(0)},
        {"Events", "DefConnect", I(0)},
        {"VirtualScreen", "RealSizeX", I(192)},
        {"VirtualScreen", "RealSizeY", I(128)},
        {"VirtualScreen", "PicMixBigMode", I(0)},
        {"VirtualScreen", "PicMixScale", I(1)},
        {"VirtualScreen", "ScreenScale", I(1000)},
        {"VirtualScreen", "ScreenOnTop", I(1)},
        {"Audio", "SampleFreq", I(44100)},
        {"Audio", "DeviceIDRec", I(0)},
        {"Audio", "DeviceIDPlay", I(0)},
        {"Audio", "PreRollSize", I(10)},
        {"Audio", "IgnoreVolume", I(0)},
        {"Audio", "NoScroll", I(0)},
        {"Audio", "ShowTrackVolume", I(1)},
        {"Audio", "SpectrumVisible", I(1)},
        {"AVHardware", "ComPort", I(0)},
        {"AVHardware", "TcTol", I(1)},
        {"AVHardware", "AutoPlay", I(0)},
        {"AVHardware", "TcBit16", I(0)},
        {"AVHardware", "HomeMode", I(0)},
        {"AVHardware", "IgnoreStop", I(0)},
        {"AVHardware", "AviRate", I(5)},
        {"Sonpress", "SonpressFileName", S(FindSonpressFile(platform::programDir()).string())},
        {"Sonpress", "TempWavName", S("")},
        {"Sonpress", "MP3OutPath", S("c:")},
        {"Path", "PicPath", S((platform::userDataDir() / "Pictures").string())},
        {"Path", "AltPicPath", S((platform::userDataDir() / "Bitmaps").string())},
        {"Path", "WavPath", S((platform::userDataDir() / "Sound").string())},
        {"Path", "AltWavPath", S((platform::userDataDir() / "Sound").string())},
    };
    // There are eight screen sections with decimal suffixes (Screen0 to Screen7), each holding
    // three values.
    for (int i = 0; i < 8; ++i) {
        const std::string section = "Screen" + std::to_string(i);
        for (auto& [name, value] : {std::pair{"ScrName", S("")}, {"OffsetX", I(0)}, {"OffsetY", I(0)}})
            keys.push_back({section, name, value});
    }
    // Projector sections end in one hexadecimal digit, so index 10 gives "Projector0A" and index
    // 15 gives "Projector0F".
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        const std::string section = std::string("Projector0") + hex[i];
        // There are eight values per projector. DefProjector defaults to 1 for indices 0, 1 and 2
        // and to 0 for the rest.
        const std::pair<const char*, RegValue> projectorKeys[] = {
            {"Carousel", I(1)},  {"TrayMode", I(1)}, {"CyclusTime", I(1500)},
            {"RandomAccess", I(0)}, {"StepDelay", I(700)}, {"DiaMax", I(80)},
            {"ProScreen", I(0)}, {"DefProjector", I(i < 3 ? 1 : 0)}};
        for (auto& [name, value] : projectorKeys)
            keys.push_back({section, name, value});
    }
    return keys;
}

// ---- Registry -------------------------------------------------------------------

TEST_F(SettingsTest, FirstStartLeavesEveryKeyWithItsDefaultAndTheValidationValue) {
    // The registry in a fresh home is empty, so this read must write every default together with
    // the validation value.
    ReadOptionsFromRegistry();
    size_t count = 0;
    for (const ExpectedKey& k : expectedDefaults()) {
        auto stored = regValue(k.section, k.name);
        // ASSERT stops at the first missing value, so the dereference on the next line never sees
        // an empty optional.
        ASSERT_TRUE(stored.has_value()) << k.section << "\\" << k.name;
        EXPECT_EQ(*stored, k.value) << k.section << "\\" << k.name;
        ++count;
    }
    // Nothing beyond the known keys is written.
    size_t written = 0;
    // Counts every value under every subkey of OptionsRegKey. Matching the number checked above
    // proves nothing extra was written, though only one level of subkeys is visited.
    for (const std::string& sub : platform::Registry::instance().subKeyNames(HKEY_CURRENT_USER, OptionsRegKey))
        written += platform::Registry::instance().valueNames(HKEY_CURRENT_USER, key(sub)).size();
    EXPECT_EQ(written, count);
    // Besides writing the default, the read must also place it in Settings.
    EXPECT_EQ(Settings.PicPath, (platform::userDataDir() / "Pictures").string());
}

// With the validation value present, stored values win and missing values are neither read from
// defaults into the registry nor written.
TEST_F(SettingsTest, RegistryWithValidationValueIsReadAndNotOverwritten) {
    regWriteMagic();
    regWrite("Display", "Alpin", I(0));
    // A string holding a byte above ASCII must come back byte for byte.
    regWrite("General", "ProjectTitle", S("Sommer\xE9"));
    // Projector0C is index 12.
    regWrite("Projector0C", "DiaMax", I(50));
    // Stored DefProjector values override the defaults per index: index 1 is stored false and
    // index 5 is stored true, while index 2 has nothing stored and keeps its default of true.
    regWrite("Projector01", "DefProjector", I(0));
    regWrite("Projector05", "DefProjector", I(1));
    ReadOptionsFromRegistry();
    EXPECT_FALSE(Settings.Alpin);
    EXPECT_EQ(Settings.ProjectTitle, "Sommer\xE9");
    EXPECT_EQ(ProjectorSettings[12].DiaMax, 50);
    EXPECT_FALSE(DefProjector[1]);
    EXPECT_TRUE(DefProjector[5]);
    EXPECT_TRUE(DefProjector[2]);
    // With the validation value present nothing is written back.
    EXPECT_FALSE(regValue("Display", "Hints").has_value());
}

// Without the validation value the read fills in the missing values and stamps the registry, but
// it keeps a value that is already there: DefTop 4200 survives and DefFadeUp gets its default.
TEST_F(SettingsTest, RegistryWithoutValidationValueKeepsStoredValuesWhenCompleting) {
    regWrite("Events", "DefTop", I(4200));
    ReadOptionsFromRegistry();
    EXPECT_EQ(Settings.DefTop, 4200);
    EXPECT_EQ(regValue("Events", "DefTop"), I(4200));
    EXPECT_EQ(regValue("Validate", "Magic"), I(SettingsMagic));
    EXPECT_EQ(regValue("Events", "DefFadeUp"), I(3000));
}

// Only 48000 is kept. Every other stored rate, including zero, negatives and 96000, reads as 44100
// from both the registry and the cfg.
TEST_F(SettingsTest, SampleFreqOtherThanTheTwoRatesReadsAs44100) {
    const std::pair<int32_t, int32_t> cases[] = {
        {22050, 44100}, {48000, 48000}, {44100, 44100}, {0, 44100}, {-48000, 44100}, {96000, 44100}};
    for (auto [stored, expected] : cases) {
        // A fresh home per case keeps earlier cases' registry values out. writeCfg overwrites the
        // same cfg each time.
        platform::testsupport::useFreshHome();
        regWriteMagic();
        regWrite("Audio", "SampleFreq", I(stored));
        ReadOptionsFromRegistry();
        EXPECT_EQ(Settings.SampleFreq, expected) << "registry " << stored;

        writeCfg("[Validate]\r\nMagic=2345682\r\n[Audio]\r\nSampleFreq=" + std::to_string(stored) + "\r\n");
        // Reset so the value checked next can only come from the cfg and not from the registry
        // read above.
        Settings = TSettings();
        ReadOptionsFromCfg(project());
        EXPECT_EQ(Settings.SampleFreq, expected) << "cfg " << stored;
    }
}

// Each case except INT_MAX fits (x + 2) / 4 * 4 with truncating division: 6 gives 8 / 4 = 2, so 8;
// -7 gives -5 / 4 = -1, so -4; -3 gives -1 / 4 = 0, so 0. At INT_MAX, where x + 2 would not fit,
// the result is the largest multiple of four, 2147483644.
TEST_F(SettingsTest, RegistryOffsetXIsRoundedOntoTheFourPixelRasterButCfgKeepsIt) {
    const std::pair<int32_t, int32_t> cases[] = {{5, 4},   {6, 8},   {-3, 0},  {1, 0},   {2, 4},
                                                 {-6, -4}, {-7, -4}, {0, 0},   {INT_MAX, 2147483644},
                                                 {INT_MIN, -2147483644}};
    for (auto [stored, expected] : cases) {
        platform::testsupport::useFreshHome();
        regWriteMagic();
        regWrite("Screen3", "OffsetX", I(stored));
        regWrite("Screen3", "OffsetY", I(stored));
        ReadOptionsFromRegistry();
        EXPECT_EQ(ScreenSettings[3].OffsetX, expected) << stored;
        // Only OffsetX is rounded. OffsetY from the registry is taken exactly as stored, even at
        // INT_MIN and INT_MAX.
        EXPECT_EQ(ScreenSettings[3].OffsetY, stored) << "OffsetY is taken as stored";

        // The cfg path applies no rounding, so OffsetX comes back as stored.
        writeCfg("[Validate]\r\nMagic=2345682\r\n[Screen3]\r\nOffsetX=" + std::to_string(stored) + "\r\n");
        ReadOptionsFromCfg(project());
        EXPECT_EQ(ScreenSettings[3].OffsetX, stored) << "cfg " << stored;
    }
}

// The two section namers differ: projectors take a hex digit after "Projector0", and screens take
// a plain decimal index.
TEST_F(SettingsTest, SectionNamesAreHexadecimalForProjectorsAndDecimalForScreens) {
    const std::pair<int, const char*> projectors[] = {
        {0, "Projector00"}, {9, "Projector09"}, {10, "Projector0A"}, {15, "Projector0F"}};
    for (auto [i, name] : projectors)
        EXPECT_EQ(ProjectorSection(i), name);
    EXPECT_EQ(ScreenSection(0), "Screen0");
    EXPECT_EQ(ScreenSection(7), "Screen7");

    // Writing has to use the same naming, so index 10 lands in Projector0A.
    ProjectorSettings[10].CyclusTime = 2100;
    WriteOptionsToRegistry();
    EXPECT_EQ(regValue("Projector0A", "CyclusTime"), I(2100));
}

// Byte-sized and boolean options are written as integer values, never as strings or binary data.
TEST_F(SettingsTest, ByteOptionsAreStoredAsIntegersAndKeepTheirLowByteWhenRead) {
    Settings.CueSignalMode = 3;
    Settings.HomeMode = 2;
    ProjectorSettings[4].TrayMode = 0;
    ProjectorSettings[4].Carousel = false;
    WriteOptionsToRegistry();
    EXPECT_EQ(regValue("General", "CueSignalMode"), I(3));
    EXPECT_EQ(regValue("AVHardware", "HomeMode"), I(2));
    EXPECT_EQ(regValue("Projector04", "TrayMode"), I(0));
    EXPECT_EQ(regValue("Projector04", "Carousel"), I(0));

    // 258 is 256 + 2, so keeping only the low byte reads it as 2.
    regWrite("General", "CueSignalMode", I(258));
    regWrite("Display", "Alpin", I(7)); // any nonzero integer is true
    ReadOptionsFromRegistry();
    EXPECT_EQ(Settings.CueSignalMode, 2);
    EXPECT_TRUE(Settings.Alpin);
}

// A string where an integer belongs throws ERegistryException. Hints was stored as 0 but stays
// true, so the read must commit nothing unless every value reads.
TEST_F(SettingsTest, ValueOfTheWrongKindRaisesAndLeavesTheSettingsUnchanged) {
    regWriteMagic();
    regWrite("Display", "Hints", I(0));
    regWrite("Audio", "PreRollSize", S("ten"));
    Settings.ProjectTitle = "before";
    EXPECT_THROW(ReadOptionsFromRegistry(), platform::ERegistryException);
    EXPECT_EQ(Settings.ProjectTitle, "before");
    EXPECT_TRUE(Settings.Hints);
}

// Every changed field must survive a write and a read. The folders exist because missing folders
// would be replaced by fallbacks when read.
TEST_F(SettingsTest, EverySettingSurvivesARegistryRoundTrip) {
    const fs::path pics = makeFolder("p"), alt = makeFolder("a"), wav = makeFolder("w");
    TSettings s;
    s.Alpin = false;
    s.MaxArrangerTime = 3600000;
    s.DefFadeDown = 1200;
    s.ProjectTitle = "Gala \xE4";
    s.SampleFreq = 48000;
    s.ComPort = 3;
    s.CueSignalMode = 1;
    s.HomeMode = 1;
    s.SpectrumVisible = false;
    s.PicPath = pics.string();
    s.AltPicPath = alt.string();
    s.WavPath = wav.string();
    s.AltWavPath = wav.string();
    s.SonpressFileName = "/opt/kaleon/sonpress";
    s.MP3OutPath = "e:";
    s.ProjectorSettings[15] = {false, 2, 3000, true, 900, 40, 7};
    // Clearing all flags first overrides the default of true for indices 0 to 2, so only index 15
    // stays set.
    s.DefProjector = {};
    s.DefProjector[15] = true;
    // OffsetX 200 is a multiple of four, so the registry's rounding leaves it unchanged and the
    // equality below can hold.
    s.ScreenSettings[7] = {"Links", 200, 16};
    Settings = s;
    WriteOptionsToRegistry();
    Settings = TSettings();
    ReadOptionsFromRegistry();
    EXPECT_EQ(Settings, s);
}

// ---- Folders --------------------------------------------------------------------

TEST_F(SettingsTest, FolderFallbacksAndTrailingSeparators) {
    // Trailing separators are stripped from every folder when read from the registry. The cfg
    // strips them only from the two picture folders and keeps them on the two sound folders. A
    // missing or empty folder falls back below the user data folder.
    const fs::path pics = makeFolder("pics"), sound = makeFolder("sound");
    // The fallbacks lie below the user data folder, which each fresh home moves.
    const std::string data = "<data>";
    struct Case {
        const char* key;
        std::string stored;
        std::string fromRegistry;
        std::string fromCfg;
    };
    const Case cases[] = {
        {"PicPath", pics.string() + "\\", pics.string(), pics.string()},
        {"PicPath", pics.string() + "/", pics.string(), pics.string()},
        {"PicPath", (home / "missing").string(), data + "/Pictures", data + "/Pictures"},
        {"AltPicPath", (home / "missing").string(), data + "/Bitmaps", data + "/Bitmaps"},
        {"AltPicPath", pics.string() + "\\", pics.string(), pics.string()},
        {"WavPath", sound.string() + "\\", sound.string(), sound.string() + "\\"},
        {"WavPath", "", data + "/Sound", data + "/Sound"},
        {"AltWavPath", sound.string() + "\\", sound.string(), sound.string() + "\\"},
        {"AltWavPath", (home / "nowhere").string(), data + "/Sound", data + "/Sound"},
    };
    for (const Case& c : cases) {
        platform::testsupport::useFreshHome();
        // Taken after useFreshHome, because the fallback folder is only known once the new home
        // exists.
        const std::string dataDir = platform::userDataDir().string();
        // For example, "<data>/Pictures" becomes dataDir + "/Pictures"; any value not starting
        // with the marker is compared unchanged.
        auto expect = [&](std::string v) { return v.starts_with(data) ? dataDir + v.substr(data.size()) : v; };
        regWriteMagic();
        regWrite("Path", c.key, S(c.stored));
        ReadOptionsFromRegistry();
        // Copied because the cfg read below overwrites Settings.
        const TSettings fromRegistry = Settings;

        writeCfg("[Validate]\r\nMagic=2345682\r\n[Path]\r\n" + std::string(c.key) + "=" + c.stored + "\r\n");
        ReadOptionsFromCfg(project());
        // Picks the member named by c.key. Any key other than the first three selects AltWavPath.
        auto field = [&](const TSettings& s) {
            const std::string k = c.key;
            return k == "PicPath" ? s.PicPath : k == "AltPicPath" ? s.AltPicPath : k == "WavPath" ? s.WavPath
                                                                                                : s.AltWavPath;
        };
        EXPECT_EQ(field(fromRegistry), expect(c.fromRegistry)) << c.key << " = " << c.stored;
        EXPECT_EQ(field(Settings), expect(c.fromCfg)) << c.key << " = " << c.stored << " (cfg)";
    }
}

// A folder is a file system name (UTF-8): one beyond ASCII comes back from
// either store as it was written, and a store of the old program, which
// wrote Windows-1252, names the same folder.
TEST_F(SettingsTest, FoldersBeyondAsciiComeBackFromEitherStoreAndOldStoresAreWindows1252) {
    // The literal is split so the hex escape before "e" ends there; "e" is a hex digit and would
    // otherwise extend the escape.
    const fs::path greek = makeFolder("Gr\xC3\xBC\xC3\x9F"
                                      "e \xCE\xA9");
    const fs::path german = makeFolder("Gr\xC3\xBC\xC3\x9F"
                                       "e");
    // Each case gives the bytes that are stored and the folder the read must return.
    const struct {
        std::string stored;
        fs::path read;
    } cases[] = {
        {greek.string(), greek},
        {german.string(), german},
        {(home / "Gr\xFC\xDF"
                 "e")
             .string(),
         german}, // the old program's bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.string());
        regWriteMagic();
        regWrite("Path", "PicPath", S(c.stored));
        ReadOptionsFromRegistry();
        EXPECT_EQ(Settings.PicPath, c.read.string());
        writeCfg("[Validate]\r\nMagic=2345682\r\n[Path]\r\nAltPicPath=" + c.stored + "\r\n");
        ReadOptionsFromCfg(project());
        EXPECT_EQ(Settings.AltPicPath, c.read.string());

        // Writes the folder through both stores and reads it back from each, so both writers keep
        // non-ASCII names intact.
        Settings.WavPath = c.read.string();
        WriteOptionsToRegistry();
        WriteOptionsToCfg(project());
        Settings = TSettings();
        ReadOptionsFromCfg(project());
        EXPECT_EQ(Settings.WavPath, c.read.string());
        ReadOptionsFromRegistry();
        EXPECT_EQ(Settings.WavPath, c.read.string());
    }
}

// StorableFolder accepts an empty folder and any UTF-8 name, including inner blanks and
// backslashes. It rejects a leading or trailing blank, a control character, and bytes that are not
// valid UTF-8.
TEST(StorableFolders, TheStoresKeepEveryFolderButOnesWithControlCharactersOrOuterBlanks) {
    const struct {
        std::string folder;
        bool storable;
    } cases[] = {
        {"", true},
        {"/srv/Gr\xC3\xBC\xC3\x9F"
         "e \xCE\xA9",
         true},
        {"/srv/a b/c", true},
        {"C:\\Dias", true},
        {"/srv/Bilder ", false},
        {" /srv/Bilder", false},
        {"/srv/a\nb", false},
        {"/srv/a\tb", false},
        {"/srv/Gr\xFC\xDF"
         "e",
         false}, // no file system name of this system
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorableFolder(c.folder), c.storable) << c.folder;
}

// What a start read, saved with a project and read again at the next start,
// is what it was: no folder the user never chose moves to another fallback.
TEST_F(SettingsTest, SettingsReadFromEitherStoreComeBackTheSameFromAProjectsSettingsFile) {
    // Each start leaves Settings in some state. Saving that to the project's cfg and reading it
    // back must reproduce it exactly, including fallbacks chosen because folders were missing.
    const fs::path pics = makeFolder("pics");
    const struct {
        const char* name;
        std::function<void()> read;
    } starts[] = {
        {"a first start", [] { ReadOptionsFromRegistry(); }},
        {"a registry naming folders that are gone",
         [&] {
             regWriteMagic();
             // Each folder value points to a missing path named after its key, so each read falls
             // back.
             for (const char* key : {"PicPath", "AltPicPath", "WavPath", "AltWavPath"})
                 regWrite("Path", key, S((home / "gone" / key).string()));
             ReadOptionsFromRegistry();
         }},
        {"a project whose folders are gone",
         [&] {
             // The missing folders and the empty WavPath all fall back when the cfg is read.
             writeCfg(
                 "[Validate]\r\nMagic=2345682\r\n[Path]\r\nPicPath=" + (home / "gone").string() +
                 "\r\nAltPicPath=" + (home / "gone2").string() + "\r\nWavPath=\r\n");
             ReadOptionsFromCfg(project());
         }},
        {"a project with its own folders",
         [&] {
             // AltPicPath carries a trailing backslash, which the read strips.
             writeCfg("[Validate]\r\nMagic=2345682\r\n[Path]\r\nPicPath=" + pics.string() +
                      "\r\nAltPicPath=" + pics.string() + "\\\r\n");
             ReadOptionsFromCfg(project());
         }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        platform::testsupport::useFreshHome();
        // Reset so each start begins from the same default state.
        Settings = TSettings();
        start.read();
        const TSettings read = Settings;
        // Needed because WriteOptionsToCfg throws when the target folder is missing, as a later
        // test checks.
        fs::create_directories(project().parent_path());
        WriteOptionsToCfg(project());
        Settings = TSettings();
        ReadOptionsFromCfg(project());
        // The four folders are checked one by one so a failure names the folder before the
        // whole-struct comparison.
        EXPECT_EQ(Settings.PicPath, read.PicPath);
        EXPECT_EQ(Settings.AltPicPath, read.AltPicPath);
        EXPECT_EQ(Settings.WavPath, read.WavPath);
        EXPECT_EQ(Settings.AltWavPath, read.AltWavPath);
        EXPECT_EQ(Settings, read);
        // Removing the file keeps the next start from finding this one's cfg, since cfg() stays
        // below the fixture's first home.
        fs::remove(cfg());
    }
}

// A project made on another machine names folders this one lacks, or writes
// them with a trailing separator; saved unchanged here it keeps them as they
// were, so they still hold where it came from. A folder the user chose is
// saved as chosen, and a start without the project's settings keeps nothing.
TEST_F(SettingsTest, AProjectsFoldersSavedUnchangedAreWrittenAsItsSettingsFileHeldThem) {
    // Writing back what was read unchanged keeps the cfg's own text, trailing separators and
    // missing folders included, even though the values in memory differ. A folder the user sets is
    // written as set. A registry read in between drops the kept text.
    const fs::path pics = makeFolder("pics"), sound = makeFolder("sound");
    const std::string stored[] = {pics.string() + "\\", (home / "elsewhere" / "Bitmaps").string() + "/",
                                  sound.string() + "\\", ""};
    const char* keys[] = {"PicPath", "AltPicPath", "WavPath", "AltWavPath"};
    const auto writeStored = [&] {
        std::string text = "[Validate]\r\nMagic=2345682\r\n[Path]\r\n";
        for (size_t i = 0; i < std::size(keys); ++i)
            text += std::string(keys[i]) + "=" + stored[i] + "\r\n";
        writeCfg(text);
    };
    // The "?" default tells an absent key apart from a written empty string, which stored[3] is.
    const auto written = [&](const char* key) { return platform::IniFile(cfg()).readString("Path", key, "?"); };

    writeStored();
    ReadOptionsFromCfg(project());
    // The read values differ from the file (stripped separators, a fallback for the missing
    // Bitmaps folder, a fallback for the empty AltWavPath), yet the stored text must be written
    // back.
    WriteOptionsToCfg(project());
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(written(keys[i]), stored[i]) << keys[i] << " saved unchanged";

    writeStored();
    ReadOptionsFromCfg(project());
    Settings.AltPicPath = sound.string();
    WriteOptionsToCfg(project());
    EXPECT_EQ(written("AltPicPath"), sound.string()) << "a folder the user chose";
    EXPECT_EQ(written("PicPath"), stored[0]) << "the folder beside it";

    writeStored();
    ReadOptionsFromCfg(project());
    // The registry in this fresh home is empty, so this read writes and takes the defaults. The
    // cfg text kept from the earlier read is no longer written: AltPicPath becomes the default
    // Bitmaps folder.
    ReadOptionsFromRegistry();
    WriteOptionsToCfg(project());
    EXPECT_EQ(written("AltPicPath"), (platform::userDataDir() / "Bitmaps").string())
        << "the standard options' folder after the registry's were read";
}

// ---- Settings file ---------------------------------------------------------------

TEST_F(SettingsTest, TheEncoderToolIsFoundInAnInstallAndInTheBuildTree) {
    // A tool in the program's own folder wins over one in the build tree's encoder folder. A
    // program in libexec finds the tool in the sibling bin. With no tool present, the result is
    // the program folder plus "sonpress".
    const struct {
        const char* Program;                // the show program's folder
        std::vector<const char*> Tools;     // where a tool is
        const char* Found;
    } cases[] = {
        {"prefix/bin", {"prefix/bin/sonpress"}, "prefix/bin/sonpress"},
        {"prefix/libexec", {"prefix/bin/sonpress"}, "prefix/bin/sonpress"},
        {"build/mainwin", {"build/encoder/sonpress"}, "build/encoder/sonpress"},
        {"build/mainwin", {"build/encoder/sonpress", "build/mainwin/sonpress"}, "build/mainwin/sonpress"},
        {"prefix/bin", {}, "prefix/bin/sonpress"}, // none: where an install puts it
    };
    for (const auto& c : cases) {
        // &c - cases is the case index, giving each layout its own root so files from one case
        // cannot satisfy another.
        const fs::path root = home / "layouts" / std::to_string(&c - cases);
        fs::create_directories(root / c.Program);
        for (const char* tool : c.Tools) {
            fs::create_directories((root / tool).parent_path());
            // Only the file's existence is staged; the content is a short shell line.
            std::ofstream(root / tool) << "#!/bin/sh\n";
        }
        EXPECT_EQ(FindSonpressFile(root / c.Program), root / c.Found) << c.Program;
    }
}

// The last extension is replaced, and a name without one gets ".cfg" appended. The dot in the
// folder "v1.2" is not treated as an extension.
TEST_F(SettingsTest, CfgFileNameReplacesTheExtension) {
    EXPECT_EQ(CfgFileName("/shows/demo.kl5"), fs::path("/shows/demo.cfg"));
    EXPECT_EQ(CfgFileName("/shows/v1.2/demo"), fs::path("/shows/v1.2/demo.cfg"));
    EXPECT_EQ(CfgFileName("demo.kb5"), fs::path("demo.cfg"));
}

// A cfg whose validation value is missing, empty, wrong, not a number or in another section is
// ignored whole. Settings is reset first, yet ProjectTitle comes back from the registry, so the
// options are read from there instead. A missing cfg behaves the same way.
TEST_F(SettingsTest, CfgWithoutTheValidationValueIsIgnoredWhole) {
    regWriteMagic();
    regWrite("General", "ProjectTitle", S("from registry"));
    const std::string body = "[Display]\r\nAlpin=0\r\n[General]\r\nProjectTitle=from cfg\r\n";
    const std::string validates[] = {"", "[Validate]\r\n", "[Validate]\r\nMagic=2345681\r\n",
                                     "[Validate]\r\nMagic=abc\r\n", "[Other]\r\nMagic=2345682\r\n"};
    for (const std::string& validate : validates) {
        writeCfg(validate + body);
        Settings = TSettings();
        ReadOptionsFromCfg(project());
        EXPECT_EQ(Settings.ProjectTitle, "from registry") << validate;
        EXPECT_TRUE(Settings.Alpin) << validate;
    }
    fs::remove(cfg());
    ReadOptionsFromCfg(project());
    EXPECT_EQ(Settings.ProjectTitle, "from registry");
}

// A valid cfg supplies its own defaults for missing keys, and they can differ from the registry's.
// GridSteps is 1 here where the registry default is 0, SpectrumVisible is false, and DefTop is
// 6000 even though the registry holds 9000.
TEST_F(SettingsTest, CfgSuppliesItsOwnDefaultsForMissingKeys) {
    regWriteMagic();
    regWrite("Display", "GridSteps", I(7));
    regWrite("Audio", "SpectrumVisible", I(1));
    regWrite("Events", "DefTop", I(9000));
    writeCfg("[Validate]\r\nMagic=2345682\r\n");
    ReadOptionsFromCfg(project());
    EXPECT_EQ(Settings.GridSteps, 1);
    EXPECT_FALSE(Settings.SpectrumVisible);
    EXPECT_EQ(Settings.DefTop, 6000) << "a valid settings file never mixes in registry values";
    EXPECT_EQ(DefProjector, (std::array<bool, 16>{true, true, true}));
    // TempWavName belongs to the Sonpress values, which a cfg never sets, so it keeps the value
    // Settings already held.
    EXPECT_EQ(Settings.TempWavName, "");
}

TEST_F(SettingsTest, EverySettingSurvivesACfgRoundTrip) {
    const fs::path pics = makeFolder("p"), wav = makeFolder("w");
    // Starting from CfgDefaults means every untouched field matches what the cfg read supplies for
    // it.
    TSettings s = CfgDefaults();
    s.Hints = false;
    s.GridSteps = 4;
    s.DefNextLeft = true;
    // The title holds "=", ";" and brackets, which must survive the INI format as plain text.
    s.ProjectTitle = "Caf\xE9 = Bar; [x]";
    s.AutoSaveTime = 600;
    s.PicPath = pics.string();
    s.AltPicPath = pics.string();
    // The cfg keeps a trailing separator on sound folders, so this value round-trips with its "/".
    s.WavPath = wav.string() + "/";
    s.AltWavPath = wav.string();
    s.RealSizeX = 384;
    s.PicMixBigMode = true;
    s.TempWavName = "d:\\mix.wav";
    s.ProjectorSettings[0] = {false, 0, 500, true, 0, 12, 2};
    s.ProjectorSettings[11].ProScreen = 5;
    s.DefProjector[0] = false;
    s.DefProjector[11] = true;
    s.ScreenSettings[0] = {"Mitte", 5, -8};
    Settings = s;
    fs::create_directories(project().parent_path());
    WriteOptionsToCfg(project());
    Settings = TSettings();
    ReadOptionsFromCfg(project());
    // The read keeps TempWavName at the value Settings held after the reset, so the expectation
    // takes that value too.
    s.TempWavName = TSettings().TempWavName; // the user's, see below
    EXPECT_EQ(Settings, s);
}

// A project from someone else must not choose the program the export starts
// or the files it overwrites: its settings file still gets the three values,
// but reading it keeps the user's, with or without a valid set.
TEST_F(SettingsTest, ProjectSettingsFileNeverSetsTheSonpressSection) {
    // Covers a valid file, where the other options are read, and one invalidated by writing Magic
    // 0, where the file is ignored. In both cases the user's three Sonpress values must stay as
    // they were.
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        Settings = CfgDefaults();
        Settings.SonpressFileName = "/home/other/evil";
        Settings.TempWavName = "/home/other/.bashrc";
        Settings.MP3OutPath = "/home/other";
        fs::create_directories(project().parent_path());
        WriteOptionsToCfg(project());
        platform::IniFile ini(cfg());
        EXPECT_EQ(ini.readString("Sonpress", "SonpressFileName", ""), "/home/other/evil");
        EXPECT_EQ(ini.readString("Sonpress", "TempWavName", ""), "/home/other/.bashrc");
        EXPECT_EQ(ini.readString("Sonpress", "MP3OutPath", ""), "/home/other");
        if (!valid) {
            // Rewriting the validation value as 0 and updating the file makes the reader reject
            // it.
            ini.writeInteger("Validate", "Magic", 0);
            ini.updateFile();
        }

        Settings = TSettings();
        Settings.SonpressFileName = "/opt/kaleon/bin/sonpress";
        Settings.TempWavName = "/home/me/show.wav";
        Settings.MP3OutPath = "/media/card";
        // GridSteps 9 is a marker: a valid file replaces it with the cfg default of 1.
        Settings.GridSteps = 9;
        ReadOptionsFromCfg(project());
        EXPECT_EQ(Settings.SonpressFileName, "/opt/kaleon/bin/sonpress");
        EXPECT_EQ(Settings.TempWavName, "/home/me/show.wav");
        EXPECT_EQ(Settings.MP3OutPath, "/media/card");
        if (valid) {
            EXPECT_EQ(Settings.GridSteps, 1) << "the other options are the project's";
        }
    }
}

// The export's three values are the user's: they reach the registry alone,
// and the next start reads them back.
TEST_F(SettingsTest, SonpressValuesGoToTheRegistryWithoutTheOtherOptions) {
    // The first read stamps the registry, so the later read only reads and does not rewrite
    // defaults.
    ReadOptionsFromRegistry(); // the first run writes the defaults
    Settings.SonpressFileName = "/opt/kaleon/bin/sonpress";
    Settings.TempWavName = "/home/me/show.wav";
    Settings.MP3OutPath = "/media/card";
    Settings.GridSteps = 9;
    // Writes only the three Sonpress values, so GridSteps 9 never reaches the registry.
    WriteSonpressOptionsToRegistry();
    Settings = TSettings();
    ReadOptionsFromRegistry();
    EXPECT_EQ(Settings.SonpressFileName, "/opt/kaleon/bin/sonpress");
    EXPECT_EQ(Settings.TempWavName, "/home/me/show.wav");
    EXPECT_EQ(Settings.MP3OutPath, "/media/card");
    // GridSteps comes back as the first start's stored default, which equals the TSettings
    // default.
    EXPECT_EQ(Settings.GridSteps, TSettings().GridSteps);
}

// Writing into an existing cfg keeps foreign sections and foreign keys inside option sections. A
// fresh file gets the option sections in a fixed order, with keys inside a projector section in
// their own order, which differs from the registry table's.
TEST_F(SettingsTest, CfgWriteKeepsOtherSectionsAndPutsTheOptionsInTheirOrder) {
    writeCfg("[Arranger]\r\nLocator=1234\r\n[Display]\r\nCustom=x\r\n");
    WriteOptionsToCfg(project());
    platform::IniFile ini(cfg());
    EXPECT_EQ(ini.readInteger("Arranger", "Locator", 0), 1234);
    EXPECT_EQ(ini.readString("Display", "Custom", ""), "x");
    EXPECT_EQ(ini.readInteger("Validate", "Magic", 0), SettingsMagic);
    EXPECT_EQ(ini.readString("Display", "Alpin", ""), "1");
    EXPECT_EQ(ini.readString("Projector0F", "DefProjector", ""), "0");

    fs::remove(cfg());
    WriteOptionsToCfg(project());
    platform::IniFile fresh(cfg());
    // Screens come after VirtualScreen, and projectors come last, named by ProjectorSection.
    std::vector<std::string> expected = {"Validate", "Display", "General",       "Audio", "AVHardware",
                                         "Events",   "Sonpress", "Path",         "VirtualScreen"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("Screen" + std::to_string(i));
    for (int i = 0; i < 16; ++i)
        expected.push_back(ProjectorSection(i));
    EXPECT_EQ(fresh.readSections(), expected);
    EXPECT_EQ(fresh.readSection("Projector03"),
              (std::vector<std::string>{"Carousel", "RandomAccess", "CyclusTime", "StepDelay", "DiaMax",
                                        "TrayMode", "DefProjector", "ProScreen"}));
}

// The write error must reach the caller as IniFileError rather than being lost.
TEST_F(SettingsTest, CfgWriteFailureReachesTheCaller) {
    // A folder where the settings file should be cannot be replaced by a file.
    fs::create_directories(cfg());
    EXPECT_THROW(WriteOptionsToCfg(project()), platform::IniFileError);
}

TEST_F(SettingsTest, CfgWriteIntoAMissingFolderReachesTheCaller) {
    // The writer does not create missing folders; it throws instead.
    EXPECT_THROW(WriteOptionsToCfg(home / "no" / "such" / "folder" / "show.kl5"), platform::IniFileError);
}

// ---- Hostile values ---------------------------------------------------------------

TEST_F(SettingsTest, HostileCfgValuesLoadAndEveryClampedAccessorStaysInRange) {
    // Each value, whether it fails to parse, overflows or lies out of range, is written into every
    // integer key. Reading must not throw, and every clamped accessor must land in its range.
    // "$FFFFFFFF", "1e9" and "garbage" test notations a plain integer parse may or may not accept.
    const std::string values[] = {"0", "-1", "-2147483648", "2147483647", "99999999999", "4294967296",
                                  "$FFFFFFFF", "garbage", "", "1e9"};
    const char* integerKeys[][2] = {
        {"General", "MaxArrangerTime"}, {"General", "CueSignalMode"}, {"General", "AutoSaveTime"},
        {"General", "OptionPage"},      {"Display", "GridSteps"},     {"Events", "DefFadeUp"},
        {"Events", "DefTop"},           {"Events", "DefFadeDown"},    {"VirtualScreen", "RealSizeX"},
        {"VirtualScreen", "RealSizeY"}, {"VirtualScreen", "PicMixScale"}, {"VirtualScreen", "ScreenScale"},
        {"Audio", "SampleFreq"},        {"Audio", "DeviceIDRec"},     {"Audio", "DeviceIDPlay"},
        {"Audio", "PreRollSize"},       {"AVHardware", "ComPort"},    {"AVHardware", "TcTol"},
        {"AVHardware", "HomeMode"},     {"AVHardware", "AviRate"}};
    for (const std::string& value : values) {
        std::string text = "[Validate]\r\nMagic=2345682\r\n";
        for (auto& [section, name] : integerKeys)
            text += "[" + std::string(section) + "]\r\n" + name + "=" + value + "\r\n";
        for (int i = 0; i < 8; ++i)
            text += "[" + ScreenSection(i) + "]\r\nOffsetX=" + value + "\r\nOffsetY=" + value + "\r\n";
        for (int i = 0; i < 16; ++i)
            text += "[" + ProjectorSection(i) + "]\r\nTrayMode=" + value + "\r\nCyclusTime=" + value +
                    "\r\nStepDelay=" + value + "\r\nDiaMax=" + value + "\r\nProScreen=" + value + "\r\n";
        writeCfg(text);
        ASSERT_NO_THROW(ReadOptionsFromCfg(project())) << value;

        const TSettings& s = Settings;
        struct Range {
            std::string name;
            int64_t value, lo, hi;
        };
        // SampleFreq has no accessor; the read itself maps it to one of the two rates.
        // clampedOptionPage(n) stays within 0 to n - 1, and with n = 0 it returns 0.
        std::vector<Range> ranges = {
            {"SampleFreq", s.SampleFreq, 44100, 48000},
            {"MaxArrangerTime", s.clampedMaxArrangerTime(), 180000, 10800000},
            {"GridSteps", s.clampedGridSteps(), 1, 10},
            {"CueSignalMode", s.clampedCueSignalMode(), 0, 3},
            {"HomeMode", s.clampedHomeMode(), 0, 2},
            {"ComPort", s.clampedComPort(), 0, 3},
            {"PreRollSize", s.clampedPreRollSize(), 3, 40},
            {"RealSizeX", s.clampedRealSizeX(), MinPictureAreaWidth, MaxPictureArea},
            {"RealSizeY", s.clampedRealSizeY(), MinPictureAreaHeight, MaxPictureArea},
            {"PicMixScale", s.clampedPicMixScale(), 1, 8},
            {"ScreenScale", s.clampedScreenScale(), 1000, 3000},
            {"AviRate", s.clampedAviRate(), 1, 1000},
            {"DefFadeUp", s.clampedDefFadeUp(), 0, 12000},
            {"DefTop", s.clampedDefTop(), 500, 20000},
            {"DefFadeDown", s.clampedDefFadeDown(), 0, 12000},
            {"AutoSaveTime", s.clampedAutoSaveTime(), 5, INT32_MAX},
            {"OptionPage of 8", s.clampedOptionPage(8), 0, 7},
            {"OptionPage of 0", s.clampedOptionPage(0), 0, 0},
        };
        for (int i = 0; i < ScreenCount; ++i) {
            const TScreenSettings& screen = ScreenSettings[i];
            // Screen offsets clamp to 0 through MaxPictureArea, even though the raw OffsetX and
            // OffsetY may be negative.
            ranges.push_back({ScreenSection(i) + " OffsetX", screen.clampedOffsetX(), 0, MaxPictureArea});
            ranges.push_back({ScreenSection(i) + " OffsetY", screen.clampedOffsetY(), 0, MaxPictureArea});
        }
        for (int i = 0; i < ProjectorCount; ++i) {
            const TProjectorSettings& p = ProjectorSettings[i];
            const std::string name = ProjectorSection(i);
            ranges.push_back({name + " DiaMax", p.clampedDiaMax(), 1, 80});
            ranges.push_back({name + " TrayMode", p.clampedTrayMode(), 0, 2});
            // ProScreen must name an existing screen, 0 to ScreenCount - 1.
            ranges.push_back({name + " ProScreen", p.clampedProScreen(), 0, ScreenCount - 1});
            ranges.push_back({name + " CyclusTime", p.clampedCyclusTime(), 0, 60000});
            ranges.push_back({name + " StepDelay", p.clampedStepDelay(), 0, 60000});
        }
        for (const Range& r : ranges) {
            EXPECT_GE(r.value, r.lo) << r.name << " from " << value;
            EXPECT_LE(r.value, r.hi) << r.name << " from " << value;
        }
        // With these ranges the products later code forms stay inside 32 bits:
        // the picture area's side at the largest scale, and the longest transport.
        EXPECT_LE(int64_t(MaxPictureArea) * 8 * 2, INT32_MAX);
        EXPECT_LE(int64_t(80) * 60000, INT32_MAX);
    }
}

// Out-of-range values are kept raw, so a later save writes them back unchanged. Only the clamped
// accessors give in-range values: GridSteps 0 gives 1, DiaMax -5 gives 1, and PicMixScale INT_MAX
// gives 8.
TEST_F(SettingsTest, HostileValuesAreKeptAsStoredForTheNextSave) {
    writeCfg("[Validate]\r\nMagic=2345682\r\n[Display]\r\nGridSteps=0\r\n[Projector02]\r\nDiaMax=-5\r\n"
             "[VirtualScreen]\r\nPicMixScale=2147483647\r\n");
    ReadOptionsFromCfg(project());
    EXPECT_EQ(Settings.GridSteps, 0);
    EXPECT_EQ(Settings.clampedGridSteps(), 1);
    EXPECT_EQ(ProjectorSettings[2].DiaMax, -5);
    EXPECT_EQ(ProjectorSettings[2].clampedDiaMax(), 1);
    EXPECT_EQ(Settings.PicMixScale, INT_MAX);
    EXPECT_EQ(Settings.clampedPicMixScale(), 8);
    WriteOptionsToCfg(project());
    EXPECT_EQ(platform::IniFile(cfg()).readString("Projector02", "DiaMax", ""), "-5");
}

// Defaults that lie inside their ranges pass through the clamped accessors unchanged, for both
// TSettings and a default TProjectorSettings.
TEST_F(SettingsTest, ClampedAccessorsPassValuesInsideTheirRangeUnchanged) {
    const TSettings s;
    EXPECT_EQ(s.clampedMaxArrangerTime(), 1800000);
    EXPECT_EQ(s.clampedPreRollSize(), 10);
    EXPECT_EQ(s.clampedCueSignalMode(), 2);
    EXPECT_EQ(s.clampedRealSizeX(), 192);
    EXPECT_EQ(s.clampedScreenScale(), 1000);
    EXPECT_EQ(s.clampedAviRate(), 5);
    EXPECT_EQ(s.clampedDefTop(), 6000);
    EXPECT_EQ(s.clampedAutoSaveTime(), 300);
    // With eight pages, the default page 0 is inside 0 to 7 and stays 0.
    EXPECT_EQ(s.clampedOptionPage(8), 0);
    const TProjectorSettings p;
    EXPECT_EQ(p.clampedDiaMax(), 80);
    EXPECT_EQ(p.clampedCyclusTime(), 1500);
    EXPECT_EQ(p.clampedStepDelay(), 700);
    EXPECT_EQ(p.clampedTrayMode(), 1);
}

} // namespace
