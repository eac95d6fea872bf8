// The mixer pulled directly, as a ring buffer pulls it: buffer lengths and
// the play range, silence, the stop, the overload latch, muting during a
// run, the output rate, the peak history and times far out on the time line.
#include "arranger/tests/mixer_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
using namespace mixtest;
using arranger::TMixer;

/// One load of Request bytes into a header of Capacity bytes pre-filled
/// with 0x55; the header is returned for inspection.
struct Load {
    // The header comes from AllocWaveHdr and the destructor frees it; copying is deleted so two
    // Load objects cannot free the same buffer.
    engine::PWaveHdr header;
    // BufferLoad sets this; the first test's cases expect it false once the play range is used up
    // and true while the run goes on.
    bool more = false;
    // Request goes into dwBufferLength but Capacity bytes are allocated and filled with 0x55, so
    // any write past the delivered bytes leaves changed bytes beyond dwBytesRecorded.
    Load(TMixer& Mixer, uint32_t Request, int32_t Capacity) {
        header = engine::AllocWaveHdr(Capacity);
        std::memset(header->lpData, 0x55, std::size_t(Capacity));
        header->dwBufferLength = Request;
        Mixer.BufferLoad(header, more);
    }
    ~Load() { engine::FreeWaveHdr(header); }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    uint32_t bytes() const { return header->dwBytesRecorded; }
    const uint8_t* data() const { return header->lpData; }
    // Checks the half-open span [From, To); an empty span passes.
    bool allBytes(uint32_t From, uint32_t To, uint8_t Value) const {
        for (uint32_t i = From; i < To; ++i)
            if (data()[i] != Value)
                return false;
        return true;
    }
    // Reads the delivered bytes as 16-bit values, two per stereo frame, so 35280 bytes give 17640
    // values.
    Samples samples() const {
        const auto* s = reinterpret_cast<const int16_t*>(data());
        return Samples(s, s + bytes() / 2);
    }
};

TEST(MixerLoads, BuffersKeepToTheRequestTheRangeAndTheTrackBuffers) {
    // MaxMixBufferSize is a global, so it is restored at the end for the tests that follow.
    const int32_t savedMax = arranger::MaxMixBufferSize;
    Lanes lanes;
    addSample(lanes[0], noiseWave(frameOf(2000), 6000, 60), 0);
    struct Case {
        const char* name;
        bool listed;
        int32_t startMs, endMs;
        uint32_t request;
        uint32_t bytes;
        bool more;
    };
    // With this limit, the last case asks for 10000 bytes and gets 4096.
    arranger::MaxMixBufferSize = 4096;
    for (const Case& c : {
             // The 1002-byte request rounds down to 1000, whole four-byte frames. A 3-byte request
             // holds no frame, so it yields 0 bytes with more still true. Both the range 500..500
             // and the reversed 700..500 deliver one frame and end the run. Unlisted lanes over
             // 0..10 ms deliver frameOf(10) frames and end.
             Case{"the request in whole frames", true, 0, 1000, 1002, 1000, true},
             Case{"the frames left to the end", false, 0, 10, 35280, uint32_t(frameOf(10) * 4),
                  false},
             Case{"one frame at the end", true, 500, 500, 35280, 4, false},
             Case{"one frame past the end", false, 700, 500, 35280, 4, false},
             Case{"nothing into a buffer under a frame", true, 0, 1000, 3, 0, true},
             Case{"no more than the track buffers hold", true, 0, 1000, 10000, 4096, true},
         }) {
        SCOPED_TRACE(c.name);
        TMixer mixer;
        if (c.listed)
            lanes.listIn(mixer);
        mixer.SetStartTime(c.startMs);
        mixer.SetEndTime(c.endMs);
        mixer.SetBufferSize(2048);
        mixer.Open();
        mixer.Start();
        Load load(mixer, c.request, 12000);
        EXPECT_EQ(load.bytes(), c.bytes);
        EXPECT_EQ(load.more, c.more);
        // Everything from the delivered length up to the 12000-byte capacity must still be 0x55.
        EXPECT_TRUE(load.allBytes(c.bytes, 12000, 0x55)) << "written past the delivered bytes";
        // The position starts at the start frame and moves by the frames delivered; the first case
        // ends 250 frames past frameOf(0).
        EXPECT_EQ(mixer.Position(), frameOf(c.startMs) + c.bytes / 4);
        mixer.Close();
    }
    arranger::MaxMixBufferSize = savedMax;
}

TEST(MixerLoads, SilenceNeverEndsAndKeepsThePosition) {
    Lanes lanes;
    addSample(lanes[0], noiseWave(frameOf(2000), 6000, 60), 0);
    TMixer mixer;
    lanes.listIn(mixer);
    // Silence is chosen before Open. The later SetSilent(false) leaves it in force until Close.
    mixer.SetSilent(true);
    mixer.SetStartTime(100);
    mixer.SetEndTime(150);
    mixer.Open();
    mixer.SetSilent(false); // ignored while open
    EXPECT_TRUE(mixer.Silent());
    mixer.Start();
    for (int i = 0; i < 3; ++i) {
        Load load(mixer, 35280, 35280);
        // Each silent load fills the whole 50 ms range with zero bytes and still reports more. The
        // position stays at the start frame, so the run does not end on its own.
        EXPECT_EQ(load.bytes(), uint32_t(frameOf(50) * 4));
        EXPECT_TRUE(load.allBytes(0, load.bytes(), 0));
        EXPECT_TRUE(load.more);
        EXPECT_EQ(mixer.Position(), frameOf(100));
    }
    // The array is filled with ones so the test can see GetPeaks overwrite every lane with zero.
    int32_t peaks[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    mixer.SetDetectPeaks(true);
    mixer.GetPeaks(100, peaks);
    EXPECT_EQ(std::count(std::begin(peaks), std::end(peaks), 0), 8);
    mixer.Close();
    mixer.SetSilent(false);
    EXPECT_FALSE(mixer.Silent());
}

TEST(MixerLoads, AfterTheStopBuffersHoldZerosAndTheOverloadLatchesUntilTheNextStart) {
    Lanes lanes;
    // Two full-scale noise lanes starting at the same time sum past the 16-bit range, which sets
    // the overload flag.
    const fs::path loud = noiseWave(frameOf(1000), 32767, 61);
    addSample(lanes[0], loud, 0);
    addSample(lanes[1], loud, 0);
    TMixer mixer;
    lanes.listIn(mixer);
    mixer.SetStartTime(0);
    mixer.SetEndTime(1000);
    mixer.Open();
    mixer.Start();
    {
        Load load(mixer, 8000, 8000);
        EXPECT_FALSE(load.allBytes(0, 8000, 0));
    }
    EXPECT_TRUE(mixer.Overload());
    // After Stop, a load still fills the whole request, but only with zeros.
    mixer.Stop();
    {
        Load load(mixer, 8000, 8000);
        EXPECT_EQ(load.bytes(), 8000u);
        EXPECT_TRUE(load.allBytes(0, 8000, 0)) << "a stopped mixer handed on stale bytes";
    }
    EXPECT_TRUE(mixer.Overload()) << "only Open and Start clear the latch";
    mixer.Start();
    EXPECT_FALSE(mixer.Overload());
    mixer.Close();
    // Close releases what the mixer opened: the sample's file is closed and the lane is no longer
    // held.
    EXPECT_FALSE(lanes[0].GetSample(0)->Open());
    EXPECT_FALSE(lanes[0].HeldByMixer());
}

TEST(MixerLoads, TheOutputRateGivesTheSamplesTheirPlayRateAndTheirFrames) {
    Lanes lanes;
    show::TSample& sample = addSample(lanes[2], noiseWave(frameOf(500), 6000, 62), 100);
    ASSERT_EQ(sample.PlayRate(), 44100);
    TMixer mixer;
    // The rate is set before the lanes are listed in. After the pull, the sample's play rate
    // follows the mixer's 22050.
    mixer.SetSampleRate(22050);
    lanes.listIn(mixer);
    const Samples out = pullAll(mixer, 0, 700, 4000);
    EXPECT_EQ(sample.PlayRate(), 22050);
    // The output is 700 ms at 22050 frames a second, two values a frame. The sample placed at 100
    // ms first sounds at frameOf(100, 22050).
    ASSERT_EQ(out.size(), std::size_t(frameOf(700, 22050)) * 2);
    EXPECT_EQ(soundingFrames(out).first, frameOf(100, 22050));
}

TEST(MixerProperties, TheRateIsHeldToItsRangeAndTheOutputStaysSixteenBitStereo) {
    TMixer mixer;
    EXPECT_EQ(mixer.SampleRate(), 44100);
    // Rates are clamped to 8000..88200.
    mixer.SetSampleRate(100);
    EXPECT_EQ(mixer.SampleRate(), 8000);
    mixer.SetSampleRate(1000000);
    EXPECT_EQ(mixer.SampleRate(), 88200);
    engine::TWaveFormatEx mono8;
    engine::InitPCMFormat(mono8, 8, 1, 22050);
    const engine::WaveFormatBlock block{mono8, {}};
    // Only the rate is taken from the given format; the output stays 16-bit stereo with four bytes
    // a frame.
    mixer.SetPWaveFormat(&block);
    const engine::TWaveFormatEx& f = mixer.GetPWaveFormat()->Format;
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nBlockAlign, 4);
    // The lengths match 1024 × rate / 44100 rounded to the nearest frame; for example, 48000 gives
    // 1114.56 and so 1115.
    for (auto [rate, length] :
         {std::pair{11025, 256}, {22050, 512}, {44100, 1024}, {48000, 1115}, {8000, 186}})
        EXPECT_EQ(arranger::PeakSlotLength(rate), length) << rate;
}

// Ramps step by the buffer edges, so live playback and a mixdown agree
// byte for byte when both pull 35280 bytes at a time.
TEST(MixerLoads, LivePullsAndAMixdownGiveTheSameBytes) {
    Lanes lanes;
    // The first sample gets a volume, a pan and an envelope, and lane 3 gets a lane volume and
    // panning, so the mix contains ramps that step at buffer edges.
    show::TSample& first = addSample(lanes[0], noiseWave(frameOf(2500), 9000, 65), 120, 700, 900);
    first.SetVolume(11000);
    first.SetPan(-5000);
    first.BuildEnvelope();
    addSample(lanes[3], noiseWave(frameOf(1800), 9000, 66), 900, 1300, 300);
    lanes[3].SetVolume(23000);
    lanes[3].SetPanning(12000);

    TMixer offline;
    lanes.listIn(offline);
    const Samples rendered = renderOffline(offline, 0, 3000, 35280);
    TMixer live;
    lanes.listIn(live);
    // The live mixer is switched out of offline mode. Both mixers pull 35280-byte buffers, so
    // their buffer edges coincide.
    live.SetOffline(false);
    const Samples played = pullAll(live, 0, 3000, 35280);
    ASSERT_EQ(played.size(), std::size_t(frameOf(3000)) * 2);
    EXPECT_EQ(firstDifference(played, rendered), -1);
}

// Muting a lane or a sample for one buffer: the samples do not fall behind.
TEST(MixerMuting, AfterOneMutedBufferTheNextEqualsTheUnmutedRender) {
    for (const bool wholeLane : {true, false}) {
        SCOPED_TRACE(wholeLane ? "lane" : "sample");
        Lanes lanes;
        addSample(lanes[0], noiseWave(frameOf(1500), 6000, 63), 100);
        show::TSample& other = addSample(lanes[1], noiseWave(frameOf(1500), 6000, 64), 0);
        other.SetVolume(9000);
        lanes[1].SetVolume(20000);
        TMixer reference;
        lanes.listIn(reference);
        // The reference is the same lanes left unmuted and pulled in the same 35280-byte buffers.
        const Samples unmuted = pullAll(reference, 0, 1400, 35280);

        TMixer mixer;
        lanes.listIn(mixer);
        mixer.SetStartTime(0);
        mixer.SetEndTime(1400);
        mixer.Open();
        mixer.Start();
        constexpr std::size_t Values = 35280 / 2;
        for (int buffer = 0; buffer < 5; ++buffer) {
            // Only buffer 2 is muted. The setter is called for every buffer, so buffer 3 unmutes
            // again.
            const bool muted = buffer == 2;
            if (wholeLane)
                lanes[1].SetMuted(muted);
            else
                lanes[1].SetSampleMuted(0, muted);
            Load load(mixer, 35280, 35280);
            const Samples heard = load.samples();
            const Samples expected(unmuted.begin() + std::ptrdiff_t(buffer * Values),
                                   unmuted.begin() + std::ptrdiff_t((buffer + 1) * Values));
            // The muted buffer must differ from the reference and each later buffer must match it
            // exactly, which holds only if the muted sample kept advancing.
            if (muted)
                EXPECT_NE(heard, expected);
            else
                EXPECT_EQ(firstDifference(heard, expected), -1) << "buffer " << buffer;
        }
        mixer.Close();
    }
}

// --- Peaks and far times ------------------------------------------------------

/// A wave whose loudness changes every few hundred frames, so every peak
/// slot has a value of its own.
Samples steppedNoise(int64_t Frames, unsigned Seed) {
    std::mt19937 random(Seed);
    Samples s(std::size_t(Frames) * 2);
    for (int64_t f = 0; f < Frames; ++f) {
        // The amplitude steps every 300 frames through 500, 1500, … 28500 and repeats after 29
        // steps, so a 1024-frame slot spans about three and a half steps.
        const int32_t amplitude = 500 + int32_t((f / 300) % 29) * 1000;
        for (int c = 0; c < 2; ++c)
            s[std::size_t(f * 2 + c)] =
                int16_t(int32_t(random() % uint32_t(2 * amplitude + 1)) - amplitude);
    }
    return s;
}

/// The frame at which the output format puts Ms when it counts bytes.
int64_t byteFrameOf(int32_t Ms) {
    // There are 176400 bytes a second, 44100 frames of four bytes. The division rounds half up,
    // then the count rounds up to a whole frame. For 7 ms: 1234800 / 1000 is 1234, plus 1 is 1235,
    // rounded up to 1236, which is frame 309.
    const int64_t product = int64_t{Ms} * 176400;
    int64_t bytes = product / 1000 + (2 * (product % 1000)) / 1000;
    bytes += (4 - bytes % 4) % 4;
    return bytes / 4;
}

// Five hours into the show: the byte offset needs more than 32 bits and the
// buffers cross the ring's wrap from slot 1023 to 0.
TEST(MixerPeaks, LanesZeroAndFiveReportTheirPeaksAcrossTheRingsWrapFiveHoursIn) {
    constexpr int32_t Slot = 1024;
    // This is a multiple of 1024 × 1024 frames, so its slot index, frame / 1024, is a multiple of
    // 1024 and falls in ring slot 0.
    const int64_t wrapFrame = int64_t{1024} * Slot * 757; // about 5 hours
    // This is twenty slots before the wrap, converted from frames to milliseconds at 441 frames
    // per 10 ms. The sample starts a second earlier, so it already sounds at the start.
    const int32_t startMs = int32_t((wrapFrame - 20 * Slot) * 10 / 441);
    const int32_t sampleMs = startMs - 1000;
    const int64_t sampleFrame = frameOf(sampleMs);
    Lanes lanes;
    std::vector<Samples> data;
    for (int lane : {0, 5}) {
        data.push_back(steppedNoise(frameOf(10000), unsigned(70 + lane)));
        const fs::path file = dir() / ("stepped" + std::to_string(lane) + ".wav");
        ASSERT_EQ(wavetest::writeWave(file, 16, 2, 44100, bytesOf(data.back())), engine::WaveIOOk);
        addSample(lanes[lane], file, sampleMs);
    }
    TMixer mixer;
    lanes.listIn(mixer);
    mixer.SetDetectPeaks(true);
    mixer.SetStartTime(startMs);
    mixer.SetEndTime(startMs + 8000);
    mixer.Open();
    mixer.Start();
    const int64_t first = mixer.Position();
    // 65536 bytes are 16384 frames, or 16 slots a load, so four loads fill 64 slots.
    constexpr int32_t Request = 65536, Runs = Request / 4 / Slot;
    for (int buffer = 0; buffer < 4; ++buffer)
        Load load(mixer, Request, Request);

    // Run k of the pulls covers frames first + k * 1024 on and lies in slot
    // (first / 1024 + k) mod 1024.
    int checked = 0, wrapped = 0;
    // Probes every 7 ms over 1400 ms and skips probes outside the 64 pulled slots.
    for (int32_t ms = startMs; ms < startMs + 1400; ms += 7) {
        const int64_t slot = byteFrameOf(ms) / Slot;
        const int64_t run = slot - first / Slot;
        if (run < 0 || run >= 4 * Runs)
            continue;
        // A value of -1 marks any lane that GetPeaks leaves unfilled.
        int32_t peaks[8];
        std::fill(std::begin(peaks), std::end(peaks), -1);
        mixer.GetPeaks(ms, peaks);
        for (int lane = 0; lane < 8; ++lane) {
            int32_t expected = 0;
            if (lane == 0 || lane == 5) {
                const Samples& s = data[lane == 0 ? 0 : 1];
                // This is the index of the slot's first value in the lane's source, counted from
                // the sample's start frame at two values a frame. The expected peak starts at 0
                // and takes the largest value over both channels, so it is the largest positive
                // value.
                const int64_t from = (first + run * Slot - sampleFrame) * 2;
                for (int64_t i = from; i < from + 2 * Slot; ++i)
                    expected = std::max<int32_t>(expected, s[std::size_t(i)]);
            }
            ASSERT_EQ(peaks[lane], expected)
                << "lane " << lane << " at " << ms << " ms, run " << run;
        }
        ++checked;
        // Slots below 20 in ring order lie after the wrap, because the run began twenty slots
        // before it.
        wrapped += slot % 1024 < 20 ? 1 : 0;
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(wrapped, 10) << "no time after the wrap was checked";

    // A lane muted for a buffer clears its slots of that buffer.
    lanes[5].SetMuted(true);
    const int64_t mutedFrom = mixer.Position();
    { Load load(mixer, Request, Request); }
    int32_t peaks[8];
    // The probe is one slot into the muted load, converted back to milliseconds.
    mixer.GetPeaks(int32_t((mutedFrom + Slot) * 10 / 441), peaks);
    EXPECT_EQ(peaks[5], 0);
    EXPECT_GT(peaks[0], 0);
    // After Pause, lane 0 reports zero even at a time whose slot was filled.
    mixer.Pause();
    mixer.GetPeaks(int32_t((mutedFrom + Slot) * 10 / 441), peaks);
    EXPECT_EQ(peaks[0], 0) << "a paused mixer reports no peaks";
    mixer.Close();
}

TEST(MixerTimes, ASampleNearTheLatestTimePlaysAtItsFrame) {
    // 2000000000 ms lies near the largest int32_t value, so the frame arithmetic here runs far out
    // on the time line.
    constexpr int32_t StartMs = 2000000000;
    const fs::path file = noiseWave(frameOf(300), 6000, 80);
    Lanes lanes;
    addSample(lanes[0], file, StartMs);
    TMixer mixer;
    lanes.listIn(mixer);
    const Samples out = pullAll(mixer, StartMs - 100, StartMs + 400, 35280);
    ASSERT_EQ(out.size(), std::size_t(frameOf(StartMs + 400) - frameOf(StartMs - 100)) * 2);
    const Samples source = toSamples(wavetest::samplesOf(file));
    // These are the frames from the pull's start to the sample's frame. They must all be zero, and
    // the next 300 ms must equal the file.
    const int64_t offset = frameOf(StartMs) - frameOf(StartMs - 100);
    EXPECT_EQ(firstDifference(framesOf(out, offset, frameOf(300)), source), -1);
    EXPECT_EQ(std::count(out.begin(), out.begin() + offset * 2, 0), offset * 2);
}

} // namespace
