// Frame headers: field decoding, the rate and length tables, the durations
// that the index files sum, which later headers belong to a stream, and the
// frame CRC.
#include "encoder/crc16.h"
#include "encoder/mpeg_header.h"
#include "encoder/tests/mpeg_fixtures.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {
using namespace encoder;
using mpegtest::headerWord;

// One table row: the word's inputs, then what the decoded header must report. frameTime is
// milliseconds per frame (1152 samples at 32000 Hz give 36.0).
struct HeaderCase {
    const char* what;
    TMpegVersion version;
    int layer, bitRateIndex, sampleRateIndex;
    bool padding;
    int bitRate, sampleRate, playBackRate, frameLength;
    double frameTime;
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, RatesLengthAndDurationFollowTheStandardTables) {
    const HeaderCase c = GetParam();
    THeader h;
    ASSERT_TRUE(
        h.Decode(headerWord(c.version, c.layer, c.bitRateIndex, c.sampleRateIndex, c.padding)));
    EXPECT_EQ(h.Version(), c.version);
    EXPECT_EQ(h.Layer(), c.layer);
    EXPECT_EQ(h.BitRate(), c.bitRate);
    EXPECT_EQ(h.SampleRate(), c.sampleRate);
    EXPECT_EQ(h.PlayBackRate(), c.playBackRate);
    EXPECT_EQ(h.FrameLength(), c.frameLength);
    EXPECT_DOUBLE_EQ(h.FrameTime(), c.frameTime);
    // Every row must fit the largest length allowed; the 1729-byte Layer II row is the biggest
    // here.
    EXPECT_LE(h.FrameLength(), MaxFrameLength);
}

// Lengths follow the standard formulas with the fraction dropped. Layer III: 144 * 128000 / 44100
// = 417.96 gives 417, or 418 padded. Layer I: (12 * 448000 / 32000 + 1) * 4 = 676. Low-frequency
// Layer III uses 72: 72 * 64000 / 22050 gives 208.
INSTANTIATE_TEST_SUITE_P(
    Frames, HeaderTable,
    ::testing::Values(
        HeaderCase{"L3_128k_44100", v1, 3, 9, 0, false, 128, 44100, 44100, 417, 26.12245},
        HeaderCase{"L3_128k_44100_padded", v1, 3, 9, 0, true, 128, 44100, 44100, 418, 26.12245},
        HeaderCase{"L3_320k_32000_padded", v1, 3, 14, 2, true, 320, 32000, 32000, 1441, 36.0},
        HeaderCase{"L3_32k_48000", v1, 3, 1, 1, false, 32, 48000, 48000, 96, 24.0},
        HeaderCase{"L2_384k_32000_padded", v1, 2, 14, 2, true, 384, 32000, 32000, 1729, 36.0},
        HeaderCase{"L2_192k_48000", v1, 2, 10, 1, false, 192, 48000, 48000, 576, 24.0},
        HeaderCase{"L1_448k_32000_padded", v1, 1, 14, 2, true, 448, 32000, 32000, 676, 12.0},
        HeaderCase{"L1_32k_44100", v1, 1, 1, 0, false, 32, 44100, 44100, 32, 8.707483},
        HeaderCase{"L1_384k_48000", v1, 1, 12, 1, false, 384, 48000, 48000, 384, 8.0},
        // The low sampling frequencies: SampleRate keeps the MPEG-1 value of
        // the index. Layer III frames hold half the samples and so last as
        // long as MPEG-1 frames; Layers I and II frames last twice as long.
        HeaderCase{"Lsf_L3_64k_22050", v2LSF, 3, 8, 0, false, 64, 44100, 22050, 208, 26.12245},
        HeaderCase{"Lsf_L3_160k_16000_padded", v2LSF, 3, 14, 2, true, 160, 32000, 16000, 721, 36.0},
        HeaderCase{"Lsf_L3_8k_24000", v2LSF, 3, 1, 1, false, 8, 48000, 24000, 24, 24.0},
        HeaderCase{"Lsf_L2_64k_22050", v2LSF, 2, 8, 0, false, 64, 44100, 22050, 417, 52.2449},
        HeaderCase{"Lsf_L2_160k_16000_padded", v2LSF, 2, 14, 2, true, 160, 32000, 16000, 1441,
                   72.0},
        HeaderCase{"Lsf_L1_256k_24000", v2LSF, 1, 14, 1, false, 256, 48000, 24000, 512, 16.0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(THeaderTest, FieldsAreReadFromTheirBitsInStreamOrder) {
    THeader h;
    // FF FB 93 4C: MPEG-1 Layer III unprotected, 128 kbit/s, 44100 Hz,
    // padded, private bit, mode joint stereo, extension 0, copyright, original.
    ASSERT_TRUE(h.Decode(0xFFFB934Cu));
    EXPECT_EQ(h.Version(), v1);
    EXPECT_EQ(h.Layer(), 3);
    EXPECT_FALSE(h.Protected());
    EXPECT_EQ(h.BitRateIndex(), 9);
    EXPECT_EQ(h.SampleRateIndex(), 0);
    EXPECT_TRUE(h.Padding());
    EXPECT_EQ(h.Mode(), smJointStereo);
    EXPECT_EQ(h.ModeExtension(), 0);
    EXPECT_TRUE(h.Copyright());
    EXPECT_TRUE(h.Original());

    ASSERT_TRUE(h.Decode(headerWord(v2LSF, 2, 3, 1, false, smSingleChannel, true) | 0x30));
    EXPECT_EQ(h.Version(), v2LSF);
    EXPECT_EQ(h.Layer(), 2);
    EXPECT_TRUE(h.Protected());
    EXPECT_EQ(h.Mode(), smSingleChannel);
    EXPECT_EQ(h.ModeExtension(), 3);
    EXPECT_FALSE(h.Copyright());
}

// Each word breaks one field of the good word. 0x00180000 clears the version bit and the lowest
// sync bit, 0x01000000 clears a sync bit, and 0x00060000 clears the layer field. 0xC00 sets rate
// index 3, and clearing or setting 0xF000 gives bit-rate index 0 or 15.
TEST(THeaderTest, UnusableHeadersAreRefusedAndLeaveTheHeaderAsItWas) {
    const uint32_t good = mpegtest::mp3Word();
    const struct {
        const char* what;
        uint32_t word;
    } cases[] = {
        {"eleven sync bits (MPEG 2.5)", good & ~0x00180000u},
        {"broken sync", good & ~0x01000000u},
        {"layer bits 00", good & ~0x00060000u},
        {"sampling-rate index 3", good | 0x00000C00u},
        {"free format", good & ~0x0000F000u},
        {"bit-rate index 15", good | 0x0000F000u},
        {"zero", 0u},
    };
    // The good word is decoded first, so Word() then shows whether a refused Decode changed
    // anything.
    for (const auto& c : cases) {
        THeader h;
        ASSERT_TRUE(h.Decode(good));
        EXPECT_FALSE(h.Decode(c.word)) << c.what;
        EXPECT_EQ(h.Word(), good) << c.what;
    }
}

TEST(THeaderTest, LaterFramesMayChangeRatePaddingAndStereoKindButNotTheStream) {
    THeader first;
    ASSERT_TRUE(first.Decode(headerWord(v1, 3, 9, 0, false, smJointStereo)));
    EXPECT_TRUE(first.Matches(headerWord(v1, 3, 14, 0, true, smJointStereo)));
    EXPECT_TRUE(first.Matches(headerWord(v1, 3, 1, 0, false, smStereo)));
    EXPECT_TRUE(first.Matches(headerWord(v1, 3, 9, 0, false, smDualChannel) | 0x10F));

    EXPECT_FALSE(first.Matches(headerWord(v1, 3, 9, 0, false, smSingleChannel))) << "channel count";
    EXPECT_FALSE(first.Matches(headerWord(v2LSF, 3, 9, 0))) << "version";
    EXPECT_FALSE(first.Matches(headerWord(v1, 2, 9, 0))) << "layer";
    EXPECT_FALSE(first.Matches(headerWord(v1, 3, 9, 1))) << "sampling rate";
    EXPECT_FALSE(first.Matches(headerWord(v1, 3, 9, 0, false, smJointStereo, true)))
        << "protection";
    EXPECT_FALSE(first.Matches(headerWord(v1, 3, 0, 0))) << "free format";
    EXPECT_FALSE(first.Matches(headerWord(v1, 3, 15, 0))) << "forbidden bit rate";
}

// Side information is 32 bytes for MPEG-1 with two channels and 17 with one, or 17 and 9 at low
// sampling frequencies. Joint stereo counts as two channels.
TEST(THeaderTest, SideInformationSizeFollowsVersionAndChannels) {
    THeader h;
    ASSERT_TRUE(h.Decode(headerWord(v1, 3, 9, 0, false, smStereo)));
    EXPECT_EQ(h.SideInfoSize(), 32);
    ASSERT_TRUE(h.Decode(headerWord(v1, 3, 9, 0, false, smSingleChannel)));
    EXPECT_EQ(h.SideInfoSize(), 17);
    ASSERT_TRUE(h.Decode(headerWord(v2LSF, 3, 8, 0, false, smJointStereo)));
    EXPECT_EQ(h.SideInfoSize(), 17);
    ASSERT_TRUE(h.Decode(headerWord(v2LSF, 3, 8, 0, false, smSingleChannel)));
    EXPECT_EQ(h.SideInfoSize(), 9);
}

// Each byte fed as its top 3 bits, then its low 5, must match the byte result. So AddBits takes
// the value's low n bits, high bit first, and keeps state across calls.
TEST(TCrc16Test, StandardCheckValueWithBitsAndBytesAlike) {
    constexpr std::string_view check = "123456789";
    TCrc16 bytes;
    bytes.AddBytes({reinterpret_cast<const uint8_t*>(check.data()), check.size()});
    EXPECT_EQ(bytes.Value(), 0xAEE7); // x^16 + x^15 + x^2 + 1, start 0xFFFF, no reflection

    TCrc16 bits;
    for (char c : check) {
        bits.AddBits(uint8_t(c) >> 5, 3);
        bits.AddBits(uint8_t(c) & 31, 5);
    }
    EXPECT_EQ(bits.Value(), bytes.Value());
    bits.Reset();
    EXPECT_EQ(bits.Value(), 0xFFFF);
}

// The CRC sits in bytes 4 and 5. It covers header bytes 2 and 3 plus the 32 side-information bytes
// at 6..37, and CheckCrc must read that same span.
TEST(TCrc16Test, ProtectedLayerThreeFrameFailsWhenSideInformationIsDamaged) {
    mpegtest::Bytes f = mpegtest::frame(headerWord(v1, 3, 9, 0, false, smJointStereo, true));
    for (std::size_t i = 6; i < 38; ++i)
        f[i] = uint8_t(i * 37);
    TCrc16 crc;
    crc.AddBytes({f.data() + 2, 2});
    crc.AddBytes({f.data() + 6, 32});
    f[4] = uint8_t(crc.Value() >> 8);
    f[5] = uint8_t(crc.Value());
    THeader h;
    ASSERT_TRUE(h.Decode(HeaderWord(f.data())));
    EXPECT_TRUE(h.CheckCrc(f));
    // Byte 20 lies inside the covered side information. A 30-byte span ends before byte 38, where
    // coverage ends.
    f[20] ^= 0x04;
    EXPECT_FALSE(h.CheckCrc(f));
    EXPECT_FALSE(h.CheckCrc({f.data(), 30})) << "side information cut off";
}

} // namespace
