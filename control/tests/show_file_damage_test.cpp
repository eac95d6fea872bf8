// Damaged and incomplete project files: a project opened without its waves
// keeps every sample record for the next save and shows the samples once
// the waves are back; a file cut short or with a flipped byte is read as
// far as it goes and reported, never silently short of what it held.
#include "control/show_file.h"
#include "control/show_file_format.h"
#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "control/tests/show_file_fixtures.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace control;
using namespace showfiletest;

namespace {

std::vector<std::string> sortedLines(const fs::path& File) {
    std::vector<std::string> lines = DecipherShowFile(readText(File));
    // The identification names the saving, not the show; MIMA holds the
    // time range of the elements on the lanes, which samples not loaded
    // are not.
    std::erase_if(lines, [](const std::string& Line) {
        return Line.starts_with("KaleonID") || Line.starts_with("MIMA");
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

/// Everything a read can lose: lane elements, slides and markers.
int32_t itemsOf(TWindowlessShowDocument& Doc) {
    int32_t slides = 0;
    for (int32_t tray = show::LightTableTray; tray < show::TDias::TrayCount; ++tray)
        for (int32_t slot = 0; slot < (tray < 0 ? show::TDias::LightTablePlaces : show::TDias::TraySlots); ++slot)
            slides += Doc.Slides().GetDia(tray, slot) ? 1 : 0;
    return Doc.ElementCount() + slides + Doc.Markers.Count();
}

/// A rich show saved in Folder as "show.kl5", its waves in Folder/sound.
struct SavedShow {
    explicit SavedShow(const std::string& Name) : folder(freshFolder(Name)) {
        fs::create_directories(folder / "sound");
        buildRichShow(original, folder / "sound");
        WriteShowFile(original, file(), true);
        text = readText(file());
        items = itemsOf(original);
    }
    fs::path file() const { return folder / "show.kl5"; }

    FixedDate date;
    fs::path folder;
    TWindowlessShowDocument original;
    std::string text;
    int32_t items = 0;
};

TEST(ShowFileMissingWaves, ASaveKeepsEverySampleRecordAndTheWavesBackBringTheSamples) {
    SavedShow show("missing_waves");
    const std::vector<std::string> saved = sortedLines(show.file());
    fs::rename(show.folder / "sound", show.folder / "elsewhere");

    show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE);
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, show.file(), true, 0);
    EXPECT_EQ(read.SampleErrors, 3);
    EXPECT_EQ(read.Unloaded.size(), 3);
    EXPECT_FALSE(read.Damaged()) << "the file itself is whole";
    EXPECT_EQ(log.texts, std::vector<std::string>{"3 wave files could not be found or opened.\n" +
                                                  (show.folder / "sound" / "take one.wav").string() +
                                                  ": not found\n" + (show.folder / "sound" / "bells.wav").string() +
                                                  ": not found (2 samples)"});
    for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n)
        EXPECT_EQ(doc.AudioLane(n).GetCount(), 0);

    // Saved without its waves, the project holds every line it held.
    WriteShowFile(doc, show.file(), true, &read.Unloaded);
    EXPECT_EQ(sortedLines(show.file()), saved);

    // With the waves back, the saved project shows every sample again.
    fs::rename(show.folder / "elsewhere", show.folder / "sound");
    log.texts.clear();
    TWindowlessShowDocument again;
    const TShowFileReadResult back = ReadShowFile(again, show.file(), true, 0);
    EXPECT_TRUE(back.Unloaded.empty());
    EXPECT_TRUE(log.texts.empty());
    EXPECT_EQ(describe(again), describe(show.original));
    show::FreeLanguageLibrary();
}

TEST(ShowFileDamage, AWholeFileReadsWithoutAWord) {
    SavedShow show("whole");
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, show.file(), true, 0);
    EXPECT_FALSE(read.Damaged());
    EXPECT_EQ(read.Losses.SlideCues.Expected, 5);
    EXPECT_EQ(read.Losses.SlideCues.Read, 5);
    EXPECT_EQ(read.Losses.AuxCues.Read, 4);
    EXPECT_EQ(read.Losses.Samples.Read, 3);
    EXPECT_TRUE(log.texts.empty());
    EXPECT_FALSE(doc.Modified);
}

TEST(ShowFileDamage, AFileCutShortAnywhereIsReportedWithWhatItLacks) {
    SavedShow show("cut_short");
    const fs::path cut = show.folder / "cut.kl5";
    // Every length from the first records to the last line's end, but the
    // line end after "EAUD" (which holds nothing).
    for (std::size_t length = 200; length + 2 < show.text.size(); length += 61) {
        writeText(cut, std::string_view(show.text).substr(0, length));
        MessageLog log;
        TWindowlessShowDocument doc;
        const TShowFileReadResult read = ReadShowFile(doc, cut, true, 0);
        ASSERT_EQ(read.Status, TShowFileStatus::Read) << length;
        EXPECT_TRUE(read.Losses.EndMissing) << length;
        ASSERT_EQ(log.texts.size(), 1u) << length;
        EXPECT_TRUE(log.texts[0].starts_with("The file \"cut.kl5\" is damaged: ")) << log.texts[0];
        EXPECT_TRUE(doc.Modified) << "the show is not what the file should hold";
        EXPECT_LE(itemsOf(doc), show.items) << length;
    }
}

TEST(ShowFileDamage, TheMessageCountsWhatIsMissingOfEachKind) {
    const fs::path folder = freshFolder("counted");
    std::string aux = recordOf("AUXE", AuxeLength);
    std::vector<std::string> lines = DecipherShowFile(showFileOf({aux, "EAUX", "EDIA"}));
    lines.pop_back(); // "EAUD": the file ends early
    for (std::string& line : lines) {
        if (line == "SLIDEEVENTS=0")
            line = "SLIDEEVENTS=36";
        if (line == "MEDIAEVENTS=0")
            line = "MEDIAEVENTS=2";
        if (line == "AUDIOEVENTS=0")
            line = "AUDIOEVENTS=1";
    }
    lines.insert(lines.end() - 1, "\x01\x02\x03 not a record");
    writeText(folder / "p.kl5", EncipherShowFile(lines, show::MakeBlock(3, 4)));
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, folder / "p.kl5", true, 0);
    EXPECT_EQ(read.Losses.SlideCues.Missing(), 36);
    EXPECT_EQ(read.Losses.AuxCues.Missing(), 1);
    EXPECT_EQ(read.Losses.Samples.Missing(), 1);
    EXPECT_EQ(read.Losses.DamagedLines, 1);
    EXPECT_EQ(log.texts, std::vector<std::string>{
                             "The file \"p.kl5\" is damaged: 36 of 36 slide cues, 1 of 2 aux cues and 1 of 1 "
                             "samples are missing, 1 line could not be read and the file ends early. Saving asks "
                             "for a file name, so that it is not saved over."});

    // A block names no counts of its own; its damage is told all the same.
    log.texts.clear();
    TWindowlessShowDocument block;
    ReadShowFile(block, folder / "p.kl5", false, 0);
    EXPECT_EQ(log.texts, std::vector<std::string>{
                             "The file \"p.kl5\" is damaged: 1 line could not be read and the file ends early."});
}

TEST(ShowFileDamage, AFileCutAmongItsSlidesSaysAfterWhichSlidesTheRestIsLost) {
    // The file does not count its slides: what a cut among them lost is
    // told by the slides read before it.
    const fs::path folder = freshFolder("slides_cut");
    const auto slide = [](std::string_view Tag, int32_t Place, uint32_t ID) {
        std::string record = recordOf(Tag, SlideRecordLength);
        PutBE16(record, 6, uint16_t(Place));
        PutBE32(record, 8, int32_t(ID));
        return record;
    };
    struct TCase {
        std::vector<std::string> Records;
        std::string Said;
    };
    const TCase cases[] = {
        {{slide("FTIT", 3, 0x51), slide("FTIT", 4, 0x52), slide("RULT", 7, 0x53)},
         "the file ends early, after 2 tray slides and 1 light-table slide: the slides after them are lost"},
        {{}, "the file ends early, before its slides: any slides it held are lost"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> lines = DecipherShowFile(showFileOf(c.Records));
        lines.pop_back(); // "EAUD": nothing after the slides came
        writeText(folder / "p.kl5", EncipherShowFile(lines, show::MakeBlock(3, 4)));
        MessageLog log;
        TWindowlessShowDocument doc;
        ReadShowFile(doc, folder / "p.kl5", true, 0);
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_NE(log.texts[0].find(c.Said), std::string::npos) << log.texts[0];
    }
}

TEST(ShowFileDamage, AFlippedBitNeverDropsAnythingSilently) {
    SavedShow show("flipped");
    const fs::path flipped = show.folder / "flipped.kl5";
    // The records start after the header's 20 lines of hexadecimal text.
    std::size_t records = 0;
    for (int line = 0; line < 20; ++line)
        records = show.text.find('\n', records) + 1;
    int32_t reported = 0, dropped = 0;
    for (std::size_t at = records; at < show.text.size(); at += 13) {
        std::string text = show.text;
        text[at] = char(text[at] ^ 0x01);
        writeText(flipped, text);
        MessageLog log;
        TWindowlessShowDocument doc;
        const TShowFileReadResult read = ReadShowFile(doc, flipped, true, 0);
        reported += read.Damaged() ? 1 : 0;
        if (itemsOf(doc) < show.items) {
            ++dropped;
            EXPECT_TRUE(read.Damaged() || read.SampleErrors > 0) << "byte " << at << " dropped a record silently";
            EXPECT_EQ(log.texts.size(), 1u) << at;
        }
    }
    EXPECT_GT(dropped, 0) << "some flips drop a record";
    EXPECT_GE(reported, dropped);
}

TEST(ShowFileDamage, SamplesWithoutTheirVolumeRecordAreNotKept) {
    const fs::path folder = freshFolder("half_sample");
    std::string sample = recordOf("\xAD\xAD\xAD\xAD", SampleLength);
    // A sample's records cut before its volume record, then a whole one.
    writeText(folder / "p.kl5",
              showFileOf({"WAVE=/gone/a.wav", "3333=A", sample, "WAVE=/gone/b.wav", sample, recordOf("VOLQ", 9)}));
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, folder / "p.kl5", true, 0);
    ASSERT_EQ(read.Unloaded.size(), 1);
    EXPECT_EQ(read.Unloaded.Samples[0],
              (std::vector<std::string>{"WAVE=/gone/b.wav", sample, recordOf("VOLQ", 9)}));
}

} // namespace
