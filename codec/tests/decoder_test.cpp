// The decoder exports: the same samples as the mpg123 command-line decoder
// for streams made by lame, the input ring, too-small buffers, and garbage.
#include "codec/tests/test_audio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kodra::testing {
namespace {

// Fixture holding at most one decoder handle: open() replaces it, and TearDown closes whatever is
// still open and expects that close to succeed.
class KodraDecoder : public KodraTest {
protected:
    void TearDown() override {
        if (m_decoder) {
            EXPECT_EQ(lib().DecClose(m_decoder), KODRA_SUCCESS);
        }
    }
    uint32_t open(int quality = 0, int resolution = 0, int downMix = 0) {
        if (m_decoder) {
            // Clearing the field here keeps TearDown from closing the old handle a second time,
            // even if the next open fails.
            lib().DecClose(m_decoder);
            m_decoder = nullptr;
        }
        return lib().DecOpen(&m_decoder, quality, resolution, downMix);
    }
    // A stream made by the lame command-line encoder from programme audio.
    std::vector<uint8_t> lameStream(int rate, int channels, int kbps, double seconds = 2.0) {
        const auto folder = workFolder();
        writeWav(folder / "in.wav", programme(rate, channels, seconds), rate, channels);
        // lame's -b gives a fixed bit rate, so audio frames differ in size only by the padding
        // byte. A nonzero exit status fails the test, yet the file is still read back.
        EXPECT_EQ(run({"lame", "--quiet", "-b", std::to_string(kbps), (folder / "in.wav").string(),
                       (folder / "lame.mp3").string()}),
                  0);
        return readFile(folder / "lame.mp3");
    }
    // mpg123's own decode of the same stream, frame by frame without trimming.
    std::vector<uint8_t> mpg123Decode(const std::vector<uint8_t>& stream,
                                      const std::vector<std::string>& options) {
        const auto folder = workFolder();
        writeFile(folder / "peer.mp3", stream);
        // --no-gapless keeps the samples that gapless playback would trim at both ends, and -s
        // writes raw samples instead of playing them. Each case's options come after these.
        std::vector<std::string> argv = {"mpg123", "--quiet", "--no-gapless", "-s"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back((folder / "peer.mp3").string());
        EXPECT_EQ(run(argv, folder / "peer.raw"), 0);
        return readFile(folder / "peer.raw");
    }

    void* m_decoder = nullptr;
};

TEST_F(KodraDecoder, DecodesLameStreamsToTheSameSamplesAsMpg123) {
    // Each row pairs the decoder's open settings with the mpg123 options that should give the same
    // bytes: quality 1 and 2 with --2to1 and --4to1, downMix with --mono, and resolution 1 with
    // unsigned 8-bit samples.
    const struct {
        int rate, channels, kbps;
        int quality, resolution, downMix;
        std::vector<std::string> peerOptions;
    } cases[] = {
        {44100, 2, 128, 0, 0, 0, {}},
        {44100, 2, 128, 1, 0, 0, {"--2to1"}},
        {44100, 2, 128, 2, 0, 0, {"--4to1"}},
        {44100, 2, 128, 0, 0, 1, {"--mono"}},
        {44100, 2, 128, 0, 1, 0, {"-e", "u8"}},
        {44100, 2, 128, 1, 1, 1, {"--2to1", "--mono", "-e", "u8"}},
        {22050, 1, 48, 0, 0, 0, {}},
        {32000, 2, 96, 1, 0, 0, {"--2to1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << "/" << c.channels << " q" << c.quality
                                          << " r" << c.resolution << " m" << c.downMix);
        const std::vector<uint8_t> stream = lameStream(c.rate, c.channels, c.kbps);
        const std::vector<uint8_t> expected = mpg123Decode(stream, c.peerOptions);
        ASSERT_EQ(open(c.quality, c.resolution, c.downMix), KODRA_SUCCESS);
        const DecodeResult decoded = decodeAll(lib(), m_decoder, stream, 777);
        EXPECT_TRUE(decoded.reachedEof);
        // Expecting a list that holds only the end-of-stream warning means no call along the way
        // reported an error or a refused frame.
        EXPECT_EQ(decoded.statuses, std::vector<uint32_t>{KODRA_WARNING_EOF});
        ASSERT_FALSE(expected.empty());
        // Comparing sizes first reports a length mismatch on its own. Comparing the buffers inside
        // EXPECT_TRUE keeps a failure from printing both buffers in full.
        EXPECT_EQ(decoded.pcm.size(), expected.size());
        EXPECT_TRUE(decoded.pcm == expected);
    }
}

TEST_F(KodraDecoder, ReducesLowRatesBelowTheDecodersOwnTables) {
    // 8 kHz at half and quarter rate: 288 and 144 samples a frame.
    const std::vector<uint8_t> stream = lameStream(8000, 1, 16, 1.0);
    const std::size_t frames = framesOf(stream).size();
    for (int quality : {1, 2}) {
        ASSERT_EQ(open(quality), KODRA_SUCCESS);
        const DecodeResult decoded = decodeAll(lib(), m_decoder, stream);
        EXPECT_TRUE(decoded.reachedEof);
        // 8 kHz is an MPEG-2.5 rate with 576 samples a frame, and the output is mono 16-bit. So
        // quality 1 expects frames × 288 × 2 bytes, that is 576 bytes a frame, within 64 bytes
        // either way.
        EXPECT_NEAR(static_cast<double>(decoded.pcm.size()),
                    static_cast<double>(frames * (576 >> quality) * 2), 64.0);
    }
}

TEST_F(KodraDecoder, OpenRejectsBadArguments) {
    EXPECT_EQ(lib().DecOpen(nullptr, 0, 0, 0), KODRA_ERROR_PARAMETER);
    // A non-null starting value lets later checks see whether a refused open writes null back.
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(lib().DecOpen(&handle, 3, 0, 0), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecOpen(&handle, -1, 0, 0), KODRA_ERROR_PARAMETER);
}

TEST_F(KodraDecoder, OwnRingHoldsEightKilobytes) {
    ASSERT_EQ(open(), KODRA_SUCCESS);
    int32_t free = -1;
    int32_t left = -1;
    EXPECT_EQ(lib().DecGetInputFree(m_decoder, &free), KODRA_SUCCESS);
    EXPECT_EQ(lib().DecGetInputLeft(m_decoder, &left), KODRA_SUCCESS);
    EXPECT_EQ(free, 8192);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(lib().DecIsEof(m_decoder), 0);
}

TEST_F(KodraDecoder, CallersRingMustBeAPowerOfTwoWithinLimits) {
    // Being static, the 128 KiB buffer is not on the stack, and it is large enough for the biggest
    // size in the table.
    static uint8_t ring[131072];
    const struct {
        int32_t bytes;
        uint32_t status;
    } cases[] = {{1024, KODRA_ERROR_BUFFER_TOO_SMALL},
                 {2047, KODRA_ERROR_BUFFER_TOO_SMALL},
                 {-5, KODRA_ERROR_BUFFER_TOO_SMALL},
                 {2048, KODRA_SUCCESS},
                 {4096, KODRA_SUCCESS},
                 {65536, KODRA_SUCCESS},
                 {3000, KODRA_ERROR_PARAMETER},
                 {131072, KODRA_ERROR_PARAMETER}};
    // The rows show the rule. Sizes under 2048, negative ones included, are too small. Powers of
    // two from 2048 to 65536 are accepted. 3000, which is not a power of two, and 131072, which is
    // above that range, are parameter errors.
    for (const auto& c : cases) {
        void* handle = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(lib().DecOpenEx(&handle, ring, c.bytes, 0, 0, 0), c.status) << c.bytes;
        if (c.status != KODRA_SUCCESS) {
            // Every refused open must also write null into the handle, replacing the 0x1 set
            // above.
            EXPECT_EQ(handle, nullptr) << c.bytes;
            continue;
        }
        ASSERT_NE(handle, nullptr);
        int32_t free = -1;
        EXPECT_EQ(lib().DecGetInputFree(handle, &free), KODRA_SUCCESS);
        EXPECT_EQ(free, c.bytes);
        EXPECT_EQ(lib().DecClose(handle), KODRA_SUCCESS);
    }
    void* handle = reinterpret_cast<void*>(0x1);
    // A size without a ring and a ring without a handle pointer are both parameter errors, and the
    // first still writes null back.
    EXPECT_EQ(lib().DecOpenEx(&handle, nullptr, 4096, 0, 0, 0), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(lib().DecOpenEx(nullptr, ring, 4096, 0, 0, 0), KODRA_ERROR_PARAMETER);
}

TEST_F(KodraDecoder, CallersRingDecodesLikeTheOwnOne) {
    const std::vector<uint8_t> stream = lameStream(44100, 2, 128, 1.0);
    ASSERT_EQ(open(), KODRA_SUCCESS);
    const DecodeResult own = decodeAll(lib(), m_decoder, stream, 3000);
    std::vector<uint8_t> ring(2048);
    void* handle = nullptr;
    // A 2048-byte ring, the smallest accepted, must give the same samples and frame count as the
    // 8192-byte ring of a plain open.
    ASSERT_EQ(lib().DecOpenEx(&handle, ring.data(), 2048, 0, 0, 0), KODRA_SUCCESS);
    const DecodeResult borrowed = decodeAll(lib(), handle, stream, 3000);
    EXPECT_EQ(lib().DecClose(handle), KODRA_SUCCESS);
    EXPECT_TRUE(own.pcm == borrowed.pcm);
    EXPECT_EQ(own.frames, borrowed.frames);
}

TEST_F(KodraDecoder, FillTakesWhatFitsAndDecodingMakesRoom) {
    const std::vector<uint8_t> stream = lameStream(44100, 2, 128, 1.0);
    ASSERT_EQ(open(), KODRA_SUCCESS);
    int32_t taken = -1;
    // The own ring holds 8192 bytes, so of the 10000 bytes offered exactly 8192 are taken, leaving
    // no free space.
    ASSERT_EQ(lib().DecFill(m_decoder, stream.data(), 10000, &taken), KODRA_SUCCESS);
    EXPECT_EQ(taken, 8192);
    int32_t free = -1;
    int32_t left = -1;
    lib().DecGetInputFree(m_decoder, &free);
    lib().DecGetInputLeft(m_decoder, &left);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(left, 8192);
    // A full ring takes nothing more, and that is still a success with 0 taken rather than an
    // error.
    ASSERT_EQ(lib().DecFill(m_decoder, stream.data() + 8192, 100, &taken), KODRA_SUCCESS);
    EXPECT_EQ(taken, 0);

    std::vector<uint8_t> pcm(4608);
    int32_t written = -1;
    // 4608 bytes is one MPEG-1 stereo frame: 1152 samples × 2 channels × 2 bytes.
    ASSERT_EQ(lib().DecDecode(m_decoder, pcm.data(), 4608, &written), KODRA_SUCCESS);
    EXPECT_EQ(written, 4608);
    lib().DecGetInputFree(m_decoder, &free);
    lib().DecGetInputLeft(m_decoder, &left);
    EXPECT_GT(free, 0);
    // What left the ring is the leading tag frame and the first audio frame
    // (418 bytes each at this rate); the rest still counts as left, whether in
    // the ring or inside the decoder.
    EXPECT_LE(left, 8192 - 2 * 417);
    // At 128 kbit/s and 44.1 kHz a frame is 144 × 128000 / 44100 ≈ 417.96 bytes, so 417 bytes, or
    // 418 with padding. The bounds allow two short frames on one side and two padded frames plus 8
    // bytes on the other.
    EXPECT_GE(left, 8192 - 2 * 418 - 8);
}

TEST_F(KodraDecoder, TooSmallBufferKeepsTheFrameForTheNextCall) {
    const std::vector<uint8_t> stream = lameStream(44100, 2, 128, 1.0);
    const std::vector<uint8_t> expected = mpg123Decode(stream, {});
    ASSERT_EQ(open(), KODRA_SUCCESS);
    int32_t taken = 0;
    ASSERT_EQ(lib().DecFill(m_decoder, stream.data(), 8192, &taken), KODRA_SUCCESS);
    std::vector<uint8_t> pcm(4608);
    int32_t written = -1;
    // One byte short of a frame is enough for a refusal, which writes 0. The decoded frame is
    // kept, so a second, smaller attempt is refused too, and the next call with a big enough
    // buffer gets that same frame.
    EXPECT_EQ(lib().DecDecode(m_decoder, pcm.data(), 4607, &written), KODRA_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(lib().DecDecode(m_decoder, pcm.data(), 100, &written), KODRA_ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(lib().DecDecode(m_decoder, pcm.data(), 4608, &written), KODRA_SUCCESS);
    ASSERT_EQ(written, 4608);
    // The held frame must equal the first 4608 bytes of mpg123's decode, so nothing was lost or
    // decoded twice.
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), expected.begin()));
}

TEST_F(KodraDecoder, EndOfInputIsReportedOnceEverythingIsDecoded) {
    const std::vector<uint8_t> stream = lameStream(44100, 2, 128, 0.5);
    ASSERT_EQ(open(), KODRA_SUCCESS);
    std::vector<uint8_t> pcm(4608);
    int32_t written = 0;
    // Decoding before any fill asks for data and is not yet the end, because no end of input has
    // been set.
    EXPECT_EQ(lib().DecDecode(m_decoder, pcm.data(), 4608, &written), KODRA_WARNING_NEED_DATA);
    EXPECT_EQ(lib().DecIsEof(m_decoder), 0);
    const DecodeResult decoded = decodeAll(lib(), m_decoder, stream);
    EXPECT_TRUE(decoded.reachedEof);
    EXPECT_EQ(decoded.frames, static_cast<int>(framesOf(stream).size()) - 1)
        << "less the tag frame";
    // Once the end is reached, further decode calls keep returning the end-of-stream warning, and
    // DecIsEof turns nonzero.
    EXPECT_EQ(lib().DecDecode(m_decoder, pcm.data(), 4608, &written), KODRA_WARNING_EOF);
    EXPECT_NE(lib().DecIsEof(m_decoder), 0);
}

TEST_F(KodraDecoder, ResetStartsAFreshStream) {
    const std::vector<uint8_t> stream = lameStream(44100, 2, 128, 1.0);
    ASSERT_EQ(open(), KODRA_SUCCESS);
    const DecodeResult first = decodeAll(lib(), m_decoder, stream);
    ASSERT_TRUE(first.reachedEof);
    // Leave the decoder in the middle of another stream, then reset.
    int32_t taken = 0;
    // Offset 5000 starts partway into the stream, so when the reset comes the ring holds a stream
    // cut at an arbitrary byte.
    lib().DecFill(m_decoder, stream.data() + 5000, 3000, &taken);
    EXPECT_EQ(lib().DecReset(m_decoder), KODRA_SUCCESS);
    EXPECT_EQ(lib().DecIsEof(m_decoder), 0);
    int32_t left = -1;
    lib().DecGetInputLeft(m_decoder, &left);
    // Reset empties the ring, so nothing is counted as left, and the second full decode must match
    // the first byte for byte.
    EXPECT_EQ(left, 0);
    const DecodeResult second = decodeAll(lib(), m_decoder, stream);
    EXPECT_TRUE(second.pcm == first.pcm);
}

TEST_F(KodraDecoder, OtherLayersAreRefusedFrameByFrame) {
    const auto folder = workFolder();
    writeWav(folder / "in.wav", programme(44100, 2, 0.5), 44100, 2);
    // ffmpeg's mp2 encoder writes a Layer II stream at the same rate, so its frames carry valid
    // headers of another layer.
    ASSERT_EQ(run({"ffmpeg", "-loglevel", "error", "-y", "-i", (folder / "in.wav").string(), "-c:a",
                   "mp2", "-b:a", "192k", (folder / "layer2.mp2").string()}),
              0);
    const std::vector<uint8_t> stream = readFile(folder / "layer2.mp2");
    ASSERT_EQ(open(), KODRA_SUCCESS);
    const DecodeResult decoded = decodeAll(lib(), m_decoder, stream);
    EXPECT_TRUE(decoded.reachedEof);
    EXPECT_TRUE(decoded.pcm.empty());
    // More than ten statuses, the first of them a wrong-layer error, shows that each frame is
    // refused on its own rather than the stream ending at the first one.
    ASSERT_GT(decoded.statuses.size(), 10u);
    EXPECT_EQ(decoded.statuses.front(), KODRA_ERROR_WRONG_LAYER);
}

TEST_F(KodraDecoder, GarbageNeverCrashesAndEndsWithDocumentedStatuses) {
    const std::vector<uint8_t> good = lameStream(44100, 2, 128, 1.0);
    uint32_t seed = 99;
    // Linear congruential generator with a fixed seed, so every run produces the same bytes. Each
    // byte is taken from bits 16 to 23 of the state.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    std::vector<uint8_t> noise(200000);
    for (uint8_t& b : noise) {
        b = next();
    }
    std::vector<uint8_t> flipped = good;
    // Every 97th byte of a good stream is XORed with a pseudo-random byte, damaging headers and
    // audio data at scattered places.
    for (std::size_t i = 0; i < flipped.size(); i += 97) {
        flipped[i] ^= next();
    }
    // Every byte here is 0xFF, so a run of set bits like the one that starts a frame appears at
    // every byte offset.
    std::vector<uint8_t> syncs(50000, 0xFF);
    // The first half of the stream plus 77 bytes, so the input stops partway through the stream
    // rather than after its last frame.
    std::vector<uint8_t> truncated(
        good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2 + 77));
    // 5000 bytes of noise come ahead of a complete good stream.
    std::vector<uint8_t> spliced(noise.begin(), noise.begin() + 5000);
    spliced.insert(spliced.end(), good.begin(), good.end());
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"noise", noise},
                 {"flipped bytes", flipped},
                 {"sync bytes", syncs},
                 {"truncated", truncated},
                 {"junk before a stream", spliced},
                 {"zeros", std::vector<uint8_t>(30000, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int quality : {0, 2}) {
            // Quality 0 opens with 16-bit output and no mix-down. Quality 2 opens with resolution
            // 1 and mix-down on, since the comparisons convert to 1.
            ASSERT_EQ(open(quality, quality == 2, quality == 2), KODRA_SUCCESS);
            const DecodeResult decoded = decodeAll(lib(), m_decoder, c.bytes, 333);
            EXPECT_TRUE(decoded.reachedEof);
            for (uint32_t status : decoded.statuses) {
                EXPECT_STRNE(lib().DecGetErrorText(status), "(Za3Dod) unknown SSC")
                    << std::hex << status;
            }
        }
    }
    // Junk before a stream costs nothing of the stream.
    ASSERT_EQ(open(), KODRA_SUCCESS);
    const DecodeResult clean = decodeAll(lib(), m_decoder, good);
    ASSERT_EQ(open(), KODRA_SUCCESS);
    const DecodeResult afterJunk = decodeAll(lib(), m_decoder, spliced);
    // Noise in front may be taken for extra frames, so the count may grow, but the stream after it
    // must lose none of its frames.
    EXPECT_GE(afterJunk.frames, clean.frames);
}

TEST_F(KodraDecoder, NullHandleAndPointersAreRefused) {
    int32_t value = 5;
    uint8_t buffer[16] = {};
    // With a null handle every call returns the handle error, except DecIsEof, which reports the
    // end as reached.
    EXPECT_EQ(lib().DecClose(nullptr), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecReset(nullptr), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecDecode(nullptr, buffer, 16, &value), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecFill(nullptr, buffer, 16, &value), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecGetInputFree(nullptr, &value), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecGetInputLeft(nullptr, &value), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().DecSetInputEof(nullptr), KODRA_ERROR_HANDLE);
    EXPECT_NE(lib().DecIsEof(nullptr), 0);

    ASSERT_EQ(open(), KODRA_SUCCESS);
    EXPECT_EQ(lib().DecDecode(m_decoder, buffer, 16, nullptr), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecDecode(m_decoder, nullptr, 16, &value), KODRA_ERROR_PARAMETER);
    // The refused call still set the written count to 0, overwriting the 5 placed in value above.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(lib().DecDecode(m_decoder, buffer, -1, &value), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecFill(m_decoder, buffer, 16, nullptr), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecFill(m_decoder, nullptr, 16, &value), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(lib().DecFill(m_decoder, buffer, -16, &value), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecGetInputFree(m_decoder, nullptr), KODRA_ERROR_PARAMETER);
    EXPECT_EQ(lib().DecGetInputLeft(m_decoder, nullptr), KODRA_ERROR_PARAMETER);
    // An encoder handle is not a decoder.
    void* encoder = lib().EncOpen(44100, 2, 0);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(lib().DecClose(encoder), KODRA_ERROR_HANDLE);
    EXPECT_EQ(lib().EncClose(encoder), 1);
}

} // namespace
} // namespace kodra::testing
