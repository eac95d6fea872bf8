// Routes and chains of conversion streams: direct, two-step and missing
// routes, carry-over of unused source bytes, flushing at the end, and the
// behaviour without a usable compression manager.
#include "engine/acm/acm.h"
#include "engine/acm/builtin_drivers.h"
#include "engine/acm_converter.h"
#include "engine/mm_strings.h"
#include "engine/tests/acm_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
using namespace engine;
using namespace engine::acm;
using namespace acmtest;

// A PCM driver that suggests like the built-in one but converts only the
// pairs a rule allows, so that routes through intermediate formats can be
// forced. The conversions themselves are the built-in driver's.
class RulePcmDriver final : public AcmDriver {
public:
    using Rule = std::function<bool(const TWaveFormatEx&, const TWaveFormatEx&)>;
    // Stores the rule, which is consulted only by supports; suggesting and opening always go to
    // the built-in PCM driver.
    explicit RulePcmDriver(Rule Allowed) : m_allowed(std::move(Allowed)) {}

    // Suggestions are the built-in driver's, so a route search picks the same intermediate formats
    // as usual and only the allowed steps between them change.
    bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                 uint32_t Flags) const override {
        return m_real->suggest(Source, Dest, Flags);
    }
    // A pair counts as convertible only when the built-in driver supports it and the rule allows
    // it, so a rule can only narrow the set of one-step conversions, never widen it.
    bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const override {
        return m_real->supports(Source, Dest) && m_allowed(Source.Format, Dest.Format);
    }
    // Opening does not check the rule again; the rule limits only what supports reports.
    std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source, const WaveFormatBlock& Dest,
                                   bool RealTime) const override {
        return m_real->open(Source, Dest, RealTime);
    }

private:
    // One built-in PCM driver per rule-bound driver, made when the object is constructed and
    // shared through the pointer.
    std::shared_ptr<const AcmDriver> m_real = makePcmDriver();
    Rule m_allowed;
};

// The built-in drivers with the PCM driver replaced by a rule-bound one.
std::vector<std::shared_ptr<const AcmDriver>> driversWithPcmRule(RulePcmDriver::Rule Allowed) {
    // Starts from the usual built-in list so that every codec driver is present.
    std::vector<std::shared_ptr<const AcmDriver>> drivers = acmBuiltInDrivers();
    // Only the first entry is replaced; the order and the remaining drivers stay as built.
    drivers.front() = std::make_shared<RulePcmDriver>(std::move(Allowed));
    return drivers;
}

// Interleaved 16-bit samples in the byte order put16 writes; channel c is shifted by c radians,
// and the amplitude 12000 stays well below full scale. For example, sine16(2, 48000, 48000) gives
// 192000 bytes.
Bytes sine16(int Channels, int Rate, int Frames, double Hz = 441.0) {
    Bytes b;
    for (int i = 0; i < Frames; ++i)
        for (int c = 0; c < Channels; ++c)
            wavetest::put16(b, static_cast<uint16_t>(static_cast<int16_t>(
                                   std::lround(12000 * std::sin(2 * M_PI * Hz * i / Rate + c)))));
    return b;
}

// Each test starts and ends with the manager bound as at program start.
class AcmConverterTest : public ::testing::Test {
protected:
    // Fails the test at once if the manager cannot be bound, since every later call would then
    // report no route.
    void SetUp() override { ASSERT_TRUE(LoadAcmLibrary()); }
    // Binding again after each test undoes any install, release or driver scope a test left
    // behind; the result is not checked here.
    void TearDown() override { LoadAcmLibrary(); }
};

// ---- routes ----

TEST_F(AcmConverterTest, FormatsThatDoNotDifferNeedNoChain) {
    const WaveFormatBlock a = pcmBlock(16, 2, 44100);
    WaveFormatBlock b = a;
    // The byte rate differs, yet FormatsDiffer still reports the two as equal.
    b.Format.nAvgBytesPerSec = 1; // not compared
    EXPECT_FALSE(FormatsDiffer(&a.Format, &b.Format));
    // A null second format counts as not differing.
    EXPECT_FALSE(FormatsDiffer(&a.Format, nullptr));
    EXPECT_TRUE(CanConvert(&a, &b, true));
    // A conversion is possible but no chain is made, so a null result here means no conversion is
    // needed, not that none exists.
    EXPECT_EQ(CreateAcmConverter(&a, &b, nullptr, true, 4096), nullptr);
}

TEST_F(AcmConverterTest, CodecToItsOwnPcmIsOneDirectStep) {
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    const WaveFormatBlock pcm = pcmBlock(16, 1, 22050);
    const PAcmConverter chain = CreateAcmConverter(&ima.format, &pcm, nullptr, true, 4096);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->Steps.size(), 1u);
    // The requested 4096 bytes are rounded down to a whole number of 256-byte blocks; 4096 is
    // already one, so it stays 4096.
    EXPECT_EQ(chain->InputSize, 4096 / 256 * 256);
    EXPECT_TRUE(chain->OwnsInput);
    // The first step's source buffer holds four times the chain's input size, and when the chain
    // owns its input, Input points into that buffer.
    EXPECT_EQ(chain->Steps.front()->SourceSize, 4 * chain->InputSize);
    EXPECT_EQ(chain->Input, chain->Steps.front()->Source);
    EXPECT_EQ(chain->Output, chain->Steps.back()->Destination.data());
    EXPECT_EQ(chain->OutputSize, chain->Steps.back()->DestinationSize);
}

TEST_F(AcmConverterTest, ImaMonoToStereoAtTwiceTheRateGoesThroughItsOwnPcmFirst) {
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    const WaveFormatBlock target = pcmBlock(16, 2, 44100);
    EXPECT_TRUE(CanConvert(&ima.format, &target, true));
    size_t steps = 0;
    // One piece of 1 << 30 bytes is clamped by runChain to InputSize, so the data is fed in
    // full-size pieces.
    const Bytes out = convertAll(ima.format, target, ima.data, {1 << 30}, 4096, &steps);
    EXPECT_EQ(steps, 2u);

    // The second step is the PCM driver's own conversion of the decode.
    const std::vector<int16_t> reference = referenceSamples("acm_ima_22k_mono.s16");
    // The reference samples are copied as raw bytes in host order, to be fed as 16-bit mono PCM.
    Bytes decoded(reference.size() * 2);
    std::memcpy(decoded.data(), reference.data(), decoded.size());
    const Bytes direct = convertAll(pcmBlock(16, 1, 22050), target, decoded);
    // Byte-for-byte equality with the PCM driver's conversion of the reference decode shows that
    // the first step is exactly that decode.
    EXPECT_TRUE(out == direct);
    const std::vector<int16_t> samples = asSamples(out);
    // Doubling the rate and the channel count gives about four samples per decoded sample; 64
    // samples of slack cover the resampler's ends.
    ASSERT_GE(samples.size(), reference.size() * 4 - 64);
    EXPECT_LE(samples.size(), reference.size() * 4 + 64);
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        ASSERT_EQ(samples[i], samples[i + 1]) << "left and right differ at frame " << i / 2;
}

TEST_F(AcmConverterTest, TwoStepRouteGivesTheSameOutputInOddPieces) {
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    const WaveFormatBlock target = pcmBlock(16, 2, 44100);
    EXPECT_TRUE(convertAll(ima.format, target, ima.data, {3, 1000, 4096, 255, 257}) ==
                convertAll(ima.format, target, ima.data));
}

TEST_F(AcmConverterTest, CodecToPcmOfOtherBitsGoesThroughItsOwnPcm) {
    const Fixture alaw = loadFixture("acm_alaw_8k_stereo.wav");
    const WaveFormatBlock target = pcmBlock(8, 2, 8000);
    size_t steps = 0;
    // A-law has no direct route to 8-bit PCM; it decodes to its 16-bit suggestion first and then
    // the bits are reduced.
    const Bytes out = convertAll(alaw.format, target, alaw.data, {1 << 30}, 4096, &steps);
    EXPECT_EQ(steps, 2u);
    const std::vector<int16_t> reference = referenceSamples("acm_alaw_8k_stereo.s16");
    ASSERT_EQ(out.size(), reference.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<uint8_t>((reference[i] >> 8) + 128)) << i;
}

TEST_F(AcmConverterTest, UnknownTagHasNoRouteAndNoSuggestion) {
    WaveFormatBlock unknown{};
    unknown.Format = {0x0022, 1, 8000, 1067, 32, 1, 0}; // a speech codec we have no driver for
    TWaveFormatEx pcm;
    // With no driver for the tag, the suggestion stays equal to a value-initialized record.
    SuggestPCMFormat(&unknown, pcm);
    EXPECT_EQ(pcm, TWaveFormatEx{});
    const WaveFormatBlock target = pcmBlock(16, 1, 8000);
    EXPECT_FALSE(CanConvert(&unknown, &target, true));
    EXPECT_EQ(CreateAcmConverter(&unknown, &target, nullptr, true, 4096), nullptr);
}

TEST_F(AcmConverterTest, BlockLargerThanTheInputIsNoRoute) {
    const Fixture ms = loadFixture("acm_msadpcm_22k_mono.wav");
    const int32_t block = ms.format.Format.nBlockAlign;
    const WaveFormatBlock pcm = pcmBlock(16, 1, 22050);
    // An input size below one block of the codec gives no chain at all; exactly one block is
    // accepted and kept unrounded.
    EXPECT_EQ(CreateAcmConverter(&ms.format, &pcm, nullptr, true, block - 1), nullptr);
    const PAcmConverter chain = CreateAcmConverter(&ms.format, &pcm, nullptr, true, block);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->InputSize, block);
}

TEST_F(AcmConverterTest, PcmSourceIsItsOwnSuggestionWithoutExtraBytes) {
    WaveFormatBlock source = pcmBlock(8, 1, 11025);
    // Extra bytes claimed by a PCM source are not carried into its suggestion, which gets cbSize
    // 0.
    source.Format.cbSize = 22;
    TWaveFormatEx pcm;
    SuggestPCMFormat(&source, pcm);
    TWaveFormatEx expected = source.Format;
    expected.cbSize = 0;
    EXPECT_EQ(pcm, expected);
}

TEST_F(AcmConverterTest, IntermediateEqualToTheDestinationMakesASingleStep) {
    // A play format with a wrong byte rate: no stream opens straight to it,
    // and the codec's suggestion matches it in tag, bits, channels and rate.
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    WaveFormatBlock target = pcmBlock(16, 1, 22050);
    target.Format.nAvgBytesPerSec = 12345;
    // A query with a null handle tests whether a stream could open directly, without opening one.
    EXPECT_NE(acmStreamOpen(nullptr, ima.format, target, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    const PAcmConverter chain = CreateAcmConverter(&ima.format, &target, nullptr, true, 4096);
    ASSERT_TRUE(chain);
    // The route ends after the codec step; no further PCM step is added just for the byte rate.
    EXPECT_EQ(chain->Steps.size(), 1u);
}

TEST_F(AcmConverterTest, PcmRateAndChannelsChangeFirstThenBitsWhenTheDriverCannotDoBoth) {
    // The driver changes either the bits or the channels and rate, never both.
    AcmDriverScope drivers(driversWithPcmRule([](const TWaveFormatEx& s, const TWaveFormatEx& d) {
        // Allows a step only when it keeps the bits, or keeps both the channels and the rate.
        return s.wBitsPerSample == d.wBitsPerSample ||
               (s.nChannels == d.nChannels && s.nSamplesPerSec == d.nSamplesPerSec);
    }));
    const WaveFormatBlock source = pcmBlock(8, 1, 22050);
    const WaveFormatBlock target = pcmBlock(16, 2, 44100);
    EXPECT_TRUE(CanConvert(&source, &target, true));
    const PAcmConverter chain = CreateAcmConverter(&source, &target, nullptr, true, 4096);
    ASSERT_TRUE(chain);
    // The route is 8/1/22050 to 8/2/44100 to 16/2/44100: channels and rate change first, at 8
    // bits, then the bits.
    ASSERT_EQ(chain->Steps.size(), 2u);
    // 8-bit 22050 mono (4 * 4096 bytes) becomes 8-bit 44100 stereo: four times the bytes.
    EXPECT_GE(chain->Steps[0]->DestinationSize, 4 * chain->Steps[0]->SourceSize);
    // The upper bound leaves up to 4096 bytes of slack for what the resampler adds at the ends.
    EXPECT_LT(chain->Steps[0]->DestinationSize, 4 * chain->Steps[0]->SourceSize + 4096);
    // Going from 8 to 16 bits at the same rate and channels doubles the bytes exactly.
    EXPECT_EQ(chain->Steps[1]->DestinationSize, 2 * chain->Steps[1]->SourceSize);
}

TEST_F(AcmConverterTest, PcmIntermediateSwitchesItsBitsWhenItCannotReachTheDestination) {
    // The driver converts only between different bit depths, so the route
    // takes 16-bit mono 22050 to 8-bit stereo 44100 and back to 16 bits.
    AcmDriverScope drivers(driversWithPcmRule([](const TWaveFormatEx& s, const TWaveFormatEx& d) {
        // Every allowed step must change the bits, so even a pure rate change needs a detour
        // through another depth.
        return s.wBitsPerSample != d.wBitsPerSample;
    }));
    const WaveFormatBlock source = pcmBlock(16, 1, 22050);
    const WaveFormatBlock target = pcmBlock(16, 2, 44100);
    // Checked without the real-time flag, which the chain below is also created without.
    EXPECT_TRUE(CanConvert(&source, &target, false));
    const PAcmConverter chain = CreateAcmConverter(&source, &target, nullptr, false, 4096);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Steps.size(), 2u);
    // 16-bit mono 22050 to 8-bit stereo 44100 keeps two bytes per input frame
    // per output frame pair; the second step doubles the bytes.
    EXPECT_EQ(chain->Steps[1]->DestinationSize, 2 * chain->Steps[1]->SourceSize);
}

TEST_F(AcmConverterTest, PcmBitsChangeTheDriverCannotDoHasNoRoute) {
    AcmDriverScope drivers(driversWithPcmRule([](const TWaveFormatEx& s, const TWaveFormatEx& d) {
        // Steps that change the bits are all refused, so nothing can reach 16 bits from 8, even
        // though channels and rate already match.
        return s.wBitsPerSample == d.wBitsPerSample;
    }));
    const WaveFormatBlock source = pcmBlock(8, 2, 22050);
    const WaveFormatBlock target = pcmBlock(16, 2, 22050);
    EXPECT_FALSE(CanConvert(&source, &target, true));
    EXPECT_EQ(CreateAcmConverter(&source, &target, nullptr, true, 4096), nullptr);
}

// ---- conversion ----

TEST_F(AcmConverterTest, PcmConversionsOfBitsAndChannels) {
    struct Case {
        int inBits, inChannels, outBits, outChannels;
        Bytes in;
        Bytes expected;
    };
    // 8-bit unsigned to 16-bit subtracts 128 and shifts left by 8: 0, 128 and 255 become -32768, 0
    // and 32512; the reverse takes the high byte plus 128, so -1 becomes 127 and 256 becomes 129.
    const std::vector<Case> cases = {
        {8, 1, 16, 1, {0, 128, 255}, {0x00, 0x80, 0x00, 0x00, 0x00, 0x7F}},
        {16, 1, 8, 1, {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x01}, {0, 255, 127, 129}},
        // Two channels become their mean, rounded down.
        {16, 2, 16, 1, {0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFE, 0xFF}, {0x01, 0x00, 0xFE, 0xFF}},
        {16, 1, 16, 2, {0x34, 0x12}, {0x34, 0x12, 0x34, 0x12}},
        {8, 2, 8, 1, {0, 255, 130, 131}, {127, 130}},
        {8, 1, 16, 2, {129}, {0x00, 0x01, 0x00, 0x01}},
    };
    // In the stereo-to-mono cases, 3 and 0 give 1 and -1 and -2 give -2; 8-bit 0 and 255 give 127;
    // and 8-bit 129 becomes 256 in both output channels.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inBits << "/" << c.inChannels << " to " << c.outBits
                                          << "/" << c.outChannels);
        EXPECT_EQ(convertAll(pcmBlock(c.inBits, c.inChannels, 8000),
                             pcmBlock(c.outBits, c.outChannels, 8000), c.in),
                  c.expected);
    }
}

TEST_F(AcmConverterTest, RateChangeKeepsTheToneItsLevelAndItsLength) {
    // One second of stereo at 48000 frames per second, converted to mono at 44100.
    const Bytes in = sine16(2, 48000, 48000);
    const std::vector<int16_t> out =
        asSamples(convertAll(pcmBlock(16, 2, 48000), pcmBlock(16, 1, 44100), in));
    ASSERT_NEAR(static_cast<double>(out.size()), 44100.0, 64.0);
    // The mean of the channels (phase 1 rad apart) at 441 Hz: 441 periods, amplitude 12000 *
    // cos(0.5).
    int crossings = 0;
    int peak = 0;
    // The first and last 2000 samples are skipped, so the resampler's edges count in neither the
    // zero crossings nor the peak.
    for (size_t i = 2000; i + 2000 < out.size(); ++i) {
        crossings += (out[i - 1] < 0) != (out[i] < 0);
        peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    }
    // A 441 Hz tone crosses zero 882 times per second, scaled here to the length that is counted.
    EXPECT_NEAR(crossings, 2 * 441 * (out.size() - 4000) / 44100.0, 2.0);
    // The mean of sin(x) and sin(x + 1) is cos(0.5) sin(x + 0.5), so the peak is about 10531.
    EXPECT_NEAR(peak, 12000 * std::cos(0.5), 60);
}

TEST_F(AcmConverterTest, RateChangeGivesTheSameOutputInOddPieces) {
    const Bytes in = sine16(1, 22050, 10000);
    const WaveFormatBlock from = pcmBlock(16, 1, 22050);
    const WaveFormatBlock to = pcmBlock(8, 2, 32000);
    // Pieces of 1 and 3 bytes split 16-bit samples, so a partial sample has to be carried into the
    // next call.
    EXPECT_TRUE(convertAll(from, to, in, {1, 3, 4096, 999, 2}) == convertAll(from, to, in));
}

TEST_F(AcmConverterTest, UnusedBytesOfAFullInputAreConvertedAheadOfTheNextOnes) {
    // The caller fills the whole input on every call after an odd first one,
    // so each call leaves part of a block behind; it must not be overwritten
    // by the next call's bytes.
    const Fixture ms = loadFixture("acm_msadpcm_8k_stereo.wav");
    const WaveFormatBlock pcm = pcmBlock(16, 2, 8000);
    const int32_t block = ms.format.Format.nBlockAlign;
    // The chain reads from this caller-owned buffer instead of allocating one, since the pointer
    // passed in is not null.
    uint8_t input[1024];
    PAcmConverter chain = CreateAcmConverter(&ms.format, &pcm, input, true, block);
    ASSERT_TRUE(chain);
    EXPECT_FALSE(chain->OwnsInput);
    EXPECT_EQ(chain->Input, input);
    EXPECT_EQ(chain->InputSize, block);
    Bytes out;
    size_t at = 0;
    // After a first piece of block - 5 bytes, each full-block call leaves block - 5 bytes
    // unconverted, so the carry-over happens on every call.
    int32_t piece = block - 5;
    bool sawPending = false;
    while (at < ms.data.size()) {
        const auto n = static_cast<int32_t>(std::min<size_t>(piece, ms.data.size() - at));
        std::memcpy(input, ms.data.data() + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        // A negative result would be a conversion error.
        ASSERT_GE(ConvertChain(chain.get(), n), 0);
        sawPending |= chain->Pending;
        takeOutput(*chain, out);
        piece = block;
    }
    // Flushing repeats until a call produces nothing, as output may arrive over several calls.
    while (ConvertChainEnd(chain.get(), 0) > 0)
        takeOutput(*chain, out);
    EXPECT_TRUE(sawPending);
    // Equality with the reference decode shows no pending byte was lost or overwritten by the next
    // piece.
    EXPECT_TRUE(asSamples(out) == referenceSamples("acm_msadpcm_8k_stereo.s16"));
}

TEST_F(AcmConverterTest, BytesBeyondInputSizeAreIgnored) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(8, 1, 8000);
    PAcmConverter chain = CreateAcmConverter(&from, &to, nullptr, true, 101);
    ASSERT_TRUE(chain);
    // 101 bytes are rounded down to whole 2-byte frames of 16-bit mono.
    EXPECT_EQ(chain->InputSize, 100);
    // A count above InputSize is clamped to it: 100 input bytes become 50 samples of one byte
    // each.
    EXPECT_EQ(ConvertChain(chain.get(), 1000), 50);
    // A negative count converts nothing and reports 0, not an error.
    EXPECT_EQ(ConvertChain(chain.get(), -5), 0);
}

TEST_F(AcmConverterTest, StarvedWhenAStepTakesInputWithoutOutput) {
    const Fixture mp3 = loadFixture("acm_mp3_16k_stereo.wav");
    const WaveFormatBlock pcm = pcmBlock(16, 2, 16000);
    PAcmConverter chain = CreateAcmConverter(&mp3.format, &pcm, nullptr, true, 4096);
    ASSERT_TRUE(chain);
    std::memcpy(chain->Input, mp3.data.data(), 40);
    // Forty bytes of MP3 are taken in but yield no samples yet.
    EXPECT_EQ(ConvertChain(chain.get(), 40), 0);
    EXPECT_TRUE(chain->Starved);
    // The step took the bytes in, so none are left pending; only starvation is reported.
    EXPECT_FALSE(chain->Pending);
}

TEST_F(AcmConverterTest, EndOfDataFlushesWhatTheResamplerHoldsBack) {
    const Bytes in = sine16(1, 8000, 800);
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(16, 1, 44100);
    PAcmConverter chain = CreateAcmConverter(&from, &to, nullptr, false, 4096);
    ASSERT_TRUE(chain);
    std::memcpy(chain->Input, in.data(), in.size());
    // 800 frames at 8000 Hz is 0.1 s, which should become 4410 frames at 44100 Hz.
    const int32_t before = ConvertChain(chain.get(), static_cast<int32_t>(in.size()));
    ASSERT_GE(before, 0);
    // Some of the output is held back until the end of the data, so the first call gives fewer
    // than 4410 frames' bytes.
    EXPECT_LT(before, 4410 * 2);
    Bytes out;
    takeOutput(*chain, out);
    while (ConvertChainEnd(chain.get(), 0) > 0)
        takeOutput(*chain, out);
    // The flushed output brings the total to about 4410 frames, within two.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 4410.0, 2.0);
}

TEST_F(AcmConverterTest, DroppedOutputIsNotReadAgain) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(16, 2, 8000);
    PAcmConverter chain = CreateAcmConverter(&from, &to, nullptr, true, 64);
    ASSERT_TRUE(chain);
    // Mono to stereo doubles the 64 input bytes.
    EXPECT_EQ(ConvertChain(chain.get(), 64), 128);
    // Consumed moves only when the reader takes output or the output is dropped.
    EXPECT_EQ(chain->Consumed, 0);
    DropChainOutput(chain.get());
    // After dropping, Consumed equals Produced, so takeOutput would add nothing.
    EXPECT_EQ(chain->Consumed, chain->Produced);
    FreeAcmConverter(chain);
    // Freeing also resets the caller's pointer.
    EXPECT_EQ(chain, nullptr);
}

TEST_F(AcmConverterTest, ExtensibleRecordOfPlainPcmIsReadAsPcm) {
    const Bytes data = sine16(2, 32000, 300);
    Bytes extra;
    // Two bytes of valid bits plus four of channel mask plus the 16-byte sub-format make the 22
    // extra bytes declared in the record.
    wavetest::put16(extra, 16); // valid bits
    wavetest::put32(extra, 3);  // front left and right
    const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    extra.insert(extra.end(), pcmGuid, pcmGuid + 16);
    // Tag 0xFFFE, 2 channels, 32000 Hz, 128000 bytes a second, 4-byte frames, 16 bits, 22 extra
    // bytes.
    WaveFormatBlock source{{0xFFFE, 2, 32000, 128000, 4, 16, 22}, extra};
    TWaveFormatEx pcm;
    SuggestPCMFormat(&source, pcm);
    // The suggestion is plain 16-bit PCM with no extra bytes.
    EXPECT_EQ(pcm, pcmBlock(16, 2, 32000).Format);
    // Converting to the identical plain format returns the samples unchanged.
    EXPECT_EQ(convertAll(source, pcmBlock(16, 2, 32000), data), data);
    // 300 frames at 32000 Hz become 150 mono samples at 16000 Hz.
    EXPECT_EQ(convertAll(source, pcmBlock(16, 1, 16000), data).size() / 2, size_t{150});

    // The same record around another sub-format (IEEE float) has no route.
    source.Extra[6] = 0x03;
    // Offset 6 of the extra bytes is the first byte after the valid bits and channel mask.
    SuggestPCMFormat(&source, pcm);
    EXPECT_EQ(pcm.wFormatTag, 0);
}

// ---- without a usable manager ----

TEST_F(AcmConverterTest, MissingManagerReportsEveryConversionAsImpossible) {
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    const WaveFormatBlock pcm = pcmBlock(16, 1, 22050);
    // The scope's settings stay in effect until the end of the test; TearDown then binds the
    // manager again.
    AcmInstallScope absent(false, 0);
    EXPECT_FALSE(LoadAcmLibrary());
    // The status text is the message string numbered 21.
    EXPECT_EQ(AcmStatusText(), LoadMMString(21));
    EXPECT_FALSE(CanConvert(&ima.format, &pcm, true));
    EXPECT_EQ(CreateAcmConverter(&ima.format, &pcm, nullptr, true, 4096), nullptr);
    TWaveFormatEx suggestion;
    SuggestPCMFormat(&ima.format, suggestion);
    EXPECT_EQ(suggestion.wFormatTag, 0);
    // A PCM format is still its own suggestion.
    SuggestPCMFormat(&pcm, suggestion);
    // PCM needs no driver to be its own suggestion, even without a manager.
    EXPECT_EQ(suggestion, pcm.Format);
}

TEST_F(AcmConverterTest, OldManagerIsRefusedWithItsVersionInTheMessage) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(8, 1, 8000);
    // The chain is made while the manager is bound normally and lives through the install scope
    // below.
    PAcmConverter chain = CreateAcmConverter(&from, &to, nullptr, true, 64);
    ASSERT_TRUE(chain);
    {
        AcmInstallScope old(true, 0x01050000);
        EXPECT_FALSE(LoadAcmLibrary());
        const std::string text = AcmStatusText();
        EXPECT_NE(text.find("The version installed on this system is Version 1.05. Most"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(CanConvert(&from, &to, true));
        // Without a usable manager, an existing chain reports an error instead of converting.
        EXPECT_EQ(ConvertChain(chain.get(), 64), -1);
    }
    // With the scope gone, binding succeeds again and the status text is empty.
    EXPECT_TRUE(LoadAcmLibrary());
    EXPECT_EQ(AcmStatusText(), "");
    // The same chain converts again without being recreated: 64 bytes of 16-bit input become 32.
    EXPECT_EQ(ConvertChain(chain.get(), 64), 32);
}

TEST_F(AcmConverterTest, ReleasedManagerConvertsNothingUntilBoundAgain) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(8, 1, 8000);
    // After the release, even a plain PCM conversion reports no route.
    FreeAcmLibrary();
    EXPECT_FALSE(CanConvert(&from, &to, true));
    EXPECT_TRUE(LoadAcmLibrary());
    EXPECT_TRUE(CanConvert(&from, &to, true));
}

} // namespace
