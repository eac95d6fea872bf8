// Block files and the audio part of a project: what a block stores, where
// its items land when inserted, where a moved wave is found, and which
// samples a second look at the wave folders brings back.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "control/tests/show_file_fixtures.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace control;
using namespace showfiletest;

namespace {

// The unsigned cast keeps a negative value's two's-complement bits, so -44 is written as FF FF FF
// D4, most significant byte first.
std::string be32(int32_t Value) {
    const auto v = uint32_t(Value);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Matching is by prefix, so every line that starts with Tag is counted, whatever follows it.
int32_t countTag(const std::vector<std::string>& Lines, std::string_view Tag) {
    return int32_t(std::count_if(Lines.begin(), Lines.end(),
                                 [&](const std::string& l) { return l.starts_with(Tag); }));
}

// Only the two selected cues of the slide "Used twice" belong to the block. The unselected cue,
// the light-table slide and the lanes' own records must stay out of it, while markers and the
// show-wide counts are still written.
TEST(ShowFileBlock, StoresTheSelectedItemsWithTheSlidesTheyShowOnce) {
    FixedDate date;
    const fs::path folder = freshFolder("block_write");
    TWindowlessShowDocument doc;
    const show::TDiaRef used = slideAt(doc, 1, 5, 0xA1, "Used twice");
    const show::TDiaRef unused = slideAt(doc, 1, 6, 0xA2, "Not selected");
    slideAt(doc, show::LightTableTray, 7, 0xA3, "Lonely");
    show::TCue cue = cueOn(used, 1000, 2000, 3000, 4000);
    cue.Selected = true;
    doc.SlideLane(1).AddCue(cue);
    cue = cueOn(used, 10000, 11000, 12000, 13000);
    cue.Selected = true;
    doc.SlideLane(1).AddCue(cue);
    doc.SlideLane(1).AddCue(cueOn(unused, 20000, 21000, 22000, 23000));
    engine::TMMMarker marker;
    marker.ID = 1;
    marker.Offset = 500;
    doc.Markers.AddMarker(marker);
    doc.Modified = true;

    // With false the save is a block: ".kb5" is appended to the given path, and the full path is
    // returned.
    EXPECT_EQ(WriteShowFile(doc, folder / "part", false), folder / "part.kb5");
    EXPECT_TRUE(doc.Modified) << "a block save leaves the show's modified flag";
    // UseCount follows the written cues. The two selected cues count for used, and unused stays at
    // 0 even though an unselected cue shows it.
    EXPECT_EQ(used->UseCount, 2);
    EXPECT_EQ(unused->UseCount, 0);
    const std::vector<std::string> lines = DecipherShowFile(readText(folder / "part.kb5"));
    EXPECT_EQ(countTag(lines, "FTIT"), 1);
    EXPECT_EQ(countTag(lines, "RULT"), 0);
    EXPECT_EQ(countTag(lines, "\xDA\xDA\xDA\xDA"), 2);
    EXPECT_EQ(countTag(lines, "MARK"), 1) << "every marker is written";
    EXPECT_EQ(countTag(lines, "ATRA") + countTag(lines, "DTRA"), 0);
    EXPECT_EQ(lines[4], "SLIDEEVENTS=3") << "the counts are the whole show's";
    // The block start is 1000, the start of the first selected cue. The marker at 500 does not
    // move it.
    EXPECT_EQ(ReadBlockStart(folder / "part.kb5"), 1000);
}

// A block read with false and offset 60000 shifts every slide cue, aux cue and sample by exactly
// 60000 and marks each one selected. It also keeps the target's own marker and lane settings and
// sets Modified.
TEST(ShowFileBlock, InsertedAtAnOffsetEverythingMovesAndArrivesSelected) {
    FixedDate date;
    const fs::path folder = freshFolder("block_insert");
    TWindowlessShowDocument source;
    buildRichShow(source, folder, true);
    WriteShowFile(source, folder / "all", false);

    TWindowlessShowDocument target;
    const show::TDiaRef other = slideAt(target, 3, 100, 0x77, "Already here");
    target.SlideLane(3).AddCue(cueOn(other, 0, 100, 200, 300));
    engine::TMMMarker marker;
    marker.ID = 5;
    marker.Offset = 42;
    target.Markers.AddMarker(marker);
    const TShowFileReadResult result = ReadShowFile(target, folder / "all.kb5", false, 60000);
    EXPECT_EQ(result.Status, TShowFileStatus::Read);
    EXPECT_EQ(result.SampleErrors, 0);
    EXPECT_TRUE(target.Modified);

    ASSERT_EQ(target.Markers.Count(), 1) << "the block's markers are skipped";
    EXPECT_EQ(target.Markers.Markers(0).Offset, 42);
    EXPECT_EQ(target.SlideLane(3).GetCount(), 2);
    // Target cues are found by their shifted start, not by index. Lane 3 already holds the
    // target's own cue at 0, so indices would not line up.
    for (int32_t n = 0; n < 16; ++n)
        for (int32_t i = 0; i < source.SlideLane(n).GetCount(); ++i) {
            const show::TCue& from = *source.SlideLane(n).GetCue(i);
            const show::TCue* to = nullptr;
            for (int32_t j = 0; j < target.SlideLane(n).GetCount(); ++j)
                if (target.SlideLane(n).GetCue(j)->Start == from.Start + 60000)
                    to = target.SlideLane(n).GetCue(j);
            ASSERT_TRUE(to) << "lane " << n << " cue " << i;
            EXPECT_EQ(to->Start, from.Start + 60000);
            EXPECT_EQ(to->FadeInEnd, from.FadeInEnd + 60000);
            EXPECT_EQ(to->FadeOutStart, from.FadeOutStart + 60000);
            EXPECT_EQ(to->End, from.End + 60000);
            EXPECT_TRUE(to->Selected);
            EXPECT_EQ(to->Dia->ID, from.Dia->ID);
        }
    for (int32_t n = 0; n < 4; ++n) {
        ASSERT_EQ(target.AuxLane(n).GetCount(), 1);
        EXPECT_EQ(target.AuxLane(n).GetCue(0)->Time, source.AuxLane(n).GetCue(0)->Time + 60000);
        EXPECT_TRUE(target.AuxLane(n).GetCue(0)->Selected);
    }
    for (int32_t n = 0; n < 8; ++n) {
        ASSERT_EQ(target.AudioLane(n).GetCount(), source.AudioLane(n).GetCount()) << n;
        for (int32_t i = 0; i < source.AudioLane(n).GetCount(); ++i) {
            const show::TSample& from = *source.AudioLane(n).GetSample(i);
            const show::TSample& to = *target.AudioLane(n).GetSample(i);
            EXPECT_EQ(to.Start(), from.Start() + 60000);
            EXPECT_EQ(to.FadeInEnd(), from.FadeInEnd() + 60000);
            EXPECT_EQ(to.FadeOutStart(), from.FadeOutStart() + 60000) << n << " " << i;
            EXPECT_TRUE(to.Selected());
        }
    }
    // The block holds no lane records, so lane 2 keeps the unity volume of a fresh document.
    EXPECT_EQ(target.AudioLane(2).Volume(), arranger::LaneVolumeUnity) << "no lane records in a block";
}

// "Theirs" already occupies place 2/9, so the block's slide goes to the first free light-table
// place. Place 0 is taken by 0xC2, so the slide lands at 1.
TEST(ShowFileBlock, ASlideWhosePlaceIsTakenGoesToTheLightTableAndItsCuesFollowIt) {
    const fs::path folder = freshFolder("block_collision");
    TWindowlessShowDocument source;
    const show::TDiaRef mine = slideAt(source, 2, 9, 0xB1, "Mine");
    show::TCue cue = cueOn(mine, 1000, 2000, 3000, 4000);
    cue.Selected = true;
    source.SlideLane(2).AddCue(cue);
    // A cue whose slide the block does not carry names an empty place.
    const show::TDiaRef elsewhere = std::make_shared<show::TDia>(0xB2);
    elsewhere->Tray = 5;
    elsewhere->Slot = 40;
    cue = cueOn(elsewhere, 5000, 6000, 7000, 8000);
    cue.Selected = true;
    source.SlideLane(5).AddCue(cue);
    WriteShowFile(source, folder / "b", false);

    TWindowlessShowDocument target;
    const show::TDiaRef theirs = slideAt(target, 2, 9, 0xC1, "Theirs");
    slideAt(target, show::LightTableTray, 0, 0xC2);
    // The offset is 0, so this checks placement only: cue times stay as written.
    ReadShowFile(target, folder / "b.kb5", false, 0);

    EXPECT_EQ(target.Slides().GetDia(2, 9), theirs);
    const show::TDiaRef moved = target.Slides().GetDia(show::LightTableTray, 1);
    ASSERT_TRUE(moved) << "the first free light-table place";
    EXPECT_EQ(moved->ID, 0xB1u);
    EXPECT_EQ(moved->Title, "Mine");
    ASSERT_EQ(target.SlideLane(2).GetCount(), 1);
    EXPECT_EQ(target.SlideLane(2).GetCue(0)->Dia, moved) << "the block's cue shows the block's slide";
    const show::TDiaRef created = target.Slides().GetDia(5, 40);
    ASSERT_TRUE(created) << "an empty place named by a cue gets a new slide";
    // The created slide gets a fresh, non-zero ID, and no slide in the show may end up with ID 0.
    EXPECT_NE(created->ID, 0u);
    EXPECT_FALSE(target.Slides().ContainsID(0) );
    ASSERT_EQ(target.SlideLane(5).GetCount(), 1);
    EXPECT_EQ(target.SlideLane(5).GetCue(0)->Dia, created);
}

// Each case name reflects how ReadBlockStart reads the MIMA record's start and end. Start 44100
// with end 88200 gives 1000, and 44099 gives 999 because the result is truncated. A start not
// before the end, end -44, a record that is too short, another record name or a missing file all
// give 0.
TEST(ShowFileBlock, TheStoredSelectionStartAndTheOffsetAtTheLocator) {
    const fs::path folder = freshFolder("block_start");
    // The record is the name, four big-endian words and four zero bytes, 25 bytes after "MIMA=".
    // The "too short" case stops after two words.
    const auto mima = [](int32_t Start, int32_t End) {
        return "MIMA=" + be32(Start) + be32(End) + be32(0) + be32(0) + std::string(4, '\0');
    };
    struct Case {
        const char* name;
        std::string mima;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"one second of frames", mima(44100, 88200), 1000},
        {"start not before the end", mima(88200, 88200), 0},
        {"no selection (end -44)", mima(79380000, -44), 0},
        {"truncated toward zero", mima(44099, 50000), 999},
        {"too short", "MIMA=" + be32(44100) + be32(88200), 0},
        {"another name", "MIMB=" + be32(44100) + be32(88200) + std::string(12, '\0'), 0},
    };
    for (const Case& c : cases) {
        writeText(folder / "s.kb5", showFileOf({}, c.mima));
        // The file is written as s.kb5 but looked up as s.kl5, so ReadBlockStart reads the .kb5
        // beside the given name.
        EXPECT_EQ(ReadBlockStart(folder / "s.kl5"), c.expected) << c.name << ": the .kb5 is read";
    }
    EXPECT_EQ(ReadBlockStart(folder / "missing.kb5"), 0);
    // An upper-case name is the block's own, not a ".kb5" beside it.
    writeText(folder / "S.KB5", showFileOf({}, mima(44100, 88200)));
    EXPECT_EQ(ReadBlockStart(folder / "S.KB5"), 1000);
    fs::remove(folder / "S.KB5");

    // Inserted at the locator, the block's selection starts there.
    writeText(folder / "s.kb5", showFileOf({}, mima(44100, 88200)));
    TWindowlessShowDocument doc;
    doc.Arranger.SetLocator(61000);
    // The locator is at 61000 and the stored block start is 1000, so the offset is 61000 - 1000 =
    // 60000. With false the locator is ignored and the offset is 0.
    EXPECT_EQ(BlockInsertOffset(doc, folder / "s.kb5", true), 60000);
    EXPECT_EQ(BlockInsertOffset(doc, folder / "s.kb5", false), 0);
}

// --- Waves ------------------------------------------------------------------

std::string sampleRecord(int32_t Lane, int32_t Start) {
    // The lane goes into byte 4 and Start into bytes 5 and 9, each big-endian. Start+1000 goes
    // into byte 13 and 1000 into byte 21, the end of the play range that the empty-wave case later
    // sets to 0.
    std::string s = recordOf("\xAD\xAD\xAD\xAD", SampleLength);
    s[4] = char(Lane);
    s.replace(5, 4, be32(Start));
    s.replace(9, 4, be32(Start));
    s.replace(13, 4, be32(Start + 1000));
    s.replace(21, 4, be32(1000));
    return s;
}

// One sample is three lines: the WAVE path, the sample record and a VOLQ record. Unloaded entries
// are compared against exactly such groups.
std::vector<std::string> sampleLines(const std::string& Path, int32_t Lane, int32_t Start) {
    return {"WAVE=" + Path, sampleRecord(Lane, Start), recordOf("VOLQ", 9)};
}

// Each stored path leads to an existing wave by a different route. The lookup tries the saved
// path, then each wave folder in order, then the project's folder, mapping old drive letters
// through drives.ini.
TEST(ShowFileWaves, AMovedWaveIsFoundByItsNameInEachFolderInTurn) {
    const fs::path folder = freshFolder("moved_waves");
    const fs::path wavFolder = folder / "sound";
    const fs::path altFolder = folder / "alt sound";
    const fs::path project = folder / "project";
    for (const fs::path& f : {wavFolder, altFolder, project})
        fs::create_directories(f);
    soxWave(wavFolder / "a.wav", 1000);
    soxWave(altFolder / "b.wav", 1000);
    soxWave(project / "c.wav", 1000);
    // a.wav exists in both wave folders, and the one in doc.Folders' first entry must be chosen.
    soxWave(altFolder / "a.wav", 1000); // the first folder wins
    soxWave(folder / "there.wav", 1000);
    // The drive letter of a stored path maps to a folder of this system.
    platform::IniFile drives(platform::configDir() / "drives.ini");
    drives.writeString("Drives", "Q", folder.string());
    drives.updateFile();

    struct Case {
        const char* name;
        std::string stored;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"where it was saved", (folder / "there.wav").string(), folder / "there.wav"},
        {"in the wave folder", "/gone/a.wav", wavFolder / "a.wav"},
        {"in the second wave folder", "/gone/b.wav", altFolder / "b.wav"},
        {"in the project's folder", "/gone/c.wav", project / "c.wav"},
        {"a path of the old system", "Q:\\there.wav", folder / "there.wav"},
        {"moved from the old system", "D:\\Musik\\b.wav", altFolder / "b.wav"},
        {"relative to the project", "c.wav", project / "c.wav"},
    };
    // Case i starts at i*2000 on lane 0, so the samples stay in case order for the checks below.
    std::vector<std::string> records;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const std::string& line : sampleLines(cases[i].stored, 0, int32_t(i) * 2000))
            records.push_back(line);
    writeText(project / "p.kl5", showFileOf(records));

    TWindowlessShowDocument doc;
    doc.Folders = {wavFolder.string(), altFolder.string()};
    const TShowFileReadResult result = ReadShowFile(doc, project / "p.kl5", true, 0);
    EXPECT_EQ(result.SampleErrors, 0);
    ASSERT_EQ(doc.AudioLane(0).GetCount(), int32_t(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fs::path(doc.AudioLane(0).GetSample(int32_t(i))->FileName()),
                  fs::absolute(cases[i].expected))
            << cases[i].name;
}

// Every wave whose samples were not loaded is named in the read's message,
// with why: a wave of no sample (a saved sample of it would come back as
// nothing) among them.
TEST(ShowFileWaves, NamesThatAreNoFileNamesAndFilesThatAreNoFilesAreNotFound) {
    // None of the eight stored names yields a loadable wave. They are dot entries, a trailing
    // slash, an empty name, a FIFO, a directory, a truncated header and a wave with no sample.
    const fs::path folder = freshFolder("not_waves");
    const fs::path sound = folder / "sound";
    fs::create_directories(sound / "sub");
    // A FIFO named like a wave is not a regular file, so it must be reported as not found.
    ASSERT_EQ(::mkfifo((sound / "pipe.wav").c_str(), 0600), 0);
    writeText(sound / "broken.wav", "RIFF and nothing more");
    // 16-bit stereo at 44100 Hz, and a data chunk of no sample.
    writeText(sound / "empty.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0"
                                               "\x10\xB1\x02\0\x04\0\x10\0data\0\0\0\0",
                                               44));
    std::vector<std::string> records;
    int32_t start = 0;
    // start += 2000 gives starts 2000, 4000 and so on up to 16000.
    for (const std::string& stored :
         {std::string("/elsewhere/.."), std::string("/elsewhere/."), std::string("/elsewhere/"),
          std::string(""), std::string("/x/pipe.wav"), std::string("/x/sub"),
          std::string("/x/broken.wav"), std::string("/x/empty.wav")}) {
        std::vector<std::string> lines = sampleLines(stored, 0, start += 2000);
        // The sample of the empty wave was placed as it was chosen: it
        // plays nothing (its play range ends at 0).
        if (stored.ends_with("empty.wav"))
            lines[1].replace(21, 4, be32(0));
        records.insert(records.end(), lines.begin(), lines.end());
    }
    writeText(folder / "p.kl5", showFileOf(records));

    // The message texts come from the language library, loaded here and freed at the end of the
    // test.
    show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE);
    MessageLog log;
    TWindowlessShowDocument doc;
    doc.Folders = {sound.string(), ""};
    const TShowFileReadResult result = ReadShowFile(doc, folder / "p.kl5", true, 0);
    // All 8 samples fail and all 8 are kept in Unloaded, so lane 0 stays empty. A single message
    // is shown, with the count on its first line.
    EXPECT_EQ(result.SampleErrors, 8);
    EXPECT_EQ(result.Unloaded.size(), 8) << "every sample is kept as read";
    EXPECT_EQ(doc.AudioLane(0).GetCount(), 0);
    ASSERT_EQ(log.texts.size(), 1u);
    const std::string& said = log.texts[0];
    // Names that are not found are listed as stored, or as "(no wave named)" when empty. Files
    // that are found but fail are listed by the path where they were found.
    EXPECT_EQ(said.substr(0, said.find('\n')), "8 wave files could not be found or opened.");
    for (const std::string& line :
         {std::string("\n/elsewhere/..: not found"), std::string("\n/x/pipe.wav: not found"),
          std::string("\n(no wave named): not found"),
          "\n" + (sound / "broken.wav").string() + ": cannot be opened",
          "\n" + (sound / "empty.wav").string() + ": it holds no sample"})
        EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
    EXPECT_TRUE(doc.Modified) << "a show with samples missing differs from its file";
    show::FreeLanguageLibrary();
}

// ReadShowAudio retries only the records in Unloaded. Samples already loaded, even ones deleted
// since, are not read again.
TEST(ShowFileWaves, ReadingTheAudioAgainAddsOnlyTheSamplesThatWereMissing) {
    FixedDate date;
    MessageLog log;
    const fs::path folder = freshFolder("audio_again");
    const fs::path later = folder / "later";
    fs::create_directories(later);
    soxWave(folder / "here.wav", 1000);
    soxWave(folder / "kept.wav", 1000);
    std::vector<std::string> records;
    for (const auto& lines : {sampleLines((folder / "here.wav").string(), 1, 0),
                              sampleLines("/gone/late.wav", 4, 5000),
                              sampleLines((folder / "kept.wav").string(), 1, 10000),
                              sampleLines("/gone/never.wav", 6, 15000)})
        records.insert(records.end(), lines.begin(), lines.end());
    writeText(folder / "p.kl5", showFileOf(records));

    TWindowlessShowDocument doc;
    const TShowFileReadResult first = ReadShowFile(doc, folder / "p.kl5", true, 0);
    // here.wav and kept.wav load, and late.wav and never.wav are kept, in file order.
    ASSERT_EQ(first.Unloaded.size(), 2);
    EXPECT_EQ(first.Unloaded.Samples[0], sampleLines("/gone/late.wav", 4, 5000)) << "kept as read";
    ASSERT_EQ(doc.AudioLane(1).GetCount(), 2);
    // The user deletes a loaded sample, then a wave folder with the missing
    // wave is applied.
    doc.AudioLane(1).DeleteElement(1);
    soxWave(later / "late.wav", 1000);
    doc.Folders = {later.string(), ""};
    doc.Modified = true;

    // late.wav is now found in the later folder, while never.wav is still missing. That gives 1
    // error, and Unloaded holds only never's three lines.
    const TShowFileReadResult again = ReadShowAudio(doc, folder / "p.kl5", first.Unloaded);
    EXPECT_EQ(again.Status, TShowFileStatus::Read);
    EXPECT_EQ(again.SampleErrors, 1);
    EXPECT_EQ(again.Unloaded.Samples,
              std::vector<std::vector<std::string>>{sampleLines("/gone/never.wav", 6, 15000)});
    EXPECT_EQ(doc.AudioLane(1).GetCount(), 1) << "a deleted sample does not come back";
    ASSERT_EQ(doc.AudioLane(4).GetCount(), 1) << "the missing sample is on its own lane";
    EXPECT_EQ(doc.AudioLane(4).GetSample(0)->Start(), 5000);
    // Unlike a block insert, a sample read again arrives unselected.
    EXPECT_FALSE(doc.AudioLane(4).GetSample(0)->Selected());
    EXPECT_TRUE(doc.Modified) << "reading the audio never clears the flag";

    // The kept records need not come from the file: a project saved since
    // (which wrote them back) reads them as well.
    WriteShowFile(doc, folder / "p.kl5", true, &again.Unloaded);
    TWindowlessShowDocument other;
    other.Folders = {later.string(), ""};
    soxWave(later / "never.wav", 1000);
    // again.Unloaded is read from the newly saved file, and never.wav now exists in later, so
    // nothing stays unloaded.
    const TShowFileReadResult last = ReadShowAudio(other, folder / "p.kl5", again.Unloaded);
    EXPECT_TRUE(last.Unloaded.empty());
    ASSERT_EQ(other.AudioLane(6).GetCount(), 1);
    EXPECT_EQ(other.AudioLane(6).GetSample(0)->Start(), 15000);
}

} // namespace
