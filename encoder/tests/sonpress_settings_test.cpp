// The encoder tool's settings and texts, command line and work-list rules.
#include "encoder/sonpress_settings.h"
#include "encoder/sonpress_work_list.h"

#include "encoder/tests/mpeg_fixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace encoder {
namespace {

namespace fs = std::filesystem;

// Writes the bytes unchanged in binary mode, so the \r\n line ends used below reach the file as
// given; the temporary stream closes at the end of the statement, before the test reads the file.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(SonpressSettings, MissingFileGivesTheDefaults) {
    // No settings file is expected at this path, so every field comes from the defaults, and with
    // no placement the window keeps its own size.
    const SonpressSettings s = ReadSettings(mpegtest::scratchDir() / "sonpress.ini");
    EXPECT_TRUE(s.MakeMP3);
    EXPECT_TRUE(s.MakeMFI);
    EXPECT_EQ(s.SampleRate, 44100);
    EXPECT_EQ(s.BitRate, 112000);
    EXPECT_EQ(s.numChannels, 2);
    EXPECT_EQ(s.LastDstPath, "");
    EXPECT_FALSE(s.HasPlacement());
}

TEST(SonpressSettings, EveryValueSurvivesWritingAndReadingBack) {
    const fs::path file = mpegtest::scratchDir() / "sonpress.ini";
    // Each value is set away from its default, so a field that is not written or not read back
    // shows up as a failure.
    SonpressSettings s;
    s.MakeMP3 = false;
    s.MakeMFI = false;
    s.SampleRate = 22050;
    s.BitRate = 56000;
    s.numChannels = 1; // Mono
    s.LastSrcPath = "/media/show/";
    s.LastDstPath = "/media/card/";
    s.Left = 10;
    s.Top = 20;
    s.Width = 400;
    s.Height = 300;
    ASSERT_TRUE(WriteSettings(file, s));
    const SonpressSettings r = ReadSettings(file);
    EXPECT_FALSE(r.MakeMP3);
    EXPECT_FALSE(r.MakeMFI);
    EXPECT_EQ(r.SampleRate, 22050);
    EXPECT_EQ(r.BitRate, 56000);
    EXPECT_EQ(r.numChannels, 1);
    EXPECT_EQ(r.LastSrcPath, "/media/show/");
    EXPECT_EQ(r.LastDstPath, "/media/card/");
    // Setting all four placement fields is what makes HasPlacement true after the round trip.
    EXPECT_TRUE(r.HasPlacement());
    EXPECT_EQ(r.Width, 400);
}

TEST(SonpressSettings, UnwritableFileReportsFailureWithoutThrowing) {
    // The parent folder does not exist, so the file cannot be opened: the result is false and no
    // exception leaves WriteSettings, which lets closeEvent ignore the result.
    EXPECT_FALSE(WriteSettings(mpegtest::scratchDir() / "no-folder" / "sonpress.ini", {}));
}

TEST(SonpressSettings, StoredRatesSelectTheirDialogChoices) {
    // Indices follow the order of the options dialog's choices: 56, 64, 112, 128 kBit/sec.
    EXPECT_EQ(BitRateChoiceIndex(56000), 0);
    EXPECT_EQ(BitRateChoiceIndex(64000), 1);
    EXPECT_EQ(BitRateChoiceIndex(112000), 2);
    EXPECT_EQ(BitRateChoiceIndex(128000), 3);
    // A rate not in the list maps to index 2, the 112000 default, so the dialog still gets a valid
    // button to check.
    EXPECT_EQ(BitRateChoiceIndex(96000), 2) << "an unlisted rate shows as 112000";
    EXPECT_EQ(SampleRateChoiceIndex(22050), 0);
    // 32000 is not a dialog choice and lands on index 1, the 44.1 kHz button.
    EXPECT_EQ(SampleRateChoiceIndex(32000), 1);
}

TEST(SonpressTexts, MissingKeyOrFileGivesError) {
    const fs::path file = mpegtest::scratchDir() / "sonpress.lan";
    // An ini-style file with a section and CRLF lines; keys match without regard to case, and an
    // absent key or an absent file gives the text "Error".
    writeText(file, "[IntMsgs]\r\nLLSTART=Start\r\n");
    const SonpressTexts texts(file);
    EXPECT_EQ(texts.Text("LLSTART"), "Start");
    EXPECT_EQ(texts.Text("llstart"), "Start");
    EXPECT_EQ(texts.Text("LLEXIT"), "Error");
    EXPECT_EQ(SonpressTexts(file.parent_path() / "none.lan").Text("LLSTART"), "Error");
}

TEST(SonpressTexts, ShippedLanguageFileHasEveryKey) {
    // A key missing from the shipped file would show "Error" wherever that text is used.
    const SonpressTexts texts(LanguageFile());
    for (const char* key :
         {"LLFILE",       "LLOF",      "LLCANCELED", "LLSUCCESS", "LLINDEX",    "LLENCODE",
          "LLCOPY",       "LLDESTSEL", "LLCANCEL",   "LLSTART",   "LLWORKLIST", "LLDEST",
          "LLADD",        "LLENTF",    "LLOPTION",   "LLINFO",    "LLEXIT",     "LLWAVEDLG",
          "LLSAMPLERATE", "LLBITRATE", "LLMODE",     "LLMP3",     "LLMFI"})
        EXPECT_NE(texts.Text(key), "Error") << key;
}

TEST(SonpressCommandLine, FormsAreToldApartByCountAndCapitalX) {
    struct Case {
        std::vector<std::string> args;
        StartMode mode;
    };
    // Two arguments give a list file and a destination; three give a single file only when the
    // third is exactly "X". Any other count or third argument, including "x" and "XX", and a
    // fourth argument fall back to an interactive start.
    const Case cases[] = {
        {{}, StartMode::Interactive},
        {{"/tmp/list.txt"}, StartMode::Interactive},
        {{"/tmp/list.txt", "/media/card"}, StartMode::ListFile},
        {{"/tmp/temp.wav", "/media/card", "X"}, StartMode::SingleFile},
        {{"/tmp/temp.wav", "/media/card", "x"}, StartMode::Interactive},
        {{"/tmp/temp.wav", "/media/card", "XX"}, StartMode::Interactive},
        {{"/tmp/temp.wav", "/media/card", "X", "more"}, StartMode::Interactive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args).Mode, c.mode) << c.args.size();
}

TEST(SonpressCommandLine, DestinationGetsATrailingSlashOnce) {
    // A trailing slash is added only when it is missing, so both destination spellings agree and
    // the root stays "/".
    const StartCommand c = ParseCommandLine({"/tmp/temp.wav", "/media/card", "X"});
    EXPECT_EQ(c.Source, "/tmp/temp.wav");
    EXPECT_EQ(c.Destination, "/media/card/");
    EXPECT_EQ(ParseCommandLine({"/tmp/l.txt", "/media/card/"}).Destination, "/media/card/");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
}

// The list is sorted without regard to case, and holds a path once as the
// file system names it: names that differ in case are two files here.
TEST(SonpressWorkList, ListFileLinesMergeSortedAndOnceAsTheFileSystemNamesThem) {
    const fs::path file = mpegtest::scratchDir() / "list.txt";
    // One path twice, the same path in upper case, and an empty last line: ReadListFile drops the
    // empty line (4 paths) and MergeWorkList drops the exact duplicate. Paths equal apart from
    // case keep both entries, ordered by their bytes, so upper case comes first.
    writeText(file, "/show/Zeta.wav\r\n/show/alpha.mp3\r\n/SHOW/ZETA.WAV\r\n/show/Zeta.wav\r\n\r\n");
    const std::vector<std::string> paths = ReadListFile(file);
    ASSERT_EQ(paths.size(), 4u);
    const std::vector<std::string> list = MergeWorkList({}, paths);
    EXPECT_EQ(list, (std::vector<std::string>{"/show/alpha.mp3", "/SHOW/ZETA.WAV", "/show/Zeta.wav"}));
}

TEST(SonpressWorkList, PathsDifferingInCaseAreBothListed) {
    // The old list and the new paths merge as one: "/a/c.wav", in both, appears once, while
    // "/a/B.wav" and "/a/b.wav" stay as two.
    const std::vector<std::string> list =
        MergeWorkList({"/a/B.wav", "/a/c.wav"}, {"/a/b.wav", "/a/a.wav", "/a/c.wav", "/a/C.wav"});
    EXPECT_EQ(list, (std::vector<std::string>{"/a/a.wav", "/a/B.wav", "/a/b.wav", "/a/C.wav", "/a/c.wav"}));
}

TEST(SonpressWorkList, UnreadableListFileIsAnErrorForTheUser) {
    // A missing list file throws instead of giving an empty list; ApplyCommandLine catches it and
    // shows the message.
    EXPECT_THROW(ReadListFile(mpegtest::scratchDir() / "none.txt"), std::runtime_error);
}

TEST(SonpressWorkList, CaseFoldingCoversAccentedLetters) {
    // Case folding also applies to bytes outside ASCII, so these two spellings compare equal.
    EXPECT_EQ(CompareText("/m\xC4rz.wav", "/m\xE4RZ.WAV"), 0);
    // Case is ignored in ordering, so "/a" sorts before "/B", and a prefix sorts before a longer
    // text.
    EXPECT_LT(CompareText("/a", "/B"), 0);
    EXPECT_LT(CompareText("/a", "/ab"), 0);
}

TEST(SonpressWorkList, ExtensionDecidesEncodeCopyAndIndex) {
    struct Case {
        const char* path;
        bool makeMp3;
        ItemAction action;
    };
    // Only a lower-case ".wav" with MP3 making on is encoded; everything else, including ".WAV",
    // ".mp3", other types and a name without an extension inside a folder ending in ".wav", is
    // copied.
    const Case cases[] = {
        {"/s/show.wav", true, ItemAction::Encode},
        {"/s/show.WAV", true, ItemAction::Copy}, // only the lower-case extension encodes
        {"/s/show.wav", false, ItemAction::Copy},
        {"/s/show.mp3", true, ItemAction::Copy},
        {"/s/run.bat", true, ItemAction::Copy},
        {"/s.wav/noext", true, ItemAction::Copy},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionFor(c.path, c.makeMp3), c.action) << c.path;
    // Indexing follows a copy only for a lower-case ".mp3" destination and only while the second
    // argument is true.
    EXPECT_TRUE(IndexAfterCopy("/card/a.mp3", true));
    EXPECT_FALSE(IndexAfterCopy("/card/a.mp3", false));
    EXPECT_FALSE(IndexAfterCopy("/card/a.MP3", true));
    EXPECT_FALSE(IndexAfterCopy("/card/run.bat", true));
}

TEST(SonpressWorkList, DestinationIsTheFolderPlusTheName) {
    // The source's file name goes after the folder, which already ends in "/", with its extension
    // replaced when one is given; dots in a folder name like "a.b" do not count as an extension.
    EXPECT_EQ(DestinationFor("/tmp/temp.wav", "/media/card/", ".mp3"), "/media/card/temp.mp3");
    EXPECT_EQ(DestinationFor("/tmp/temp.wav", "/media/card/"), "/media/card/temp.wav");
    EXPECT_EQ(DestinationFor("/tmp/a.b/show", "/c/", ".mp3"), "/c/show.mp3");
}

} // namespace
} // namespace encoder
