// Saving a wave's play list as a new file: checked against sox (cuts) and
// against the fade model in engine/tests/data/fade_model.py (fades), and for
// what a failed or cancelled save leaves in the folder.
#include "engine/mm_wave.h"
#include "engine/riff_lists.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/tests/wave_object_fixtures.h"
#include "platform/testing/folder_listing.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::folderListing;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

/// The sample bytes of a wave as sox decodes them.
Bytes soxSamples(const fs::path& wave, const fs::path& scratch,
                 const std::vector<std::string>& effects = {}) {
    // sox decodes the wave into raw sample bytes in the scratch file, and any effects (such as
    // trim) are placed after the output name, where sox applies them; a failing sox is recorded,
    // but the scratch file is still read back.
    std::vector<std::string> args = {"sox", wave.string(), "-t", "raw", scratch.string()};
    args.insert(args.end(), effects.begin(), effects.end());
    EXPECT_EQ(runProgram(args).exitCode, 0) << "sox " << wave;
    return readBytes(scratch);
}

class WaveSaveTest : public ::testing::Test {
protected:
    // Clears the volume hooks after each test so that the disk-space fake set in the full-disk
    // test cannot reach later tests.
    void TearDown() override { platform::setVolumeHooks({}); }
    // Removes the folder and creates it again, so each test starts empty and the exact folder
    // listings it compares hold.
    fs::path folder(const char* name) {
        const fs::path p = scratchDir("wave_save") / name;
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }
};

TEST_F(WaveSaveTest, CutsRemovedEqualSoxTrimsOfTheSegmentsConcatenated) {
    const struct {
        const char* format; // sox output options
        std::vector<std::string> options;
    } formats[] = {{"16-bit stereo", {"-b", "16", "-c", "2"}},
                   {"8-bit mono", {"-b", "8", "-c", "1"}}};
    // Both formats are synthesised at 8000 Hz for 0.5 s, which gives 4000 frames; the byte counts
    // differ between them, so DataSize must count frames here.
    for (const auto& f : formats) {
        const fs::path dir = folder("trim");
        const fs::path original = dir / "original.wav";
        std::vector<std::string> synth = {"sox", "-n", "-r", "8000"};
        synth.insert(synth.end(), f.options.begin(), f.options.end());
        synth.insert(synth.end(), {original.string(), "synth", "0.5", "sine", "440", "sine", "660",
                                   "gain", "-3"});
        ASSERT_EQ(runProgram(synth).exitCode, 0) << "sox is needed for this test";

        TMMWave wave;
        wave.SetFileName(original.string());
        ASSERT_EQ(wave.DataSize(), 4000);
        TMMCutList cuts;
        // The three cuts remove frames 333 to 1332, frame 2000 alone, and frames 3500 to 3599, so
        // 2899 of the 4000 frames stay.
        cuts.AddCut(cut(333, 1000));
        cuts.AddCut(cut(2000, 1));
        cuts.AddCut(cut(3500, 100));
        wave.SetCutList(&cuts);
        const fs::path saved = dir / "saved.wav";
        wave.SaveToFile(saved.string());

        Bytes expected;
        // The kept segments as start and length: 0+333, 1333+667 (up to 2000), 2001+1499 (up to
        // 3500) and 3600+400 (up to 4000), each trimmed out of the original by sox and joined in
        // order.
        for (const auto& [start, length] :
             {std::pair{0, 333}, {1333, 667}, {2001, 1499}, {3600, 400}}) {
            const Bytes part =
                soxSamples(original, dir / "part.raw",
                           {"trim", std::to_string(start) + "s", std::to_string(length) + "s"});
            expected.insert(expected.end(), part.begin(), part.end());
        }
        const Bytes got = soxSamples(saved, dir / "saved.raw");
        EXPECT_EQ(got.size(), expected.size()) << f.format;
        EXPECT_TRUE(got == expected) << f.format;
        // The same bytes must also come out of the project's own reader, not only out of sox.
        EXPECT_EQ(samplesOf(saved), expected) << f.format << ": our reader agrees";
    }
}

TEST_F(WaveSaveTest, FadesAppliedEqualTheFadeModel) {
    // 600 frames of 16-bit stereo at 50 Hz: the save reads one second, 200
    // bytes, at a time, so the ramps run across many reads.
    const fs::path dir = folder("fades");
    Bytes data;
    for (int i = 0; i < 600; ++i) {
        // Frame 0 is -16000 on the left and 8000 on the right; the expected first pair -8000, 4000
        // is half of that where the first fade point holds 8192.
        const int v = ((i * 37) % 2000 - 1000) * 16;
        put16(data, static_cast<uint16_t>(v));
        // The negative right-channel value is cast to uint16_t, so its two's-complement bytes are
        // what gets written.
        put16(data, static_cast<uint16_t>(-v / 2));
    }
    const fs::path original = dir / "original.wav";
    ASSERT_EQ(writeWave(original, 16, 2, 50, data), WaveIOOk);

    FadedWave wave;
    wave.SetFileName(original.string());
    TMMCutList cuts;
    // The cuts remove 50 and 100 of the 600 frames; the 450 frames left are 1800 bytes, which is
    // the size asserted below.
    cuts.AddCut(cut(100, 50));
    cuts.AddCut(cut(300, 100));
    wave.SetCutList(&cuts);
    for (const TMMFadePoint& p :
         {TMMFadePoint{0, 8192, 8192, 8192, false}, TMMFadePoint{600, 16384, 16384, 0, false},
          TMMFadePoint{1000, 16384, 16384, 16384, false}, TMMFadePoint{1400, 0, 0, 20000, false},
          TMMFadePoint{1800, 16384, 16384, 16384, false}})
        wave.fades().Add(p);
    const fs::path saved = dir / "saved.wav";
    wave.SaveToFile(saved.string());

    const Bytes out = samplesOf(saved);
    ASSERT_EQ(out.size(), 1800u);
    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), out.size());
    EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.begin() + 8),
              (std::vector<int16_t>{-8000, 4000, -7756, 3826, -7507, 3654, -7254, 3485}));
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + 296, samples.begin() + 304),
              (std::vector<int16_t>{5168, -24, 5774, -17, 6384, -8, 6975, -44}));
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + 892, samples.begin() + 900),
              (std::vector<int16_t>{-14561, 7653, -14139, 7339, -13705, 7025, -13258, 6713}));
    // The hash covers every output byte, beyond the three runs of samples checked above.
    EXPECT_EQ(fnv1a64(out), 0xBA1576202153250Fu);
}

TEST_F(WaveSaveTest, ReportsProgressAndKeepsInfoTexts) {
    const fs::path dir = folder("progress");
    const fs::path original = dir / "original.wav";
    // 20000 bytes of 8-bit mono at 8000 Hz, saved together with an INAM info text that must
    // survive the save.
    ASSERT_EQ(writeWave(original, 8, 1, 8000, ramp(20000), 4096, {{"INAM", "Harbour at dawn"}}),
              WaveIOOk);
    TMMWave wave;
    wave.SetFileName(original.string());
    std::vector<std::pair<int32_t, int32_t>> progress;
    wave.OnProgress = [&](TObject* sender, int32_t current, int32_t total, bool&) {
        EXPECT_EQ(sender, &wave);
        progress.emplace_back(current, total);
    };
    const fs::path saved = dir / "saved.wav";
    wave.SaveToFile(saved.string());
    // Progress comes once per second read, which is 8000 bytes here, so it reports 8000 and 16000
    // and then the last 4000 up to the total of 20000.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{
                            {8000, 20000}, {16000, 20000}, {20000, 20000}}));
    PWaveIOInfo info;
    EXPECT_EQ(samplesOf(saved, &info), ramp(20000));
    ASSERT_TRUE(info);
    EXPECT_EQ(InfoText(*info->Info, StringToFOURCC("INAM")), "Harbour at dawn");
    EXPECT_FALSE(wave.IsOpen()) << "the wave is closed for reading afterwards";
    // The listing holds only the two waves, so no temporary file from the save is left behind.
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"original.wav", "saved.wav"}));
}

TEST_F(WaveSaveTest, ReplacesTheTargetByRenameSoTheOldFileIsNeverOverwritten) {
    const fs::path dir = folder("replace");
    const fs::path original = dir / "original.wav";
    ASSERT_EQ(writeWave(original, 16, 2, 8000, numberedFrames(1000)), WaveIOOk);
    const fs::path target = dir / "target.wav";
    ASSERT_EQ(writeWave(target, 8, 1, 8000, ramp(100)), WaveIOOk);
    const Bytes old = readBytes(target);
    fs::permissions(target, fs::perms(0640));
    // A second name for the old file: a save that wrote into the old file
    // (instead of replacing it) would change what this name shows.
    const fs::path link = dir / "old-link";
    fs::create_hard_link(target, link);

    TMMWave wave;
    wave.SetFileName(original.string());
    TMMCutList cuts;
    // Cutting the first 900 frames leaves frames 900 to 999, and those must now fill the target.
    cuts.AddCut(cut(0, 900));
    wave.SetCutList(&cuts);
    wave.SaveToFile(target.string());
    EXPECT_EQ(frameNumbers(samplesOf(target)), range(900, 1000));
    EXPECT_EQ(readBytes(link), old);
    // The new file must carry the 0640 mode of the file it replaced.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640))
        << "the replaced file's permissions stay";
    EXPECT_EQ(folderListing(dir),
              (std::vector<std::string>{"old-link", "original.wav", "target.wav"}));
}

TEST_F(WaveSaveTest, AFullDiskFailsAndLeavesNoTemporaryFileAndTheOldTarget) {
    const fs::path dir = folder("full");
    const fs::path original = dir / "original.wav";
    ASSERT_EQ(writeWave(original, 16, 2, 8000, numberedFrames(30000)), WaveIOOk);
    const fs::path target = dir / "target.wav";
    writeBytes(target, Bytes(10, 'k'));
    // Room for the first second (32000 bytes) and the reserve of 42 KiB, not for the second.
    int calls = 0;
    // The first call reports 32000 bytes for the first second of 16-bit stereo at 8000 Hz, plus
    // 32768 + 10240, the 42 KiB reserve. Every later call reports 70000, which is short of the
    // 32000 + 43008 = 75008 the next second needs.
    platform::setVolumeHooks({[&](const fs::path&) {
                                  ++calls;
                                  return std::optional<platform::DiskSpace>(platform::DiskSpace{
                                      calls == 1 ? 32000u + 32768u + 10240u : 70000u, 1u << 30});
                              },
                              {}});
    TMMWave wave;
    wave.SetFileName(original.string());
    int progress = 0;
    wave.OnProgress = [&](TObject*, int32_t, int32_t, bool&) { ++progress; };
    // waveError runs the call and returns the text of the wave error it raised.
    EXPECT_EQ(waveError([&] { wave.SaveToFile(target.string()); }), "Unable to save wave file");
    EXPECT_EQ(progress, 1) << "the first second was written";
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"original.wav", "target.wav"}));
    // The failed save leaves the old 10-byte target as it was and no partial copy beside it.
    EXPECT_EQ(readBytes(target), Bytes(10, 'k'));
    EXPECT_FALSE(wave.IsOpen());

    // With the hooks cleared the real free space is used, so the same wave object saves all 30000
    // frames.
    platform::setVolumeHooks({});
    wave.SaveToFile(target.string());
    EXPECT_EQ(frameNumbers(samplesOf(target)), range(0, 30000))
        << "the wave can be saved afterwards";
}

TEST_F(WaveSaveTest, CancellingAbortsAndLeavesNothingBehind) {
    const fs::path dir = folder("cancel");
    const fs::path original = dir / "original.wav";
    ASSERT_EQ(writeWave(original, 16, 2, 8000, numberedFrames(30000)), WaveIOOk);
    TMMWave wave;
    wave.SetFileName(original.string());
    // Setting cancel at the first progress report aborts the save after its first second.
    wave.OnProgress = [&](TObject*, int32_t, int32_t, bool& cancel) { cancel = true; };
    EXPECT_EQ(waveError([&] { wave.SaveToFile((dir / "target.wav").string()); }),
              "Saving was aborted");
    // Only the original stays: neither the target nor a temporary file may remain after the abort.
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"original.wav"}));
}

TEST_F(WaveSaveTest, RefusesWithoutAFileOrAName) {
    const fs::path dir = folder("refuse");
    TMMWave empty;
    // A wave with no file set is refused with the same text as an empty target name.
    EXPECT_EQ(waveError([&] { empty.SaveToFile((dir / "x.wav").string()); }),
              "Invalid param passed!");
    const fs::path original = dir / "original.wav";
    ASSERT_EQ(writeWave(original, 8, 1, 8000, ramp(100)), WaveIOOk);
    TMMWave wave;
    wave.SetFileName(original.string());
    EXPECT_EQ(waveError([&] { wave.SaveToFile(""); }), "Invalid param passed!");
    // A target in a folder that does not exist fails as a save error, not as a bad parameter, and
    // creates nothing.
    EXPECT_EQ(waveError([&] { wave.SaveToFile((dir / "no" / "folder.wav").string()); }),
              "Unable to save wave file");
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"original.wav"}));
}

} // namespace
