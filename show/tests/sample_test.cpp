// Audio samples: times and their clamps, the three position scales, gains
// and pans, the envelope the mixer plays, reading as 16-bit stereo at the
// show's rate, and the sample's lock under a reader thread.
#include "show/sample.h"

#include "engine/tests/acm_fixtures.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/tests/wave_object_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
using namespace engine;
using namespace show;
using namespace wavetest;
namespace fs = std::filesystem;

fs::path dir() {
    return scratchDir("samples");
}

/// A 16-bit stereo wave at 44100 Hz.
fs::path stereoWave(const std::string& name, const Bytes& data) {
    const fs::path p = dir() / name;
    EXPECT_EQ(writeWave(p, 16, 2, 44100, data), WaveIOOk);
    return p;
}

/// The lane's values are read in the mixer's thread while a sample opens.
struct Lane : TSampleLane {
    std::atomic<int32_t> volume{16384};
    std::atomic<int32_t> panning{0};
    std::atomic<bool> editMode{false};
    int32_t Volume() const override { return volume.load(); }
    int32_t Panning() const override { return panning.load(); }
    bool EditMode() const override { return editMode.load(); }
};

/// Reads everything the sample plays, in pieces, as the mixer does.
Bytes playAll(TSample& sample, int32_t piece = 4096) {
    Bytes out;
    Bytes buffer(size_t(piece), 0);
    for (;;) {
        const int32_t got = sample.ReadPlayData(buffer.data(), piece);
        if (got <= 0)
            break;
        EXPECT_EQ(got % 4, 0) << "a read that is not whole stereo frames";
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

struct Point {
    int32_t position, level, left, right;
    bool operator==(const Point&) const = default;
};

void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.position << ", " << p.level << ", " << p.left << ", " << p.right << ")";
}

std::vector<Point> points(const TMMFadeList& list) {
    std::vector<Point> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMMFadePoint& p = list.Points(i);
        out.push_back({p.Position, p.Level, p.LeftGain, p.RightGain});
    }
    return out;
}

/// Points whose gains equal their level.
std::vector<Point> plain(std::initializer_list<std::pair<int32_t, int32_t>> list) {
    std::vector<Point> out;
    for (const auto& [position, level] : list)
        out.push_back({position, level, level, level});
    return out;
}

/// Fills a volume curve with (position, level) points.
void setCurve(TMMFadeList& c, std::initializer_list<std::pair<int32_t, int32_t>> list) {
    c.Clear();
    for (const auto& [position, level] : list) {
        TMMFadePoint p;
        p.Position = position;
        p.Level = level;
        c.Add(p);
    }
}

// ---------------------------------------------------------------------------
// Gains

TEST(SampleGains, PanToGainsLowersTheOtherSide) {
    struct Case {
        int32_t gain, lanePan, samplePan;
        TStereoGain expected;
    };
    for (const Case& c : {Case{32768, -16384, 0, {32768, 16384}},
                          Case{32768, 16384, 16384, {8192, 32768}},
                          Case{32768, 0, 0, {32768, 32768}},
                          Case{32768, -32768, 0, {32768, 0}},
                          Case{16384, 32768, 0, {0, 16384}}, // held at 32767: 16384 / 32768
                          Case{20000, -8192, 8192, {15000, 15000}}}) {
        EXPECT_EQ(PanToGains(c.gain, c.lanePan, c.samplePan), c.expected)
            << c.gain << " " << c.lanePan << " " << c.samplePan;
    }
}

TEST(SampleGains, PointGainMultipliesBothVolumesAndStopsAtFullScale) {
    struct Case {
        int32_t gain, lane, sample, expected;
    };
    for (const Case& c : {Case{20000, 16384, 16384, 20000}, Case{20000, 32768, 16384, 32768},
                          Case{16384, 8192, 16384, 8192}, Case{16384, 8192, 8192, 4096},
                          Case{-5, 16384, 16384, 0}, Case{40000, 16384, 16384, 32768},
                          Case{16384, 100000, 100000, 32768}})
        EXPECT_EQ(PointGain(c.gain, c.lane, c.sample), c.expected)
            << c.gain << " " << c.lane << " " << c.sample;
}

// ---------------------------------------------------------------------------
// Times and positions

class SampleTest : public ::testing::Test {
protected:
    Lane lane;
    TSample sample;

    /// 32768 frames (743 ms at 44100) of numbered stereo frames.
    void load() {
        sample.SetFileName(stereoWave("32768.wav", numberedFrames(32768)).string());
        sample.SetLane(&lane);
    }
};

TEST_F(SampleTest, ANewSampleCarriesItsDefaults) {
    EXPECT_EQ(sample.Start(), 0);
    EXPECT_EQ(sample.FadeInEnd(), 0);
    EXPECT_EQ(sample.FadeOutStart(), UnsetFadeOutStart);
    EXPECT_EQ(sample.Volume(), 16384);
    EXPECT_EQ(sample.Pan(), 0);
    EXPECT_TRUE(sample.FileFlag);
    EXPECT_FALSE(sample.Muted() || sample.Open() || sample.Selected() || sample.Freezed ||
                 sample.ShowWaveform);
    EXPECT_EQ(sample.TimeFormat(), tfSample);
    EXPECT_EQ(sample.PlayRate(), 44100);
}

TEST_F(SampleTest, SetTimesKeepsMinusOneAndClampsTheRest) {
    load();
    ASSERT_EQ(sample.GetEndTime(), 743);
    struct Case {
        int32_t start, fadeIn, fadeOut;
        int32_t expectStart, expectFadeIn, expectFadeOut;
    };
    // Each case starts from (100, 200, 500).
    for (const Case& c : {Case{-1, -1, 5000, 100, 200, 843}, // the fade-out stops at the end
                          Case{-1, -1, 300, 100, 200, 300},  // only the fade-out start changes
                          Case{-300, -1, -1, 0, 200, 500},   // no time before the show
                          Case{400, -1, -1, 400, 400, 500},  // the fade-in end follows the start
                          Case{-1, -7, -1, 100, 100, 500},
                          Case{-1, -1, UnsetFadeOutStart, 100, 200, 843}}) {
        sample.SetTimes(100, 200, 500);
        sample.SetTimes(c.start, c.fadeIn, c.fadeOut);
        EXPECT_EQ(sample.Start(), c.expectStart) << c.start << " " << c.fadeIn << " " << c.fadeOut;
        EXPECT_EQ(sample.FadeInEnd(), c.expectFadeIn) << c.start << " " << c.fadeIn << " " << c.fadeOut;
        EXPECT_EQ(sample.FadeOutStart(), c.expectFadeOut) << c.start << " " << c.fadeIn << " " << c.fadeOut;
    }
}

TEST_F(SampleTest, MovingTakesEveryTimeAlongAndLandingOnMinusOneIsATime) {
    load();
    sample.SetTimes(5, 10, 600);
    sample.MoveBy(1000);
    EXPECT_EQ(sample.Start(), 1005);
    EXPECT_EQ(sample.FadeInEnd(), 1010);
    EXPECT_EQ(sample.FadeOutStart(), 1600);
    sample.SetTimes(5, 10, 600);
    sample.MoveBy(-6); // the start lands on -1: it becomes 0, not "keep"
    EXPECT_EQ(sample.Start(), 0);
    EXPECT_EQ(sample.FadeInEnd(), 4);
    EXPECT_EQ(sample.FadeOutStart(), 594);
}

TEST_F(SampleTest, TheStartTimeSetterClosesTheFileAndMutedOnlyWhenChanged) {
    load();
    ASSERT_TRUE(sample.SetOpen(true));
    sample.SetStartTime(sample.Start());
    EXPECT_TRUE(sample.Open());
    sample.SetStartTime(50);
    EXPECT_FALSE(sample.Open());
    EXPECT_FALSE(sample.IsOpen());
    sample.SetOpen(true);
    sample.SetMuted(false);
    EXPECT_TRUE(sample.Open());
    sample.SetMuted(true);
    EXPECT_TRUE(sample.Muted());
    EXPECT_FALSE(sample.Open());
}

TEST_F(SampleTest, CutMapsBetweenEditedAndFilePositions) {
    load();
    TMMCutList cuts;
    cuts.AddCut(cut(400, 500));
    sample.SetCutList(&cuts);
    EXPECT_EQ(sample.EditedToFilePos(1000), 1500);
    EXPECT_EQ(sample.EditedToFilePos(300), 300);
    EXPECT_EQ(sample.FileToEditedPos(600, 0), 400);
    EXPECT_EQ(sample.FileToEditedPos(600, 1), 401);
    EXPECT_EQ(sample.FileToEditedPos(1500, 0), 1000);
    EXPECT_EQ(sample.GetEditedLength(), 32768 - 500);
    EXPECT_EQ(sample.Cuts().Count(), 1) << "the sample keeps its own copy";
}

TEST_F(SampleTest, OverlappingCutsCountOnceAsInThePlayList) {
    load();
    TMMCutList cuts;
    cuts.AddCut(cut(400, 500));
    cuts.AddCut(cut(300, 300)); // overlaps the other: 300..900 is cut
    sample.SetCutList(&cuts);
    EXPECT_EQ(sample.GetEditedLength(), 32768 - 600);
    EXPECT_EQ(sample.GetPlaySamples(), 32768 - 600);
    EXPECT_EQ(sample.EditedToFilePos(1000), 1600);
    EXPECT_EQ(sample.FileToEditedPos(1000, 0), 400);
    EXPECT_EQ(sample.FileToEditedPos(500, 0), 300);
}

TEST_F(SampleTest, ThePlayRangeIsSetAndReadInEditedMilliseconds) {
    load();
    TMMCutList cuts;
    cuts.AddCut(cut(4410, 4410)); // 100..200 ms of the file
    sample.SetCutList(&cuts);
    sample.SetStartPosMs(150); // edited 150 ms = file 250 ms
    EXPECT_EQ(sample.GetStartPos(), 11025);
    EXPECT_EQ(sample.GetStartPosMs(), 150);
    sample.SetEndPosMs(400);
    EXPECT_EQ(sample.GetEndPos(), 22050);
    EXPECT_EQ(sample.GetEndPosMs(), 400);
    sample.SetTimes(1000, -1, -1);
    EXPECT_EQ(sample.GetEndTime(), 1250);
}

TEST_F(SampleTest, AssignCopiesTheWaveTimesFlagsAndCurve) {
    load();
    TMMCutList cuts;
    cuts.AddCut(cut(100, 50));
    sample.SetCutList(&cuts);
    sample.SetTimes(300, 400, 600);
    sample.SetMuted(true);
    sample.Title = "Intro";
    sample.Group = 3;
    sample.Freezed = true;
    sample.SetSelected(true);
    sample.SetVolume(8000);
    sample.SetPan(-100);
    TMMFadeList shape;
    setCurve(shape, {{0, 1000}, {32768, 2000}});
    sample.SetFadeList(&shape);

    TSample copy;
    copy.Assign(&sample);
    EXPECT_EQ(copy.FileName(), sample.FileName());
    EXPECT_EQ(copy.Cuts().Count(), 1);
    EXPECT_NE(copy.CutList(), sample.CutList());
    EXPECT_EQ(copy.Start(), 300);
    EXPECT_EQ(copy.FadeInEnd(), 400);
    EXPECT_EQ(copy.FadeOutStart(), 600);
    EXPECT_TRUE(copy.Muted() && copy.Selected() && copy.Freezed);
    EXPECT_EQ(copy.Title, "Intro");
    EXPECT_EQ(copy.Group, 3);
    EXPECT_EQ(copy.Volume(), 8000);
    EXPECT_EQ(copy.Pan(), -100);
    EXPECT_EQ(points(copy.VolumeFades()), points(shape));
    EXPECT_FALSE(copy.Open());
}

TEST_F(SampleTest, AStoredRangePastTheWavesEndIsKeptAsStored) {
    // 32768 frames are 743 ms; 32790 frames are 743.5 ms, stored as 744.
    const fs::path longer = stereoWave("32790.wav", numberedFrames(32790));
    struct Case {
        const char* what;
        bool longerWave;
        int32_t startMs, endMs;
        int32_t wantStartMs, wantEndMs; // as placed
        bool past;
    } cases[] = {
        {"an end past the wave", false, 100, 2000, 100, 2000, true},
        {"both ends past the wave", false, 1000, 3000, 1000, 3000, true},
        {"an end the wave holds", false, 100, 743, 100, 743, false},
        {"an end rounded up past the last frame", true, 0, 744, 0, 744, false},
        {"a negative start", false, -5, 2000, 0, 743, false},
        {"an end before the start", false, 2000, 1000, 743, 743, false},
        {"a range longer than any time line", false, 0, TSample::MaxKeptPlayRangeMs + 1, 0, 743,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSample s;
        s.SetFileName(c.longerWave ? longer.string()
                                   : stereoWave("32768.wav", numberedFrames(32768)).string());
        s.SetTimes(5000, -1, -1);
        s.SetStoredPlayRange(c.startMs, c.endMs);
        EXPECT_EQ(s.PlaysPastWaveEnd(), c.past);
        EXPECT_EQ(s.GetStartPosMs(), c.wantStartMs);
        EXPECT_EQ(s.GetEndPosMs(), c.wantEndMs);
        EXPECT_EQ(s.GetEndTime(), 5000 + c.wantEndMs - c.wantStartMs)
            << "the placement keeps its length";
        // What plays is the wave's own part of the range, then nothing.
        EXPECT_LE(s.GetEndPos(), 32790);
    }
}

TEST_F(SampleTest, AKeptRangeGoesOnlyWhenAnEndComesIntoTheWaveOrTheWaveChanges) {
    load();
    sample.SetStoredPlayRange(1000, 3000);
    sample.SetTimes(0, 500, 1800);
    // Lining the range up on itself (as the cutter does before it opens)
    // and moving the sample are no edits of the range.
    sample.SetStartPosMs(sample.GetStartPosMs());
    sample.SetEndPosMs(sample.GetEndPosMs());
    sample.MoveBy(400);
    EXPECT_TRUE(sample.PlaysPastWaveEnd());
    EXPECT_EQ(sample.GetEndTime(), 2400);
    EXPECT_EQ(sample.FadeOutStart(), 2200) << "a fade past the wave's end keeps its place";
    TSample copy;
    copy.Assign(&sample);
    EXPECT_TRUE(copy.PlaysPastWaveEnd());
    EXPECT_EQ(copy.GetStartPosMs(), 1000);
    EXPECT_EQ(copy.GetEndPosMs(), 3000);
    EXPECT_EQ(copy.FadeOutStart(), 2200);

    // Ends trimmed past the wave's end stay where they are trimmed to.
    sample.SetStartPosMs(1200);
    sample.SetEndPosMs(2000);
    EXPECT_TRUE(sample.PlaysPastWaveEnd());
    EXPECT_EQ(sample.GetStartPosMs(), 1200);
    EXPECT_EQ(sample.GetEndPosMs(), 2000);
    // A start trimmed into the wave: the end stays kept.
    sample.SetStartPosMs(200);
    EXPECT_TRUE(sample.PlaysPastWaveEnd());
    EXPECT_EQ(sample.GetStartPosMs(), 200);
    EXPECT_EQ(sample.GetEndPosMs(), 2000);
    // An end trimmed into the wave: the range is the wave's again.
    sample.SetEndPosMs(600);
    EXPECT_FALSE(sample.PlaysPastWaveEnd());
    EXPECT_EQ(sample.GetEndPosMs(), 600);
    // The wave's own setters and a new wave give the kept range up too.
    copy.SetEndPos(copy.GetEndPos());
    EXPECT_FALSE(copy.PlaysPastWaveEnd());
    EXPECT_EQ(copy.GetStartPosMs(), 743);
    TSample other;
    other.SetFileName(sample.FileName());
    other.SetStoredPlayRange(0, 3000);
    other.SetFileName(stereoWave("other.wav", numberedFrames(100)).string());
    EXPECT_FALSE(other.PlaysPastWaveEnd());
}

TEST_F(SampleTest, PastTheWavesEndTheFadesKeepTheirPlacesAndTheWaveReadsToItsEnd) {
    load();
    sample.SetStoredPlayRange(0, 1500);
    sample.SetTimes(0, 0, 500);
    sample.BuildEnvelope();
    // The fade-out runs from 500 ms to the placement's end at 1500 ms, not
    // to the wave's end at 743 ms: what the wave holds sounds as it did in
    // the whole wave.
    EXPECT_EQ(points(sample.Envelope()),
              plain({{0, 0}, {0, 16384}, {22050, 16384}, {66150, 0}, {66151, 0}}));
    ASSERT_TRUE(sample.SetOpen(true));
    const Bytes played = playAll(sample);
    ASSERT_EQ(played.size(), size_t(4) * 32768) << "the wave is read to its end and no further";
    const std::vector<int> numbers = frameNumbers(played);
    // At its last frame the fade has gone (32767 - 22050) / 44100 of its
    // 44100 frames: the gain is about three quarters.
    EXPECT_NEAR(double(numbers.back()) / 32767.0, 1.0 - (32767.0 - 22050.0) / 44100.0, 0.02);
}

// ---------------------------------------------------------------------------
// Envelope

TEST_F(SampleTest, EnvelopeWithoutCutsOrFadesIsUnityOverThePlayRange) {
    load();
    sample.SetTimes(0, 0, UnsetFadeOutStart);
    sample.BuildEnvelope();
    EXPECT_EQ(points(sample.Envelope()),
              plain({{0, 0}, {0, 16384}, {32768, 16384}, {32769, 0}}));
}

TEST_F(SampleTest, EnvelopeWithACutAndFadesCarriesTheCurveAtEveryBoundary) {
    load();
    TMMFadeList falling;
    setCurve(falling, {{0, 32768}, {32768, 0}}); // the level at x is 32768 - x
    sample.SetFadeList(&falling);
    TMMCutList cuts;
    cuts.AddCut(cut(10000, 2000)); // segments (0, 10000) and (12000, 20768)
    sample.SetCutList(&cuts);
    sample.SetTimes(0, 100, 600); // fade-in to 4410, fade-out from 26460
    sample.BuildEnvelope();
    const std::vector<Point> expected = plain({{0, 0},
                                               {4410, 28358},
                                               {9999, 22769},
                                               {10000, 20768},
                                               {26460, 4308}, // file 28460
                                               {30768, 0},
                                               {32768, 0}});
    EXPECT_EQ(points(sample.Envelope()), expected);

    // The lane's volume halves every gain, its pan lowers the right side.
    lane.volume = 8192;
    lane.panning = -16384;
    sample.BuildEnvelope();
    std::vector<Point> placed;
    for (const Point& p : expected)
        placed.push_back({p.position, p.level, p.level / 2, p.level / 4});
    EXPECT_EQ(points(sample.Envelope()), placed);
}

TEST_F(SampleTest, EnvelopeInEditModeIsThePlainCurveOverThePlayRange) {
    load();
    TMMFadeList shape;
    setCurve(shape, {{0, 32768}, {16000, 10000}, {32768, 0}});
    sample.SetFadeList(&shape);
    sample.SetStartPos(1000);
    sample.SetEndPos(30000);
    lane.editMode = true;
    lane.volume = 5000; // no volume and no pan while the curve is edited
    lane.panning = 9000;
    sample.BuildEnvelope();
    EXPECT_EQ(points(sample.Envelope()), plain({{0, 31345}, {15000, 10000}, {29000, 1651}}));
}

TEST_F(SampleTest, WithoutALaneNoEnvelopeIsBuilt) {
    sample.SetFileName(stereoWave("no-lane.wav", numberedFrames(100)).string());
    EXPECT_EQ(sample.Envelope().Count(), 0);
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(SampleTest, AUnitySampleReadsBitExactFirstAndLastFramesIncluded) {
    const Bytes data = randomBytes(4 * 20000, 11);
    sample.SetFileName(stereoWave("unity.wav", data).string());
    sample.SetLane(&lane);
    sample.SetTimes(0, 0, UnsetFadeOutStart);
    sample.BuildEnvelope();
    ASSERT_TRUE(sample.SetOpen(true));
    EXPECT_EQ(sample.Converter(), nullptr);
    EXPECT_EQ(playAll(sample, 4000), data);
    EXPECT_LE(sample.GetBytesLeft(), 0);
}

TEST_F(SampleTest, AFadeInRisesFromSilenceAndTheLanePanActsWhileOpen) {
    load();
    sample.SetTimes(0, 100, UnsetFadeOutStart);
    sample.BuildEnvelope();
    ASSERT_TRUE(sample.SetOpen(true));
    Bytes first(4 * 4410);
    ASSERT_EQ(sample.ReadPlayData(first.data(), int32_t(first.size())), int32_t(first.size()));
    EXPECT_EQ(frameNumbers(first)[0], 0);
    // Half way up the fade-in frame 2205 plays at less than half its value:
    // the kernel's ramp rises a little slower than its line (kept for
    // identical renders; the fade kernel tests hold its exact steps).
    const std::vector<int> rising = frameNumbers(first);
    EXPECT_GT(rising[2205], 2205 * 40 / 100);
    EXPECT_LT(rising[2205], 2205 / 2);
    for (int i = 1; i < 4410; ++i)
        ASSERT_LE(rising[size_t(i) - 1], rising[size_t(i)]) << i;
    lane.panning = -32768; // the right side goes silent at once
    sample.ApplyGains();
    Bytes next(4 * 100);
    ASSERT_EQ(sample.ReadPlayData(next.data(), 400), 400);
    for (size_t at = 0; at < next.size(); at += 4) {
        EXPECT_EQ(next[at + 2], 0);
        EXPECT_EQ(next[at + 3], 0);
    }
    EXPECT_EQ(frameNumbers(next)[0], 4410);
}

TEST(SampleFormats, MonoEightBitAndImaSamplesPlayAsSixteenBitStereoOfTheShowRate) {
    // Half a second at 22050 Hz of the constant 8-bit value 192 (16384 in 16 bits).
    const fs::path eight = dir() / "mono8.wav";
    ASSERT_EQ(writeWave(eight, 8, 1, 22050, Bytes(11025, 192)), WaveIOOk);
    struct Case {
        fs::path file;
        int32_t frames; // at 44100 Hz
    };
    for (const Case& c : {Case{eight, 22050}, Case{acmtest::fixturePath("acm_ima_22k_mono.wav"), 9090}}) {
        SCOPED_TRACE(c.file.string());
        Lane lane;
        TSample sample;
        sample.SetFileName(c.file.string());
        sample.SetLane(&lane);
        sample.SetTimes(0, 0, UnsetFadeOutStart);
        sample.BuildEnvelope();
        ASSERT_TRUE(sample.CanConvert());
        ASSERT_TRUE(sample.SetOpen(true));
        ASSERT_NE(sample.Converter(), nullptr);
        const std::vector<int16_t> played = acmtest::asSamples(playAll(sample));
        EXPECT_EQ(played.size(), size_t(2 * c.frames));
        for (size_t i = 0; i + 1 < played.size(); i += 2) {
            ASSERT_EQ(played[i], played[i + 1]) << "frame " << i / 2;
        }
        if (c.file == eight) {
            EXPECT_EQ(played[2 * 11025], 16384);
        }
    }
}

TEST(SampleFormats, AFileThatCannotBeConvertedPlaysNothing) {
    const fs::path p = dir() / "unknown-tag.wav";
    writeBytes(p, riff(concat({chunk("fmt ", fmtData(0x1234, 2, 44100, 16, 4, 176400)),
                               chunk("data", randomBytes(4000, 3))})));
    Lane lane;
    TSample sample;
    sample.SetFileName(p.string());
    sample.SetLane(&lane);
    EXPECT_FALSE(sample.CanConvert());
    ASSERT_TRUE(sample.SetOpen(true));
    Bytes buffer(1000);
    EXPECT_EQ(sample.ReadPlayData(buffer.data(), 1000), -1);
}

TEST(SampleFormats, AnMp3SampleReadsInWholeFramesToItsEnd) {
    Lane lane;
    TSample sample;
    sample.SetFileName(acmtest::fixturePath("acm_mp3_16k_stereo.wav").string());
    sample.SetLane(&lane);
    sample.SetTimes(0, 0, UnsetFadeOutStart);
    sample.BuildEnvelope();
    ASSERT_TRUE(sample.SetOpen(true));
    EXPECT_FALSE(playAll(sample, 4410 * 4).empty());
}

TEST(SampleFormats, AMissingFileDoesNotOpen) {
    Lane lane;
    TSample sample;
    sample.SetFileName(stereoWave("vanishing.wav", numberedFrames(100)).string());
    fs::remove(dir() / "vanishing.wav");
    EXPECT_FALSE(sample.SetOpen(true));
    EXPECT_FALSE(sample.Open());
    Bytes buffer(400);
    EXPECT_EQ(sample.ReadPlayData(buffer.data(), 400), -1);
}

// The mixer's pulling thread opens, reads and closes while the main thread
// changes the lane's gains: every read sees whole, consistent gains.
TEST(SampleThreads, ReadsAndGainChangesTakeTheSampleLockInTurn) {
    Lane lane;
    TSample sample;
    sample.SetFileName(stereoWave("threads.wav", Bytes(4 * 44100, 0x20)).string());
    sample.SetLane(&lane);
    sample.SetTimes(0, 200, 800);
    sample.BuildEnvelope();
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread reader([&] {
        Bytes buffer(4 * 1024);
        while (!done.load()) {
            sample.SetPosition(0);
            sample.SetOpen(true);
            while (sample.GetBytesLeft() > 0 &&
                   sample.ReadPlayData(buffer.data(), int32_t(buffer.size())) > 0) {
            }
            sample.SetOpen(false);
            rounds.fetch_add(1);
        }
    });
    for (int i = 0; rounds.load() < 3 || i < 200; ++i) {
        lane.volume = 8192 + (i % 7) * 1000;
        lane.panning = (i % 5) * 4000 - 8000;
        sample.BuildEnvelope();
        sample.ApplyGains();
    }
    done.store(true);
    reader.join();
    EXPECT_GE(rounds.load(), 3);
}

} // namespace
