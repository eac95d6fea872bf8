/*
 * Checks the wave-format helpers: sample, byte and millisecond conversions with their rounding and
 * 64-bit forms, and zero results for a missing format or a zero rate. It also covers the size and
 * copy of a format record with extra bytes, the names of format tags, and the one-line text of a
 * format. The text tests change LC_ALL, so their fixture saves it before each test and puts it
 * back after.
 */
#include "engine/wave_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace {
using namespace engine;

TWaveFormatEx pcm(int bits, int channels, int rate) {
    TWaveFormatEx f;
    InitPCMFormat(f, bits, channels, rate);
    return f;
}

// A hand-set record with tag 17, one channel and 4 bits, whose rate, byte rate, block align and
// extra size come from the caller.
TWaveFormatEx compressed(uint32_t rate, uint32_t byteRate, uint16_t blockAlign, uint16_t extra = 0) {
    TWaveFormatEx f;
    f.wFormatTag = 17;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = byteRate;
    f.nBlockAlign = blockAlign;
    f.wBitsPerSample = 4;
    f.cbSize = extra;
    return f;
}

// For 16-bit stereo at 44100 a frame is 4 bytes, so 6 bytes are 1.5 frames and round to 2. 23
// samples are 23000 / 44100 = 0.52 ms and round to 1, while 22 give 0.499 and round to 0. 3 ms are
// 529.2 bytes, raised to 133 whole frames, which is 532 bytes.
TEST(WaveFormatArithmetic, ConversionsRoundHalvesAwayAndBytesUpToWholeBlocks) {
    const TWaveFormatEx cd = pcm(16, 2, 44100);
    EXPECT_EQ(BytesToSamples(&cd, 4), 1);
    EXPECT_EQ(BytesToSamples(&cd, 6), 2) << "1.5 samples round away from zero";
    EXPECT_EQ(SamplesToBytes(&cd, 441), 1764);
    EXPECT_EQ(BytesPerSample(&cd), 4);
    EXPECT_EQ(BytesToMs(&cd, 176400), 1000);
    EXPECT_EQ(SamplesToMs(&cd, 22), 0);
    EXPECT_EQ(SamplesToMs(&cd, 23), 1) << "0.52 ms rounds up";
    EXPECT_EQ(MsToSamples(&cd, 1000), 44100);
    EXPECT_EQ(MsToBytes(&cd, 3), 532) << "529.2 bytes must become whole frames";
    // Ten hours are 1,587,600,000 samples and 6,350,400,000 bytes, past 32 bits, so only the
    // 64-bit forms can hold them.
    EXPECT_EQ(SamplesToBytes64(&cd, int64_t{44100} * 3600 * 10), int64_t{44100} * 3600 * 10 * 4);
    EXPECT_EQ(SamplesToMs64(&cd, int64_t{44100} * 3600 * 10), int64_t{3600} * 10 * 1000);

    // At 22050 bytes a second, a 1024-byte block lasts 2048 samples at 44100. So 1000 samples
    // still take one whole block.
    const TWaveFormatEx adpcm = compressed(44100, 22050, 1024);
    EXPECT_EQ(SamplesToBytes(&adpcm, 1000), 1024);
    EXPECT_EQ(BytesToSamples(&adpcm, 1024), 2048);
    EXPECT_EQ(SamplesToBytes64(&adpcm, 1000), 1024);
}

TEST(WaveFormatArithmetic, MissingOrZeroRateFormatsGiveZeroInsteadOfDividing) {
    const TWaveFormatEx zero = compressed(0, 0, 0);
    EXPECT_EQ(BytesToSamples(&zero, 100), 0);
    EXPECT_EQ(SamplesToBytes(&zero, 100), 0);
    EXPECT_EQ(SamplesToMs(&zero, 100), 0);
    EXPECT_EQ(SamplesToBytes64(&zero, 100), 0);
    EXPECT_EQ(SamplesToMs64(&zero, 100), 0);
    EXPECT_EQ(BytesToMs(nullptr, 100), 0);
}

// A PCM record counts 18 bytes whatever its cbSize says. The compressed record adds its 2 extra
// bytes to reach 20.
TEST(WaveFormatRecord, SizeCountsExtraBytesExceptForPcm) {
    EXPECT_EQ(GetFormatSize(nullptr), 0);
    TWaveFormatEx f = pcm(16, 2, 44100);
    f.cbSize = 22;
    EXPECT_EQ(GetFormatSize(&f), 18);
    const TWaveFormatEx a = compressed(22050, 11100, 512, 2);
    EXPECT_EQ(GetFormatSize(&a), 20);
}

TEST(WaveFormatRecord, CopyKeepsExtraBytesAndClearsThemForPcm) {
    TWaveFormatEx f = pcm(16, 2, 44100);
    f.cbSize = 4;
    const std::optional<WaveFormatBlock> p = CopyWaveFormat(&f);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Format.cbSize, 0);
    EXPECT_TRUE(p->Extra.empty());

    // The record claims 4 extra bytes but only 2 are passed, so the copy fills the last two with
    // zeros.
    const TWaveFormatEx a = compressed(22050, 11100, 512, 4);
    const uint8_t extra[] = {0xF9, 0x01};
    const std::optional<WaveFormatBlock> c = CopyWaveFormat(&a, extra);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Extra, (std::vector<uint8_t>{0xF9, 0x01, 0, 0})) << "missing extra bytes must be zero";
    EXPECT_FALSE(CopyWaveFormat(nullptr));
}

TEST(WaveFormatNames, TagNamesComeFromTheTableAndUnknownOtherwise) {
    struct Case {
        uint16_t tag;
        const char* name;
    };
    const Case cases[] = {{1, "PCM"},          {2, "Microsoft ADPCM"}, {17, "IMA ADPCM"},
                          {85, "MPEG Layer-3"}, {4097, "Olivetti's ADPCM"}, {65535, "*DEVELOPMENT ONLY TAG*"},
                          {0, "Unknown"},       {999, "Unknown"}};
    for (const Case& c : cases) {
        TWaveFormatEx f;
        f.wFormatTag = c.tag;
        EXPECT_EQ(GetFormatTagName(&f), c.name) << c.tag;
    }
    EXPECT_EQ(GetFormatTagName(nullptr), "Unknown");
}

// Puts LC_ALL back as it was, or unsets it if it was unset, since each test sets its own locale.
class FormatTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("LC_ALL"))
            m_saved = old;
    }
    void TearDown() override {
        if (m_saved)
            setenv("LC_ALL", m_saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    std::optional<std::string> m_saved;
};

// In the C locale the decimal mark is a point and the parts are joined by commas. Past two
// channels the count is written out. The broken case shows that a rate of 0 also turns the bits
// into 0.
TEST_F(FormatTextTest, TextNamesRateBitsAndChannels) {
    setenv("LC_ALL", "C", 1);
    struct Case {
        TWaveFormatEx format;
        const char* text;
    };
    TWaveFormatEx six = pcm(16, 6, 48000);
    TWaveFormatEx broken = pcm(16, 1, 44100);
    broken.nSamplesPerSec = 0;
    const Case cases[] = {
        {pcm(16, 2, 44100), "44.100 kHz, 16 Bit, Stereo"},
        {pcm(8, 1, 22050), "22.050 kHz, 8 Bit, Mono"},
        {pcm(16, 1, 8000), "8.000 kHz, 16 Bit, Mono"},
        {six, "48.000 kHz, 16 Bit, 6 Channels"},
        {broken, "0.000 kHz, 0 Bit, Mono"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFormatText(&c.format), c.text);
    EXPECT_EQ(GetFormatText(nullptr), "Unknown");
}

TEST_F(FormatTextTest, SeparatorsFollowTheUsersNumericLocale) {
    // Only probes whether the locale is installed, then frees it; the text picks its separators
    // through LC_ALL.
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!german)
        GTEST_SKIP() << "no German locale installed";
    freelocale(german);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const TWaveFormatEx f = pcm(16, 2, 44100);
    EXPECT_EQ(GetFormatText(&f), "44,100 kHz; 16 Bit; Stereo");
    // A locale that cannot be loaded keeps the separators last read.
    setenv("LC_ALL", "xx_NOWHERE", 1);
    EXPECT_EQ(GetFormatText(&f), "44,100 kHz; 16 Bit; Stereo");
}

} // namespace
