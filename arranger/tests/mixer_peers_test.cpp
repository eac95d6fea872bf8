// The mixer against sox: a mixdown through the trigger equals sox's mix of
// the same samples padded to their places sample for sample; fades, volume
// and pan follow sox's effects within 2 LSB; files in other layouts play as
// sox converts them; a file that cannot play is silent and reported.
#include "arranger/tests/mixer_fixtures.h"

#include "engine/tests/wave_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {
using namespace mixtest;
using arranger::TMixer;
using platform::testsupport::runProgram;
using platform::testsupport::runProgramWithErrors;

// One sample of a layout: its lane, its start and length in ms, the noise seed and amplitude, and
// whether it is muted or selected.
struct Placed {
    int lane;
    int32_t startMs;
    int32_t lengthMs;
    unsigned seed;
    int32_t amplitude = 6000;
    bool muted = false;
    bool selected = false;
};

// A layout names the samples, the rendered range, the lanes to mute, whether only selected samples
// play, and the trigger's buffer size.
struct Layout {
    const char* name;
    std::vector<Placed> samples;
    int32_t startMs, endMs;
    std::vector<int> mutedLanes = {};
    bool selectedOnly = false;
    int32_t bufferBytes = 35280;
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name;
}

class MixerOracle : public ::testing::TestWithParam<Layout> {};

TEST_P(MixerOracle, TheMixdownEqualsSoxsMixOfThePaddedSamples) {
    const Layout& layout = GetParam();
    Lanes lanes;
    std::vector<SoxInput> heard;
    for (const Placed& p : layout.samples) {
        // noiseWave keeps one file per length, amplitude and seed. Equal parameters therefore
        // share a file, as the two full-scale lanes do, where the same wave twice must clip.
        const fs::path file = noiseWave(frameOf(p.lengthMs), p.amplitude, p.seed);
        addSample(lanes[p.lane], file, p.startMs);
        // Within each layout a lane's samples come in rising start order, so the one just added is
        // the lane's last.
        const int32_t index = lanes[p.lane].GetCount() - 1;
        if (p.muted)
            lanes[p.lane].SetSampleMuted(index, true);
        if (p.selected)
            lanes[p.lane].SetSelected(index, true);
        // heard holds just the samples the mixer should sound: not muted, not on a muted lane, and
        // selected when only selected samples play.
        const bool laneMuted = std::find(layout.mutedLanes.begin(), layout.mutedLanes.end(),
                                         p.lane) != layout.mutedLanes.end();
        if (!p.muted && !laneMuted && (!layout.selectedOnly || p.selected))
            heard.push_back({file, frameOf(p.startMs)});
    }
    for (int lane : layout.mutedLanes)
        lanes[lane].SetMuted(true);

    TMixer mixer;
    lanes.listIn(mixer);
    mixer.SetSelectedOnly(layout.selectedOnly);
    const Samples ours = renderOffline(mixer, layout.startMs, layout.endMs, layout.bufferBytes);

    const int64_t from = frameOf(layout.startMs);
    // A range of zero length, as in PositionAtTheEnd, still renders one frame.
    const int64_t frames = std::max<int64_t>(frameOf(layout.endMs) - from, 1);
    const SoxMix sox = soxMix(heard);
    ASSERT_EQ(int64_t(ours.size()), frames * 2);
    // The sox mix starts at frame 0 of the time line; framesOf cuts it from the range's first
    // frame and pads with zeros, so an empty mix compares as silence.
    const int64_t differs = firstDifference(ours, framesOf(sox.samples, from, frames));
    EXPECT_EQ(differs, -1) << "first different frame on the time line: " << from + differs;
    // The mixer's overload flag must match exactly when sox reports clipping.
    EXPECT_EQ(mixer.Overload(), sox.clipped) << "sox clipped exactly when the mixer held a sum";
}

// The default 35280-byte buffer is 8820 stereo 16-bit frames, i.e. 200 ms at 44100 Hz, so a start
// at 30 ms falls inside the first buffer and one at 200 ms exactly at its end. The last layout's
// 4000-byte requests are 1000 frames, not a whole number of ms.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MixerOracle,
    ::testing::Values(
        Layout{"StartInsideABuffer", {{0, 30, 500, 1}}, 0, 1000},
        Layout{"TwoSamplesMeetInOneBuffer",
               {{0, 50, 100, 2}, {0, 180, 300, 3}, {1, 20, 130, 4}, {1, 150, 200, 5}},
               0,
               700},
        Layout{"StartExactlyAtABufferEnd", {{0, 200, 300, 6}}, 0, 600},
        Layout{"PlaybackFromInsideASample", {{0, 100, 1000, 7}, {1, 0, 700, 8}}, 500, 1300},
        Layout{"PositionAtTheEnd", {{0, 0, 1000, 9}}, 300, 300}, Layout{"EmptyMixer", {}, 0, 500},
        Layout{
            "MutedLaneAndSample",
            {{0, 0, 400, 10}, {0, 500, 300, 11, 6000, true}, {1, 100, 400, 12}, {2, 50, 600, 13}},
            0,
            1000,
            {1}},
        Layout{"SelectedOnly",
               {{0, 0, 300, 14, 6000, false, true},
                {0, 400, 300, 15},
                {2, 200, 300, 16, 6000, false, true}},
               0,
               800,
               {},
               true},
        Layout{"TwoFullScaleTracks", {{0, 0, 300, 17, 32767}, {1, 0, 300, 17, 32767}}, 0, 400},
        Layout{"EightLanes",
               {{0, 0, 900, 20, 3000},
                {1, 40, 800, 21, 3000},
                {2, 90, 700, 22, 3000},
                {3, 130, 600, 23, 3000},
                {4, 170, 500, 24, 3000},
                {5, 210, 400, 25, 3000},
                {6, 250, 300, 26, 3000},
                {7, 300, 200, 27, 3000}},
               0,
               1000},
        Layout{"UnityAt4000ByteRequests",
               {{0, 50, 100, 2}, {0, 180, 300, 3}, {1, 20, 130, 4}, {1, 150, 200, 5}},
               0,
               700,
               {},
               false,
               4000}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// --- Gains -----------------------------------------------------------------

struct Gains {
    // The fades are in ms, the volumes and pans in the model's units, and the sox effects are
    // applied after the fade to match them.
    const char* name;
    int32_t fadeInMs, fadeOutMs;
    int32_t laneVolume, sampleVolume, lanePan, samplePan;
    std::vector<std::string> soxEffects; // after the fade
};

void PrintTo(const Gains& g, std::ostream* os) {
    *os << g.name;
}

/// Our samples against sox's: as many, each within 2 LSB; a failure names
/// the worst frame.
void expectWithinTwoLsb(const Samples& Ours, const Samples& Sox) {
    // The difference is taken after promotion to int, so even opposite full-scale values do not
    // overflow.
    ASSERT_EQ(Ours.size(), Sox.size());
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < Ours.size(); ++i)
        if (const int d = std::abs(Ours[i] - Sox[i]); d > worst) {
            worst = d;
            worstAt = i;
        }
    EXPECT_LE(worst, 2) << "frame " << worstAt / 2 << (worstAt % 2 ? " right" : " left")
                        << ": ours " << Ours[worstAt] << ", sox " << Sox[worstAt];
}

class MixerGains : public ::testing::TestWithParam<Gains> {};

TEST_P(MixerGains, FadesVolumeAndPanFollowSoxsEffectsWithinTwoLsb) {
    const Gains& g = GetParam();
    // The wave starts at 250 ms and lasts 3 s, and the render runs 200 ms past its end so that the
    // silence after it is compared too.
    constexpr int32_t StartMs = 250, LengthMs = 3000;
    const fs::path file = noiseWave(frameOf(LengthMs), 12000, 40);
    Lanes lanes;
    show::TSample& sample = addSample(lanes[0], file, StartMs, g.fadeInMs, g.fadeOutMs);
    sample.SetVolume(g.sampleVolume);
    sample.SetPan(g.samplePan);
    sample.BuildEnvelope();
    lanes[0].SetVolume(g.laneVolume);
    lanes[0].SetPanning(g.lanePan);

    TMixer mixer;
    lanes.listIn(mixer);
    const Samples ours = renderOffline(mixer, 0, StartMs + LengthMs + 200);

    const fs::path out = dir() / "sox-gains.raw";
    std::vector<std::string> args{"sox", "-D", file.string(), "-t", "raw", "-e", "signed-integer",
                                  "-b",  "16", out.string()};
    // sox's fade takes the in-length, the stop position (the whole wave) and the out-length, all
    // in frames, before the effects and before the padding that moves the wave to its start.
    if (g.fadeInMs > 0 || g.fadeOutMs > 0)
        args.insert(args.end(), {"fade", "t", std::to_string(frameOf(g.fadeInMs)) + "s",
                                 std::to_string(frameOf(LengthMs)) + "s",
                                 std::to_string(frameOf(g.fadeOutMs)) + "s"});
    args.insert(args.end(), g.soxEffects.begin(), g.soxEffects.end());
    args.insert(args.end(), {"pad", std::to_string(frameOf(StartMs)) + "s"});
    ASSERT_EQ(runProgram(args).exitCode, 0);
    // The sox result is trimmed or padded with zeros to our length, so both vectors have the same
    // size.
    const Samples expected =
        framesOf(toSamples(wavetest::readBytes(out)), 0, int64_t(ours.size() / 2));

    expectWithinTwoLsb(ours, expected);
}

// 16384 is unity, as the paired effects show: 8192 is vol 0.5, 12288 is 0.75 and 24576 is 1.5. A
// pan scales the opposite channel by 1 - |pan| / 32768. Lane pan -16384 halves the right channel,
// sample pan 8192 leaves the left at 0.75, and both together give 1v0.5 and 2v0.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixerGains,
    ::testing::Values(Gains{"FadeInAndOut", 1000, 1500, 16384, 16384, 0, 0, {}},
                      Gains{"LaneVolumeHalf", 0, 0, 8192, 16384, 0, 0, {"vol", "0.5"}},
                      Gains{"SampleVolumeThreeQuarters", 0, 0, 16384, 12288, 0, 0, {"vol", "0.75"}},
                      Gains{"LaneVolumeAboveUnity", 0, 0, 24576, 16384, 0, 0, {"vol", "1.5"}},
                      Gains{"LanePanLeft", 0, 0, 16384, 16384, -16384, 0, {"remix", "1", "2v0.5"}},
                      Gains{
                          "SamplePanRight", 0, 0, 16384, 16384, 0, 8192, {"remix", "1v0.75", "2"}},
                      Gains{"FadesVolumeAndBothPans",
                            1200,
                            1000,
                            8192,
                            16384,
                            16384,
                            -8192,
                            {"vol", "0.5", "remix", "1v0.5", "2v0.75"}}),
    [](const ::testing::TestParamInfo<Gains>& info) { return std::string(info.param.name); });

TEST(MixerShorterWaves, AWaveShorterThanItsPlaceFadesAsPlacedAndIsSilentPastItsEnd) {
    // A project placed 3 s of a wave that now holds 1 s: the sample keeps
    // its 3 s, its fade-out from 0.8 s to 3 s, and plays silence past 1 s.
    constexpr int32_t StartMs = 250, WaveMs = 1000, PlacedMs = 3000, FadeInMs = 500,
                      FadeOutAtMs = 800;
    const fs::path file = noiseWave(frameOf(WaveMs), 12000, 41);
    show::TSample sample;
    sample.SetFileName(file.string());
    sample.SetTimes(StartMs, StartMs, show::UnsetFadeOutStart);
    // The stored play range of 3000 ms outlasts the 1000 ms wave; the next call sets the fade-in
    // end to 750 and the fade-out start to 1050 on the time line.
    sample.SetStoredPlayRange(0, PlacedMs);
    sample.SetTimes(StartMs, StartMs + FadeInMs, StartMs + FadeOutAtMs);
    ASSERT_TRUE(sample.PlaysPastWaveEnd());
    Lanes lanes;
    ASSERT_TRUE(lanes[0].AddSample(sample));
    EXPECT_EQ(lanes[0].GetSample(0)->GetEndTime(), StartMs + PlacedMs);

    TMixer mixer;
    lanes.listIn(mixer);
    const Samples ours = renderOffline(mixer, 0, StartMs + PlacedMs + 200);

    // sox: the wave padded with silence to its place's length, faded over
    // that length, placed at its start.
    const fs::path out = dir() / "sox-shorter.raw";
    // Padding the end by the missing frames lengthens the wave to its placed length. The fade then
    // runs over the whole 3 s, with an out-length from 800 ms to the end, and the final pad moves
    // it to 250 ms.
    ASSERT_EQ(runProgram({"sox",
                          "-D",
                          file.string(),
                          "-t",
                          "raw",
                          "-e",
                          "signed-integer",
                          "-b",
                          "16",
                          out.string(),
                          "pad",
                          "0",
                          std::to_string(frameOf(PlacedMs) - frameOf(WaveMs)) + "s",
                          "fade",
                          "t",
                          std::to_string(frameOf(FadeInMs)) + "s",
                          std::to_string(frameOf(PlacedMs)) + "s",
                          std::to_string(frameOf(PlacedMs) - frameOf(FadeOutAtMs)) + "s",
                          "pad",
                          std::to_string(frameOf(StartMs)) + "s"})
                  .exitCode,
              0);
    const Samples expected =
        framesOf(toSamples(wavetest::readBytes(out)), 0, int64_t(ours.size() / 2));
    expectWithinTwoLsb(ours, expected);
    // The last sounding frame is 11025 + 44100 - 1 = 55124, one before the wave's end.
    EXPECT_EQ(soundingFrames(ours).second, frameOf(StartMs) + frameOf(WaveMs) - 1)
        << "silence from the wave's end on";
}

// --- Other layouts ---------------------------------------------------------

TEST(MixerFormats, AnEightBitMonoFilePlaysAsSoxConvertsIt) {
    const fs::path file = dir() / "mono8.wav";
    // The 30000 random bytes are 30000 mono 8-bit frames; sox widens them to 16-bit stereo, and
    // the mixer must match that exactly.
    ASSERT_EQ(wavetest::writeWave(file, 8, 1, 44100, wavetest::randomBytes(30000, 8)),
              engine::WaveIOOk);
    Lanes lanes;
    addSample(lanes[3], file, 100);
    TMixer mixer;
    lanes.listIn(mixer);
    const Samples ours = renderOffline(mixer, 0, 1000);

    const fs::path out = dir() / "sox-mono8.raw";
    ASSERT_EQ(runProgram({"sox", "-D", file.string(), "-t", "raw", "-e", "signed-integer", "-b",
                          "16", "-c", "2", out.string(), "pad", std::to_string(frameOf(100)) + "s"})
                  .exitCode,
              0);
    EXPECT_EQ(firstDifference(
                  ours, framesOf(toSamples(wavetest::readBytes(out)), 0, int64_t(ours.size() / 2))),
              -1);
}

TEST(MixerFormats, AToneOfAnotherRateStartsAtItsFrameKeepsItsLengthAndPitch) {
    constexpr int32_t FileRate = 48000, StartMs = 250, Hz = 1000;
    const fs::path file = dir() / "tone48k.wav";
    // One second at 48000 Hz is 48000 frames, both channels equal. A cosine starts at 10000, so
    // the first frame already sounds.
    Samples tone(std::size_t(FileRate) * 2);
    for (std::size_t f = 0; f < tone.size() / 2; ++f)
        tone[2 * f] = tone[2 * f + 1] = int16_t(
            std::lround(10000 * std::cos(2 * std::numbers::pi * Hz * double(f) / FileRate)));
    ASSERT_EQ(wavetest::writeWave(file, 16, 2, FileRate, bytesOf(tone)), engine::WaveIOOk);
    Lanes lanes;
    addSample(lanes[0], file, StartMs);
    TMixer mixer;
    lanes.listIn(mixer);
    const Samples ours = renderOffline(mixer, 0, 1500);

    const auto [first, last] = soundingFrames(ours);
    EXPECT_EQ(first, frameOf(StartMs));
    // One second of the file must fill 44100 output frames, give or take one.
    EXPECT_NEAR(double(last - first + 1), 44100.0, 1.0);

    const fs::path played = dir() / "tone-played.wav";
    ASSERT_EQ(
        wavetest::writeWave(played, 16, 2, 44100, bytesOf(framesOf(ours, first, last - first + 1))),
        engine::WaveIOOk);
    // sox stat analyses the left channel; the 18 skipped characters are the label "Rough
    // frequency:", and the number after it is read.
    const auto stat = runProgramWithErrors({"sox", played.string(), "-n", "remix", "1", "stat"});
    ASSERT_EQ(stat.exitCode, 0) << stat.out;
    const std::size_t at = stat.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    std::istringstream line(stat.out.substr(at + 18));
    double frequency = 0;
    line >> frequency;
    // The pitch must stay within 1% of 1000 Hz.
    EXPECT_NEAR(frequency, Hz, Hz * 0.01);
}

TEST(MixerFormats, ASampleThatCannotPlayIsSilentAndReportedOnce) {
    const fs::path unknown = dir() / "unknown-tag.wav";
    // The wave's format tag is one the reader cannot convert.
    wavetest::writeBytes(
        unknown, wavetest::riff(wavetest::concat(
                     {wavetest::chunk("fmt ", wavetest::fmtData(0x1234, 2, 44100, 16, 4, 176400)),
                      wavetest::chunk("data", wavetest::randomBytes(176400, 3))})));
    const fs::path vanishing = dir() / "vanishing.wav";
    fs::copy_file(noiseWave(frameOf(800), 6000, 50), vanishing,
                  fs::copy_options::overwrite_existing);
    const fs::path good = noiseWave(frameOf(600), 6000, 51);
    Lanes lanes;
    addSample(lanes[0], unknown, 0);
    addSample(lanes[1], vanishing, 100);
    addSample(lanes[2], good, 200);
    // The file is removed after it was placed, so adding succeeded but opening it during the
    // render fails.
    fs::remove(vanishing);

    TMixer mixer;
    std::vector<std::pair<std::string, std::string>> reports;
    mixer.OnSampleError = [&](engine::TObject*, const std::string& File, const std::string& Text) {
        reports.emplace_back(fs::path(File).filename().string(), Text);
    };
    lanes.listIn(mixer);
    const Samples ours = renderOffline(mixer, 0, 1200, 4000);

    const SoxMix sox = soxMix({{good, frameOf(200)}});
    EXPECT_EQ(firstDifference(ours, framesOf(sox.samples, 0, int64_t(ours.size() / 2))), -1);
    // Sorting makes the check independent of report order, and equality with two entries shows
    // that each file was reported exactly once.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, std::string>>{
                           {"unknown-tag.wav", "This wave file is not valid for conversion"},
                           {"vanishing.wav", "Unable to open wave file"}}));
}

} // namespace
