// The handle layer on hand-built streams: where the first frame is found,
// what is known at open (estimate, variable-bit-rate count, frame table
// file), what a scan reports and makes exact, and that damaged or hostile
// input ends in a numbered error rather than a crash.
#include "encoder/mpeg_errors.h"
#include "encoder/mpeg_stream.h"
#include "encoder/tests/mpeg_fixtures.h"
#include "engine/mm_stream.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

// Wraps GetInfo so that a failing call is recorded as a non-fatal test failure; the info is
// returned either way, so callers can compare its fields in one expression.
TMpegInfo infoOf(const MpegStream& stream) {
    TMpegInfo info;
    EXPECT_EQ(stream.GetInfo(info), MpegOk);
    return info;
}

Bytes zeros(std::size_t count) {
    return Bytes(count, 0);
}

// The audio as stored: from the first frame, junk before it and the ID3
// version 1 tag behind the frames left out, whatever the offset asked for.
TEST(MpegStreamTest, ReadAudioCoversTheFramesOnlyAndRefusesBadArguments) {
    // The 300 zero bytes shift the first frame, so ReadAudio offsets are measured from the first
    // frame and not from the start of the buffer.
    Bytes source = zeros(300); // junk before the first frame
    const Bytes audio = frames(5);
    append(source, audio);
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    append(source, tag);
    MpegStream mpeg;
    uint8_t buffer[4096];
    int32_t read = -1;
    // ReadAudio on a handle that was never opened still sets read to 0 before it returns the
    // error.
    EXPECT_EQ(mpeg.ReadAudio(0, buffer, 10, read), MpegInvalidHandle);
    EXPECT_EQ(read, 0);
    ASSERT_EQ(mpeg.OpenMemory(source), MpegOk);
    EXPECT_EQ(infoOf(mpeg).AudioBytes, int64_t(audio.size()));
    struct Case {
        int64_t offset;
        int32_t count;
        int32_t result, read;
    };
    const auto size = int32_t(audio.size());
    // Offsets at or past the end, even INT64_MAX, return MpegOk with nothing read, and a count is
    // cut to what is left: at offset size - 10 a request for 4096 bytes reads 10. Only a negative
    // offset or count is refused.
    for (const Case c :
         {Case{0, 4096, MpegOk, size}, Case{100, 50, MpegOk, 50}, Case{size - 10, 4096, MpegOk, 10},
          Case{size, 4096, MpegOk, 0}, Case{INT64_MAX, 4096, MpegOk, 0},
          Case{-1, 10, MpegInvalidParam, 0}, Case{0, -1, MpegInvalidParam, 0}}) {
        EXPECT_EQ(mpeg.ReadAudio(c.offset, buffer, c.count, read), c.result) << c.offset;
        ASSERT_EQ(read, c.read) << c.offset;
        if (read > 0) {
            // The bytes read must equal the same range of the frames alone, so neither the leading
            // junk nor the trailing tag can leak into a read.
            EXPECT_EQ(Bytes(buffer, buffer + read),
                      Bytes(audio.begin() + c.offset, audio.begin() + c.offset + read))
                << c.offset;
        }
    }
}

TEST(MpegStreamTest, OpenEstimatesFromTheFileSizeAndScanMakesCountAndTimeExact) {
    const Bytes stream = frames(1000);
    MpegStream mpeg;
    ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk);
    TMpegInfo info = infoOf(mpeg);
    EXPECT_EQ(info.Version, v1);
    EXPECT_EQ(info.Layer, 3);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.PlayBackRate, 44100);
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.Mode, smJointStereo);
    EXPECT_EQ(info.FirstFrame, 0);
    EXPECT_DOUBLE_EQ(info.FrameTime, 26.12245);
    // 417'333 bytes: 1000 frames of 417 bytes, 998 of 418; the mean is 999.
    EXPECT_EQ(info.Frames, 999);
    EXPECT_EQ(info.Time, 26096); // whole part of 999 x 26.12245
    EXPECT_DOUBLE_EQ(info.FrameBytes, 417.5);
    EXPECT_FALSE(info.Exact);

    // A null callback is allowed. The scan replaces the size-based estimate with exact counts, and
    // the per-frame lengths it records are what GetFrameLengths returns afterwards.
    ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk);
    info = infoOf(mpeg);
    EXPECT_EQ(info.Frames, 1000);
    EXPECT_EQ(info.Time, 26122); // 26122.45
    EXPECT_NEAR(info.FrameBytes, 417.333, 0.001);
    EXPECT_TRUE(info.Exact);
    std::vector<uint16_t> lengths;
    ASSERT_EQ(mpeg.GetFrameLengths(lengths), MpegOk);
    ASSERT_EQ(lengths.size(), 1000u);
    EXPECT_EQ(lengths[0], 417);
    EXPECT_EQ(lengths[1], 418);
}

TEST(MpegStreamTest, ScannedTimeIsRoundedNotCutOff) {
    const Bytes stream = frames(7);
    MpegStream mpeg;
    ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk);
    EXPECT_EQ(infoOf(mpeg).Frames, 6);
    EXPECT_EQ(infoOf(mpeg).Time, 156); // estimate: whole part of 156.73
    ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk);
    EXPECT_EQ(infoOf(mpeg).Time, 183); // 182.857 rounds up
}

TEST(MpegStreamTest, ScanReportsEveryFrameWithPercentCallersValueIndexAndBytesBefore) {
    const int count = 1000;
    const Bytes stream = frames(count);
    const std::vector<int64_t> lengths = frameLengths(count);
    platform::ManualClock clock;
    // Installs the manual clock for this scope. A scan that slept would advance it, which the last
    // check catches.
    platform::ScopedClock useClock(clock);
    MpegStream mpeg;
    ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk);
    struct Call {
        int32_t percent, user, index;
        int64_t before;
    };
    std::vector<Call> calls;
    // The user value 77 must come back unchanged in each call, which shows the scan passes it
    // through untouched.
    ASSERT_EQ(mpeg.Scan(
                  [&](int32_t p, int32_t u, int32_t i, int64_t b) {
                      calls.push_back({p, u, i, b});
                  },
                  77),
              MpegOk);
    ASSERT_EQ(calls.size(), std::size_t(count));
    int64_t before = 0;
    for (int i = 0; i < count; ++i) {
        const Call& c = calls[std::size_t(i)];
        EXPECT_EQ(c.index, i);
        EXPECT_EQ(c.user, 77);
        EXPECT_EQ(c.before, before) << i;
        // The percent is taken against the 999 frames estimated at open, not the 1000 that are
        // found, and capped at 100. Frame 500 gives 500 * 100 / 999 = 50, and frames 999 reports
        // 100 rather than 100.1.
        EXPECT_EQ(c.percent, std::min(i * 100 / 999, 100)) << "percent of the 999 frames estimated";
        // The bytes-before value is the sum of the lengths of all earlier frames, so frame 0
        // reports 0 and frame 1 reports 417.
        before += lengths[std::size_t(i)];
    }
    EXPECT_EQ(calls.back().percent, 100);
    EXPECT_EQ(clock.microseconds(), 0)
        << "the scan does not pause: its caller keeps a window alive";
}

TEST(MpegStreamTest, ProgressCallbackMayAskForTheInformationWhileTheScanHoldsTheLock) {
    const Bytes stream = frames(30);
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    MpegStream mpeg;
    ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk);
    int asked = 0;
    ASSERT_EQ(mpeg.Scan(
                  [&](int32_t, int32_t, int32_t, int64_t) {
                      TMpegInfo info;
                      // Each of the 30 callbacks calls GetInfo on the handle that is scanning. If
                      // the scan's lock could not be taken again from the same thread, this call
                      // would hang instead of counting.
                      asked += mpeg.GetInfo(info) == MpegOk;
                  },
                  0),
              MpegOk);
    EXPECT_EQ(asked, 30);
}

struct SearchCase {
    const char* what;
    Bytes before;
    int32_t result;
};

// Each four-byte group passes the sync check but is rejected, so every group uses up one candidate
// of the search's limit.
Bytes badCandidates(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        append(bytes, {0xFF, 0xF9, 0x00, 0x00}); // sync bits, but layer bits 00
    return bytes;
}

class FirstFrameSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FirstFrameSearch, FirstFrameIsFoundOnlyInTheSearchRange) {
    const SearchCase c = GetParam();
    Bytes stream = c.before;
    append(stream, frames(20));
    MpegStream mpeg;
    ASSERT_EQ(mpeg.OpenMemory(stream), c.result);
    // After a failed open the handle must report closed, so the same object can be opened again.
    EXPECT_EQ(mpeg.IsOpen(), c.result == MpegOk) << "a failed open leaves the handle closed";
    if (c.result != MpegOk)
        return;
    // FirstFrame is the byte offset of the first accepted header, which equals the length of
    // whatever bytes were put in front of the frames.
    EXPECT_EQ(infoOf(mpeg).FirstFrame, int64_t(c.before.size()));
    ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk);
    EXPECT_EQ(infoOf(mpeg).Frames, 20);
}

// The pairs fix the search limits. A first frame at offset 4096 is found but one at 4097 is not,
// and 49 rejected candidates are tolerated while 50 end the search. The ID3 cases show that the
// window starts after the tag: a 5000-byte tag is skipped, but 4097 zero bytes behind a tag still
// fail.
INSTANTIATE_TEST_SUITE_P(
    Streams, FirstFrameSearch,
    ::testing::Values(SearchCase{"AtTheStart", {}, MpegOk},
                      SearchCase{"BehindJunk", {0x12, 0xFF, 0x00, 0x34, 0xFF}, MpegOk},
                      SearchCase{"At4096", zeros(4096), MpegOk},
                      SearchCase{"At4097", zeros(4097), MpegNoHeader},
                      SearchCase{"After49BadCandidates", badCandidates(49), MpegOk},
                      SearchCase{"After50BadCandidates", badCandidates(50), MpegNoHeader},
                      // A header with valid fields whose frame end holds no
                      // header of its stream is junk, not the first frame.
                      SearchCase{"BehindAFalseCandidate",
                                 [] {
                                     // A full valid frame cut to 100 bytes: its header points 417
                                     // bytes on, into the middle of the real frames, where no
                                     // header sits, so the real first frame at 100 wins.
                                     Bytes b = frame(mp3Word());
                                     b.resize(100);
                                     return b;
                                 }(),
                                 MpegOk},
                      SearchCase{"BehindFalseCandidatesOfOtherStreams",
                                 [] {
                                     // Two false candidates of other streams, each with valid
                                     // fields, each cut short before its frame ends. The search
                                     // must pass both and settle at offset 1200.
                                     Bytes b = frame(headerWord(v2LSF, 3, 14, 2));
                                     b.resize(150);
                                     append(b, frame(headerWord(v1, 2, 10, 1)));
                                     b.resize(1200);
                                     return b;
                                 }(),
                                 MpegOk},
                      SearchCase{"Behind1000ByteId3Tag", id3Tag(1000), MpegOk},
                      SearchCase{"Behind5000ByteId3Tag", id3Tag(5000), MpegOk},
                      SearchCase{"Id3TagThenTooMuchJunk",
                                 [] {
                                     Bytes b = id3Tag(1000);
                                     append(b, zeros(4097));
                                     return b;
                                 }(),
                                 MpegNoHeader}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MpegStreamTest, Id3TagLargerThanTheStreamFindsNoHeader) {
    // An ID3 header whose size bytes declare a tag far longer than the ten header bytes plus five
    // frames. Skipping that size runs past the end, and the open reports no header.
    Bytes stream = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    append(stream, frames(5));
    MpegStream mpeg;
    EXPECT_EQ(mpeg.OpenMemory(stream), MpegNoHeader);
}

// Copies a four-character marker into a frame at the given byte offset, which is where a tag
// reader would look for it.
Bytes withMarker(uint32_t word, std::size_t at, const char* marker) {
    Bytes f = frame(word);
    std::memcpy(&f[at], marker, 4);
    return f;
}

TEST(MpegStreamTest, VariableBitRateTagRightBehindTheSideInformationCountsAllFramesAtOpen) {
    const struct {
        const char* what;
        TMpegVersion version;
        TSampleMode mode;
        int bitRateIndex;
        std::size_t at;
        const char* marker;
        bool variable;
    } cases[] = {
        {"MPEG-1 stereo Xing", v1, smJointStereo, 9, 36, "Xing", true},
        {"MPEG-1 mono Xing", v1, smSingleChannel, 9, 21, "Xing", true},
        {"MPEG-1 stereo VBRI", v1, smStereo, 9, 36, "VBRI", true},
        {"MPEG-2 stereo Xing", v2LSF, smJointStereo, 8, 21, "Xing", true},
        {"MPEG-2 mono Xing", v2LSF, smSingleChannel, 8, 13, "Xing", true},
        {"constant-rate Info tag", v1, smJointStereo, 9, 36, "Info", false},
        {"Xing at the stereo place of a mono frame", v1, smSingleChannel, 9, 36, "Xing", false},
    };
    // The marker offsets differ by version and channel mode: 36 for MPEG-1 stereo, 21 for MPEG-1
    // mono and MPEG-2 stereo, 13 for MPEG-2 mono. The last case places Xing at 36 in a mono frame,
    // where it must not be recognized.
    for (const auto& c : cases) {
        const uint32_t first = headerWord(c.version, 3, c.bitRateIndex, 0, false, c.mode);
        Bytes stream = withMarker(first, c.at, c.marker);
        for (int i = 0; i < 12; ++i)
            append(stream, frame(headerWord(c.version, 3, i % 2 ? 14 : 4, 0, false, c.mode)));
        MpegStream mpeg;
        ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk) << c.what;
        const TMpegInfo info = infoOf(mpeg);
        // A variable tag reports BitRate 0. Otherwise the rate comes from the first header, which
        // the test expects to be 128 for MPEG-1 index 9 and 64 for MPEG-2 index 8.
        EXPECT_EQ(info.BitRate, c.variable ? 0 : (c.version == v1 ? 128 : 64)) << c.what;
        EXPECT_EQ(info.Exact, c.variable) << c.what;
        if (c.variable) {
            // The 13 frames are the tagged frame plus the 12 behind it, and 13 x 26.12245 = 339.59
            // rounds to 340.
            EXPECT_EQ(info.Frames, 13) << c.what;
            EXPECT_EQ(info.Time, 340) << c.what; // 339.59
        }
    }
}

TEST(MpegStreamTest, Id3VersionOneTagAtTheEndIsKeptAndIsNotAudio) {
    Bytes tag(128, 'x');
    std::memcpy(tag.data(), "TAG", 3);
    const struct {
        const char* what;
        std::size_t strayBytes;
        std::size_t tagBytes;
        bool found;
    } cases[] = {
        {"at the end", 0, 128, true},
        {"three stray bytes behind it", 3, 128, true},
        {"four stray bytes behind it", 4, 128, false},
        {"cut off", 0, 127, false},
    };
    // The trailing tag is kept when up to three stray bytes follow it, but not with four or when
    // it is only 127 bytes long. When it is not found, its bytes are left as they are and count as
    // audio for the estimate.
    for (const auto& c : cases) {
        Bytes stream = frames(10);
        append(stream, Bytes(tag.begin(), tag.begin() + std::ptrdiff_t(c.tagBytes)));
        append(stream, Bytes(c.strayBytes, 0));
        MpegStream mpeg;
        ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk) << c.what;
        const TMpegInfo info = infoOf(mpeg);
        EXPECT_EQ(info.Id3Tag[0], c.found ? 'T' : 0) << c.what;
        EXPECT_EQ(info.Id3Tag[127], c.found ? 'x' : 0) << c.what;
        if (c.found) {
            EXPECT_EQ(info.Frames, 9) << c.what << ": the estimate counts the frames' bytes only";
        }
        ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk) << c.what;
        // The scan finds 10 frames in every case, so a tag, found or not, is never counted as a
        // frame.
        EXPECT_EQ(infoOf(mpeg).Frames, 10) << c.what;
    }
}

TEST(MpegStreamTest, ScanCountsWholeFramesUpToTheFirstPlaceWithoutAMatchingHeader) {
    const struct {
        const char* what;
        Bytes tail;
        int cut;
        int32_t frames;
    } cases[] = {
        {"last frame one byte short", {}, 1, 9},
        {"only a header left", frame(mp3Word()), 413, 10},
        {"another sampling rate", frames(5, headerWord(v1, 3, 9, 1)), 0, 10},
        {"mono frames", frames(5, headerWord(v1, 3, 9, 0, false, smSingleChannel)), 0, 10},
        {"junk", Bytes(500, 0x55), 0, 10},
        {"higher bit rate", frames(5, headerWord(v1, 3, 14, 0)), 0, 15},
    };
    // The scan stops at the first place where no header of the same stream follows. A header
    // alone, a frame one byte short, another sample rate, another channel mode or junk all end it.
    // A change of bit rate does not, so that case counts 10 + 5 = 15.
    for (const auto& c : cases) {
        Bytes stream = frames(10);
        append(stream, c.tail);
        // The cut is taken off the end after the tail is added. The 413 in the second case leaves
        // only the appended frame's header, and the 1 in the first shortens the tenth frame.
        stream.resize(stream.size() - std::size_t(c.cut));
        MpegStream mpeg;
        ASSERT_EQ(mpeg.OpenMemory(stream), MpegOk) << c.what;
        ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk) << c.what;
        EXPECT_EQ(infoOf(mpeg).Frames, c.frames) << c.what;
    }
}

// The first frame must be confirmed by the next header or by the end of the
// audio: a lone frame is a stream, a cut-off one or one followed by junk is not.
TEST(MpegStreamTest, FirstFrameCountsOnlyWhenItsStreamGoesOnOrEndsWithIt) {
    const struct {
        const char* what;
        Bytes stream;
        int32_t result;
    } cases[] = {
        {"one whole frame", frames(1), MpegOk},
        {"cut off", [] { Bytes b = frame(mp3Word()); b.resize(300); return b; }(), MpegNoHeader},
        {"followed by junk", [] { Bytes b = frame(mp3Word()); append(b, Bytes(500, 0x55)); return b; }(),
         MpegNoHeader},
        {"followed by two stray bytes", [] { Bytes b = frame(mp3Word()); append(b, {0xFF, 0xFB}); return b; }(),
         MpegNoHeader},
    };
    // A lone frame is confirmed because it ends exactly at the end of the data. Two stray bytes
    // behind it are neither a full header nor the end, so that case fails just as junk does.
    for (const auto& c : cases) {
        MpegStream mpeg;
        EXPECT_EQ(mpeg.OpenMemory(c.stream), c.result) << c.what;
        EXPECT_EQ(mpeg.IsOpen(), c.result == MpegOk) << c.what;
        if (c.result == MpegOk) {
            ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk);
            EXPECT_EQ(infoOf(mpeg).Frames, 1);
        }
    }
}

// Builds a RIFF chunk: four-character id, little-endian size, data, and a pad byte after data of
// odd length. The declared size is a separate argument so that cases can lie about it.
Bytes riffChunk(const char* id, const Bytes& data, uint32_t declaredSize) {
    Bytes chunk(8);
    std::memcpy(chunk.data(), id, 4);
    engine::putLE32(&chunk[4], declaredSize);
    append(chunk, data);
    if (data.size() % 2)
        chunk.push_back(0);
    return chunk;
}

// The RIFF size covers WAVE and all chunks, so the outer twelve bytes come before the first chunk.
Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        append(body, c);
    return riffChunk("RIFF", body, uint32_t(body.size()));
}

TEST(MpegStreamTest, WaveFileHoldingMpegAudioIsReadFromItsDataChunk) {
    const Bytes audio = frames(12);
    const Bytes fmt(30, 0);
    const Bytes after = frames(3); // frames in a later chunk are no part of the audio
    const struct {
        const char* what;
        Bytes file;
        int32_t result;
        int32_t frames;
        int64_t first;
    } cases[] = {
        {"fmt, fact, data, LIST",
         riff({riffChunk("fmt ", fmt, 30), riffChunk("fact", Bytes(5, 1), 5),
               riffChunk("data", audio, uint32_t(audio.size())),
               riffChunk("LIST", after, uint32_t(after.size()))}),
         MpegOk, 12, 12 + 38 + 14 + 8},
        {"data size beyond the file",
         riff({riffChunk("fmt ", fmt, 30), riffChunk("data", audio, 0xFFFFFFF0u)}), MpegOk, 12,
         12 + 38 + 8},
        {"chunk size beyond the file before data",
         riff({riffChunk("fmt ", fmt, 0xFFFFFFF0u),
               riffChunk("data", audio, uint32_t(audio.size()))}),
         MpegNoHeader, 0, 0},
        {"no data chunk",
         riff({riffChunk("fmt ", fmt, 30), riffChunk("junk", audio, uint32_t(audio.size()))}),
         MpegNoHeader, 0, 0},
        {"RIFF header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
         MpegNoHeader, 0, 0},
    };
    for (const auto& c : cases) {
        MpegStream mpeg;
        ASSERT_EQ(mpeg.OpenMemory(c.file), c.result) << c.what;
        if (c.result != MpegOk)
            continue;
        EXPECT_EQ(infoOf(mpeg).FirstFrame, c.first) << c.what;
        ASSERT_EQ(mpeg.Scan(nullptr, 0), MpegOk) << c.what;
        EXPECT_EQ(infoOf(mpeg).Frames, c.frames) << c.what;
    }
}

// Lays out a table file: a little-endian 32-bit time, then one little-endian 32-bit length per
// frame.
Bytes scnFile(int32_t time, const std::vector<uint32_t>& lengths) {
    Bytes bytes(4 + 4 * lengths.size());
    engine::putLE32(bytes.data(), uint32_t(time));
    for (std::size_t i = 0; i < lengths.size(); ++i)
        engine::putLE32(&bytes[4 + 4 * i], lengths[i]);
    return bytes;
}

TEST(MpegStreamTest, FrameTableFileBesideTheFileGivesTimeAndFramesAtOpenWhenItFits) {
    const int count = 100;
    const fs::path folder = scratchDir();
    const fs::path mp3 = folder / "track.mp3";
    writeBytes(mp3, frames(count));
    std::vector<uint32_t> lengths;
    for (int64_t length : frameLengths(count))
        lengths.push_back(uint32_t(length));

    auto tooLong = lengths;
    tooLong[7] = 1733;
    auto zero = lengths;
    zero[99] = 0;
    auto tooMany = lengths;
    tooMany.push_back(417);
    // One extra byte leaves the size no longer a multiple of four.
    Bytes ragged = scnFile(2612, lengths);
    ragged.push_back(0);
    const struct {
        const char* what;
        Bytes scn;
        bool taken;
    } cases[] = {
        {"fitting table", scnFile(2612, lengths), true},
        {"shorter table",
         scnFile(1000, std::vector<uint32_t>(lengths.begin(), lengths.begin() + 40)), true},
        {"frame longer than any", scnFile(2612, tooLong), false},
        {"empty frame", scnFile(2612, zero), false},
        {"more bytes than the file", scnFile(2612, tooMany), false},
        {"negative time", scnFile(-5, lengths), false},
        {"ragged end", ragged, false},
        {"time only", scnFile(2612, {}), false},
    };
    for (const auto& c : cases) {
        // The table file is overwritten in place before each open, so only the table of the
        // current case sits beside the mp3 file.
        writeBytes(folder / "track.scn", c.scn);
        MpegStream mpeg;
        ASSERT_EQ(mpeg.Open(mp3.string()), MpegOk) << c.what;
        const TMpegInfo info = infoOf(mpeg);
        std::vector<uint16_t> table;
        ASSERT_EQ(mpeg.GetFrameLengths(table), MpegOk);
        if (c.taken) {
            EXPECT_EQ(info.Time, int32_t(engine::getLE32(c.scn.data()))) << c.what;
            // The frame count is the number of length entries: the 40-entry table is 164 bytes,
            // and 164 / 4 - 1 = 40.
            EXPECT_EQ(info.Frames, int32_t(c.scn.size() / 4 - 1)) << c.what;
            EXPECT_EQ(table.size(), c.scn.size() / 4 - 1) << c.what;
        } else {
            // A rejected table leaves the estimate of 99 from the file size, and no frame lengths.
            EXPECT_EQ(info.Frames, 99) << c.what << ": the estimate stands";
            EXPECT_TRUE(table.empty()) << c.what;
        }
    }
}

TEST(MpegStreamTest, HandleOperationsReturnTheirNumbers) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "ok.mp3", frames(3));
    writeBytes(folder / "silence.mp3", zeros(10'000));
    MpegStream mpeg;
    TMpegInfo info;
    std::vector<uint16_t> lengths;
    EXPECT_EQ(mpeg.GetInfo(info), MpegInvalidHandle);
    EXPECT_EQ(mpeg.Scan(nullptr, 0), MpegInvalidHandle);
    EXPECT_EQ(mpeg.GetFrameLengths(lengths), MpegInvalidHandle);
    EXPECT_EQ(mpeg.Close(), MpegInvalidHandle);
    EXPECT_EQ(mpeg.Open(""), MpegInvalidParam);
    EXPECT_EQ(mpeg.Open((folder / "missing.mp3").string()), MpegFileNotFound);
    // A path that goes below a regular file is reported like a missing file.
    EXPECT_EQ(mpeg.Open((folder / "ok.mp3" / "below").string()), MpegFileNotFound);
    EXPECT_EQ(mpeg.Open((folder / "silence.mp3").string()), MpegNoHeader);
    EXPECT_FALSE(mpeg.IsOpen());
    ASSERT_EQ(mpeg.Open((folder / "ok.mp3").string()), MpegOk);
    // A second open on a handle that is already open is refused, and the handle stays open, which
    // the later Close returning MpegOk shows.
    EXPECT_EQ(mpeg.Open((folder / "ok.mp3").string()), MpegAlreadyOpen);
    const Bytes block = frames(2);
    EXPECT_EQ(mpeg.OpenMemory(block), MpegAlreadyOpen);
    EXPECT_EQ(mpeg.Close(), MpegOk);
    // After Close the handle is back in its unopened state, so GetInfo fails as it did before any
    // open.
    EXPECT_EQ(mpeg.GetInfo(info), MpegInvalidHandle);
}

TEST(MpegErrorsTest, EveryNumberHasItsTextAndOthersAreUnknown) {
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {-1, "Initialization Error"},
        {-2, "Invalid Handle"},
        {-3, "Invalid param"},
        {-4, "File not found"},
        {-5, "No valid mpeg header found"},
        {-6, "File already open"},
        {-7, "Unable to open file"},
        {-8, "Unable to close file"},
        {-9, "Unable to read from file"},
        {-10, "Unable to set postion"},
        {-11, "Unknown error code"},
        {1, "Unknown error code"},
        {INT32_MIN, "Unknown error code"},
    };
    // Codes 0 through -10 each have their own text, while -11, positive codes and INT32_MIN all
    // fall back to the unknown text. The exception carries the same text and keeps the code.
    for (const auto& c : cases) {
        EXPECT_EQ(MpegErrorText(c.code), c.text) << c.code;
        const EMMMpegError error(c.code);
        EXPECT_STREQ(error.what(), c.text);
        EXPECT_EQ(error.Code(), c.code);
    }
}

// Each prefix is copied to a buffer of exactly its length, so the sanitizer
// build catches any read past the end.
TEST(MpegStreamTest, EveryTruncationOfATaggedWrappedStreamEndsCleanly) {
    Bytes full = id3Tag(300);
    // The data chunk declares 4 * 418 bytes for the four frames, and the version-one tag follows
    // the RIFF wrapper, behind an ID3 tag of 300 bytes.
    append(full,
           riff({riffChunk("fmt ", Bytes(18, 0), 18), riffChunk("data", frames(4), 4 * 418)}));
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    append(full, tag);
    for (std::size_t size = 0; size <= full.size(); ++size) {
        // At least one byte is allocated, so the empty prefix still has a buffer, while only size
        // bytes are passed to the open.
        auto copy = std::make_unique<uint8_t[]>(size + (size == 0));
        std::memcpy(copy.get(), full.data(), size);
        MpegStream mpeg;
        const int32_t opened = mpeg.OpenMemory({copy.get(), size});
        if (opened != MpegOk) {
            // A short prefix may fail to open, but only with MpegNoHeader.
            EXPECT_EQ(opened, MpegNoHeader) << size;
            continue;
        }
        const int32_t scanned = mpeg.Scan(nullptr, 0);
        TMpegInfo info;
        mpeg.GetInfo(info);
        // Once open, a scan may fail only with MpegNoHeader, and can never count more than the
        // four frames in the data chunk.
        EXPECT_TRUE(scanned == MpegNoHeader || (scanned == MpegOk && info.Frames <= 4)) << size;
    }
}

TEST(MpegStreamTest, RandomBytesWithPlantedHeadersNeverCrash) {
    // A fixed seed makes all 300 rounds repeat exactly, so any failure can be reproduced.
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = random() % 6000;
        auto bytes = std::make_unique<uint8_t[]>(size + 1);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(random() % 3 == 0 ? 0xFF : random());
        for (int plant = 0; plant < 4 && size >= 4; ++plant) {
            const std::size_t at = random() % (size - 3);
            // The top twelve bits are always set to form the sync pattern, while the remaining
            // header fields are random.
            const uint32_t word = 0xFFF00000u | (random() & 0x000FFFFFu);
            bytes[at] = uint8_t(word >> 24);
            bytes[at + 1] = uint8_t(word >> 16);
            bytes[at + 2] = uint8_t(word >> 8);
            bytes[at + 3] = uint8_t(word);
        }
        MpegStream mpeg;
        if (mpeg.OpenMemory({bytes.get(), size}) == MpegOk) {
            const int32_t scanned = mpeg.Scan(nullptr, 0);
            EXPECT_TRUE(scanned == MpegOk || scanned == MpegNoHeader);
        }
    }
}

} // namespace
