// The encoder exports: defaults, the acceptance rules of the set calls, the
// granule buffering and the flush, bad arguments and the stream they make.
#include "codec/tests/test_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

namespace kodra::testing {
namespace {

// Fixture holding at most one encoder handle. EncClose returns 1 when it closes a handle, and
// TearDown expects that for whatever is left open.
class KodraEncoder : public KodraTest {
protected:
    void TearDown() override {
        if (m_encoder) {
            EXPECT_EQ(lib().EncClose(m_encoder), 1);
        }
    }
    // The old handle is closed first. If EncOpen returns null the field becomes null, so TearDown
    // then closes nothing.
    void* open(int rate, int channels, int quality) {
        if (m_encoder) {
            lib().EncClose(m_encoder);
        }
        m_encoder = lib().EncOpen(rate, channels, quality);
        return m_encoder;
    }
    // Dereferences the pointer from EncGetCurrentConfiguration, so it needs an open encoder; a
    // null handle gives a null pointer, as checked below.
    const EncoderConfiguration& config() { return *lib().EncGetCurrentConfiguration(m_encoder); }
    // Changes the current configuration and sets it; the set call's result.
    template <typename Change> int32_t configure(Change change) {
        // Starting from a copy of the current configuration means a change touches only the fields
        // the lambda sets. EncSetConfiguration returns 1 when it accepts and 0 when it refuses.
        EncoderConfiguration c = config();
        change(c);
        return lib().EncSetConfiguration(m_encoder, &c);
    }
    int32_t setFormat(int rate, int channels, int bitRate) {
        const OutputFormat format{rate, channels, bitRate};
        return lib().EncSetOutputFormat(m_encoder, &format);
    }
    // The frames of one second of programme in the encoder's input format.
    std::vector<FrameHeader> encodedFrames(int rate, int channels, double seconds = 1.0) {
        // The encoded bytes are split into frame headers, so each test can check the rate,
        // channels and bit rate of every frame.
        const std::vector<uint8_t> stream =
            encodeAll(lib(), m_encoder, programme(rate, channels, seconds));
        return framesOf(stream);
    }

    void* m_encoder = nullptr;
};

TEST_F(KodraEncoder, DefaultBitRateFollowsTheInputRateAndChannels) {
    // The default halves for one channel: 128 kbit/s for 44.1 kHz stereo and 64 kbit/s for mono.
    // Lower rates get lower defaults, down to 8 kbit/s at 8 kHz.
    const struct {
        int rate, channels, bitRate;
    } cases[] = {{44100, 2, 128000}, {48000, 2, 128000}, {44100, 1, 64000},
                 {32000, 2, 96000},  {22050, 1, 32000},  {24000, 2, 64000},
                 {16000, 1, 24000},  {11025, 1, 16000},  {8000, 1, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_NE(open(c.rate, c.channels, 0), nullptr);
        const std::vector<FrameHeader> frames = encodedFrames(c.rate, c.channels);
        ASSERT_FALSE(frames.empty());
        for (const FrameHeader& f : frames) {
            EXPECT_EQ(f.bitRate, c.bitRate);
            EXPECT_EQ(f.sampleRate, c.rate);
            EXPECT_EQ(f.channels, c.channels);
        }
    }
}

TEST_F(KodraEncoder, InputRateWithoutDefaultBitRateStillEncodes) {
    // 11000 Hz is not a Layer III sample rate and has no row above, yet the encoder must still
    // produce Layer III frames.
    ASSERT_NE(open(11000, 1, 0), nullptr);
    const std::vector<FrameHeader> frames = encodedFrames(11000, 1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().layer, 3);
}

TEST_F(KodraEncoder, OpenStartsWithTheDocumentedConfiguration) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    const EncoderConfiguration& c = config();
    const int32_t words[] = {c.InputFormat, c.StereoMode,  c.OptionWord2, c.OptionWord3,
                             c.OptionWord4, c.OptionWord5, c.VbrQuality,  c.HeaderBit0,
                             c.HeaderBit1,  c.HeaderBit2};
    // The ten words are checked in the order listed above: input format 0, stereo mode 0, option
    // words 2 to 4 set to 1, option word 5 and the VBR quality at 0, and all three header bits
    // clear.
    const int32_t expected[] = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
    }
    // Written back by the engine at start: the low-pass it uses and its delay.
    EXPECT_GT(c.LowpassFrequency, 10000.0f);
    EXPECT_LE(c.LowpassFrequency, 22050.0f);
    EXPECT_GT(c.EncoderDelay, 0);
}

TEST_F(KodraEncoder, OpenRefusesArgumentsNoEngineCanServe) {
    const struct {
        int rate, channels, quality;
    } cases[] = {{0, 2, 0},      {-44100, 2, 0}, {44100, 0, 0}, {44100, 3, 0},
                 {44100, -1, 0}, {44100, 2, 3},  {44100, 2, -1}};
    // Each row breaks one limit: a rate that is not positive, channels outside 1 and 2, or a
    // quality outside 0 to 2.
    for (const auto& c : cases) {
        void* handle = lib().EncOpen(c.rate, c.channels, c.quality);
        EXPECT_EQ(handle, nullptr) << c.rate << " " << c.channels << " " << c.quality;
        // EncClose takes null and returns 0, so this only does something if an open wrongly
        // returned a handle.
        lib().EncClose(handle);
    }
}

TEST_F(KodraEncoder, NullHandleGivesTheDocumentedResults) {
    int32_t consumed = 7;
    uint8_t out[8192];
    const int16_t in[4] = {};
    const OutputFormat format{44100, 2, 128000};
    const EncoderConfiguration configuration{};
    // A null handle gives 0 from close and from both set calls, -1 from encode, and null from both
    // getters.
    EXPECT_EQ(lib().EncClose(nullptr), 0);
    EXPECT_EQ(lib().EncEncode(nullptr, in, sizeof in, &consumed, out, sizeof out), -1);
    EXPECT_EQ(lib().EncGetCurrentConfiguration(nullptr), nullptr);
    EXPECT_EQ(lib().EncGetSupportedFormatList(nullptr), nullptr);
    EXPECT_EQ(lib().EncSetOutputFormat(nullptr, &format), 0);
    EXPECT_EQ(lib().EncSetConfiguration(nullptr, &configuration), 0);
}

TEST_F(KodraEncoder, BadPointersAndLengthsAreRefusedWithoutACrash) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    int32_t consumed = 7;
    uint8_t out[8192];
    const int16_t in[64] = {};
    // A null consumed pointer, null input with a nonzero length and a negative length all return
    // -1. The second of these still sets consumed to 0, replacing the 7.
    EXPECT_EQ(lib().EncEncode(m_encoder, in, sizeof in, nullptr, out, sizeof out), -1);
    EXPECT_EQ(lib().EncEncode(m_encoder, nullptr, 128, &consumed, out, sizeof out), -1);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(lib().EncEncode(m_encoder, in, -2, &consumed, out, sizeof out), -1);
    EXPECT_EQ(lib().EncSetOutputFormat(m_encoder, nullptr), 0);
    EXPECT_EQ(lib().EncSetConfiguration(m_encoder, nullptr), 0);
    // A handle that is not an encoder (a decoder's) is refused too.
    void* decoder = nullptr;
    ASSERT_EQ(lib().DecOpen(&decoder, 0, 0, 0), KODRA_SUCCESS);
    EXPECT_EQ(lib().EncEncode(decoder, in, sizeof in, &consumed, out, sizeof out), -1);
    // EncClose refuses a decoder handle with 0 and leaves it open, so DecClose still succeeds.
    EXPECT_EQ(lib().EncClose(decoder), 0);
    EXPECT_EQ(lib().DecClose(decoder), KODRA_SUCCESS);
}

TEST_F(KodraEncoder, PartialGranuleIsTakenWholeAndNothingIsEncodedYet) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    const std::vector<int16_t> pcm = programme(44100, 2, 0.1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    // A buffer below the minimum shows exactly when a granule is due: calls
    // that only collect input succeed, the one that completes 1152 samples
    // (2304 bytes) fails.
    uint8_t small[100];
    int32_t consumed = -1;
    // The first two calls collect 2000 bytes. The third takes only 304 of its 1000, which
    // completes 2304, and fails because 100 bytes cannot hold the encoded granule.
    EXPECT_EQ(lib().EncEncode(m_encoder, bytes, 1000, &consumed, small, sizeof small), 0);
    EXPECT_EQ(consumed, 1000);
    EXPECT_EQ(lib().EncEncode(m_encoder, bytes + 1000, 1000, &consumed, small, sizeof small), 0);
    EXPECT_EQ(consumed, 1000);
    EXPECT_EQ(lib().EncEncode(m_encoder, bytes + 2000, 1000, &consumed, small, sizeof small), -1);
    EXPECT_EQ(consumed, 304);
    // The full granule waits for a big enough buffer and is encoded before
    // any more input is taken; nothing is lost.
    std::vector<uint8_t> out(8192);
    // The bigger buffer lets the held granule be encoded, and the check allows any byte count from
    // 0 up. Nothing is consumed, because input is taken only once the pending granule is out.
    EXPECT_GE(lib().EncEncode(m_encoder, bytes + 2304, 1000, &consumed, out.data(), 8192), 0);
    EXPECT_EQ(consumed, 0);
    // With the queue empty again, the next 1000 bytes stay below a granule, so all of them are
    // taken and nothing is written.
    EXPECT_EQ(lib().EncEncode(m_encoder, bytes + 2304, 1000, &consumed, out.data(), 8192), 0);
    EXPECT_EQ(consumed, 1000);
}

TEST_F(KodraEncoder, OutputBufferBelowTheMinimumFailsEveryGranule) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        const std::vector<int16_t> pcm = programme(44100, 2, 0.2);
        uint8_t out[7919];
        int32_t consumed = 0;
        std::size_t offset = 0;
        int failures = 0;
        for (int call = 0; call < 20; ++call) {
            // offset counts bytes, while the pointer steps in 16-bit samples, so it advances
            // offset / 2 samples. For example, 4608 bytes taken move it 2304 samples.
            const int32_t n = lib().EncEncode(m_encoder, pcm.data() + offset / 2, 4608, &consumed,
                                              out, sizeof out);
            // A call that only collects input returns 0, and one whose granule cannot be written
            // returns a negative value. Nothing positive may appear with this buffer.
            EXPECT_LE(n, 0);
            failures += n < 0 ? 1 : 0;
            offset += static_cast<std::size_t>(consumed);
        }
        EXPECT_GT(failures, 0);
        // The flush needs the same room.
        EXPECT_EQ(lib().EncEncode(m_encoder, out, 0, &consumed, out, sizeof out), -1);
    }
}

TEST_F(KodraEncoder, FlushReturnsTheRemainingFramesThenZero) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        const std::vector<int16_t> pcm = programme(44100, 2, 0.5);
        const std::vector<uint8_t> stream = encodeAll(lib(), m_encoder, pcm);
        // Every input sample, the encoder's delay and the decoder's delay (529
        // samples) fit in the frames written.
        const std::vector<FrameHeader> frames = framesOf(stream);
        // Each MPEG-1 frame carries 1152 samples per channel, and pcm.size() / 2 is the
        // per-channel count of this stereo input. With 0.5 s that is 22050, so at most 22050 + 4 ×
        // 1152 = 26658 samples (23 frames), and at least 22050 + delay + 529.
        const std::size_t samples = frames.size() * 1152;
        EXPECT_GE(samples, pcm.size() / 2 + static_cast<std::size_t>(config().EncoderDelay) + 529);
        EXPECT_LE(samples, pcm.size() / 2 + 4 * 1152);
        // Once flushed, the encoder stays ended: input is no longer taken.
        uint8_t out[8192];
        int32_t consumed = -1;
        // A zero-length call after the flush returns 0 instead of more frames, and fresh input is
        // refused with 0 taken.
        EXPECT_EQ(lib().EncEncode(m_encoder, out, 0, &consumed, out, sizeof out), 0);
        EXPECT_EQ(lib().EncEncode(m_encoder, pcm.data(), 400, &consumed, out, sizeof out), 0);
        EXPECT_EQ(consumed, 0);
    }
}

TEST_F(KodraEncoder, StreamDoesNotDependOnHowTheInputIsCutUp) {
    const std::vector<int16_t> pcm = programme(44100, 2, 0.6);
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        // The two runs differ only in the last two arguments of encodeAll, so the streams must
        // match byte for byte however those arguments split the work.
        const std::vector<uint8_t> whole = encodeAll(lib(), m_encoder, pcm, 1 << 20, 1 << 16);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        const std::vector<uint8_t> pieces = encodeAll(lib(), m_encoder, pcm, 998, 8192);
        EXPECT_EQ(whole, pieces);
    }
}

TEST_F(KodraEncoder, FloatInputMakesTheSameStreamAsSixteenBitInput) {
    const std::vector<int16_t> pcm = programme(44100, 2, 0.5);
    // The floats keep the 16-bit scale, so 12000 stays 12000.0. Input format 1 must therefore read
    // floats on that scale, not within ±1, to give an identical stream.
    std::vector<float> floats(pcm.begin(), pcm.end());
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        const std::vector<uint8_t> fromShorts = encodeAll(lib(), m_encoder, pcm);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        ASSERT_EQ(configure([](EncoderConfiguration& c) { c.InputFormat = 1; }), 1);
        // The length is given in bytes, four per float.
        const std::vector<uint8_t> fromFloats =
            encodeAll(lib(), m_encoder, floats.data(), floats.size() * 4);
        EXPECT_EQ(fromShorts, fromFloats);
    }
}

TEST_F(KodraEncoder, OutputFormatAcceptanceRules) {
    const struct {
        int inRate, inChannels, quality;
        OutputFormat format;
        int accepted;
    } cases[] = {
        {44100, 2, 0, {48000, 2, 128000}, 0}, // above the input rate
        {44100, 2, 0, {22050, 2, 64000}, 1},  // ratio 2: behind our resampler
        {44100, 2, 0, {22050, 1, 32000}, 1},  // and mixed down to mono
        {44100, 2, 0, {32000, 2, 96000}, 1},  // no simple ratio: converting engine
        {48000, 2, 0, {32000, 2, 96000}, 1},  // 2 x 48000 = 3 x 32000
        {48000, 2, 0, {8000, 1, 8000}, 1},    // ratio 6
        {44100, 2, 0, {44100, 1, 64000}, 1},
        {44100, 2, 1, {44100, 2, 320000}, 1},
        {44100, 2, 2, {22050, 2, 64000}, 1},
        {44100, 2, 0, {44100, 2, 0}, 1},     // bit rate left to the engine
        {44100, 1, 0, {44100, 2, 64000}, 0}, // more channels than the input
        {44100, 2, 0, {44100, 3, 128000}, 0},
        {44100, 2, 0, {44100, -1, 128000}, 0},
        {44100, 2, 0, {40000, 2, 128000}, 0}, // not a Layer III rate
        {44100, 2, 0, {44100, 2, -128000}, 0},
        {44100, 2, 0, {44100, 2, 100000}, 0}, // no MPEG-1 Layer III bit rate
        {44100, 2, 0, {22050, 2, 192000}, 0}, // above the MPEG-2 table's 160 kbit/s
        {44100, 2, 0, {22050, 2, 160000}, 1},
        {44100, 2, 0, {32000, 2, 320000}, 1},
        {44100, 2, 0, {32000, 2, 8000}, 0},   // MPEG-2's lowest, not MPEG-1's
        {22050, 1, 0, {22050, 1, 8000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.inRate << "/" << c.inChannels << " q" << c.quality << " -> "
                     << c.format.SampleRate << "/" << c.format.Channels << "/" << c.format.BitRate);
        ASSERT_NE(open(c.inRate, c.inChannels, c.quality), nullptr);
        EXPECT_EQ(lib().EncSetOutputFormat(m_encoder, &c.format), c.accepted);
        // Accepted or not, the encoder makes a stream of the format in force.
        const std::vector<FrameHeader> frames = encodedFrames(c.inRate, c.inChannels, 0.5);
        ASSERT_FALSE(frames.empty());
        // A refused format leaves the input's own rate and channels in force, and the frames must
        // show that.
        const int rate = c.accepted ? c.format.SampleRate : c.inRate;
        const int channels = c.accepted ? c.format.Channels : c.inChannels;
        EXPECT_EQ(frames.front().sampleRate, rate);
        EXPECT_EQ(frames.front().channels, channels);
        // A bit rate of 0 leaves the choice to the engine, so a bit rate is compared only when it
        // was accepted and is nonzero.
        if (c.accepted && c.format.BitRate > 0) {
            EXPECT_EQ(frames.front().bitRate, c.format.BitRate);
        }
    }
}

// The engine would round a bit rate it does not know to a near one; a
// refused format leaves the one set before in force.
TEST_F(KodraEncoder, RefusedBitRateKeepsTheEarlierFormat) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    // The accepted 22050 Hz mono format at 48 kbit/s must survive both refused calls, whose 100
    // kbit/s is in neither bit rate table.
    ASSERT_EQ(setFormat(22050, 1, 48000), 1);
    EXPECT_EQ(setFormat(22050, 1, 100000), 0);
    EXPECT_EQ(setFormat(44100, 2, 100000), 0);
    // The input is still 44.1 kHz stereo, yet the frames must carry the format that was set first.
    const std::vector<FrameHeader> frames = encodedFrames(44100, 2, 0.5);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().sampleRate, 22050);
    EXPECT_EQ(frames.front().channels, 1);
    EXPECT_EQ(frames.front().bitRate, 48000);
}

TEST_F(KodraEncoder, BitRateAloneLetsTheEngineChooseRateAndChannels) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    // Zero rate and zero channels leave both to the engine. The frames keep two channels and a
    // rate no higher than the input's.
    ASSERT_EQ(setFormat(0, 0, 64000), 1);
    std::vector<FrameHeader> frames = encodedFrames(44100, 2, 0.5);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().bitRate, 64000);
    EXPECT_EQ(frames.front().channels, 2);
    EXPECT_LE(frames.front().sampleRate, 44100);

    EXPECT_EQ(setFormat(0, 2, 12345), 0) << "not a Layer III bit rate";
    // 999000 is far above 320 kbit/s, the highest Layer III bit rate.
    EXPECT_EQ(setFormat(0, 2, 999000), 0);
}

TEST_F(KodraEncoder, BitRateAloneRetriesWithOneChannelOnlyWhenWordFourAllowsIt) {
    ASSERT_NE(open(44100, 1, 0), nullptr);
    ASSERT_EQ(configure([](EncoderConfiguration& c) { c.OptionWord4 = 0; }), 1);
    // With option word 4 at 0, asking for two channels from a mono input is simply refused. With
    // it at 1, the same call is accepted and gives one channel, as the frames show.
    EXPECT_EQ(setFormat(0, 2, 64000), 0);
    ASSERT_EQ(configure([](EncoderConfiguration& c) { c.OptionWord4 = 1; }), 1);
    EXPECT_EQ(setFormat(0, 2, 64000), 1);
    const std::vector<FrameHeader> frames = encodedFrames(44100, 1, 0.5);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().channels, 1);
    EXPECT_EQ(frames.front().bitRate, 64000);
}

TEST_F(KodraEncoder, SettingTheOutputFormatClearsVbrAndWritesBackLowpassAndDelay) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    ASSERT_EQ(configure([](EncoderConfiguration& c) { c.VbrQuality = 60; }), 1);
    // Setting a format resets the VBR quality to 0 and writes back a positive delay and a low-pass
    // no higher than 11025 Hz, half of the new 22050 Hz rate.
    ASSERT_EQ(setFormat(22050, 2, 64000), 1);
    EXPECT_EQ(config().VbrQuality, 0);
    EXPECT_GT(config().LowpassFrequency, 0.0f);
    EXPECT_LE(config().LowpassFrequency, 11025.0f);
    EXPECT_GT(config().EncoderDelay, 0);
}

TEST_F(KodraEncoder, RefusedConfigurationChangesNothing) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    EncoderConfiguration before = config();
    const struct {
        const char* what;
        void (*change)(EncoderConfiguration&);
    } cases[] = {
        {"VBR quality 101", [](EncoderConfiguration& c) { c.VbrQuality = 101; }},
        {"negative VBR quality", [](EncoderConfiguration& c) { c.VbrQuality = -1; }},
        {"input format 2", [](EncoderConfiguration& c) { c.InputFormat = 2; }},
        {"input format -1", [](EncoderConfiguration& c) { c.InputFormat = -1; }},
        {"stereo mode 3", [](EncoderConfiguration& c) { c.StereoMode = 3; }},
        {"low-pass above half the output rate",
         [](EncoderConfiguration& c) { c.LowpassFrequency = 22051.0f; }},
    };
    for (const auto& c : cases) {
        EncoderConfiguration changed = before;
        c.change(changed);
        EXPECT_EQ(lib().EncSetConfiguration(m_encoder, &changed), 0) << c.what;
        // memcmp over the whole structure shows that not a single byte of the current
        // configuration changed after a refusal.
        EXPECT_EQ(std::memcmp(&config(), &before, sizeof before), 0) << c.what;
    }
    // The low-pass limit follows the output rate in force.
    ASSERT_EQ(setFormat(22050, 2, 64000), 1);
    before = config();
    before.LowpassFrequency = 12000.0f;
    EXPECT_EQ(lib().EncSetConfiguration(m_encoder, &before), 0);
    before.LowpassFrequency = 11025.0f;
    EXPECT_EQ(lib().EncSetConfiguration(m_encoder, &before), 1);
}

TEST_F(KodraEncoder, VbrMakesVaryingBitRatesAtTheInputFormat) {
    ASSERT_NE(open(44100, 2, 1), nullptr);
    // The 22050 Hz mono format is set first, yet the VBR frames below must come out at the 44.1
    // kHz stereo input format.
    ASSERT_EQ(setFormat(22050, 1, 32000), 1);
    ASSERT_EQ(configure([](EncoderConfiguration& c) {
                  c.VbrQuality = 80;
                  c.LowpassFrequency = 0.0f;
              }),
              1);
    EXPECT_EQ(config().VbrQuality, 80);
    const std::vector<FrameHeader> frames = encodedFrames(44100, 2, 2.0);
    std::set<int> bitRates;
    for (const FrameHeader& f : frames) {
        EXPECT_EQ(f.sampleRate, 44100);
        EXPECT_EQ(f.channels, 2);
        bitRates.insert(f.bitRate);
    }
    // More than two distinct bit rates across two seconds shows that the rate varies from frame to
    // frame.
    EXPECT_GT(bitRates.size(), 2u);
}

TEST_F(KodraEncoder, VbrBelowSixteenKilohertzFailsAndKeepsTheEncoderWorking) {
    ASSERT_NE(open(11025, 1, 0), nullptr);
    // The refusal leaves VBR off, and the encoder still makes frames at 16 kbit/s, the default for
    // 11025 Hz mono in the first test.
    EXPECT_EQ(configure([](EncoderConfiguration& c) { c.VbrQuality = 50; }), 0);
    EXPECT_EQ(config().VbrQuality, 0);
    const std::vector<FrameHeader> frames = encodedFrames(11025, 1, 0.5);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().bitRate, 16000);
}

TEST_F(KodraEncoder, ChannelModeAndHeaderBitsReachEveryFrame) {
    const struct {
        int stereoMode, bit0, bit1, bit2;
        int modeBits;
    } cases[] = {
        {0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}, {2, 0, 1, 0, 2}, {0, 0, 0, 1, 0}, {1, 1, 1, 1, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << k.stereoMode << " bits " << k.bit0 << k.bit1 << k.bit2);
        ASSERT_NE(open(44100, 2, 0), nullptr);
        ASSERT_EQ(configure([&k](EncoderConfiguration& c) {
                      c.StereoMode = k.stereoMode;
                      c.HeaderBit0 = k.bit0;
                      c.HeaderBit1 = k.bit1;
                      c.HeaderBit2 = k.bit2;
                  }),
                  1);
        const std::vector<FrameHeader> frames = encodedFrames(44100, 2, 0.5);
        ASSERT_FALSE(frames.empty());
        for (const FrameHeader& f : frames) {
            EXPECT_EQ(f.modeBits, k.modeBits);
            EXPECT_EQ(f.copyright, k.bit0 != 0);
            EXPECT_EQ(f.original, k.bit1 != 0);
            EXPECT_EQ(f.protectedByCrc, k.bit2 != 0);
        }
    }
}

TEST_F(KodraEncoder, SupportedFormatsAreAllMakeableFromTheInput) {
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        ASSERT_NE(open(44100, 2, quality), nullptr);
        const SupportedFormatList* list = lib().EncGetSupportedFormatList(m_encoder);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->Count, 0);
        ASSERT_LE(list->Count, 64);
        // The first entry is the input's own rate and channels at 320 kbit/s, the highest MPEG-1
        // Layer III bit rate.
        EXPECT_EQ(list->Formats[0].SampleRate, 44100);
        EXPECT_EQ(list->Formats[0].Channels, 2);
        EXPECT_EQ(list->Formats[0].BitRate, 320000);
        for (int i = 0; i < list->Count; ++i) {
            const OutputFormat f = list->Formats[i];
            EXPECT_LE(f.SampleRate, 44100);
            EXPECT_GE(f.Channels, 1);
            EXPECT_LE(f.Channels, 2);
            // Each listed format is set in turn on the same encoder, so every one must be accepted
            // whatever was set before it.
            EXPECT_EQ(lib().EncSetOutputFormat(m_encoder, &f), 1)
                << f.SampleRate << "/" << f.Channels << "/" << f.BitRate;
        }
    }
    // A mono 8 kHz input offers its rate only, in one channel.
    ASSERT_NE(open(8000, 1, 0), nullptr);
    const SupportedFormatList* list = lib().EncGetSupportedFormatList(m_encoder);
    ASSERT_NE(list, nullptr);
    // 8 kHz output uses the MPEG-2 low-rate bit rate table, whose 8 to 160 kbit/s range holds 14
    // rates, matching this count.
    EXPECT_EQ(list->Count, 14);
    for (int i = 0; i < list->Count; ++i) {
        EXPECT_EQ(list->Formats[i].SampleRate, 8000);
        EXPECT_EQ(list->Formats[i].Channels, 1);
    }
}

// Where a click comes out of the decoder tells the delay of the whole chain:
// the encoder's reported delay plus the decoder's fixed 529 samples.
TEST_F(KodraEncoder, ReportedDelayMatchesWhereTheAudioComesOut) {
    const struct {
        int quality, rate, channels, bitRate;
    } cases[] = {{0, 44100, 2, 128000}, {1, 44100, 2, 128000}, {0, 22050, 2, 64000},
                 {0, 22050, 1, 32000},  {1, 32000, 2, 96000},  {2, 22050, 2, 64000},
                 {1, 44100, 2, 64000},  {0, 44100, 1, 64000}};
    const std::size_t at = 20000;
    const std::vector<int16_t> pcm = click(2, 44100, at);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "q" << c.quality << " " << c.rate << "/" << c.channels);
        ASSERT_NE(open(44100, 2, c.quality), nullptr);
        // Each case sets its own output format on a 44.1 kHz stereo encoder, so the delay read
        // afterwards is the one for that format.
        ASSERT_EQ(setFormat(c.rate, c.channels, c.bitRate), 1);
        const std::vector<uint8_t> stream = encodeAll(lib(), m_encoder, pcm);
        void* decoder = nullptr;
        ASSERT_EQ(lib().DecOpen(&decoder, 0, 0, 0), KODRA_SUCCESS);
        const DecodeResult decoded = decodeAll(lib(), decoder, stream);
        lib().DecClose(decoder);
        std::vector<int16_t> samples(decoded.pcm.size() / 2);
        std::memcpy(samples.data(), decoded.pcm.data(), samples.size() * 2);
        // The click sits at input frame 20000. At 22050 Hz output it is therefore expected at
        // 10000 + EncoderDelay + 529, and at 32000 Hz near 14512 + EncoderDelay + 529.
        const double expected =
            static_cast<double>(at) * c.rate / 44100.0 + config().EncoderDelay + 529;
        EXPECT_NEAR(static_cast<double>(peakFrame(samples, c.channels)), expected, 2.0);
    }
}

TEST_F(KodraEncoder, LowpassRemovesWhatLiesAboveIt) {
    const int rate = 44100;
    // rate × 2 interleaved samples make one second of stereo.
    std::vector<int16_t> tone(rate * 2);
    for (std::size_t i = 0; i < tone.size() / 2; ++i) {
        // A 12 kHz sine of amplitude 8000 goes to both channels, well above the 8 kHz low-pass
        // tried below.
        const auto v =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 12000.0 * i / rate));
        tone[2 * i] = v;
        tone[2 * i + 1] = v;
    }
    auto decodedEnergy = [&](float lowpass) {
        EXPECT_NE(open(rate, 2, 0), nullptr);
        EXPECT_EQ(configure([lowpass](EncoderConfiguration& c) { c.LowpassFrequency = lowpass; }),
                  1);
        // With a low-pass of 0 the value written back is not compared; a value that was set must
        // come back within 1000 Hz.
        if (lowpass > 0.0f) {
            EXPECT_NEAR(config().LowpassFrequency, lowpass, 1000.0f);
        }
        void* decoder = nullptr;
        EXPECT_EQ(lib().DecOpen(&decoder, 0, 0, 0), KODRA_SUCCESS);
        const DecodeResult decoded = decodeAll(lib(), decoder, encodeAll(lib(), m_encoder, tone));
        lib().DecClose(decoder);
        double energy = 0.0;
        // Stepping two bytes at a time reads every 16-bit sample of both channels, and memcpy
        // avoids reading through a misaligned pointer.
        for (std::size_t i = 0; i + 1 < decoded.pcm.size(); i += 2) {
            int16_t s;
            std::memcpy(&s, &decoded.pcm[i], 2);
            energy += static_cast<double>(s) * s;
        }
        return energy;
    };
    const double unfiltered = decodedEnergy(0.0f);
    const double filtered = decodedEnergy(8000.0f);
    // With the 8 kHz low-pass, the tone must keep less than 1 % of the energy it has with a
    // low-pass of 0.
    EXPECT_LT(filtered * 100.0, unfiltered);
}

TEST_F(KodraEncoder, MixedDownMonoKeepsHalfOfAOneSidedSignal) {
    ASSERT_NE(open(44100, 2, 0), nullptr);
    ASSERT_EQ(setFormat(22050, 1, 32000), 1);
    std::vector<int16_t> pcm(44100 * 2, 0);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        // Only the left channel carries a 440 Hz sine of amplitude 10000; the right channel stays
        // 0.
        pcm[2 * i] =
            static_cast<int16_t>(10000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 44100));
    }
    void* decoder = nullptr;
    ASSERT_EQ(lib().DecOpen(&decoder, 0, 0, 0), KODRA_SUCCESS);
    const DecodeResult decoded = decodeAll(lib(), decoder, encodeAll(lib(), m_encoder, pcm));
    lib().DecClose(decoder);
    std::vector<int16_t> samples(decoded.pcm.size() / 2);
    std::memcpy(samples.data(), decoded.pcm.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 20000u);
    double energy = 0.0;
    // Samples 5000 to 15000 of the 22050 Hz mono output leave out both ends of the decoded signal.
    for (std::size_t i = 5000; i < 15000; ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    const double rms = std::sqrt(energy / 10000.0);
    // Mixing to mono halves the one-sided signal to amplitude 5000, and a sine's RMS is its
    // amplitude / √2, about 3536, here allowed within 250.
    EXPECT_NEAR(rms, 5000.0 / std::sqrt(2.0), 250.0);
}

TEST_F(KodraEncoder, OddSampleCountKeepsTheChannelsInOrder) {
    // Mixing down takes pairs only: a lone left sample stays with the caller,
    // who offers it again with the rest, so the pairs never shift.
    ASSERT_NE(open(44100, 2, 0), nullptr);
    ASSERT_EQ(setFormat(22050, 1, 32000), 1);
    const int16_t pcm[5] = {100, 200, 300, 400, 500};
    uint8_t out[8192];
    int32_t consumed = -1;
    // Ten bytes hold five samples. The two whole pairs, 8 bytes, are taken, and the fifth sample
    // is left with the caller.
    EXPECT_EQ(lib().EncEncode(m_encoder, pcm, sizeof pcm, &consumed, out, sizeof out), 0);
    EXPECT_EQ(consumed, 8);
    // A lone 2-byte sample is not a pair, so none of it is taken.
    EXPECT_EQ(lib().EncEncode(m_encoder, pcm, 2, &consumed, out, sizeof out), 0);
    EXPECT_EQ(consumed, 0);
}

} // namespace
} // namespace kodra::testing
