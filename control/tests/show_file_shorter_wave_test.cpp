// A wave replaced by a shorter one between sessions: the project opens
// with every sample at its stored place and length, the user is told which
// waves are shorter, a plain save writes the stored play ranges again, and
// with the whole wave back the show is as it was.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/tests/show_file_fixtures.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace control;
using namespace showfiletest;

namespace {

/// The file's plain lines but the identification, which names the saving,
/// sorted: samples that were not loaded are written back after the others.
std::vector<std::string> linesOf(const fs::path& File) {
    std::vector<std::string> lines = DecipherShowFile(readText(File));
    std::erase_if(lines, [](const std::string& Line) { return Line.starts_with("KaleonID"); });
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(ShowFileShorterWaves, AShortWaveKeepsItsSamplesPlacesInTheShowAndInWhatIsSaved) {
    FixedDate date;
    const fs::path folder = freshFolder("shorter_waves");
    const fs::path whole = soxWave(folder / "whole.wav", 20000);
    const fs::path song = soxWave(folder / "song.wav", 20000);
    const fs::path tail = soxWave(folder / "tail.wav", 12000);
    const fs::path gone = soxWave(folder / "gone.wav", 2000);
    const fs::path kept = soxWave(folder / "kept.wav", 3000);

    TWindowlessShowDocument original;
    // All 20 s of the song, faded in and out.
    show::TSample& placed = sampleOn(original, 0, song, 1000);
    placed.SetTimes(1000, 3000, 19000);
    placed.Title = "Song";
    // 8 s to 12 s of the tail, which will begin after the short wave's end.
    show::TSample& late = sampleOn(original, 1, tail, 30000);
    late.SetStartPosMs(8000);
    late.SetEndPosMs(12000);
    late.SetTimes(30000, 30000, late.GetEndTime());
    sampleOn(original, 2, gone, 0);
    sampleOn(original, 3, kept, 0);
    const fs::path file = folder / "show.kl5";
    WriteShowFile(original, file, true);
    const std::vector<std::string> saved = linesOf(file);

    // Between sessions the song and the tail are replaced by 5 s waves and
    // one wave is gone.
    soxWave(song, 5000);
    soxWave(tail, 5000);
    fs::remove(gone);

    show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE);
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, file, true, 0);
    ASSERT_EQ(read.Status, TShowFileStatus::Read);
    EXPECT_EQ(read.ShorterWaves.size(), 2u);
    ASSERT_EQ(log.texts.size(), 1u) << "one message for one read";
    const std::string& said = log.texts.front();
    EXPECT_NE(said.find("1 wave files could not be found or opened."), std::string::npos) << said;
    EXPECT_NE(said.find("2 wave files are shorter than their places in the show:"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(song.string() + " holds 0:05.000, the show plays it to 0:20.000"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(tail.string() + " holds 0:05.000, the show plays it to 0:12.000"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(kept.string()), std::string::npos)
        << "a wave as long as before is not named";

    // The samples stand where they stood, as long as they were.
    ASSERT_EQ(doc.AudioLane(0).GetCount(), 1);
    const show::TSample& song5 = *doc.AudioLane(0).GetSample(0);
    EXPECT_EQ(song5.GetEndTime(), 21000);
    EXPECT_EQ(song5.FadeInEnd(), 3000);
    EXPECT_EQ(song5.FadeOutStart(), 19000);
    ASSERT_EQ(doc.AudioLane(1).GetCount(), 1);
    EXPECT_EQ(doc.AudioLane(1).GetSample(0)->GetEndTime(), 34000);

    // A plain save writes every line the first save wrote.
    WriteShowFile(doc, file, true, &read.Unloaded);
    EXPECT_EQ(linesOf(file), saved);

    // With the whole waves back, the saved project is the show as it was.
    soxWave(song, 20000);
    soxWave(tail, 12000);
    soxWave(gone, 2000);
    log.texts.clear();
    TWindowlessShowDocument again;
    const TShowFileReadResult back = ReadShowFile(again, file, true, 0);
    EXPECT_TRUE(back.ShorterWaves.empty());
    EXPECT_TRUE(log.texts.empty());
    EXPECT_EQ(describe(again), describe(original));
    show::FreeLanguageLibrary();
}
