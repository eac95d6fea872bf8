// The compression manager's codecs against files made by sox and ffmpeg and
// ffmpeg's own decodes of them.
#include "engine/acm/acm.h"
#include "engine/acm_converter.h"
#include "engine/tests/acm_fixtures.h"
#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

namespace {
using namespace engine;
using namespace acmtest;

struct ExactCase {
    const char* name;
    uint16_t tag;
};

class BitExactDecode : public ::testing::TestWithParam<ExactCase> {};

TEST_P(BitExactDecode, MatchesTheReferenceDecodeSampleForSample) {
    const std::string wave = std::string(GetParam().name) + ".wav";
    const Fixture f = loadFixture(wave);
    ASSERT_EQ(f.format.Format.wFormatTag, GetParam().tag);
    const std::vector<int16_t> reference = referenceSamples(std::string(GetParam().name) + ".s16");
    const std::vector<int16_t> decoded = decodeFixture(wave);
    ASSERT_EQ(decoded.size(), reference.size());
    EXPECT_TRUE(decoded == reference)
        << "first difference at sample "
        << (std::mismatch(decoded.begin(), decoded.end(), reference.begin()).first -
            decoded.begin());
}

TEST_P(BitExactDecode, OddSizedPiecesGiveTheSameSamplesAsOnePiece) {
    const std::string wave = std::string(GetParam().name) + ".wav";
    EXPECT_TRUE(decodeFixture(wave, {1, 7, 333, 4096, 100, 4095}) == decodeFixture(wave));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BitExactDecode,
    ::testing::Values(ExactCase{"acm_alaw_8k_stereo", 6}, ExactCase{"acm_mulaw_8k_stereo", 7},
                      ExactCase{"acm_ima_22k_mono", 0x11}, ExactCase{"acm_ima_8k_stereo", 0x11},
                      ExactCase{"acm_msadpcm_8k_stereo", 2}, ExactCase{"acm_msadpcm_22k_mono", 2},
                      ExactCase{"acm_gsm_8k_mono", 0x31}),
    [](const auto& info) { return std::string(info.param.name).substr(4); });

// MPEG decoders differ in their arithmetic and in the delay they put in front
// of the audio, so the decode is compared after aligning it within a frame.
class MpegDecode : public ::testing::TestWithParam<const char*> {};

TEST_P(MpegDecode, MatchesTheReferenceWithinAFrameOfDelayAbove60Db) {
    const std::string wave = std::string(GetParam()) + ".wav";
    const std::vector<int16_t> reference = referenceSamples(std::string(GetParam()) + ".s16");
    const std::vector<int16_t> decoded = decodeFixture(wave);
    const int channels = loadFixture(wave).format.Format.nChannels;
    ASSERT_FALSE(decoded.empty());
    double best = -1e9;
    long bestLag = 0;
    for (long lag = -1152; lag <= 1152; ++lag) {
        const double snr = snrDb(reference, decoded, lag * channels);
        if (snr > best) {
            best = snr;
            bestLag = lag;
        }
    }
    EXPECT_GT(best, 60.0) << "best lag " << bestLag;
    // The wave reader passes the data chunk whole (not in "blocks" of the
    // 576 bytes these files declare), so the last frame is decoded too.
    EXPECT_GE(static_cast<long>(decoded.size()), static_cast<long>(reference.size()) + bestLag * channels);
}

TEST_P(MpegDecode, OddSizedPiecesGiveTheSameSamplesAsOnePiece) {
    const std::string wave = std::string(GetParam()) + ".wav";
    EXPECT_TRUE(decodeFixture(wave, {1, 13, 500, 4096, 77}) == decodeFixture(wave));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegDecode,
                         ::testing::Values("acm_mp3_16k_stereo", "acm_mp2_16k_stereo"),
                         [](const auto& info) { return std::string(info.param).substr(4); });

TEST(PcmSuggestion, CompressedFormatsAreReadAs16BitPcmOfTheirRateAndChannels) {
    struct Case {
        const char* name;
        int channels;
        int rate;
    };
    for (const Case& c :
         {Case{"acm_alaw_8k_stereo.wav", 2, 8000}, Case{"acm_ima_22k_mono.wav", 1, 22050},
          Case{"acm_msadpcm_22k_mono.wav", 1, 22050}, Case{"acm_gsm_8k_mono.wav", 1, 8000},
          Case{"acm_mp3_16k_stereo.wav", 2, 16000}, Case{"acm_mp2_16k_stereo.wav", 2, 16000}}) {
        SCOPED_TRACE(c.name);
        const Fixture f = loadFixture(c.name);
        TWaveFormatEx pcm;
        SuggestPCMFormat(&f.format, pcm);
        TWaveFormatEx expected;
        InitPCMFormat(expected, 16, c.channels, c.rate);
        EXPECT_EQ(pcm, expected);
    }
}

// Samples wider than 16 bits, as sox writes them (extensible records for
// integers, plain ones for floats), read as sox's own 16-bit conversion of
// them without dither: at most one step apart (the driver truncates
// integers where sox rounds), and the same count.
TEST(WidePcmDecode, SoxWideSamplesReadAsSoxsOwn16BitConversion) {
    using platform::testsupport::runProgram;
    struct Case {
        const char* encoding;
        int bits;
        int channels;
        uint16_t tag;
    };
    const std::filesystem::path dir = platform::testsupport::useFreshHome();
    for (const Case& c : {Case{"signed-integer", 24, 2, WAVE_FORMAT_EXTENSIBLE},
                          Case{"signed-integer", 32, 1, WAVE_FORMAT_EXTENSIBLE},
                          Case{"floating-point", 32, 2, WAVE_FORMAT_IEEE_FLOAT},
                          Case{"floating-point", 64, 1, WAVE_FORMAT_IEEE_FLOAT}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + c.encoding);
        const std::filesystem::path wave = dir / "wide.wav";
        const std::filesystem::path raw = dir / "wide.s16";
        // Full scale and past it, so clipping and the sign bit are read too.
        ASSERT_EQ(runProgram({"sox", "-n", "-r", "22050", "-c", std::to_string(c.channels), "-e",
                              c.encoding, "-b", std::to_string(c.bits), wave.string(), "synth",
                              "0.3", "sine", "300", "sine", "1234", "vol", "0.999"})
                      .exitCode,
                  0);
        ASSERT_EQ(runProgram({"sox", "-D", wave.string(), "-e", "signed-integer", "-b", "16",
                              "-t", "raw", raw.string()})
                      .exitCode,
                  0);
        const Fixture f = loadWave(wave);
        ASSERT_EQ(f.format.Format.wFormatTag, c.tag);
        const std::vector<int16_t> reference = asSamples(wavetest::readBytes(raw));
        const std::vector<int16_t> decoded =
            asSamples(convertAll(f.format, pcmBlock(16, c.channels, 22050), f.data, {1, 333, 4096}));
        ASSERT_EQ(decoded.size(), reference.size());
        int worst = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            worst = std::max(worst, std::abs(int(decoded[i]) - int(reference[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(WidePcmDecode, WideSamplesOfMoreThanTwoChannelsHaveNoRouteTo16Bits) {
    WaveFormatBlock quad{};
    InitPCMFormat(quad.Format, 24, 4, 44100);
    const WaveFormatBlock stereo = pcmBlock(16, 2, 44100);
    EXPECT_FALSE(CanConvert(&quad, &stereo, false));
    const WaveFormatBlock quad16 = pcmBlock(16, 4, 44100);
    EXPECT_FALSE(CanConvert(&quad, &quad16, false));
    WaveFormatBlock wide{};
    InitPCMFormat(wide.Format, 24, 2, 44100);
    EXPECT_TRUE(CanConvert(&wide, &stereo, false));
    const WaveFormatBlock mono = pcmBlock(16, 1, 22050);
    EXPECT_TRUE(CanConvert(&wide, &mono, false)) << "through 16 bits of its own";
}

} // namespace
