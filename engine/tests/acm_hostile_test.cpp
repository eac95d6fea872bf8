// Damaged format records and damaged sample data: no route or silence,
// never a crash (these tests also run in the sanitizer build).
#include "engine/acm/acm.h"
#include "engine/acm_converter.h"
#include "engine/tests/acm_fixtures.h"

#include <gtest/gtest.h>

namespace {
using namespace engine;
using namespace engine::acm;
using namespace acmtest;

// Fixture for every test in this file: SetUp asserts that the library loads, and a failed
// assertion there ends the test before its body runs.
class AcmHostileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadAcmLibrary()); }
};

// Writes Value little-endian as two bytes at Offset in Extra. For example, Offset 2 and Value
// 0x0102 set Extra[2] to 0x02 and Extra[3] to 0x01. Extra grows with zero bytes when it is too
// short and never shrinks; cbSize is left as it was, so growing Extra can make the two disagree.
void setExtraWord(WaveFormatBlock& F, size_t Offset, uint16_t Value) {
    // Resizing only when needed keeps any bytes that lie beyond Offset + 2.
    if (F.Extra.size() < Offset + 2)
        F.Extra.resize(Offset + 2);
    F.Extra[Offset] = static_cast<uint8_t>(Value);
    F.Extra[Offset + 1] = static_cast<uint8_t>(Value >> 8);
}

// Each case takes an unchanged fixture format with one field damaged, and all three entry points
// must refuse it: no PCM suggestion, no route to 16-bit stereo 44.1 kHz PCM, and no converter.
TEST_F(AcmHostileTest, DamagedFormatRecordsHaveNoRoute) {
    const WaveFormatBlock ima =
        loadFixture("acm_ima_22k_mono.wav").format; // 256-byte blocks, 505 samples
    const WaveFormatBlock ms =
        loadFixture("acm_msadpcm_8k_stereo.wav").format; // 512-byte blocks, 7 pairs
    const WaveFormatBlock gsm = loadFixture("acm_gsm_8k_mono.wav").format;
    const WaveFormatBlock mp3 = loadFixture("acm_mp3_16k_stereo.wav").format;
    const WaveFormatBlock alaw = loadFixture("acm_alaw_8k_stereo.wav").format;
    struct Case {
        const char* what;
        WaveFormatBlock format;
    };
    std::vector<Case> cases;
    // f is taken by value, so every case starts from the untouched fixture and change alters only
    // that case's copy.
    auto add = [&](const char* what, WaveFormatBlock f, auto change) {
        change(f);
        cases.push_back({what, std::move(f)});
    };
    add("IMA with 3-bit codes", ima, [](auto& f) { f.Format.wBitsPerSample = 3; });
    add("IMA block of header only", ima, [](auto& f) { f.Format.nBlockAlign = 4; });
    add("IMA block not whole groups", ima, [](auto& f) { f.Format.nBlockAlign = 255; });
    // 506 is one more than the 505 samples that the fixture's 256-byte block holds.
    add("IMA more samples than the block holds", ima, [](auto& f) { setExtraWord(f, 0, 506); });
    // In these cases the word at Extra offset 0 is the samples-per-block count.
    add("IMA no samples per block", ima, [](auto& f) { setExtraWord(f, 0, 0); });
    add("IMA three channels", ima, [](auto& f) { f.Format.nChannels = 3; });
    add("IMA zero channels", ima, [](auto& f) { f.Format.nChannels = 0; });
    add("IMA rate zero", ima, [](auto& f) { f.Format.nSamplesPerSec = 0; });
    add("MS ADPCM without its extra bytes", ms, [](auto& f) { f.Format.cbSize = 2; });
    // The word at Extra offset 2 is the predictor pair count, which the fixture sets to seven.
    add("MS ADPCM no predictor pairs", ms, [](auto& f) { setExtraWord(f, 2, 0); });
    // Eight pairs is one more than the seven that the fixture's extra bytes hold.
    add("MS ADPCM more pairs than extra bytes", ms, [](auto& f) { setExtraWord(f, 2, 8); });
    add("MS ADPCM absurd pair count", ms, [](auto& f) { setExtraWord(f, 2, 65535); });
    // Cutting Extra to 10 bytes leaves cbSize still claiming the full length.
    add("MS ADPCM extra bytes missing behind cbSize", ms, [](auto& f) { f.Extra.resize(10); });
    add("MS ADPCM more samples than the block holds", ms,
        [](auto& f) { setExtraWord(f, 0, 1003); });
    add("MS ADPCM one sample per block", ms, [](auto& f) { setExtraWord(f, 0, 1); });
    // The stereo block headers fill bytes 0 to 13 (see the layout in
    // MsAdpcmExtremeHeadersAndPredictorsStayInRange), so a 13-byte block cannot hold them.
    add("MS ADPCM block shorter than its headers", ms, [](auto& f) { f.Format.nBlockAlign = 13; });
    add("GSM block of 64 bytes", gsm, [](auto& f) { f.Format.nBlockAlign = 64; });
    add("GSM in stereo", gsm, [](auto& f) { f.Format.nChannels = 2; });
    add("GSM 160 samples per block", gsm, [](auto& f) { setExtraWord(f, 0, 160); });
    add("MPEG at a rate MPEG does not have", mp3, [](auto& f) { f.Format.nSamplesPerSec = 12345; });
    add("MPEG block align 0", mp3, [](auto& f) { f.Format.nBlockAlign = 0; });
    add("A-law of 16 bits", alaw, [](auto& f) { f.Format.wBitsPerSample = 16; });
    add("A-law block of three bytes", alaw, [](auto& f) { f.Format.nBlockAlign = 3; });
    // The extensible tag with cbSize 22, but only 4 extra bytes behind it.
    add("extensible without its sub-format", pcmBlock(16, 2, 44100), [](auto& f) {
        f.Format.wFormatTag = 0xFFFE;
        f.Format.cbSize = 22;
        f.Extra.assign(4, 0);
    });
    // Here the 22 extra bytes are all present (6 zero bytes, then the 16-byte sub-format), so only
    // the channel count and the bit depth are out of range.
    add("extensible PCM of 65533 channels of 64772 bits", pcmBlock(16, 2, 44100), [](auto& f) {
        static const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.Format.wFormatTag = 0xFFFE;
        f.Format.nChannels = 65533;
        f.Format.wBitsPerSample = 64772;
        f.Format.cbSize = 22;
        f.Extra.assign(6, 0);
        f.Extra.insert(f.Extra.end(), pcmGuid, pcmGuid + 16);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWaveFormatEx suggestion;
        SuggestPCMFormat(&c.format, suggestion);
        // A tag of 0 in the suggestion means that no suggestion was made.
        EXPECT_EQ(suggestion.wFormatTag, 0);
        const WaveFormatBlock target = pcmBlock(16, 2, 44100);
        EXPECT_FALSE(CanConvert(&c.format, &target, true));
        EXPECT_EQ(CreateAcmConverter(&c.format, &target, nullptr, true, 65536), nullptr);
    }
}

// 24-bit samples are read (narrowed to 16 bits), never written.
TEST_F(AcmHostileTest, PcmOutsideTheEngineRangeHasNoRoute) {
    // 24-bit stereo needs a block align of 6, which is 2 channels of 3 bytes each.
    WaveFormatBlock pcm24 = pcmBlock(16, 2, 44100);
    pcm24.Format.wBitsPerSample = 24;
    pcm24.Format.nBlockAlign = 6;
    const WaveFormatBlock target = pcmBlock(16, 2, 44100);
    EXPECT_TRUE(CanConvert(&pcm24, &target, true));
    // The same pair of formats in the other direction has no route, because 24-bit samples are
    // never written.
    EXPECT_FALSE(CanConvert(&target, &pcm24, true));
    pcm24.Format.nBlockAlign = 5;
    EXPECT_FALSE(CanConvert(&pcm24, &target, true)) << "a block align that does not match";
    // A 16-bit stereo source at 192000 Hz has no route even to a target with the same layout.
    const WaveFormatBlock tooFast = pcmBlock(16, 2, 192000);
    EXPECT_FALSE(CanConvert(&tooFast, &target, true));
}

// Decodes Data in Format to its PCM suggestion, in odd pieces.
Bytes decodeBytes(const WaveFormatBlock& Format, const Bytes& Data) {
    TWaveFormatEx pcm;
    // The PCM suggestion becomes the target. The EXPECT records a failure but does not stop, so
    // conversion is still attempted.
    SuggestPCMFormat(&Format, pcm);
    EXPECT_EQ(pcm.wFormatTag, WAVE_FORMAT_PCM);
    // The converted output is checked to match with each of the piece sizes 1, 4096 and 333.
    return convertAll(Format, WaveFormatBlock{pcm, {}}, Data, {1, 4096, 333});
}

// One byte of one block's header is set to a value that cannot occur. Exactly that block's samples
// must come out as zeros, and every other sample must equal the reference decode.
TEST_F(AcmHostileTest, BlockWithAnImpossibleHeaderIsSilentAndTheOthersDecode) {
    struct Case {
        const char* name;
        size_t offset; // the damaged header byte
        uint8_t value;
        size_t firstSilent; // samples of the damaged block
        size_t silentSamples;
    };
    // IMA: byte 2 of the second block is its step index, and 89 lies past the standard table's 0
    // to 88, so samples 505 to 1009 are silent. MS ADPCM: byte 1 of the third block is the right
    // channel's predictor index, and 7 lies past pairs 0 to 6, so the silent range starts at 2
    // blocks × 500 frames × 2 channels = 2000 and runs for 1000 samples.
    const Case cases[] = {
        // The second block's step index (256-byte blocks of 505 samples).
        {"acm_ima_22k_mono", 256 + 2, 89, 505, 505},
        // The third block's right predictor (512-byte blocks of 500 frames);
        // the format has seven pairs.
        {"acm_msadpcm_8k_stereo", 512 * 2 + 1, 7, 2000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f = loadFixture(std::string(c.name) + ".wav");
        Bytes data = f.data;
        data[c.offset] = c.value;
        const std::vector<int16_t> out = asSamples(decodeBytes(f.format, data));
        const std::vector<int16_t> reference = referenceSamples(std::string(c.name) + ".s16");
        // The damaged block still yields its full count of samples, so the lengths match.
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const bool silent = i >= c.firstSilent && i < c.firstSilent + c.silentSamples;
            ASSERT_EQ(out[i], silent ? 0 : reference[i]) << i;
        }
    }
}

// Every predictor pair gets the extreme coefficients 0x7FFF and 0x8000, and each channel's header
// gets the extreme delta and samples. Only the output length is asserted; any fault during the
// decode shows up in the run itself.
TEST_F(AcmHostileTest, MsAdpcmExtremeHeadersAndPredictorsStayInRange) {
    WaveFormatBlock ms = loadFixture("acm_msadpcm_8k_stereo.wav").format;
    for (size_t pair = 0; pair < 7; ++pair) {
        // Extra layout here: offset 0 holds the samples per block, offset 2 the pair count, and
        // from offset 4 each pair takes 4 bytes (two coefficient words).
        setExtraWord(ms, 4 + 4 * pair, 0x7FFF);
        setExtraWord(ms, 6 + 4 * pair, 0x8000);
    }
    // Filling with 0x77 makes every code nibble 7 after the header.
    Bytes block(512, 0x77);
    for (int ch = 0; ch < 2; ++ch) {
        // Header bytes per channel ch: the predictor index is at ch, the delta at 2 + 2ch, the
        // first sample at 6 + 2ch and the second sample at 10 + 2ch.
        block[static_cast<size_t>(ch)] = 0;
        block[2 + 2 * ch] = 0xFF; // delta 32767, then the samples at the extremes
        block[3 + 2 * ch] = 0x7F;
        block[6 + 2 * ch] = 0x00;
        block[7 + 2 * ch] = 0x80;
        block[10 + 2 * ch] = 0xFF;
        block[11 + 2 * ch] = 0x7F;
    }
    // 500 frames × 2 channels × 2 bytes.
    EXPECT_EQ(decodeBytes(ms, block).size(), size_t{500 * 4});
    // The left channel's delta becomes 0x8000, which is negative as an int16.
    block[2] = 0x00; // a negative delta
    block[3] = 0x80;
    EXPECT_EQ(decodeBytes(ms, block).size(), size_t{500 * 4});
}

// Random bytes go through each codec's converter, fed in pieces of 4096 and 17. For block codecs
// the output must be exactly five blocks' worth; for the MPEG cases only a run without fault is
// required.
TEST_F(AcmHostileTest, RandomDataThroughEveryCodecDecodesWithoutFault) {
    struct Case {
        const char* name;
        bool blockCodec;
    };
    for (const Case& c :
         {Case{"acm_alaw_8k_stereo.wav", true}, Case{"acm_ima_8k_stereo.wav", true},
          Case{"acm_msadpcm_22k_mono.wav", true}, Case{"acm_gsm_8k_mono.wav", true},
          Case{"acm_mp3_16k_stereo.wav", false}, Case{"acm_mp2_16k_stereo.wav", false}}) {
        SCOPED_TRACE(c.name);
        const WaveFormatBlock format = loadFixture(c.name).format;
        WaveFormatBlock pcm{};
        SuggestPCMFormat(&format, pcm.Format);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // Random blocks plus a partial one at the end, which is dropped.
            const size_t blocks = 5;
            // Five whole blocks plus nBlockAlign − 1 bytes, a partial block that is one byte
            // short.
            const Bytes data = wavetest::randomBytes(
                blocks * format.Format.nBlockAlign + format.Format.nBlockAlign - 1u, seed);
            PAcmConverter chain = CreateAcmConverter(&format, &pcm, nullptr, true, 4096);
            ASSERT_TRUE(chain);
            const Bytes out = runChain(*chain, data, {4096, 17});
            if (c.blockCodec) {
                // perBlock is the PCM size that the stream reports for one source block, from a
                // raw stream opened only to ask this.
                uint32_t perBlock = 0;
                HACMSTREAM stream = nullptr;
                ASSERT_EQ(acmStreamOpen(&stream, format, pcm, 0), MMSYSERR_NOERROR);
                acmStreamSize(stream, format.Format.nBlockAlign, perBlock, ACM_STREAMSIZEF_SOURCE);
                acmStreamClose(stream);
                // The trailing partial block adds nothing to the output.
                EXPECT_EQ(out.size(), blocks * perBlock);
            }
        }
    }
}

TEST_F(AcmHostileTest, MpegJunkBetweenFramesIsSkipped) {
    const Fixture mp3 = loadFixture("acm_mp3_16k_stereo.wav");
    WaveFormatBlock pcm{};
    SuggestPCMFormat(&mp3.format, pcm.Format);
    Bytes data = wavetest::randomBytes(3000, 7);
    // With the top bit of every byte cleared, no byte is 0xFF, so the junk cannot hold an MPEG
    // frame sync.
    for (auto& b : data)
        b &= 0x7F; // no frame sync in the junk
    data.insert(data.end(), mp3.data.begin(), mp3.data.end());
    const std::vector<int16_t> withJunk = asSamples(convertAll(mp3.format, pcm, data));
    const std::vector<int16_t> clean = asSamples(convertAll(mp3.format, pcm, mp3.data));
    // Without this check, two empty outputs would pass the equality below.
    ASSERT_FALSE(clean.empty());
    EXPECT_TRUE(withJunk == clean);
}

} // namespace
