/*
 * Tests the cue signal encoder by running its writers over noise buffers and reading the results
 * back. Time code is read by libltc from bit 0 of the right channel, state packets by a UART-style
 * slot decoder, and track frames by a sample decoder checked against a separate composer. Each
 * test first calls StartCueSignal with a position, the value 200 and sources naming a snapshot
 * store, a sample rate and an optional marker list. It then calls one writer buffer after buffer,
 * so the encoder's counters carry from one buffer to the next. Other tests pin buffer lengths,
 * untouched bits, marker state, trigger slots and snapshots published while another thread writes.
 */
#include "control/cue_signal.h"

#include "control/av_quinta.h"
#include "control/testing/aux_show.h"
#include "control/testing/noise.h"
#include "control/testing/quinta_decoder.h"
#include "control/testing/state_packets.h"
#include "engine/mm_marker_list.h"
#include "platform/clock.h"
#include "show/show_snapshot.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>
#include <ltc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

using control::CueSignalBufferBytes;
using control::TCueSignalEncoder;
using control::TCueSignalSources;
using control::testing::AuxShow;
using control::testing::noise;
using TBytes = std::vector<uint8_t>;

// Frames per buffer: sampleAt reads a frame as 4 bytes, two 16-bit little-endian samples with left
// before right.
constexpr int32_t BufferFrames = CueSignalBufferBytes / 4;

/// A generated show with a few aux cues, published in its own store.
struct PublishedShow {
    // Supplies the cue lists and curves that go into the published snapshot.
    show::testing::TGeneratedShow Generated;
    // Holds the aux cues; they go into the same snapshot as the generated show.
    AuxShow Aux;
    // Declared after Generated and Aux, so both are built before the constructor body publishes
    // from them.
    show::TShowSnapshotStore Store;

    // Adds the three aux cues before the one Publish call, so the only snapshot in the store
    // already holds them.
    explicit PublishedShow(uint32_t Seed = 7, int32_t CueCount = 60, int32_t Duration = 30000)
        : Generated({Seed, CueCount, Duration, false}) {
        Aux.add(500, 0x0005, 0x0003, 400);
        Aux.add(1700, 0x8100, 0x0010, 1000);
        Aux.add(2900, 0x0040, 0x0001, 123);
        Store.Publish(show::MakeShowSnapshot(Generated.ListPointers(), Aux.List, Generated.Curves));
    }
    // Returns whatever snapshot the store holds at the time of the call.
    const show::TShowSnapshot& snapshot() const { return *Store.Current(); }
};

// Decodes one little-endian sample. For example, frame 3, channel 1 reads bytes 14 and 15. Going
// through uint16_t keeps the high bit as the sign when the value is cast to int16_t.
int16_t sampleAt(const TBytes& Buffer, std::size_t Frame, int Channel) {
    const std::size_t at = Frame * 4 + std::size_t(Channel) * 2;
    return int16_t(uint16_t(Buffer[at] | (Buffer[at + 1] << 8)));
}

// Bit 0 is where the bit writers put their signal. The time code is read from channel 1 and the
// packets and cue words from channel 0.
bool bitAt(const TBytes& Buffer, std::size_t Frame, int Channel) {
    return control::testing::LsbAt(Buffer, Frame, Channel);
}

// One value for each encoder entry point. The ...At forms take an explicit position instead of
// advancing from the start position.
enum class Writer { TimeCode, Packets, PacketsAt, Words, WordsAt, Track, TrackAt };

// Only the ...At forms use Position. Both track forms pass false for the swap flag, so their
// signal goes on the left channel.
void encode(TCueSignalEncoder& Encoder, Writer Kind, std::span<uint8_t> Buffer,
            int32_t Position = 0) {
    switch (Kind) {
    case Writer::TimeCode:
        Encoder.EncodeLtcFrames(Buffer);
        break;
    case Writer::Packets:
        Encoder.EncodeStatePackets(Buffer);
        break;
    case Writer::PacketsAt:
        Encoder.EncodeStatePacketsAt(Buffer, Position);
        break;
    case Writer::Words:
        Encoder.EncodeCueWords(Buffer);
        break;
    case Writer::WordsAt:
        Encoder.EncodeCueWordsAt(Buffer, Position);
        break;
    case Writer::Track:
        Encoder.EncodeQuintaloFrames(Buffer, false);
        break;
    case Writer::TrackAt:
        Encoder.EncodeQuintaloFramesAt(Buffer, false, Position);
        break;
    }
}

/// Buffers of noise run through one writer, concatenated.
TBytes render(TCueSignalEncoder& Encoder, Writer Kind, int32_t Buffers, uint32_t Seed = 1,
              int32_t Position = 0) {
    // Each buffer gets its own noise from Seed + i. Because the same encoder is used for every
    // call, each buffer continues the signal of the one before it.
    TBytes stream;
    for (int32_t i = 0; i < Buffers; ++i) {
        TBytes buffer = noise(CueSignalBufferBytes, Seed + uint32_t(i));
        encode(Encoder, Kind, buffer, Position);
        stream.insert(stream.end(), buffer.begin(), buffer.end());
    }
    return stream;
}

// --- Time code, read back by libltc ---------------------------------------------

struct DecodedLtc {
    int64_t Start = 0; // sample of the frame's start: one past the previous frame's end
    int32_t Frame = 0; // hours, minutes, seconds, frames as one frame number
    int32_t Ones = 0;  // ones among the 80 bits
};

// Rebuilds a square wave from bit 0 of the right channel and lets libltc decode it. Frame numbers
// come out counted from midnight at 25 frames per second, and start samples are counted from the
// start of the stream.
std::vector<DecodedLtc> decodeLtc(const TBytes& Stream, int32_t SampleRate) {
    // Samples per time code frame at 25 fps: 1764 at 44100 Hz, 1920 at 48000 Hz. The decoder queue
    // holds 64 frames.
    LTCDecoder* decoder = ltc_decoder_create(SampleRate / 25, 64);
    // One sample per stream frame, because each stream frame is 4 bytes.
    std::vector<short> signal(Stream.size() / 4);
    for (std::size_t f = 0; f < signal.size(); ++f)
        signal[f] = bitAt(Stream, f, 1) ? 20000 : -20000;
    // A bit ends at the next level change: one after the stream lets the
    // decoder finish a frame that ends with the stream.
    if (!signal.empty())
        signal.insert(signal.end(), 24, short(-signal.back()));
    // Frames are read out after each chunk is written, and a chunk of 4410 samples holds only a
    // few time code frames, so the 64-frame queue is not outrun.
    std::vector<DecodedLtc> frames;
    const std::size_t chunk = 4410;
    for (std::size_t at = 0; at < signal.size(); at += chunk) {
        const std::size_t n = std::min(chunk, signal.size() - at);
        // Passing the chunk's position as the offset makes off_end a sample index in the whole
        // stream rather than in the chunk.
        ltc_decoder_write_s16(decoder, signal.data() + at, n, ltc_off_t(at));
        LTCFrameExt frame;
        while (ltc_decoder_read(decoder, &frame)) {
            SMPTETimecode time;
            ltc_frame_to_time(&time, &frame.ltc, 0);
            uint8_t raw[10];
            // The first 10 bytes are the frame's 80 bits; the test expects an even count of ones
            // among them.
            std::memcpy(raw, &frame.ltc, sizeof raw);
            int32_t ones = 0;
            for (uint8_t b : raw)
                ones += std::popcount(b);
            // The end is where the sync word completes; libltc's start of a
            // frame that follows no transition is only estimated.
            frames.push_back({frame.off_end + 1 - SampleRate / 25,
                              ((time.hours * 60 + time.mins) * 60 + time.secs) * 25 + time.frame,
                              ones});
        }
    }
    ltc_decoder_free(decoder);
    return frames;
}

// Markers defaults to null for runs without markers. Every other source field keeps its default,
// and tests that need CueHeaderWord or LocalClock set them afterwards.
TCueSignalSources sourcesFor(const show::TShowSnapshotStore& Store, int32_t SampleRate,
                             const engine::TMMMarkerList* Markers = nullptr) {
    TCueSignalSources sources;
    sources.Show = &Store;
    sources.SampleRate = SampleRate;
    sources.Markers = Markers;
    return sources;
}

// One parameter set: a start position, the rate it is rendered at, and where the first frame that
// is sent whole is expected.
struct LtcStart {
    int32_t Position;
    int32_t SampleRate;
    int32_t FirstWholeFrame; // number of the first frame sent whole
    int64_t FirstWholeStart; // its first sample
};

class CueSignalTimeCode : public ::testing::TestWithParam<LtcStart> {};

// Wrong digits, a frame boundary in the wrong place or a time code that
// drifts against the audio all show as decoded frames off their samples.
TEST_P(CueSignalTimeCode, LibltcReadsTheDigitsAtTheirSamples) {
    // No snapshot is published to this store; the time code writer is tested without a show.
    const LtcStart start = GetParam();
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(start.Position, 200, sourcesFor(store, start.SampleRate));
    const TBytes stream = render(encoder, Writer::TimeCode, 12);

    const std::vector<DecodedLtc> frames = decodeLtc(stream, start.SampleRate);
    // Samples per 40 ms time code frame: 44100 * 40 / 1000 = 1764.
    const int32_t framesPerTimeCode = start.SampleRate * 40 / 1000;
    // The number of whole frames that fit between the first whole frame's start and the end of the
    // 12 buffers.
    const int64_t whole = (int64_t(stream.size() / 4) - start.FirstWholeStart) / framesPerTimeCode;
    // Allows one frame fewer than that count.
    ASSERT_GE(int64_t(frames.size()), whole - 1);
    for (const DecodedLtc& frame : frames) {
        // A negative index would mean a partial frame ahead of the first whole one got decoded,
        // and the assertion fails on it.
        const int32_t index = frame.Frame - start.FirstWholeFrame;
        ASSERT_GE(index, 0);
        const int64_t expected = start.FirstWholeStart + int64_t(index) * framesPerTimeCode;
        // Each frame must start within 12 samples of its slot in an evenly spaced grid, so drift
        // accumulates into a failure.
        EXPECT_NEAR(double(frame.Start), double(expected), 12.0) << "frame " << frame.Frame;
        EXPECT_EQ(frame.Ones % 2, 0) << "frame " << frame.Frame;
    }
    // The last decoded frame must be the last whole one, so no frame was skipped or repeated up to
    // the end.
    EXPECT_EQ(frames.back().Frame, start.FirstWholeFrame + int32_t(whole) - 1);
}

// At 44100 Hz slots 30..39 take 440 frames; at 48000 Hz 10 ms are 480.
INSTANTIATE_TEST_SUITE_P(Starts, CueSignalTimeCode,
                         ::testing::Values(LtcStart{0, 44100, 0, 0}, LtcStart{1030, 44100, 26, 440},
                                           LtcStart{1190, 44100, 30, 440}, LtcStart{0, 48000, 0, 0},
                                           LtcStart{1030, 48000, 26, 480},
                                           LtcStart{1190, 48000, 30, 480}));

// Digits come from the frame that holds the position, not from the next whole frame. For example,
// 1030 ms is 1 s plus 30 ms, and 30 / 40 gives frame 0. For 1190 ms, 190 / 40 gives frame 4. For
// 3723999 ms, the remainder of 999 ms gives frame 24. At 86400000 ms the count wraps to zero.
TEST(CueSignal, TimeCodeDigitsStartFromTheExactFrameOfThePosition) {
    struct Case {
        int32_t Position;
        std::array<int16_t, 4> Digits; // frames, seconds, minutes, hours
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {1030, {0, 1, 0, 0}},
        {1190, {4, 1, 0, 0}}, // not cut down to 1000 ms: that would run 190 ms behind
        {1199, {4, 1, 0, 0}},
        {3723999, {24, 3, 2, 1}},
        {86399960, {24, 59, 59, 23}},
        {86400000, {0, 0, 0, 0}},
    };
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    for (const Case& c : cases) {
        encoder.StartCueSignal(c.Position, 200, sourcesFor(store, 44100));
        EXPECT_EQ(encoder.TimeCodeDigits(), c.Digits) << c.Position;
    }
}

// The run starts in the last frame of the day, so the day boundary falls inside the first buffer.
TEST(CueSignal, TimeCodeWrapsAfterTheLastFrameOfTheDay) {
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(86399960, 200, sourcesFor(store, 44100));
    const TBytes stream = render(encoder, Writer::TimeCode, 2);
    const std::vector<DecodedLtc> frames = decodeLtc(stream, 44100);
    ASSERT_GE(frames.size(), 3u);
    // 23:59:59:24 then 00:00:00:00, 00:00:00:01, ... one frame each 1764 samples.
    const int32_t lastOfDay = 24 * 3600 * 25 - 1;
    for (const DecodedLtc& frame : frames) {
        // Maps the last frame of the day to index 0 and frame n of the new day to n + 1, so a
        // single evenly spaced grid covers both sides of midnight.
        const int32_t index = frame.Frame == lastOfDay ? 0 : frame.Frame + 1;
        ASSERT_LT(index, 10) << frame.Frame;
        EXPECT_NEAR(double(frame.Start), double(index * 1764), 12.0) << frame.Frame;
    }
    // Two buffers carry ten 40 ms frames: the last of the day and frames 0 to 8. So frame 8 is the
    // last decoded and 9 is the digit the encoder holds next.
    EXPECT_EQ(frames.back().Frame, 8);
    EXPECT_EQ(encoder.TimeCodeDigits(), (std::array<int16_t, 4>{9, 0, 0, 0}));
}

// A start marker at 2000 ms and a stop marker at 4010 ms around a 30-buffer run from 0.
TEST(CueSignal, TimeCodeMarkersSilenceItToConstantOnesAndItKeepsCounting) {
    engine::TMMMarkerList markers;
    engine::TMMMarker starts;
    starts.Offset = 2000;
    starts.Flags = control::MarkerTimeCodeStarts;
    engine::TMMMarker stops;
    stops.Offset = 4010;
    stops.Flags = control::MarkerTimeCodeStops;
    markers.AddMarker(starts);
    markers.AddMarker(stops);

    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(0, 200, sourcesFor(store, 44100, &markers));
    // Off at the start, because the start marker still lies ahead of position 0.
    EXPECT_FALSE(encoder.LtcEnabled());
    const TBytes stream = render(encoder, Writer::TimeCode, 30);

    // Silent up to the end of the frame holding 2000 ms (frame 50), on from
    // frame 51, silent again from the frame after the one holding 4010 ms.
    const std::size_t onFrom = 51 * 1764;
    const std::size_t offFrom = 101 * 1764;
    for (std::size_t f = 0; f < stream.size() / 4; ++f) {
        // Outside the on span the right channel's bit 0 must be set in every frame: a constant
        // level with no transitions.
        if (f < onFrom || f >= offFrom) {
            ASSERT_TRUE(bitAt(stream, f, 1)) << f;
        }
    }
    const std::vector<DecodedLtc> frames = decodeLtc(stream, 44100);
    ASSERT_FALSE(frames.empty());
    for (const DecodedLtc& frame : frames) {
        // Frame numbers run on from the position while the output is silent, so the first frame
        // heard is 51 and not 0.
        EXPECT_GE(frame.Frame, 51);
        EXPECT_LE(frame.Frame, 100);
        // The last frame's end only shows at the next level change, which
        // the silence behind it does not make.
        if (frame.Frame < 100) {
            EXPECT_NEAR(double(frame.Start), double(frame.Frame * 1764), 12.0);
        }
    }
    // Frames 51 through 100 inclusive: fifty frames.
    EXPECT_EQ(frames.size(), 50u);
}

TEST(CueSignal, MarkersBeforeTheStartSetTheTimeCodeState) {
    struct Case {
        std::vector<std::pair<int32_t, uint32_t>> Markers; // offset, flags
        int32_t Position;
        bool Enabled;
    };
    // A marker at exactly the start position counts as passed: a start at 5000 from 5000 enables,
    // and a stop at 3000 from 3000 disables. A lone stop marker ahead of the position leaves the
    // code enabled, and so does an empty list.
    const Case cases[] = {
        {{}, 0, true},
        {{{5000, control::MarkerTimeCodeStarts}}, 0, false},
        {{{5000, control::MarkerTimeCodeStarts}}, 5000, true},
        {{{1000, control::MarkerTimeCodeStarts}, {3000, control::MarkerTimeCodeStops}}, 2000, true},
        {{{1000, control::MarkerTimeCodeStarts}, {3000, control::MarkerTimeCodeStops}},
         3000,
         false},
        {{{3000, control::MarkerTimeCodeStops}}, 0, true},
    };
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    // One encoder is restarted for every case, so each StartCueSignal must set the state afresh
    // from its own markers.
    for (const Case& c : cases) {
        engine::TMMMarkerList markers;
        for (const auto& [offset, flags] : c.Markers) {
            engine::TMMMarker marker;
            marker.Offset = offset;
            marker.Flags = flags;
            markers.AddMarker(marker);
        }
        encoder.StartCueSignal(c.Position, 200, sourcesFor(store, 44100, &markers));
        EXPECT_EQ(encoder.LtcEnabled(), c.Enabled) << c.Position;
    }
}

// --- Buffers: length, extent and untouched bits ------------------------------------

struct WriterCase {
    Writer Kind;
    // Value 3 marks the track writers, which replace samples instead of writing a single bit.
    int ChannelsWritten; // bit 0 of: 1 left, 2 right
};

class CueSignalWriters : public ::testing::TestWithParam<WriterCase> {};

// Bit writers change bit 0 of their channel and nothing else; the track
// writer replaces the left samples and leaves the audio's mono mix on the
// right. Checked sample by sample.
TEST_P(CueSignalWriters, LeavesTheAudioAsItsModeSays) {
    // Position 2500 is passed for the ...At writers, while the others run on from the start at
    // 1030.
    const WriterCase c = GetParam();
    PublishedShow shown;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(1030, 200, sourcesFor(shown.Store, 44100));
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const TBytes original = noise(CueSignalBufferBytes, seed);
        TBytes buffer = original;
        encode(encoder, c.Kind, buffer, 2500);
        for (std::size_t f = 0; f < std::size_t(BufferFrames); ++f) {
            if (c.ChannelsWritten == 3) {
                // Integer division truncates toward zero. For example, 3 and -4 give -1 / 2 = 0.
                const int32_t mono = (sampleAt(original, f, 0) + sampleAt(original, f, 1)) / 2;
                ASSERT_EQ(sampleAt(buffer, f, 1), mono) << "frame " << f;
                // The left channel must hold the track signal and not the noise, which can reach
                // full scale.
                ASSERT_LE(std::abs(sampleAt(buffer, f, 0)), 5000) << "frame " << f;
                continue;
            }
            for (int channel = 0; channel < 2; ++channel) {
                const uint16_t before = uint16_t(sampleAt(original, f, channel));
                const uint16_t after = uint16_t(sampleAt(buffer, f, channel));
                // Masks out bit 0 only on a channel the writer is allowed to change. Every other
                // bit of every sample must match the original.
                const uint16_t allowed = (c.ChannelsWritten & (1 << channel)) ? 1 : 0;
                ASSERT_EQ(before & ~allowed, after & ~allowed)
                    << "frame " << f << " channel " << channel;
            }
        }
    }
}

TEST_P(CueSignalWriters, ABufferOfAnyOtherLengthGetsNoSignal) {
    const WriterCase c = GetParam();
    PublishedShow shown;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(0, 200, sourcesFor(shown.Store, 44100));
    // Every length here must leave the buffer unchanged byte for byte; 0 covers an empty span.
    for (int32_t bytes : {0, 4, 35276, 35277, 35284, 70560, 17640}) {
        const TBytes original = noise(std::size_t(bytes), 9);
        TBytes buffer = original;
        encode(encoder, c.Kind, buffer, 1000);
        EXPECT_EQ(buffer, original) << bytes;
    }
}

TEST_P(CueSignalWriters, WritesTheWholeBufferAndNothingPastIt) {
    const WriterCase c = GetParam();
    PublishedShow shown;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(1190, 200, sourcesFor(shown.Store, 44100));
    for (int32_t i = 0; i < 3; ++i) {
        // The buffer is the front of a larger block of frames whose bit 0
        // is clear on the left and set on the right.
        TBytes block(std::size_t(CueSignalBufferBytes) + 4 * 64);
        for (std::size_t f = 0; f < block.size() / 4; ++f) {
            // 0xFE clears bit 0 of the left sample and 0x01 sets bit 0 of the right one, so each
            // writer must move its channel away from the starting level.
            block[4 * f] = 0xFE;
            block[4 * f + 2] = 0x01;
        }
        const TBytes original = block;
        // The span stops at CueSignalBufferBytes. The encoder sees only that much, and the frames
        // behind it must come back untouched.
        encode(encoder, c.Kind, std::span<uint8_t>(block.data(), CueSignalBufferBytes), 900);
        for (std::size_t b = CueSignalBufferBytes; b < block.size(); ++b)
            ASSERT_EQ(block[b], original[b]) << b;
        // Every writer ends its last slot with a level it set itself: the
        // stop bit's low half, the packet slot's trailing ones, the time
        // code's last cell.
        const std::size_t last = std::size_t(BufferFrames) - 1;
        // Guards against a writer that leaves the buffer untouched.
        EXPECT_NE(TBytes(block.begin(), block.begin() + CueSignalBufferBytes),
                  TBytes(original.begin(), original.begin() + CueSignalBufferBytes));
        if (c.Kind == Writer::Packets || c.Kind == Writer::PacketsAt) {
            // Packets end on a set bit on the left, the opposite of the cleared bit 0xFE left
            // there.
            EXPECT_TRUE(bitAt(block, last, 0));
        }
        if (c.Kind == Writer::Words || c.Kind == Writer::WordsAt) {
            // Cue words end on a cleared bit, which the block already held. So the check above
            // that the buffer changed carries the weight for these writers.
            EXPECT_FALSE(bitAt(block, last, 0));
        }
    }
}

// Time code writes the right channel (2), packets and cue words the left (1), and the track
// writers both (3).
INSTANTIATE_TEST_SUITE_P(
    Modes, CueSignalWriters,
    ::testing::Values(WriterCase{Writer::TimeCode, 2}, WriterCase{Writer::Packets, 1},
                      WriterCase{Writer::PacketsAt, 1}, WriterCase{Writer::Words, 1},
                      WriterCase{Writer::WordsAt, 1}, WriterCase{Writer::Track, 3},
                      WriterCase{Writer::TrackAt, 3}));

TEST(CueSignal, TimeCodeFillsTheWholeBufferAndNothingPastIt) {
    // The encoder is handed the front of a larger block: the frames behind
    // the buffer must stay as they were, also while the time code is off.
    for (bool silent : {false, true}) {
        engine::TMMMarkerList markers;
        engine::TMMMarker marker;
        marker.Offset = 900000;
        marker.Flags = control::MarkerTimeCodeStarts;
        if (silent)
            markers.AddMarker(marker);
        show::TShowSnapshotStore store;
        TCueSignalEncoder encoder;
        for (int32_t position : {0, 1030, 1190}) {
            encoder.StartCueSignal(position, 200, sourcesFor(store, 44100, &markers));
            for (int32_t i = 0; i < 3; ++i) {
                // 0xFE in every byte clears every bit 0, so a silent buffer must set bit 0 of each
                // right sample to pass the check below.
                TBytes block(CueSignalBufferBytes + 64, 0xFE);
                encoder.EncodeLtcFrames(std::span<uint8_t>(block.data(), CueSignalBufferBytes));
                for (std::size_t b = CueSignalBufferBytes; b < block.size(); ++b)
                    ASSERT_EQ(block[b], 0xFE);
                if (silent) {
                    for (std::size_t f = 0; f < std::size_t(BufferFrames); ++f)
                        ASSERT_TRUE(bitAt(block, f, 1));
                }
            }
            // 200 slots a buffer: three buffers moved the time code 600 ms.
            EXPECT_EQ(encoder.LtcCounter(), position + 600);
        }
    }
}

// --- State packets, read back by a small UART decoder ---------------------------

// The receiver is control/testing/state_packets.h; here its findings fail
// the test.
using Packet = control::testing::TReceivedPacket;
using control::testing::ReceiverCrcTable;

// Returns the characters found in the given frames. Any error the receiver reports fails the test.
std::vector<uint8_t> uartCharacters(const TBytes& Stream, std::size_t FirstFrame, std::size_t Frames) {
    std::string error;
    std::vector<uint8_t> characters = control::testing::UartCharacters(Stream, FirstFrame, Frames, &error);
    EXPECT_EQ(error, "");
    return characters;
}

/// The packet of a slot, or nothing for an idle slot. A bad preamble,
/// length or CRC fails the test.
std::optional<Packet> decodeSlot(const TBytes& Stream, std::size_t Slot) {
    // A non-empty Error fails the test and is also returned as no packet, so callers that assert a
    // packet stop there.
    Packet packet = control::testing::DecodeSlot(Stream, Slot);
    EXPECT_EQ(packet.Error, "");
    if (packet.Idle || !packet.Error.empty())
        return std::nullopt;
    return packet;
}

uint32_t big32(const TBytes& Body, std::size_t At) {
    return control::testing::Big32(Body, At);
}
TBytes projectorBody(const show::TShowSnapshot& Show, int32_t t) {
    return control::testing::ProjectorBody(Show, t);
}
TBytes auxBody(const show::TShowSnapshot& Show, int32_t t) {
    return control::testing::AuxBody(Show, t);
}

// Returns a fixed value whatever the real time is, so the header packet's local date fields can be
// compared exactly.
class FixedLocalClock : public control::TLocalClock {
public:
    int64_t LocalMilliseconds() const override { return Value; }
    int64_t Value = 0;
};

// The encoder's CRC table must equal the receiver's, and three entries are pinned against both
// changing together.
TEST(CueSignal, PacketCrcTableIsThePlainTableWithItsMiddleMoved) {
    EXPECT_EQ(control::PacketCrcTable(), ReceiverCrcTable());
    EXPECT_EQ(control::PacketCrcTable()[24], 0x48C4);
    EXPECT_EQ(control::PacketCrcTable()[152], 0x9339);
    EXPECT_EQ(control::PacketCrcTable()[255], 0x1EF0);
}

TEST(CueSignal, RunningPacketsCarryTheShowOnTheirSchedule) {
    PublishedShow shown;
    platform::ManualClock ticks;
    // The header packet is expected to carry this clock value divided by 1000, here 4000000123, in
    // bytes 30 to 33.
    ticks.set(int64_t(4000000123) * 1000);
    platform::ScopedClock useTicks(ticks);
    FixedLocalClock local;
    // 12 h * 3600000 + 34 min * 60000 + 56789 ms = 45296789. The header is expected to carry the
    // day and the milliseconds as two separate words.
    local.Value = int64_t(46000) * 86400000 + 45296789; // day 46000, 12:34:56.789

    TCueSignalSources sources = sourcesFor(shown.Store, 44100);
    sources.CueHeaderWord = 0x12345678;
    sources.LocalClock = &local;
    TCueSignalEncoder encoder;
    const int32_t start = 1230;
    encoder.StartCueSignal(start, 200, sources);
    const int32_t buffers = 12;
    const TBytes stream = render(encoder, Writer::Packets, buffers);
    // Twelve buffers advance the packet time by 200 each, so 1230 + 2400 = 3630.
    EXPECT_EQ(encoder.PacketTime(), start + buffers * 200);

    const show::TShowSnapshot& model = shown.snapshot();
    // Twenty slots per buffer, 10 ms apart. Even slots carry projectors, slot 1 the header, slot 5
    // the time check, and slots 3, 7, 11, 15 and 19 aux. Slots 9, 13 and 17 stay idle.
    for (int32_t slot = 0; slot < buffers * 20; ++slot) {
        const int32_t i = slot % 20;
        const int32_t t = start + 10 * slot;
        const std::optional<Packet> packet = decodeSlot(stream, std::size_t(slot));
        if (i % 2 == 0) {
            ASSERT_TRUE(packet) << slot;
            EXPECT_EQ(packet->Type, 0);
            EXPECT_EQ(packet->Body, projectorBody(model, t)) << "at " << t;
        } else if (i == 1) {
            ASSERT_TRUE(packet);
            ASSERT_EQ(packet->Type, 7);
            const TBytes& b = packet->Body;
            // The header word is split around two fixed bytes: 0x12 0x34, then 5 and 16, then 0x56
            // 0x78.
            EXPECT_EQ((TBytes{b[0], b[1], b[2], b[3], b[4], b[5]}),
                      (TBytes{0x12, 0x34, 5, 16, 0x56, 0x78}));
            for (int32_t p = 0; p < 16; ++p)
                EXPECT_EQ(b[std::size_t(6 + p)],
                          uint8_t(model.Projectors[std::size_t(p)].ProjSettings.DiaMax));
            EXPECT_EQ(big32(b, 22), 46000u);
            EXPECT_EQ(big32(b, 26), 45296789u);
            EXPECT_EQ(big32(b, 30), 4000000123u);
        } else if (i == 5) {
            ASSERT_TRUE(packet);
            ASSERT_EQ(packet->Type, 8);
            EXPECT_EQ(big32(packet->Body, 0), uint32_t(t));
            // The time is followed by its bitwise complement; the body is 34 bytes long.
            EXPECT_EQ(big32(packet->Body, 4), ~uint32_t(t));
            EXPECT_EQ(packet->Body.size(), 34u);
        } else if (i % 4 == 3) {
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->Type, 4);
            EXPECT_EQ(packet->Body, auxBody(model, t)) << "at " << t;
        } else {
            EXPECT_FALSE(packet) << slot;
        }
    }
}

TEST(CueSignal, TriggerMarkersGoOutInTheFirstFreeSlotOnceTheyAreDue) {
    struct Case {
        uint32_t Flags;
        uint32_t RemoteCode; // mode << 24 | type << 16 | track
        std::optional<TBytes> Body;
    };
    // Each marker is due at 1000 ms, in slot 100 of the run. Slot 100 and slot 102 carry
    // projectors and slot 101 the header, so slot 103, normally aux, is the first free one. Body
    // holds the expected trigger bytes for each remote code.
    const Case cases[] = {
        {16, 0x01000007, TBytes{128 + 7}},
        {16, 0x02000007, TBytes{7}},
        {16, 0x01010000, TBytes{128 + 101}},
        {16, 0x02020000, TBytes{102}},
        {16, 0x01030000, TBytes{128 + 100}},
        {16, 0x01040009, TBytes{128 + 9, 20}},
        {16, 0x01090009, TBytes{128}},
        {0, 0x01000007, std::nullopt}, // no CD command: the slot stays idle, the marker is used up
    };
    for (const Case& c : cases) {
        engine::TMMMarkerList markers;
        engine::TMMMarker marker;
        marker.Offset = 1000; // due in slot 100 of the run
        marker.Flags = c.Flags;
        marker.RemoteCode = c.RemoteCode;
        markers.AddMarker(marker);
        show::TShowSnapshotStore store;
        TCueSignalEncoder encoder;
        encoder.StartCueSignal(0, 200, sourcesFor(store, 44100, &markers));
        const TBytes stream = render(encoder, Writer::Packets, 7);
        std::vector<std::pair<int32_t, Packet>> triggers;
        // Collects every type 5 packet across 140 slots, so a trigger sent twice or in the wrong
        // slot shows up in the count.
        for (int32_t slot = 0; slot < 7 * 20; ++slot)
            if (auto packet = decodeSlot(stream, std::size_t(slot)); packet && packet->Type == 5)
                triggers.push_back({slot, *packet});
        if (!c.Body) {
            EXPECT_TRUE(triggers.empty());
            // Slot 103 would carry the aux packet; the used-up marker took it.
            EXPECT_FALSE(decodeSlot(stream, 103));
            continue;
        }
        ASSERT_EQ(triggers.size(), 1u) << std::hex << c.RemoteCode;
        EXPECT_EQ(triggers[0].first, 103); // 101 is the header slot
        EXPECT_EQ(triggers[0].second.Body, *c.Body) << std::hex << c.RemoteCode;
    }
}

TEST(CueSignal, ATriggerAtTheStartPositionIsSent) {
    engine::TMMMarkerList markers;
    engine::TMMMarker marker;
    marker.Offset = 2000;
    marker.Flags = control::MarkerTriggers;
    marker.RemoteCode = 0x01000003;
    markers.AddMarker(marker);
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(2000, 200, sourcesFor(store, 44100, &markers));
    // With the marker exactly at the start, slots 0 and 2 hold projectors and slot 1 the header,
    // so slot 3 is the first free one.
    const TBytes stream = render(encoder, Writer::Packets, 1);
    const std::optional<Packet> packet = decodeSlot(stream, 3);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->Type, 5);
    EXPECT_EQ(packet->Body, TBytes{128 + 3});
}

// The show is read once per buffer from the snapshot current then: a show
// published between two buffers is what the next buffer carries.
TEST(CueSignal, ABufferCarriesTheShowPublishedBeforeIt) {
    PublishedShow shown(7);
    const show::testing::TGeneratedShow edited({21, 60, 30000, false});
    // Held so the first buffer can be checked against this snapshot even after a newer one is
    // published.
    const std::shared_ptr<const show::TShowSnapshot> before = shown.Store.Current();
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(5000, 200, sourcesFor(shown.Store, 44100));
    TBytes stream = render(encoder, Writer::Packets, 1);
    shown.Store.Publish(show::MakeShowSnapshot(edited.ListPointers(), edited.Curves));
    const std::shared_ptr<const show::TShowSnapshot> after = shown.Store.Current();
    const TBytes next = render(encoder, Writer::Packets, 1);
    stream.insert(stream.end(), next.begin(), next.end());
    int32_t differing = 0;
    // Projector slots only: slots 0 to 18 come from the first buffer and slots 20 to 38 from the
    // second. t is 10 ms per slot from 5000.
    for (int32_t slot = 0; slot < 40; slot += 2) {
        const int32_t t = 5000 + 10 * slot;
        const show::TShowSnapshot& model = slot < 20 ? *before : *after;
        const std::optional<Packet> packet = decodeSlot(stream, std::size_t(slot));
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->Body, projectorBody(model, t)) << slot;
        // Counts slots where the two shows give different bodies, so the test fails if it cannot
        // tell them apart.
        differing += projectorBody(*before, t) != projectorBody(*after, t) ? 1 : 0;
    }
    EXPECT_GT(differing, 0) << "the two shows must differ for the test to tell them apart";
}

// SYNC output: the writer thread renders standing packets at StandPosition
// while the main thread moves the position and publishes edited shows.
// Every packet is the state of one published show at one position set.
TEST(CueSignal, ShowSnapshotsPublishedWhileStandingPacketsAreWritten) {
    PublishedShow shown(3);
    std::vector<std::unique_ptr<show::testing::TGeneratedShow>> edits;
    for (uint32_t seed = 30; seed < 34; ++seed)
        edits.push_back(std::make_unique<show::testing::TGeneratedShow>(
            show::testing::TGeneratedShowOptions{seed, 60, 30000, false}));
    // Keeps every published snapshot alive, so the expected bodies can still be computed after the
    // store retires them.
    std::vector<std::shared_ptr<const show::TShowSnapshot>> published{shown.Store.Current()};
    const std::array<int32_t, 3> positions{1000, 4000, 9000};
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(0, 200, sourcesFor(shown.Store, 44100));
    encoder.StandPosition.store(positions[0]);

    std::atomic<bool> done{false};
    std::vector<TBytes> buffers;
    // Only the writer thread appends to buffers, and the main thread reads them only after join.
    std::thread writer([&] {
        for (int32_t i = 0; i < 200; ++i) {
            TBytes buffer(std::size_t(CueSignalBufferBytes), 0);
            encoder.EncodeStatePacketsAt(buffer, encoder.StandPosition.load());
            buffers.push_back(std::move(buffer));
        }
        done.store(true);
    });
    // Publishes the edits in turn and moves the stand position until the writer has finished its
    // 200 buffers.
    for (std::size_t n = 0; !done.load(); ++n) {
        const show::testing::TGeneratedShow& edit = *edits[n % edits.size()];
        published.push_back(show::MakeShowSnapshot(edit.ListPointers(), edit.Curves));
        shown.Store.Publish(published.back());
        encoder.StandPosition.store(positions[n % positions.size()]);
    }
    writer.join();
    // Called after join, when no buffer is still reading a retired snapshot.
    shown.Store.CollectRetired();

    // The shows repeat after the first four edits.
    std::vector<TBytes> expected;
    // Later snapshots repeat one of the four edits, so the first snapshot plus one per edit,
    // crossed with the three positions, covers every body a buffer can show.
    for (std::size_t n = 0; n < std::min<std::size_t>(published.size(), 1 + edits.size()); ++n)
        for (int32_t position : positions)
            expected.push_back(projectorBody(*published[n], position));
    for (const TBytes& buffer : buffers) {
        // Slot 0 of every buffer is a projector packet read at a single position from a single
        // snapshot.
        const std::optional<Packet> packet = decodeSlot(buffer, 0);
        ASSERT_TRUE(packet);
        EXPECT_NE(std::find(expected.begin(), expected.end(), packet->Body), expected.end());
    }
}

TEST(CueSignal, StandingPacketsRepeatTheStateAtOnePosition) {
    PublishedShow shown;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(0, 200, sourcesFor(shown.Store, 44100));
    const int32_t position = 2345;
    // Noise seed 3, standing at 2345 for two buffers.
    const TBytes stream = render(encoder, Writer::PacketsAt, 2, 3, position);
    // The same schedule as a running output, except that slot 1 (the header) falls to the idle
    // branch, and every packet is read at the single position.
    for (int32_t slot = 0; slot < 40; ++slot) {
        const int32_t i = slot % 20;
        const std::optional<Packet> packet = decodeSlot(stream, std::size_t(slot));
        if (i % 2 == 0) {
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->Type, 0);
            EXPECT_EQ(packet->Body, projectorBody(shown.snapshot(), position));
        } else if (i == 5) {
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->Type, 8);
            EXPECT_EQ(big32(packet->Body, 0), uint32_t(position));
        } else if (i % 4 == 3) {
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->Type, 4);
            EXPECT_EQ(packet->Body, auxBody(shown.snapshot(), position));
        } else {
            EXPECT_FALSE(packet) << slot;
        }
    }
    // Standing writes leave the packet time at the position instead of advancing it per buffer.
    EXPECT_EQ(encoder.PacketTime(), position);
}

TEST(CueSignal, AnAllDarkProjectorPacketHasCrcZero) {
    // Nothing is published to this store, so every projector state comes out dark.
    show::TShowSnapshotStore empty;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(0, 200, sourcesFor(empty, 44100));
    const TBytes stream = render(encoder, Writer::PacketsAt, 1, 5, 0);
    // The first slot spans 441 frames. Its 42 characters must all be zero from index 6 on, so an
    // all-zero body gives a zero CRC.
    const std::vector<uint8_t> c = uartCharacters(stream, 0, 441);
    ASSERT_EQ(c.size(), 4u + 36 + 2);
    for (std::size_t i = 6; i < c.size(); ++i)
        EXPECT_EQ(c[i], 0) << i; // body and both CRC bytes
}

TEST(CueSignal, PacketTimesFollowTheSamplesAt48000Hz) {
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    encoder.StartCueSignal(1000, 200, sourcesFor(store, 48000));
    const TBytes stream = render(encoder, Writer::Packets, 4);
    // A 441-frame slot lasts 9.1875 ms at 48000 Hz.
    for (int32_t slot : {5, 25, 45, 65}) {
        const std::optional<Packet> packet = decodeSlot(stream, std::size_t(slot));
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->Type, 8);
        // Times are derived from sample counts. For slot 5, 5 * 441 * 1000 / 48000 = 45.9375,
        // truncated to 45, gives 1045. For slot 25, the result is 1229.
        EXPECT_EQ(big32(packet->Body, 0), uint32_t(1000 + int64_t(slot) * 441 * 1000 / 48000))
            << slot;
    }
    // Four buffers of 8820 frames: 35280 * 1000 / 48000 = 735, so 1735 rather than the 1800 that
    // 200 per buffer would give.
    EXPECT_EQ(encoder.PacketTime(), 1000 + 4 * 8820 * 1000 / 48000);
}

// --- Brightness bytes ------------------------------------------------------------------

TEST(CueSignal, BrightnessBytesTableSamples) {
    // Pinned samples of the table. The loop below also requires that no entry is lower than the
    // one before it.
    const std::pair<int32_t, uint8_t> samples[] = {{0, 0},     {2, 1},     {10, 3},    {100, 31},
                                                   {250, 76},  {500, 143}, {750, 201}, {900, 231},
                                                   {997, 250}, {1000, 250}};
    const control::TBrightnessByteTable table = control::BuildBrightnessByteTable();
    for (const auto& [brightness, byte] : samples)
        EXPECT_EQ(table[std::size_t(brightness)], byte) << brightness;
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LE(table[i - 1], table[i]) << i;
    // Out-of-range brightness is clamped to the table's ends.
    EXPECT_EQ(control::BrightnessByte(-5), 0);
    EXPECT_EQ(control::BrightnessByte(1500), 250);
}

// --- Track frames ----------------------------------------------------------------------

TEST(CueSignal, TrackFramesDecodeBackToTheShowsBlocks) {
    PublishedShow shown;
    TCueSignalEncoder encoder;
    const int32_t start = 1520;
    encoder.StartCueSignal(start, 200, sourcesFor(shown.Store, 44100));
    const int32_t buffers = 8;
    // Noise seed 40. Eight buffers at 200 each give 40 track frames, one per 40 ms.
    const TBytes stream = render(encoder, Writer::Track, buffers, 40);
    EXPECT_EQ(encoder.PacketTime(), start + buffers * 200);

    // What a composer of its own makes of the show's state every 40 ms.
    const show::TShowSnapshot& model = shown.snapshot();
    // A separate composer fed the show's state every 40 ms gives the frame records the decoder
    // must find.
    control::TAVQuintA reference;
    std::vector<control::TQuintaFrameRecord> expected;
    for (int32_t k = 0; k < buffers * 5; ++k) {
        const int32_t t = start + 40 * k;
        uint16_t snaps = 0;
        for (int32_t p = 0; p < 16; ++p) {
            const show::TProjectorState state = model.ProjectorStateAt(p, t);
            reference.SetBrightness(p, control::BrightnessBytes()[std::size_t(state.Brightness)]);
            reference.SetPosition(p, uint8_t(state.Slot));
            // Bit p is set for each projector whose state snaps.
            snaps = uint16_t(snaps | (state.Snap ? 1 << p : 0));
        }
        reference.SnapMask = snaps;
        reference.RelMask = uint16_t(model.Aux.RelayMaskAt(t));
        for (int32_t a = 0; a < 16; ++a)
            reference.SetAuxLevel(a, uint8_t(model.Aux.DimmerLevelAt(t, a) / 4));
        bool news = false;
        reference.ComposeFrame(news);
        expected.push_back(reference.FrameRecord());
    }

    // Both channels, interleaved, are decoded as little-endian 16-bit samples.
    std::vector<int16_t> samples(stream.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(stream[2 * i] | (stream[2 * i + 1] << 8)));
    const control::testing::TQuintaDecoded decoded =
        control::testing::DecodeQuintaSamples(samples, 2, 4.41);
    EXPECT_EQ(decoded.Refused, 0);
    // One frame fewer than composed is allowed.
    ASSERT_GE(decoded.Blocks.size(), expected.size() - 1);
    for (const control::testing::TQuintaBlock& block : decoded.Blocks) {
        // Rounds the block's cell offset to the nearest multiple of 400. For example, 790 gives
        // (790 + 200) / 400 = 2.
        const std::size_t frame = (block.CellOffset + 200) / 400;
        ASSERT_LT(frame, expected.size());
        const control::TQuintaFrameRecord& record = expected[frame];
        EXPECT_EQ(block.BlockType, record.FrameWord >> 28) << frame;
        EXPECT_EQ(block.SelectionMask, record.SelectionMask) << frame;
        EXPECT_EQ(block.Value, record.Value) << frame;
        EXPECT_EQ(block.Data, record.Data) << frame;
    }
}

TEST(CueSignal, SwappedTrackFramesTakeTheRightChannel) {
    PublishedShow shown;
    TCueSignalEncoder straight;
    TCueSignalEncoder swapped;
    straight.StartCueSignal(0, 200, sourcesFor(shown.Store, 44100));
    swapped.StartCueSignal(0, 200, sourcesFor(shown.Store, 44100));
    // Both encoders are started alike and given identical noise, so any difference comes from the
    // swap flag alone.
    TBytes a = noise(CueSignalBufferBytes, 3);
    TBytes b = a;
    straight.EncodeQuintaloFramesAt(a, false, 700);
    swapped.EncodeQuintaloFramesAt(b, true, 700);
    // The swapped output is the straight output with its channels exchanged, sample for sample.
    for (std::size_t f = 0; f < std::size_t(BufferFrames); ++f) {
        ASSERT_EQ(sampleAt(a, f, 0), sampleAt(b, f, 1));
        ASSERT_EQ(sampleAt(a, f, 1), sampleAt(b, f, 0));
    }
    EXPECT_EQ(straight.PacketTime(), 0); // the standing form does not advance
}

} // namespace
