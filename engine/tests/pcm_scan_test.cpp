/*
 * Checks the PCM helpers: format checks and setup, 16-bit clipping, source-list allocation,
 * level-trigger search, peak search and min/max pair search. Test buffers are raw unsigned bytes
 * for 8-bit data, or little-endian 16-bit bytes built by bytes16, and each expected offset or
 * value is traced from those bytes. FindPCMMinMax is also compared against runningMinMax, a
 * reference scan defined in the file, over many generated buffers of varied length placed at an
 * odd address.
 */
#include "engine/pcm_format.h"
#include "engine/pcm_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
using namespace engine;

// Going through InitPCMFormat gives each test format the block align and byte rate that function
// computes; the rate defaults to 44100.
TWaveFormatEx pcm(int bits, int channels, int rate = 44100) {
    TWaveFormatEx f;
    InitPCMFormat(f, bits, channels, rate);
    return f;
}

// Stores each sample little-endian, low byte first, two bytes per sample.
std::vector<uint8_t> bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The unsigned cast lets the shift move the sample's two's-complement bits rather than
        // shift a negative int.
        const auto v = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

TEST(PcmFormat, ValidityAcceptsOnlyPlayablePcmShapes) {
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t rate;
        bool valid;
    };
    // Rates 4000 and 100000 are accepted while 3999 and 100001 fail; 24 or 12 bits, 3 or 0
    // channels and tag 2 also fail.
    const Case cases[] = {
        {1, 1, 8, 4000, true},    {1, 2, 16, 100000, true}, {1, 2, 16, 3999, false},
        {1, 2, 16, 100001, false}, {1, 2, 24, 44100, false}, {1, 3, 16, 44100, false},
        {1, 0, 16, 44100, false},  {2, 2, 16, 44100, false}, {1, 1, 12, 44100, false},
    };
    for (const Case& c : cases) {
        TWaveFormatEx f;
        f.wFormatTag = c.tag;
        f.nChannels = c.channels;
        f.wBitsPerSample = c.bits;
        f.nSamplesPerSec = c.rate;
        EXPECT_EQ(IsValidPCMFormat(&f), c.valid) << c.tag << " " << c.channels << " " << c.bits << " " << c.rate;
    }
    EXPECT_FALSE(IsValidPCMFormat(nullptr));
}

TEST(PcmFormat, InitComputesBlockAlignAndByteRate) {
    const TWaveFormatEx f = pcm(16, 2, 48000);
    EXPECT_EQ(f.wFormatTag, 1);
    // Block align is channels times bytes per sample, 2 * 2 = 4, and the byte rate is 4 * 48000 =
    // 192000.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(f.cbSize, 0);
    const TWaveFormatEx g = pcm(8, 1, 22050);
    EXPECT_EQ(g.nBlockAlign, 1);
    EXPECT_EQ(g.nAvgBytesPerSec, 22050u);
}

TEST(PcmFormat, ClipSample16ClampsToTheSixteenBitRange) {
    EXPECT_EQ(ClipSample16(40000), 32767);
    EXPECT_EQ(ClipSample16(-40000), -32768);
    EXPECT_EQ(ClipSample16(-32768), -32768);
    EXPECT_EQ(ClipSample16(123), 123);
}

TEST(PcmFormat, SourceListIsClearedWithRoomForEverySource) {
    // Count starts at 0 while Sources already has one null slot per requested source.
    auto list = AllocSourceList(5);
    EXPECT_EQ(list->Count, 0);
    ASSERT_EQ(list->Sources.size(), 5u);
    for (const void* p : list->Sources)
        EXPECT_EQ(p, nullptr);
}

TEST(LevelTrigger, MonoRisingCrossingReportsTheByteOffsetOfTheSampleAfterIt) {
    // The rise falls between samples 10 and 11, and sample 11 starts at byte 11 * 2 = 22.
    std::vector<int16_t> s(20, 0);
    for (size_t i = 11; i < s.size(); ++i)
        s[i] = 20000;
    const auto data = bytes16(s);
    const TWaveFormatEx f = pcm(16, 1);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), static_cast<int32_t>(data.size()), 50, TriggerRising, 0), 22);
}

TEST(LevelTrigger, StereoChannelSelectionFindsOnlyTheTestedChannel) {
    // Second channel alone rises between frames 5 and 6.
    std::vector<int16_t> s(2 * 12, 0);
    // With channel argument 0 or 2 the rise on the second channel is found at frame 6, byte 6 * 4
    // + 2 = 26; arguments 1 and 3 find nothing.
    for (size_t frame = 6; frame < 12; ++frame)
        s[2 * frame + 1] = 20000;
    const auto data = bytes16(s);
    const TWaveFormatEx f = pcm(16, 2);
    const auto n = static_cast<int32_t>(data.size());
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), n, 50, TriggerRising, 0), 26);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), n, 50, TriggerRising, 2), 26);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), n, 50, TriggerRising, 1), -1);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), n, 50, TriggerRising, 3), -1);
}

TEST(LevelTrigger, CrossingBetweenTheLastTwoUnitsIsNotFound) {
    std::vector<int16_t> s(10, 0);
    s[9] = 20000;
    auto data = bytes16(s);
    const TWaveFormatEx f = pcm(16, 1);
    // Only sample 9 is high, so the only crossing lies between the last two samples and is not
    // reported.
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 20, 50, TriggerRising, 0), -1);
    s[8] = 20000;
    data = bytes16(s);
    // With sample 8 high too, the crossing moves between samples 7 and 8, and sample 8 starts at
    // byte 16.
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 20, 50, TriggerRising, 0), 16);
}

TEST(LevelTrigger, FallingSlopeNegatesTheLevel) {
    // 16 bit: falls through -50 % (-16350) between samples 3 and 4.
    std::vector<int16_t> s = {0, 0, 0, 0, -20000, -20000, -20000, -20000};
    const auto data = bytes16(s);
    const TWaveFormatEx f = pcm(16, 1);
    // Sample 4 starts at byte 8; the rising search fails because the samples only go down.
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 16, 50, TriggerFalling, 0), 8);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 16, 50, TriggerRising, 0), -1);
}

TEST(LevelTrigger, EightBitThresholdIsCentredOnUnsignedSamples) {
    // Level 50 %: threshold Trunc(63.5) + 128 = 191.
    const TWaveFormatEx f = pcm(8, 1);
    const std::vector<uint8_t> below = {128, 190, 190, 190, 190};
    const std::vector<uint8_t> at = {128, 128, 191, 191, 191};
    // 190 stays below 191, so there is no crossing; in the second buffer the step comes between
    // bytes 1 and 2.
    EXPECT_EQ(FindLevelTrigger(&f, below.data(), 5, 50, TriggerRising, 0), -1);
    EXPECT_EQ(FindLevelTrigger(&f, at.data(), 5, 50, TriggerRising, 0), 2);
    // Falling through -50 %: threshold Trunc(-63.5) + 128 = 65.
    const std::vector<uint8_t> falling = {128, 66, 65, 65, 65};
    EXPECT_EQ(FindLevelTrigger(&f, falling.data(), 5, 50, TriggerFalling, 0), 2);
    // Stereo 8 bit, second channel: frame offset + 1.
    const TWaveFormatEx s = pcm(8, 2);
    const std::vector<uint8_t> stereo = {128, 128, 128, 128, 128, 200, 128, 200, 128, 200};
    // The second channel first reads 200 in frame 2; frame 2 starts at byte 4, plus 1 for that
    // channel gives 5.
    EXPECT_EQ(FindLevelTrigger(&s, stereo.data(), 10, 50, TriggerRising, 0), 5);
}

TEST(LevelTrigger, NothingIsSearchedWithoutSlopeCountOrUsableFormat) {
    const std::vector<uint8_t> data = {0, 0, 255, 255, 255, 255};
    const TWaveFormatEx f = pcm(8, 1);
    // Slope values 0 and 7, zero bytes, a null format or data pointer and a 24-bit format each
    // return -1.
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 6, 50, 0, 0), -1);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 0, 50, TriggerRising, 0), -1);
    EXPECT_EQ(FindLevelTrigger(&f, data.data(), 6, 50, 7, 0), -1);
    EXPECT_EQ(FindLevelTrigger(nullptr, data.data(), 6, 50, TriggerRising, 0), -1);
    EXPECT_EQ(FindLevelTrigger(&f, nullptr, 6, 50, TriggerRising, 0), -1);
    const TWaveFormatEx wide = pcm(24, 1);
    EXPECT_EQ(FindLevelTrigger(&wide, data.data(), 6, 50, TriggerRising, 0), -1);
}

TEST(Peaks, FirstSampleOfLargestMagnitudeWins) {
    const TWaveFormatEx mono = pcm(16, 1);
    // 300 and -300 tie in magnitude, so the earlier 300 wins; a mono buffer copies its peak into
    // both outputs.
    auto data = bytes16({10, 300, -300, 5});
    int16_t l = 1, r = 1;
    FindPCMPeaks(&mono, data.data(), 8, l, r);
    EXPECT_EQ(l, 300);
    EXPECT_EQ(r, 300) << "mono must give the same peak on both sides";

    // -32768 lies one step further from zero than 32767, so it wins.
    data = bytes16({-32768, 32767});
    FindPCMPeaks(&mono, data.data(), 4, l, r);
    EXPECT_EQ(l, -32768);

    const TWaveFormatEx stereo = pcm(16, 2);
    // The left samples are 100, -200 and 50, and the right ones are -7, 6 and -9.
    data = bytes16({100, -7, -200, 6, 50, -9});
    FindPCMPeaks(&stereo, data.data(), 12, l, r);
    EXPECT_EQ(l, -200);
    EXPECT_EQ(r, -9);
}

TEST(Peaks, EightBitPeaksAreRawBytesAndSilenceGivesZero) {
    const TWaveFormatEx stereo = pcm(8, 2);
    // The right channel reads 128, 140 and 100, which lie 0, 12 and 28 from the centre, so 100
    // wins; silence gives 0, not the centre 128.
    const std::vector<uint8_t> data = {128, 128, 20, 140, 236, 100};
    int16_t l = -1, r = -1;
    FindPCMPeaks(&stereo, data.data(), 6, l, r);
    EXPECT_EQ(l, 20) << "108 below the centre came first; 236 is as far only";
    EXPECT_EQ(r, 100);
    const std::vector<uint8_t> silence(8, 128);
    FindPCMPeaks(&stereo, silence.data(), 8, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
}

TEST(Peaks, OddTrailingBytesAreIgnored) {
    const TWaveFormatEx stereo = pcm(16, 2);
    // Seven bytes hold one whole four-byte frame; the 30000 samples start at byte 4 and the second
    // is cut short.
    const auto data = bytes16({1, 2, 30000, 30000});
    int16_t l = 0, r = 0;
    FindPCMPeaks(&stereo, data.data(), 7, l, r); // one whole frame only
    EXPECT_EQ(l, 1);
    EXPECT_EQ(r, 2);
}

TEST(MinMax, ExtremesComeBackInTheOrderTheyOccur) {
    const TWaveFormatEx mono = pcm(16, 1);
    struct Case {
        std::vector<int16_t> samples;
        int16_t first, second;
    };
    // Case one has 1000 at index 3 before -500 at index 7; in the last case the first 9 (index 1)
    // comes before the first -4 (index 3).
    const Case cases[] = {
        {{0, 0, 0, 1000, 0, 0, 0, -500, 0}, 1000, -500},
        {{0, -500, 0, 1000, 0}, -500, 1000},
        {{7, 7, 7}, 7, 7},
        {{-32768, 5}, -32768, 5},
        {{3, 9, 9, -4, -4}, 9, -4}, // first occurrence of each extreme decides
    };
    for (const Case& c : cases) {
        const auto data = bytes16(c.samples);
        int16_t lf, ls, rf, rs;
        FindPCMMinMax(&mono, data.data(), static_cast<int32_t>(data.size()), lf, ls, rf, rs);
        EXPECT_EQ(lf, c.first);
        EXPECT_EQ(ls, c.second);
        EXPECT_EQ(rf, lf) << "mono must give the same pair on both sides";
        EXPECT_EQ(rs, ls);
    }
}

TEST(MinMax, StereoChannelsAreScannedSeparately) {
    const TWaveFormatEx stereo = pcm(16, 2);
    // The left samples 100, -100 and 0 give (100, -100); the right samples -1, 1 and 50 have their
    // minimum at frame 0 and their maximum at frame 2, giving (-1, 50).
    const auto data = bytes16({100, -1, -100, 1, 0, 50});
    int16_t lf, ls, rf, rs;
    FindPCMMinMax(&stereo, data.data(), 12, lf, ls, rf, rs);
    EXPECT_EQ(lf, 100);
    EXPECT_EQ(ls, -100);
    EXPECT_EQ(rf, -1);
    EXPECT_EQ(rs, 50);
}

TEST(MinMax, EightBitResultsAreUncentredAgain) {
    const TWaveFormatEx stereo = pcm(8, 2);
    // Centred, the left samples 128, 255 and 10 read 0, 127 and -118, so the maximum comes first;
    // the right samples 0, 128 and 255 put the minimum first, and both pairs come back as raw
    // bytes.
    const std::vector<uint8_t> data = {128, 0, 255, 128, 10, 255};
    int16_t lf, ls, rf, rs;
    FindPCMMinMax(&stereo, data.data(), 6, lf, ls, rf, rs);
    EXPECT_EQ(lf, 255);
    EXPECT_EQ(ls, 10);
    EXPECT_EQ(rf, 0);
    EXPECT_EQ(rs, 255);
}

TEST(MinMax, BufferWithoutAWholeFrameGivesTheCentre) {
    int16_t v[4];
    const TWaveFormatEx s16 = pcm(16, 2);
    const uint8_t data[3] = {1, 2, 3};
    // Three bytes are less than one four-byte frame, giving 0; a single byte is less than one
    // 8-bit stereo frame, giving the centre 128.
    FindPCMMinMax(&s16, data, 3, v[0], v[1], v[2], v[3]);
    for (int16_t x : v)
        EXPECT_EQ(x, 0);
    const TWaveFormatEx s8 = pcm(8, 2);
    FindPCMMinMax(&s8, data, 1, v[0], v[1], v[2], v[3]);
    for (int16_t x : v)
        EXPECT_EQ(x, 128);
}

/// The running scan the minimum/maximum pairs are defined by: bounds that
/// start at the far ends of the centred range and move on strictly smaller
/// or larger values, the earlier of the two positions first.
std::vector<int16_t> runningMinMax(const std::vector<uint8_t>& Data, int Bits, int Channels) {
    const int sampleBytes = Bits / 8;
    const int32_t centre = Bits == 8 ? 128 : 0;
    // A value equal to a starting bound never moves that bound, so a 16-bit buffer of only -32768
    // yields the pair (-32768, -32767).
    const int32_t start = Bits == 8 ? 127 : 32767;
    const size_t frames = Data.size() / size_t(sampleBytes * Channels);
    std::vector<int16_t> out(4, int16_t(centre));
    if (frames == 0)
        return out;
    for (int ch = 0; ch < 2; ++ch) {
        // A mono buffer scans channel 0 twice, so both pairs are equal.
        const int c = ch < Channels ? ch : 0;
        int32_t lo = start, hi = -start;
        size_t loAt = 0, hiAt = 0;
        for (size_t f = 0; f < frames; ++f) {
            const uint8_t* p = &Data[(f * size_t(Channels) + size_t(c)) * size_t(sampleBytes)];
            const int32_t v =
                (Bits == 8 ? int32_t(*p) : int32_t(int16_t(uint16_t(p[0] | p[1] << 8)))) - centre;
            if (v < lo) {
                lo = v;
                loAt = f;
            }
            if (v > hi) {
                hi = v;
                hiAt = f;
            }
        }
        // The comparisons are strict, so each position is the first occurrence of its extreme;
        // when both positions are equal, the minimum comes first.
        out[size_t(2 * ch)] = int16_t((hiAt < loAt ? hi : lo) + centre);
        out[size_t(2 * ch + 1)] = int16_t((hiAt < loAt ? lo : hi) + centre);
    }
    return out;
}

// Buffers of every length around the scan's blocks, at an odd address,
// with samples drawn from all values or from a few at the ends of the
// range (repeated extremes, a bottom the running maximum never passes):
// the pairs equal those of the running scan.
TEST(MinMax, EveryLayoutAndLengthGivesTheRunningScansPairs) {
    uint32_t noise = 99991;
    // A linear congruential step from a fixed seed, so every run builds the same buffers; the top
    // 24 bits of the state are returned.
    const auto next = [&noise] {
        noise = noise * 1103515245u + 12345u;
        return noise >> 8;
    };
    const std::vector<std::vector<int32_t>> few16 = {
        {-32768, -32767}, {-32768, -32767, 0, 32766, 32767}, {32767}};
    const std::vector<std::vector<int32_t>> few8 = {{0, 1}, {0, 1, 128, 254, 255}, {255}};
    for (const int bits : {8, 16})
        for (const int channels : {1, 2})
            for (size_t set = 0; set <= few16.size(); ++set)
                for (int32_t bytes = 0; bytes < 400; bytes += 1 + int32_t(next() % 7)) {
                    std::vector<uint8_t> data;
                    while (data.size() < size_t(bytes)) {
                        const std::vector<int32_t>& few =
                            (bits == 8 ? few8 : few16)[std::min(set, few16.size() - 1)];
                        const int32_t v =
                            set == few16.size() ? int32_t(next()) : few[next() % few.size()];
                        data.push_back(uint8_t(v));
                        if (bits == 16)
                            data.push_back(uint8_t(uint32_t(v) >> 8));
                    }
                    // A 16-bit sample can overshoot an odd length by one byte, which is trimmed
                    // here.
                    data.resize(size_t(bytes));
                    // Copying to offset 1 puts the samples at an odd address; memcpy is skipped
                    // for an empty buffer.
                    std::vector<uint8_t> buffer(data.size() + 1);
                    if (!data.empty())
                        std::memcpy(buffer.data() + 1, data.data(), data.size());
                    const TWaveFormatEx f = pcm(bits, channels);
                    std::vector<int16_t> v(4);
                    FindPCMMinMax(&f, buffer.data() + 1, bytes, v[0], v[1], v[2], v[3]);
                    EXPECT_EQ(v, runningMinMax(data, bits, channels))
                        << bits << " bits, " << channels << " channels, " << bytes << " bytes, set "
                        << set;
                }
}

TEST(MinMax, UnalignedBufferIsReadCorrectly) {
    const TWaveFormatEx mono = pcm(16, 1);
    auto data = bytes16({5, -6, 7});
    std::vector<uint8_t> shifted(data.size() + 1);
    std::memcpy(shifted.data() + 1, data.data(), data.size());
    int16_t lf, ls, rf, rs;
    // The samples start at an odd address; -6 at index 1 comes before 7 at index 2.
    FindPCMMinMax(&mono, shifted.data() + 1, 6, lf, ls, rf, rs);
    EXPECT_EQ(lf, -6);
    EXPECT_EQ(ls, 7);
}

} // namespace
