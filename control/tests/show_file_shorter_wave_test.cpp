// A wave replaced by a shorter one between sessions: the project opens
// with every sample at its stored place and length, the user is told which
// waves are shorter, a plain save writes the stored play ranges again, and
// with the whole wave back the show is as it was. Waves replaced by ones of
// another rate are named too, and the waveform shown follows each wave.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/tests/show_file_fixtures.h"
#include "engine/mm_stream.h"
#include "engine/wave_display_data.h"
#include "platform/testing/run_program.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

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

/// The sample count the wave's overview file was made for; -1 without one.
int64_t overviewSamples(const fs::path& Wave) {
    const std::string text = readText(engine::MakeDisplayFileName(Wave.string()));
    if (text.size() < 8)
        return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return engine::getLE32(bytes + 4);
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

// The lane's waveform is the user's choice: a project opened with a
// shortened wave keeps it (and a save stores it), and the overview is made
// anew for each wave as it is now: the short one, the whole one back, and
// one replaced by another of the same length between two openings.
TEST(ShowFileShorterWaves, TheWaveformChoiceIsKeptAndTheOverviewFollowsTheWave) {
    FixedDate date;
    const fs::path folder = freshFolder("waveform_kept");
    const fs::path song = soxWave(folder / "song.wav", 20000);
    TWindowlessShowDocument original;
    show::TSample& placed = sampleOn(original, 2, song, 1000);
    engine::UpdateDisplayData(placed);
    placed.SetShowWaveform(true);
    const fs::path file = folder / "show.kl5";
    WriteShowFile(original, file, true);

    const auto opened = [&](int32_t Ms) {
        SCOPED_TRACE(Ms);
        MessageLog log;
        TWindowlessShowDocument doc;
        const TShowFileReadResult read = ReadShowFile(doc, file, true, 0);
        EXPECT_EQ(read.Status, TShowFileStatus::Read);
        EXPECT_EQ(doc.AudioLane(2).GetCount(), 1);
        if (doc.AudioLane(2).GetCount() == 1) {
            const show::TSample& s = *doc.AudioLane(2).GetSample(0);
            EXPECT_TRUE(s.ShowWaveform) << "the user's choice";
            EXPECT_TRUE(engine::DisplayDataValid(s)) << "the overview matches the wave";
        }
        EXPECT_EQ(overviewSamples(song), int64_t(Ms) * 441 / 10);
        // A plain save stores the choice.
        WriteShowFile(doc, file, true, &read.Unloaded);
    };
    soxWave(song, 5000);
    opened(5000);
    soxWave(song, 20000);
    opened(20000);
    // Another wave of the same length, written later (stamps count in
    // seconds, so it is dated on).
    const auto result = platform::testsupport::runProgram({"sox", "-n", "-r", "44100", "-c", "2",
                                                           "-b", "16", song.string(), "synth", "20",
                                                           "sine", "880", "vol", "0.25"});
    ASSERT_EQ(result.exitCode, 0);
    fs::last_write_time(song, fs::last_write_time(song) + std::chrono::hours(1));
    opened(20000);
    TWindowlessShowDocument doc;
    ASSERT_EQ(ReadShowFile(doc, file, true, 0).Status, TShowFileStatus::Read);
    engine::TDisplayPoint points[64] = {};
    const show::TSample& s = *doc.AudioLane(2).GetSample(0);
    engine::ReadDisplayData(s, 0, 40, std::span(points), 40, 0);
    // A point holds the minimum and the maximum in the order they came.
    const int32_t peak =
        std::max(std::abs(int32_t{points[20].LeftFirst}), std::abs(int32_t{points[20].LeftSecond}));
    EXPECT_NEAR(peak, 8192, 400) << "the new, quieter wave's peaks, not the old overview's";
}

// A wave replaced by one of another rate is named when the project opens,
// with the shorter waves in the one message of the read; the wave of the
// show's rate is not.
TEST(ShowFileShorterWaves, AWaveOfAnotherRateIsNamedAtOpening) {
    FixedDate date;
    const fs::path folder = freshFolder("other_rate_waves");
    const fs::path song = soxWave(folder / "song.wav", 20000);
    const fs::path tail = soxWave(folder / "tail.wav", 12000);
    const fs::path kept = soxWave(folder / "kept.wav", 3000);
    TWindowlessShowDocument original;
    sampleOn(original, 2, song, 1000);
    sampleOn(original, 2, song, 30000);
    sampleOn(original, 1, tail, 0);
    sampleOn(original, 3, kept, 0);
    const fs::path file = folder / "show.kl5";
    WriteShowFile(original, file, true);

    soxWave(song, 20000, 48000);
    soxWave(tail, 5000);
    show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE);
    MessageLog log;
    TWindowlessShowDocument doc;
    const TShowFileReadResult read = ReadShowFile(doc, file, true, 0);
    ASSERT_EQ(read.Status, TShowFileStatus::Read);
    EXPECT_EQ(doc.AudioLane(2).GetCount(), 2) << "the samples stay in the show";
    EXPECT_EQ(read.OtherRateWaves.size(), 2u);
    ASSERT_EQ(log.texts.size(), 1u) << "one message for one read";
    const std::string& said = log.texts.front();
    EXPECT_NE(said.find("1 wave file has another sample rate than the show's 44100 Hz:\n" +
                        song.string() +
                        " has 48000 Hz\nThe show converts these waves to its rate as it plays them."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("1 wave file is shorter than its place in the show:"), std::string::npos)
        << said;
    EXPECT_EQ(said.find(kept.string()), std::string::npos) << said;
    show::FreeLanguageLibrary();
}
