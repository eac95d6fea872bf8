// The compression manager's stream operations: suggestions with fixed
// fields, query and open, sizes, header preparation and the convert flags.
#include "engine/acm/acm.h"
#include "engine/tests/acm_fixtures.h"

#include <gtest/gtest.h>

namespace {
using namespace engine;
using namespace engine::acm;
using namespace acmtest;

// An open stream with one prepared header over buffers of its own.
struct OpenStream {
    // The handle that acmStreamOpen fills in. It stays null if the open fails.
    HACMSTREAM stream = nullptr;
    Bytes source;
    Bytes dest;
    ACMSTREAMHEADER header;

    // Opens From→To, sizes dest for SourceBytes of source through acmStreamSize, points the header
    // at the two owned buffers and prepares it. EXPECT rather than ASSERT lets the constructor run
    // to the end even after a failure.
    OpenStream(const WaveFormatBlock& From, const WaveFormatBlock& To, uint32_t SourceBytes) {
        EXPECT_EQ(acmStreamOpen(&stream, From, To, 0), MMSYSERR_NOERROR);
        uint32_t destBytes = 0;
        EXPECT_EQ(acmStreamSize(stream, SourceBytes, destBytes, ACM_STREAMSIZEF_SOURCE),
                  MMSYSERR_NOERROR);
        source.resize(SourceBytes);
        dest.resize(destBytes);
        header.pbSrc = source.data();
        header.cbSrcLength = SourceBytes;
        header.pbDst = dest.data();
        header.cbDstLength = destBytes;
        EXPECT_EQ(acmStreamPrepareHeader(stream, &header), MMSYSERR_NOERROR);
    }
    // Restores the lengths the header was prepared with, because unprepare refuses other lengths
    // (see the end of AcmHeader). It then unprepares before closing, because close returns
    // ACMERR_BUSY while a header is prepared.
    ~OpenStream() {
        header.cbSrcLength = static_cast<uint32_t>(source.size());
        header.cbDstLength = static_cast<uint32_t>(dest.size());
        acmStreamUnprepareHeader(stream, &header);
        acmStreamClose(stream);
    }
    // Only cbSrcLength changes, so pbSrc still points at the start of source and each call
    // converts from the first byte again. Bytes above the prepared length are refused with
    // MMSYSERR_INVALPARAM.
    MMRESULT convert(uint32_t Bytes, uint32_t Flags) {
        header.cbSrcLength = Bytes;
        return acmStreamConvert(stream, &header, Flags);
    }
};

// The source is IMA 22050 Hz mono. Each fixed field is either met by the only suggestion (16-bit
// mono 22050 Hz PCM) or makes the call fail. Mono, 16 bits and a PCM tag of 1 are met; two
// channels, 44100 Hz and 8 bits are not.
TEST(AcmSuggest, FixedFieldsThatTheCodecCannotMeetGiveNoSuggestion) {
    const Fixture ima = loadFixture("acm_ima_22k_mono.wav");
    struct Case {
        uint32_t flags;
        // Field order as in WAVEFORMATEX: tag, channels, rate, bytes per second, block align, bits
        // and cbSize.
        TWaveFormatEx wanted;
        bool possible;
    };
    const Case cases[] = {
        {ACM_FORMATSUGGESTF_WFORMATTAG, {1, 0, 0, 0, 0, 0, 0}, true},
        {ACM_FORMATSUGGESTF_WFORMATTAG, {0x11, 0, 0, 0, 0, 0, 0}, false},
        {ACM_FORMATSUGGESTF_NCHANNELS, {0, 1, 0, 0, 0, 0, 0}, true},
        {ACM_FORMATSUGGESTF_NCHANNELS, {0, 2, 0, 0, 0, 0, 0}, false},
        {ACM_FORMATSUGGESTF_NSAMPLESPERSEC, {0, 0, 44100, 0, 0, 0, 0}, false},
        {ACM_FORMATSUGGESTF_WBITSPERSAMPLE, {0, 0, 0, 0, 0, 8, 0}, false},
        {ACM_FORMATSUGGESTF_WBITSPERSAMPLE, {0, 0, 0, 0, 0, 16, 0}, true},
    };
    for (const Case& c : cases) {
        WaveFormatBlock dest{c.wanted, {}};
        const MMRESULT rc = acmFormatSuggest(ima.format, dest, c.flags);
        EXPECT_EQ(rc == MMSYSERR_NOERROR, c.possible) << "flags " << std::hex << c.flags;
        if (c.possible) {
            EXPECT_EQ(dest.Format, pcmBlock(16, 1, 22050).Format);
        }
    }
    WaveFormatBlock dest{};
    // The flag 0x1 is not one of the suggestion flags and is refused.
    EXPECT_EQ(acmFormatSuggest(ima.format, dest, 0x1), MMSYSERR_INVALFLAG);
}

// From a PCM source the fixed rate and bit depth are taken from dest while the channel count comes
// from the source. The result is 8-bit stereo at 32000 Hz, and 200000 Hz cannot be met.
TEST(AcmSuggest, PcmSourceTakesTheFixedFieldsAndKeepsTheRest) {
    WaveFormatBlock dest{};
    dest.Format.nSamplesPerSec = 32000;
    dest.Format.wBitsPerSample = 8;
    ASSERT_EQ(
        acmFormatSuggest(pcmBlock(16, 2, 44100), dest,
                         ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE),
        MMSYSERR_NOERROR);
    EXPECT_EQ(dest.Format, pcmBlock(8, 2, 32000).Format);
    dest.Format.nSamplesPerSec = 200000;
    EXPECT_EQ(acmFormatSuggest(pcmBlock(16, 2, 44100), dest, ACM_FORMATSUGGESTF_NSAMPLESPERSEC),
              ACMERR_NOTPOSSIBLE);
}

// A query succeeds with a null handle pointer, but a real open needs one. A refused open leaves
// the handle null, a target rate of 0 is not possible, and a null handle cannot be closed.
TEST(AcmOpen, QueryNeedsNoHandleAndOpeningDoes) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(8, 1, 8000);
    EXPECT_EQ(acmStreamOpen(nullptr, from, to, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamOpen(nullptr, from, to, 0), MMSYSERR_INVALPARAM);
    HACMSTREAM stream = nullptr;
    EXPECT_EQ(acmStreamOpen(&stream, from, to, 0x100), MMSYSERR_INVALFLAG);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(acmStreamOpen(&stream, from, pcmBlock(16, 1, 0), 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamClose(nullptr), MMSYSERR_INVALHANDLE);
}

// Blocks are 512 bytes for 500 frames × 4 bytes = 2000 PCM bytes. From the source side, 1024 bytes
// (two blocks) give 4000, and 1025 bytes start a third block, which gives 6000. From the
// destination side, 5999 bytes hold two whole blocks' output, so 1024 source bytes. One byte holds
// no block, so that size is not possible.
TEST(AcmSize, BlockCodecSizesGoBothWays) {
    const Fixture ms = loadFixture("acm_msadpcm_8k_stereo.wav"); // 512-byte blocks of 500 frames
    HACMSTREAM stream = nullptr;
    ASSERT_EQ(acmStreamOpen(&stream, ms.format, pcmBlock(16, 2, 8000), 0), MMSYSERR_NOERROR);
    uint32_t size = 0;
    EXPECT_EQ(acmStreamSize(stream, 1024, size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 4000u);
    EXPECT_EQ(acmStreamSize(stream, 1025, size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 6000u); // room for the block the last byte starts
    EXPECT_EQ(acmStreamSize(stream, 5999, size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 1024u);
    EXPECT_EQ(acmStreamSize(stream, 1, size, ACM_STREAMSIZEF_DESTINATION), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamSize(stream, 1, size, 7), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamClose(stream), MMSYSERR_NOERROR);
}

TEST(AcmHeader, ConvertNeedsAPreparedHeaderWithinItsPreparedBuffers) {
    const WaveFormatBlock from = pcmBlock(16, 1, 8000);
    const WaveFormatBlock to = pcmBlock(8, 1, 8000);
    OpenStream s(from, to, 100);
    // A copy with the prepared status bit cleared is refused, so whether a header is prepared is
    // read from its fdwStatus.
    ACMSTREAMHEADER loose = s.header;
    loose.fdwStatus = 0;
    EXPECT_EQ(acmStreamConvert(s.stream, &loose, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(s.convert(101, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(s.convert(100, 0x2), MMSYSERR_INVALFLAG);
    EXPECT_EQ(s.convert(100, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(s.header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
    // 100 bytes of 16-bit mono are 50 samples, and at 8 bits that is 50 bytes.
    EXPECT_EQ(s.header.cbDstLengthUsed, 50u);
    // A stream with a prepared header stays open; a header with other lengths
    // than it was prepared with stays prepared.
    EXPECT_EQ(acmStreamClose(s.stream), ACMERR_BUSY);
    s.header.cbSrcLength = 10;
    // The destructor restores the prepared lengths, so this header is unprepared there.
    EXPECT_EQ(acmStreamUnprepareHeader(s.stream, &s.header), MMSYSERR_INVALPARAM);
}

// With 1536 bytes (one and a half 1024-byte blocks), only whole blocks are converted, with or
// without BLOCKALIGN; each block gives 1017 frames × 4 bytes. With END all 1536 bytes count as
// used, but the partial block adds no output.
TEST(AcmConvert, BlockAlignLeavesAPartialBlockAndEndDropsIt) {
    const Fixture ima = loadFixture("acm_ima_8k_stereo.wav"); // 1024-byte blocks
    const WaveFormatBlock pcm = pcmBlock(16, 2, 8000);
    OpenStream s(ima.format, pcm, 2048);
    std::memcpy(s.source.data(), ima.data.data(), 1536);
    ASSERT_EQ(s.convert(1536, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(s.header.cbSrcLengthUsed, 1024u);
    EXPECT_EQ(s.header.cbDstLengthUsed, 1017u * 4);
    ASSERT_EQ(s.convert(1536, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(s.header.cbSrcLengthUsed, 1024u);
    ASSERT_EQ(s.convert(1536, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_EQ(s.header.cbSrcLengthUsed, 1536u);
    EXPECT_EQ(s.header.cbDstLengthUsed, 1017u * 4);
}

// The decoder keeps back a partial MPEG frame between converts, and acmStreamReset discards it.
TEST(AcmConvert, ResetForgetsWhatTheDecoderHoldsBack) {
    const Fixture mp3 = loadFixture("acm_mp3_16k_stereo.wav");
    const WaveFormatBlock pcm = pcmBlock(16, 2, 16000);
    OpenStream s(mp3.format, pcm, 1024);
    // Half a frame, then a reset: the other half alone makes nothing.
    std::memcpy(s.source.data(), mp3.data.data(), 100);
    ASSERT_EQ(s.convert(100, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(s.header.cbDstLengthUsed, 0u);
    EXPECT_EQ(acmStreamReset(s.stream), MMSYSERR_NOERROR);
    std::memcpy(s.source.data(), mp3.data.data() + 100, 116);
    ASSERT_EQ(s.convert(116, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_EQ(s.header.cbDstLengthUsed, 0u);
    // From the start again, the whole first frames decode.
    std::memcpy(s.source.data(), mp3.data.data(), 1024);
    // START together with END decodes the 1024 bytes from the beginning within a single call.
    ASSERT_EQ(s.convert(1024, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_GT(s.header.cbDstLengthUsed, 0u);
}

TEST(AcmInstall, MissingManagerOpensNothing) {
    // While absent is in scope, the manager reports that it is not present, version 0, and
    // MMSYSERR_NODRIVER from suggest and from open.
    AcmInstallScope absent(false, 0);
    EXPECT_FALSE(acmPresent());
    EXPECT_EQ(acmGetVersion(), 0u);
    WaveFormatBlock dest{};
    EXPECT_EQ(acmFormatSuggest(pcmBlock(16, 1, 8000), dest, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(
        acmStreamOpen(nullptr, pcmBlock(16, 1, 8000), pcmBlock(8, 1, 8000), ACM_STREAMOPENF_QUERY),
        MMSYSERR_NODRIVER);
}

} // namespace
