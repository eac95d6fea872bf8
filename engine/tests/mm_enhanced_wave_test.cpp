// The enhanced wave: every file reads as PCM through the conversion chain
// (the compressed fixtures against ffmpeg's decodes), seeks drop what the
// chain held, and the volume fades become play fades across cuts. The
// render through a wave file component and a trigger is checked against
// engine/tests/data/fade_model.py.
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_enhanced_wave_file.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/tests/acm_fixtures.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/tests/wave_object_fixtures.h"

#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using namespace engine;
using namespace wavetest;
using acmtest::fixturePath;
namespace fs = std::filesystem;

fs::path dir() {
    return scratchDir("enhanced_wave");
}

/// Reads the wave's whole play list from position 0.
Bytes readWhole(TMMEnhancedWave& wave, int32_t piece = 4096) {
    wave.SetPosition(0);
    return readPlayList(wave, piece);
}

/// Reads `bytes` from the play-list position `samples`.
Bytes readFrom(TMMEnhancedWave& wave, int32_t samples, int32_t bytes) {
    wave.SetPosition(samples);
    Bytes out(size_t(bytes), 0);
    int32_t got = 0;
    while (got < bytes) {
        const int32_t n = wave.ReadPlayData(out.data() + got, bytes - got);
        if (n <= 0)
            break;
        got += n;
    }
    out.resize(size_t(got));
    return out;
}

/// Reads the raw converted data, without the play list around it.
class ExposedWave : public TMMEnhancedWave {
public:
    using TMMEnhancedWave::ReadData;
};

// ---------------------------------------------------------------------------
// Conversion

struct FixtureCase {
    const char* name;
    bool exact; // a decoder that must match ffmpeg sample for sample
};

class EnhancedFixture : public ::testing::TestWithParam<FixtureCase> {
protected:
    std::string fileName() const { return std::string(GetParam().name) + ".wav"; }
};

TEST_P(EnhancedFixture, ReadsAsItsReferenceDecode) {
    TMMEnhancedWave wave;
    wave.SetFileName(fixturePath(fileName()).string());
    ASSERT_TRUE(wave.CanConvert());
    wave.OpenFile();
    ASSERT_NE(wave.Converter(), nullptr);
    EXPECT_EQ(wave.GetPlayFormat()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.GetPlayFormat()->wBitsPerSample, 16);
    const std::vector<int16_t> decoded = acmtest::asSamples(readWhole(wave, 3000));
    const std::vector<int16_t> reference =
        acmtest::referenceSamples(std::string(GetParam().name) + ".s16");
    if (GetParam().exact) {
        EXPECT_TRUE(decoded == reference) << decoded.size() << " samples against " << reference.size();
        return;
    }
    // MPEG decoders put different delays in front of the audio: align first.
    const long channels = wave.GetPlayFormat()->nChannels;
    double best = -1e9;
    long bestLag = 0;
    for (long lag = -1152; lag <= 1152; ++lag) {
        const double snr = acmtest::snrDb(reference, decoded, lag * channels);
        if (snr > best) {
            best = snr;
            bestLag = lag;
        }
    }
    EXPECT_GT(best, 60.0) << "best lag " << bestLag;
    // Every frame of the reference, the last included, is in the decode.
    EXPECT_GE(long(decoded.size()), long(reference.size()) + bestLag * channels)
        << "lag " << bestLag << ", " << decoded.size() << " samples against " << reference.size();
}

TEST_P(EnhancedFixture, ReadingAgainAfterASeekGivesTheSameBytes) {
    TMMEnhancedWave wave;
    wave.SetFileName(fixturePath(fileName()).string());
    wave.OpenFile();
    const Bytes whole = readWhole(wave, 777);
    EXPECT_EQ(readWhole(wave, 4096), whole);
    // A seek in the middle of a read drops what the chain held for the old place.
    const int32_t middle = wave.GetPlaySamples() / 3;
    const Bytes first = readFrom(wave, middle, 5000);
    readFrom(wave, 0, 123);
    EXPECT_EQ(readFrom(wave, middle, 5000), first);
    wave.SetPosition(0);
    Bytes some(100);
    wave.ReadPlayData(some.data(), 100);
    wave.ResetFile();
    EXPECT_EQ(wave.Converter()->Produced, wave.Converter()->Consumed);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EnhancedFixture,
                         ::testing::Values(FixtureCase{"acm_alaw_8k_stereo", true},
                                           FixtureCase{"acm_mulaw_8k_stereo", true},
                                           FixtureCase{"acm_ima_22k_mono", true},
                                           FixtureCase{"acm_ima_8k_stereo", true},
                                           FixtureCase{"acm_msadpcm_8k_stereo", true},
                                           FixtureCase{"acm_msadpcm_22k_mono", true},
                                           FixtureCase{"acm_gsm_8k_mono", true},
                                           FixtureCase{"acm_mp3_16k_stereo", false},
                                           FixtureCase{"acm_mp2_16k_stereo", false}),
                         [](const auto& info) { return std::string(info.param.name).substr(4); });

TEST(EnhancedWave, ACutInACompressedFileSkipsWhatTheChainHeldBeyondIt) {
    // IMA ADPCM of 505 frames a block: the cut ends on a block boundary, so
    // the seek behind it lands exactly on frame 1010.
    const std::vector<int16_t> reference = acmtest::referenceSamples("acm_ima_22k_mono.s16");
    TMMEnhancedWave wave;
    wave.SetFileName(fixturePath("acm_ima_22k_mono.wav").string());
    TMMCutList cuts;
    cuts.AddCut(cut(300, 710));
    wave.SetCutList(&cuts);
    wave.OpenFile();
    std::vector<int16_t> expected(reference.begin(), reference.begin() + 300);
    expected.insert(expected.end(), reference.begin() + 1010, reference.end());
    EXPECT_TRUE(acmtest::asSamples(readWhole(wave, 1000)) == expected);
}

TEST(EnhancedWave, PcmInItsOwnFormatOpensNoConverterAndReadsBitExact) {
    const fs::path p = dir() / "plain.wav";
    const Bytes data = numberedFrames(3000);
    ASSERT_EQ(writeWave(p, 16, 2, 44100, data), WaveIOOk);
    TMMEnhancedWave wave;
    wave.SetFileName(p.string());
    ASSERT_EQ(wave.VolumeFades().Count(), 2);
    EXPECT_EQ(wave.VolumeFades().Points(0).Position, 0);
    EXPECT_EQ(wave.VolumeFades().Points(0).Level, FadeUnity);
    EXPECT_EQ(wave.VolumeFades().Points(1).Position, 3000);
    EXPECT_EQ(wave.VolumeFades().Points(1).Level, FadeUnity);
    wave.OpenFile();
    EXPECT_EQ(wave.Converter(), nullptr);
    EXPECT_TRUE(wave.CanConvert());
    // Fresh fades scale nothing, the first and the last frame included.
    EXPECT_EQ(readWhole(wave, 1000), data);
}

TEST(EnhancedWave, AFileNoConverterKnowsReadsNothing) {
    const fs::path p = dir() / "unknown-tag.wav";
    writeBytes(p, riff(concat({chunk("fmt ", fmtData(0x1234, 2, 8000, 16, 4, 32000)),
                               chunk("data", randomBytes(4000, 7))})));
    ExposedWave wave;
    wave.SetFileName(p.string());
    EXPECT_FALSE(wave.CanConvert());
    wave.OpenFile();
    EXPECT_FALSE(wave.CanConvert());
    Bytes buffer(1000, 0x55);
    EXPECT_EQ(wave.ReadData(buffer.data(), 1000), 0);
    // The play list ends at once, with the wave's one end-of-data byte.
    EXPECT_EQ(wave.ReadPlayData(buffer.data(), 1000), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(wave.ReadPlayData(buffer.data(), 1000), -1);
}

TEST(EnhancedWave, AByteRateThatMakesBillionsOfSamplesStillOpensAndReads) {
    // A-law claiming one byte a second at 8000 Hz: every byte is 8000 frames,
    // more than 32 bits of bytes once read as 16-bit stereo at 44100 Hz.
    const fs::path p = dir() / "billions.wav";
    writeBytes(p, riff(concat({chunk("fmt ", fmtData(6, 1, 8000, 8, 1, 1)),
                               chunk("data", randomBytes(300000, 9))})));
    TMMEnhancedWave wave;
    wave.SetAutoPlayFormat(false);
    TWaveFormatEx play;
    InitPCMFormat(play, 16, 2, 44100);
    wave.SetPlayFormat(&play);
    wave.SetFileName(p.string());
    EXPECT_GT(wave.SampleCount(), 2000000000);
    EXPECT_GT(wave.GetPlayBytes(), 0);
    wave.OpenFile();
    Bytes buffer(4096);
    EXPECT_GT(wave.ReadPlayData(buffer.data(), 4096), 0);
    wave.SetPosition(wave.GetPlaySamples() - 10);
}

TEST(EnhancedWave, TheSameFileAgainKeepsTheVolumeCurve) {
    const fs::path p = dir() / "curve.wav";
    ASSERT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(500)), WaveIOOk);
    TMMEnhancedWave wave;
    wave.SetFileName(p.string());
    TMMFadePoint point;
    point.Position = 250;
    point.Level = 100;
    ASSERT_TRUE(wave.VolumeFades().InsertPoint(point, false));
    wave.SetFileName(p.string());
    EXPECT_EQ(wave.VolumeFades().Count(), 3);
    ASSERT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(600)), WaveIOOk);
    wave.SetFileName(p.string());
    ASSERT_EQ(wave.VolumeFades().Count(), 2);
    EXPECT_EQ(wave.VolumeFades().Points(1).Position, 600);
}

TEST(EnhancedWave, SamplesOfTheFileBecomeSamplesOfThePlayRate) {
    const fs::path p = dir() / "rates.wav";
    ASSERT_EQ(writeWave(p, 16, 1, 22050, Bytes(2 * 2205, 0)), WaveIOOk);
    TMMEnhancedWave wave;
    wave.SetFileName(p.string());
    TWaveFormatEx play;
    InitPCMFormat(play, 16, 2, 44100);
    wave.SetAutoPlayFormat(false);
    wave.SetPlayFormat(&play);
    struct Case {
        int32_t file, play;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2205, 4410}})
        EXPECT_EQ(wave.FileToPlaySamples(c.file), c.play) << c.file;
    // The way back rounds halves to even.
    for (const Case c : {Case{3, 2}, Case{5, 2}, Case{7, 4}, Case{4410, 2205}})
        EXPECT_EQ(wave.PlayToFileSamples(c.file), c.play) << c.file;
    EXPECT_EQ(wave.DataSize(), 4410);
    EXPECT_EQ(wave.SampleCount(), 2205);
    wave.OpenFile();
    ASSERT_NE(wave.Converter(), nullptr);
    // 16-bit stereo of twice the frames, the resampler's tail included.
    EXPECT_EQ(readWhole(wave).size(), size_t(4410 * 4));
}

// ---------------------------------------------------------------------------
// Fades

class EnhancedFades : public ::testing::Test {
protected:
    fs::path thousand = dir() / "thousand.wav";
    TMMCutList cuts;
    TMMEnhancedWave wave;

    void SetUp() override {
        ASSERT_EQ(writeWave(thousand, 16, 2, 8000, numberedFrames(1000)), WaveIOOk);
        wave.SetFileName(thousand.string());
    }
    /// The volume curve 16384 at 0 falling to 0 at 1000.
    void fallingCurve() {
        wave.VolumeFades().Clear();
        TMMFadePoint point;
        point.Level = FadeUnity;
        wave.VolumeFades().Add(point);
        point.Position = 1000;
        point.Level = 0;
        wave.VolumeFades().Add(point);
    }
    struct Gain {
        int32_t position, level;
        bool operator==(const Gain&) const = default;
    };
    std::vector<Gain> playFades() const {
        std::vector<Gain> out;
        const TMMFadeList& fades = wave.PlayFadeList();
        for (int32_t i = 0; i < fades.Count(); ++i) {
            EXPECT_EQ(fades.Points(i).LeftGain, fades.Points(i).Level);
            EXPECT_EQ(fades.Points(i).RightGain, fades.Points(i).Level);
            out.push_back({fades.Points(i).Position, fades.Points(i).Level});
        }
        return out;
    }
};

TEST_F(EnhancedFades, AFadeAcrossACutCarriesTheCurveAtTheSegmentBoundaries) {
    fallingCurve();
    cuts.AddCut(cut(400, 200));
    wave.SetCutList(&cuts);
    wave.OpenFile();
    // Segments (0, 400) and (600, 400); 16384 * 400 / 1000 and 16384 * 600 / 1000 truncated.
    EXPECT_EQ(playFades(), (std::vector<Gain>{{0, 16384}, {399 * 4, 9831}, {400 * 4, 6554},
                                              {799 * 4, 0}, {1000 * 4, 0}}));
    const Bytes read = readWhole(wave, 333);
    ASSERT_EQ(read.size(), size_t(800 * 4));
    const auto left = [&](int frame) {
        int16_t v;
        std::memcpy(&v, &read[size_t(frame) * 4], 2);
        return int32_t(v);
    };
    // The first frame after the cut is file frame 600 at the curve's gain there.
    EXPECT_EQ(left(0), 0);
    EXPECT_EQ(left(400), 600 * 6554 >> 14);
    EXPECT_NEAR(left(399), 399 * 9831 >> 14, 1);
    EXPECT_EQ(left(799), 0);
}

TEST_F(EnhancedFades, InMillisecondsNoFadesApply) {
    fallingCurve();
    wave.SetTimeFormat(tfMillisecond);
    wave.OpenFile();
    EXPECT_EQ(wave.PlayFadeList().Count(), 0);
    EXPECT_EQ(readWhole(wave), numberedFrames(1000));
}

TEST_F(EnhancedFades, ASeekMovesTheCursorToTheCurveAtThePosition) {
    fallingCurve();
    wave.OpenFile();
    wave.SetPosition(500);
    const TMMFadeCursor& cursor = wave.PlayFadeList().Cursor();
    // The play fades reach 0 at the last frame (byte 3996): 16384 - 16384 * 2000 / 3996.
    EXPECT_EQ(cursor.Position, 2000);
    EXPECT_EQ(cursor.LeftGain, 8184);
    EXPECT_EQ(cursor.RightGain, 8184);
    EXPECT_EQ(frameNumbers(readFrom(wave, 500, 4))[0], 500 * 8184 >> 14);
}

// The enhanced wave file component following an envelope, playing through a
// trigger into a file: the component sets up the fades at its start, and the
// rendered samples are the model's (engine/tests/data/fade_model.py,
// case_render_with_volume_fades).
TEST(EnhancedWaveRender, AComponentRendersItsEnvelopeAcrossItsCuts) {
    platform::setMainThread();
    const fs::path from = dir() / "render-src.wav";
    const fs::path to = dir() / "render-out.wav";
    Bytes frames;
    for (int i = 0; i < 3000; ++i) {
        const int v = ((i * 53) % 3000 - 1500) * 20;
        put16(frames, uint16_t(int16_t(v)));
        // Python's -v // 3 floors.
        put16(frames, uint16_t(int16_t(v >= 0 ? -((v + 2) / 3) : -v / 3)));
    }
    ASSERT_EQ(writeWave(from, 16, 2, 8000, frames), WaveIOOk);

    TMMEnhancedWaveFile source;
    TMMWaveFile sink;
    TMMEnhancedWave& wave = *source.EnhancedWave();
    wave.SetFileName(from.string());
    TMMCutList cuts;
    cuts.AddCut(cut(500, 300));
    cuts.AddCut(cut(1800, 200));
    wave.SetCutList(&cuts);
    TMMEnvelopeModel envelope;
    source.SetEnvelope(&envelope);
    ASSERT_EQ(envelope.RangeMaxX(), 3000);
    ASSERT_EQ(envelope.PointCount(), 2);
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{400, 8000}, {1000, 20000}, {2500, 0}})
        ASSERT_TRUE(envelope.InsertPoint(TMMEnvelopePoint(x, y, false), false));
    ASSERT_EQ(wave.VolumeFades().Count(), 5) << "every envelope change reaches the wave";
    EXPECT_EQ(wave.VolumeFades().Points(2).Position, 1000);
    EXPECT_EQ(wave.VolumeFades().Points(2).Level, 20000);

    sink.Wave()->SetFileMustExist(false);
    sink.Wave()->SetFileName(to.string());
    TMMTrigger trigger;
    trigger.SetInput(&source);
    trigger.SetOutput(&sink);
    trigger.SetBufferSize(1000);
    bool stopped = false;
    trigger.OnStop = [&](TObject*) {
        stopped = true;
        trigger.Close();
    };
    trigger.Start();
    while (!stopped)
        platform::waitForPostedTasks(50);

    const Bytes out = samplesOf(to);
    ASSERT_EQ(out.size(), 10000u);
    EXPECT_EQ(fnv1a64(out), 0x61F7743B76F9DAFEull);
    std::vector<int16_t> samples = acmtest::asSamples(out);
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + 996, samples.begin() + 1004),
              (std::vector<int16_t>{10839, -3614, 11504, -3836, -21485, 7161, -20475, 6824}));
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + 2996, samples.begin() + 3004),
              (std::vector<int16_t>{9070, -3024, 9661, -3221, -4070, 1356, -3631, 1210}));
}

TEST(EnhancedWaveFile, AnEnvelopeTakesTheWavesRangesAndItsGoingEndsTheLink) {
    const fs::path p = dir() / "envelope-range.wav";
    ASSERT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(1234)), WaveIOOk);
    TMMEnhancedWaveFile file;
    file.Wave()->SetFileName(p.string());
    {
        TMMEnvelopeModel envelope;
        file.SetEnvelope(&envelope);
        EXPECT_EQ(file.Envelope(), &envelope);
        EXPECT_EQ(envelope.RangeMinX(), 0);
        EXPECT_EQ(envelope.RangeMaxX(), 1234);
        EXPECT_EQ(envelope.RangeMinY(), 0);
        EXPECT_EQ(envelope.RangeMaxY(), 32768);
        EXPECT_EQ(envelope.BaseY(), 16384);
        envelope.InsertPoint(TMMEnvelopePoint(600, 100, false), false);
        EXPECT_EQ(file.EnhancedWave()->VolumeFades().Count(), 3);
        // A new file gives the envelope the new length.
        ASSERT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(2000)), WaveIOOk);
        file.Wave()->SetFileName(p.string());
        EXPECT_EQ(envelope.RangeMaxX(), 2000);
        EXPECT_EQ(file.EnhancedWave()->VolumeFades().Points(2).Position, 2000);
    }
    EXPECT_EQ(file.Envelope(), nullptr);
    file.UpdateFades(); // nothing to follow any more
    EXPECT_EQ(file.EnhancedWave()->VolumeFades().Count(), 3);
}

} // namespace
