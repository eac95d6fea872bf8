// Fade list operations and the fade kernels. The expected samples of the
// kernel tests come from engine/tests/data/fade_model.py, an independent
// model of the kernels' loop; its printed numbers are kept here as literals.
#include "engine/class_errors.h"
#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_mul_div.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace engine;

namespace {

// Builds an unselected point whose level and both channel gains share one value.
TMMFadePoint point(int32_t position, int32_t level) {
    return TMMFadePoint{position, level, level, level, false};
}

TMMFadePoint point(int32_t position, int32_t level, int32_t left, int32_t right) {
    return TMMFadePoint{position, level, left, right, false};
}

// Clears the list, then appends the points in the given order; Add does not sort, so unsorted
// input stays unsorted.
void fill(TMMFadeList& list, std::initializer_list<TMMFadePoint> points) {
    list.Clear();
    for (const TMMFadePoint& p : points)
        list.Add(p);
}

// Builds a PCM format at 44100 Hz; the tests depend only on its bit depth and channel count.
TWaveFormatEx pcm(int bits, int channels) {
    TWaveFormatEx f;
    InitPCMFormat(f, bits, channels, 44100);
    return f;
}

// Sets the cursor the kernels start from, with index 0, meaning the walk begins at the first
// point.
void setCursor(TMMFadeList& list, int32_t position, int32_t left, int32_t right) {
    list.Cursor() = TMMFadeCursor{0, position, left, right};
}

/// Runs ApplyFades over 16-bit samples; returns them scaled.
std::vector<int16_t> fade16(int channels, std::vector<int16_t> samples, TMMFadeList& list,
                            bool* clipped = nullptr) {
    const TWaveFormatEx f = pcm(16, channels);
    // ApplyFades takes a byte count, so the 16-bit sample count is doubled; list positions are in
    // bytes too.
    const bool c = ApplyFades(&f, samples.data(), int32_t(samples.size() * 2), list);
    if (clipped)
        *clipped = c;
    return samples;
}

std::vector<uint8_t> fade8(int channels, std::vector<uint8_t> samples, TMMFadeList& list,
                           bool* clipped = nullptr) {
    const TWaveFormatEx f = pcm(8, channels);
    // One byte per 8-bit sample, so the sample count is the byte count.
    const bool c = ApplyFades(&f, samples.data(), int32_t(samples.size()), list);
    if (clipped)
        *clipped = c;
    return samples;
}

// ---------------------------------------------------------------------------
// The list

TEST(FadeListTest, StoredRecordIsTwentyLittleEndianBytes) {
    // The left gain of -1 makes the bytes at offsets 8 to 11 all 0xFF; the selected flag becomes
    // the single byte at offset 16.
    const TMMFadePoint p{0x01020304, 16384, -1, 8192, true};
    const auto bytes = FadePointToBytes(p);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(FadePointFromBytes(bytes), p);
    // Nineteen bytes is one short of a record, and is rejected rather than read past its end.
    EXPECT_THROW(FadePointFromBytes(std::span<const uint8_t>(bytes).first(19)), EReadError);
    TMemoryStream stream;
    WriteFadePoint(stream, p);
    stream.SetPosition(0);
    EXPECT_EQ(ReadFadePoint(stream), p);
    // The stream is now at its end, so a second read has no full record and throws.
    EXPECT_THROW(ReadFadePoint(stream), EReadError);
}

TEST(FadeListTest, LevelAtFollowsTheLineBetweenPoints) {
    TMMFadeList list;
    EXPECT_EQ(list.LevelAt(5), 0) << "empty list";
    list.Add(point(0, 0));
    EXPECT_EQ(list.LevelAt(0), 0) << "one point";
    list.Add(point(100, 16384));
    const struct {
        int32_t position;
        int32_t level;
    } cases[] = {{-1, 0}, {0, 0}, {50, 8192}, {100, 16384}, {150, 24576}, {1, 163}};
    for (const auto& c : cases)
        EXPECT_EQ(list.LevelAt(c.position), c.level) << "position " << c.position;

    fill(list, {point(0, 100), point(3, 0)});
    // The level is 100 + (0-100)*1/3: the -33.33 step truncates to -33, giving 67.
    EXPECT_EQ(list.LevelAt(1), 67) << "a falling line truncates toward zero";
    fill(list, {point(10, 500), point(20, 1000)});
    EXPECT_EQ(list.LevelAt(10), 500) << "at the first point";
    EXPECT_EQ(list.LevelAt(9), 0) << "before the first point";
}

TEST(FadeListTest, LevelAtIsZeroWhenTheTwoPointsDoNotAscend) {
    TMMFadeList list;
    // Two points at the same position span no distance, so no slope is formed and the result is 0.
    fill(list, {point(10, 500), point(10, 1000)});
    EXPECT_EQ(list.LevelAt(20), 0);
}

TEST(FadeListTest, LevelAtFarBeyondTheLastPointDoesNotWrap) {
    TMMFadeList list;
    // The span from -2e9 to 2e9 exceeds 32 bits, yet 0 + 2*4e9/2e9 = 4 comes out exactly, so the
    // sum is taken in wider arithmetic.
    fill(list, {point(-2000000000, 0), point(0, 2)});
    EXPECT_EQ(list.LevelAt(2000000000), 4);
    fill(list, {point(0, 0), point(1, 16384)});
    // The result would be 16384 * 2e9, about 3.3e13, which cannot be returned as a 32-bit level,
    // so it throws instead.
    EXPECT_THROW(list.LevelAt(2000000000), EArithmeticFault)
        << "a level that no 32-bit number holds";
}

TEST(FadeListTest, InsertPointOnlyStrictlyInsideAndAtAFreePosition) {
    TMMFadeList list;
    ASSERT_TRUE(list.InsertPoint(point(0, 16384), false)) << "an empty list accepts";
    // With one point there is no interval, so no position lies strictly inside it.
    EXPECT_FALSE(list.InsertPoint(point(50, 0), false)) << "a list of one point refuses everything";
    list.Add(point(100, 0));
    list.Add(point(200, 16384));
    const struct {
        int32_t position;
        bool accepted;
    } cases[] = {{-10, false}, {0, false},  {100, false}, {200, false},
                 {250, false}, {150, true}, {1, true}};
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the three-point list, so one accepted insert
        // cannot shift the next case.
        TMMFadeList copy;
        copy.AssignList(&list);
        EXPECT_EQ(copy.InsertPoint(point(c.position, 77), false), c.accepted)
            << "position " << c.position;
        EXPECT_EQ(copy.Count(), c.accepted ? 4 : 3);
    }
}

TEST(FadeListTest, InsertPointKeepsOrderAndCanTakeTheLineLevel) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(100, 16384)});
    ASSERT_TRUE(list.InsertPoint(point(25, 999), true));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Points(1).Position, 25);
    // With the line level taken, position 25 on the 0-to-16384 line over 100 bytes gives
    // 16384*25/100 = 4096.
    EXPECT_EQ(list.Points(1).Level, 4096);
    EXPECT_EQ(list.Points(1).LeftGain, 999) << "only the level is taken from the line";
    ASSERT_TRUE(list.InsertPoint(point(75, 5), false));
    EXPECT_EQ(list.Points(2).Position, 75);
    EXPECT_EQ(list.Points(2).Level, 5);
}

TEST(FadeListTest, IndexOfPositionFindsTheLastPointThere) {
    TMMFadeList list;
    fill(list, {point(0, 1), point(10, 2), point(10, 3), point(20, 4)});
    // Two points share position 10; the later one, at index 2, is returned.
    EXPECT_EQ(list.IndexOfPosition(10), 2);
    EXPECT_EQ(list.IndexOfPosition(0), 0);
    EXPECT_EQ(list.IndexOfPosition(5), -1);
    EXPECT_EQ(TMMFadeList().IndexOfPosition(0), -1);
}

TEST(FadeListTest, AddAppendsWithoutSortingAndRangeChecksIndexes) {
    TMMFadeList list;
    list.Add(point(50, 1));
    list.Add(point(10, 2));
    EXPECT_EQ(list.Points(0).Position, 50);
    EXPECT_EQ(list.Last().Position, 10);
    EXPECT_THROW(list.GetPoint(2), EListError);
    EXPECT_THROW(list.Insert(3, point(0, 0)), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    list.Points(1).Selected = true;
    EXPECT_TRUE(list.IsSelected(1));
    EXPECT_FALSE(list.IsSelected(0));
    list.Clear();
    // Clear also gives up the storage, not just the count.
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_THROW(list.Last(), EListError);
}

// None of these calls, BeginUpdate and EndUpdate included, runs either handler.
TEST(FadeListTest, FiresNoChangeEventsOfItsOwn) {
    TMMFadeList list;
    int events = 0;
    list.OnChange = [&](TObject*) { ++events; };
    list.OnChanging = [&](TObject*) { ++events; };
    list.Add(point(0, 0));
    list.InsertPoint(point(5, 0), false);
    list.Delete(0);
    list.BeginUpdate();
    list.EndUpdate();
    list.Clear();
    EXPECT_EQ(events, 0);
}

TEST(FadeListTest, AssignListCopiesPointsWithSelectionCleared) {
    TMMFadeList source;
    fill(source, {point(0, 1), point(10, 2)});
    source.Points(1).Selected = true;
    TMMFadeList list;
    list.Add(point(99, 99));
    list.AssignList(&source);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Points(1).Position, 10);
    EXPECT_FALSE(list.Points(1).Selected);
    EXPECT_TRUE(source.Points(1).Selected) << "the source keeps its selection";

    // Assigning a list to itself leaves it unchanged.
    list.AssignList(&list);
    EXPECT_EQ(list.Count(), 2) << "assigning itself changes nothing";
    TMMCutList cuts;
    // A cut list is not a fade list; the throw leaves the target's points in place, as the next
    // line checks.
    EXPECT_THROW(list.AssignList(&cuts), EConvertError);
    EXPECT_EQ(list.Count(), 2);
    // A null source empties the list.
    list.AssignList(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------------------
// The kernels

TEST(FadeKernelTest, FlatUnityLeavesEveryFormatBitExact) {
    // A fixed seed gives the same random bytes on every run.
    std::mt19937 random(7);
    for (int bits : {8, 16})
        for (int channels : {1, 2}) {
            std::vector<uint8_t> data(4000);
            for (auto& b : data)
                b = uint8_t(random());
            const std::vector<uint8_t> original = data;
            TMMFadeList list;
            // Every point holds 16384, and the last lies past the 4000-byte buffer, so the whole
            // buffer is one unity run.
            fill(list, {point(0, 16384), point(1000, 16384), point(5000, 16384)});
            setCursor(list, 0, 16384, 16384);
            const TWaveFormatEx f = pcm(bits, channels);
            // A false result means no sample was clipped.
            EXPECT_FALSE(ApplyFades(&f, data.data(), int32_t(data.size()), list));
            EXPECT_EQ(data, original) << bits << " bits, " << channels << " channels";
            EXPECT_EQ(list.Cursor().Position, 4000);
        }
}

TEST(FadeKernelTest, RampFromSilenceToUnityStopsJustShortOfUnity) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(200, 16384)});
    setCursor(list, 0, 0, 0);
    // Ramps 100 mono frames from gain 0 toward 16384; the first frame is scaled at gain 0 and the
    // last at a gain still below unity, so the output ends at 9849, not 10000.
    const std::vector<int16_t> expected = {
        0,    100,  199,  299,  398,  498,  597,  697,  796,  895,  995,  1094, 1194, 1293, 1393,
        1492, 1592, 1691, 1791, 1890, 1990, 2089, 2189, 2288, 2388, 2487, 2587, 2686, 2786, 2885,
        2985, 3084, 3184, 3283, 3383, 3482, 3582, 3681, 3781, 3880, 3980, 4079, 4179, 4278, 4378,
        4477, 4577, 4676, 4776, 4875, 4974, 5074, 5173, 5273, 5372, 5472, 5571, 5671, 5770, 5870,
        5969, 6069, 6168, 6268, 6367, 6467, 6566, 6666, 6765, 6865, 6964, 7064, 7163, 7263, 7362,
        7462, 7561, 7661, 7760, 7860, 7959, 8059, 8158, 8258, 8357, 8457, 8556, 8656, 8755, 8854,
        8954, 9053, 9153, 9252, 9352, 9451, 9551, 9650, 9750, 9849};
    EXPECT_EQ(fade16(1, std::vector<int16_t>(100, 10000), list), expected);
    // The cursor keeps the gain after the last frame, 16301, while its position reaches the end
    // point at 200.
    EXPECT_EQ(list.Cursor().LeftGain, 16301);
    EXPECT_EQ(list.Cursor().Position, 200);
}

TEST(FadeKernelTest, TheNextBufferContinuesTheRampFromTheGainReached) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(200, 16384)});
    setCursor(list, 0, 0, 0);
    // Sixty samples are 120 bytes, stopping the cursor partway along the 200-byte ramp.
    fade16(1, std::vector<int16_t>(60, 10000), list);
    EXPECT_EQ(list.Cursor().Position, 120);
    EXPECT_EQ(list.Cursor().LeftGain, 9781);
    // Starts at 5969, the 61st value of the single-buffer ramp, but the step is recomputed from
    // 9781 over the remaining 80 bytes, so later values differ slightly and the gain ends at 16382
    // rather than 16301.
    const std::vector<int16_t> expected = {
        5969, 6070, 6171, 6271, 6372, 6473, 6574, 6675, 6776, 6876, 6977, 7078, 7178, 7279,
        7380, 7481, 7581, 7682, 7783, 7883, 7984, 8085, 8186, 8286, 8387, 8488, 8588, 8689,
        8790, 8890, 8991, 9092, 9193, 9293, 9394, 9495, 9595, 9696, 9797, 9898};
    EXPECT_EQ(fade16(1, std::vector<int16_t>(40, 10000), list), expected);
    EXPECT_EQ(list.Cursor().LeftGain, 16382);
}

// Left samples cycle through seven values from -3000 to 3000; right samples cycle through five
// values from 1234 down to -766.
std::vector<int16_t> stereoInput(int frames) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
        v.push_back(int16_t(1000 * (i % 7) - 3000));
        v.push_back(int16_t(1234 - 500 * (i % 5)));
    }
    return v;
}

TEST(FadeKernelTest, StereoChannelsRampToTheirOwnGains) {
    // Left falls by whole steps per frame; right rises by less than one step
    // per frame, the kernel's second stepping branch.
    TMMFadeList list;
    // At four bytes per stereo frame, 200 bytes are 50 frames; the right gain moves only 20 over
    // them.
    fill(list, {point(0, 16384, 16384, 16364), point(200, 0, 0, 16384)});
    setCursor(list, 0, 16384, 16364);
    const std::vector<int16_t> expected = {
        -3000, 1232,  -1960, 733,   -961,  233,   0,    -266, 920,  -766, 1800, 1232, 2640,
        733,   -2581, 233,   -1681, -266,  -821,  -766, 0,    1232, 780,  733,  1520, 233,
        2221,  -266,  -2162, -766,  -1402, 1232,  -681, 733,  0,    233,  640,  -266, 1241,
        -766,  1802,  1233,  -1743, 733,   -1122, 233,  -541, -266, 0,    -766, 500,  1233,
        962,   733,   1383,  233,   -1324, -266,  -843, -766, -402, 1233, 0,    733,  361,
        233,   682,   -266,  964,   -766,  -905,  1233, -563, 733,  -262, 233,  0,    -266,
        221,   -766,  403,   1233,  544,   733,   -486, 233,  -284, -266, -122, -766, 0,
        1233,  81,    733,   123,   233,   125,   -266, -66,  -766};
    EXPECT_EQ(fade16(2, stereoInput(50), list), expected);
    // Left ends at 33, not 0, and right reaches 16384; each gain ramps separately.
    EXPECT_EQ(list.Cursor().LeftGain, 33);
    EXPECT_EQ(list.Cursor().RightGain, 16384);
}

TEST(FadeKernelTest, EightBitStereoRampsAroundTheMidpoint) {
    TMMFadeList list;
    // At two bytes per 8-bit stereo frame, 40 bytes are 20 frames; left rises from 4096 to 12288
    // and right falls from 16384 to 0.
    fill(list, {point(0, 4096, 4096, 16384), point(40, 0, 12288, 0)});
    setCursor(list, 0, 4096, 16384);
    std::vector<uint8_t> input;
    for (int i = 0; i < 40; ++i)
        input.push_back(uint8_t((37 * i + 11) % 256));
    // 8-bit samples are unsigned, so scaling acts on their distance from 128.
    const std::vector<uint8_t> expected = {98,  48,  116, 122, 137, 189, 162, 31,  101, 96,
                                           126, 153, 156, 203, 80,  79,  111, 128, 145, 168,
                                           183, 73,  90,  112, 129, 144, 172, 167, 65,  107,
                                           108, 129, 155, 144, 206, 112, 82,  125, 134, 130};
    EXPECT_EQ(fade8(2, input, list), expected);
    EXPECT_EQ(list.Cursor().LeftGain, 12277);
    EXPECT_EQ(list.Cursor().RightGain, 3);
}

TEST(FadeKernelTest, RunsFromPointToPointAndLeavesDataAfterTheLastPoint) {
    // Unity up to byte 20, down to silence at 40, up to half at 60; the
    // cursor starts before the first point.
    TMMFadeList list;
    // Forty samples cover bytes 0 to 79; the first point is at byte 20 and the last at byte 60.
    fill(list, {point(20, 16384), point(40, 0), point(60, 8192)});
    setCursor(list, 0, 16384, 16384);
    std::vector<int16_t> input;
    for (int i = 0; i < 40; ++i)
        input.push_back(int16_t(-20000 + 1000 * i));
    // The first ten samples keep unity, the next ten fall to silence, the next ten rise toward
    // half, and the last ten, past byte 60, are untouched.
    const std::vector<int16_t> expected = {
        -20000, -19000, -18000, -17000, -16000, -15000, -14000, -13000, -12000, -11000,
        -10000, -8101,  -6400,  -4901,  -3601,  -2501,  -1601,  -901,   -401,   -101,
        0,      50,     200,    450,    799,    1249,   1798,   2448,   3197,   4046,
        10000,  11000,  12000,  13000,  14000,  15000,  16000,  17000,  18000,  19000};
    EXPECT_EQ(fade16(1, input, list), expected);
    EXPECT_EQ(list.Cursor().Position, 60) << "the cursor stops at the last point";
    EXPECT_EQ(list.Cursor().LeftGain, 8184);
}

TEST(FadeKernelTest, ACursorBetweenPointsRampsOnTowardsTheNextPoint) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(100, 16384), point(200, 16384)});
    // The cursor sits on the point at 100, so the next run goes from unity to the unity point at
    // 200.
    setCursor(list, 100, 16384, 16384);
    const std::vector<int16_t> input(50, -1234);
    EXPECT_EQ(fade16(1, input, list), input) << "unity from 100 to 200";
    setCursor(list, 150, 16384, 16384);
    EXPECT_EQ(fade16(1, input, list), input) << "a cursor in the middle of a run";
}

TEST(FadeKernelTest, OverflowingProductsClipAndReportIt) {
    TMMFadeList list;
    // Level 32768 is twice unity, doubling each sample.
    fill(list, {point(0, 32768), point(10, 32768)});
    setCursor(list, 0, 32768, 32768);
    bool clipped = false;
    EXPECT_EQ(fade16(1, {20000, -20000, 16383, -16384, 100}, list, &clipped),
              (std::vector<int16_t>{32767, -32768, 32766, -32768, 200}));
    EXPECT_TRUE(clipped);

    fill(list, {point(0, 32768), point(7, 32768)});
    setCursor(list, 0, 32768, 32768);
    EXPECT_EQ(fade8(1, {250, 6, 191, 192, 128, 65, 64}, list, &clipped),
              (std::vector<uint8_t>{255, 0, 254, 255, 128, 2, 0}));
    EXPECT_TRUE(clipped);

    // The largest products that still fit are not clips.
    fill(list, {point(0, 32768), point(4, 32768)});
    setCursor(list, 0, 32768, 32768);
    EXPECT_EQ(fade16(1, {16383, -16384}, list, &clipped), (std::vector<int16_t>{32766, -32768}));
    EXPECT_FALSE(clipped);
}

TEST(FadeKernelTest, SilenceToSilenceWritesTheFormatsZero) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(8, 0)});
    setCursor(list, 0, 0, 0);
    // Zero gain writes the silent value of each format: 0 for signed 16-bit, 128 for unsigned
    // 8-bit.
    EXPECT_EQ(fade16(2, {5, -5, 7, -7}, list), (std::vector<int16_t>{0, 0, 0, 0}));
    fill(list, {point(0, 0), point(8, 0)});
    setCursor(list, 0, 0, 0);
    EXPECT_EQ(fade8(2, {1, 2, 250, 251}, list), (std::vector<uint8_t>{128, 128, 128, 128}));
}

TEST(FadeKernelTest, ARunShorterThanOneFrameDoesNotDivideByZero) {
    // A point one byte after the cursor in 16-bit mono holds no whole frame:
    // no sample is scaled and the next run starts from that point's gain.
    TMMFadeList list;
    // The first point is one byte in, so the silent run that follows starts at odd byte 1.
    fill(list, {point(1, 0), point(9, 0)});
    setCursor(list, 0, 16384, 16384);
    std::vector<int16_t> samples = {1000, 2000, 3000, 4000};
    const TWaveFormatEx f = pcm(16, 1);
    ApplyFades(&f, samples.data(), 8, list);
    uint8_t bytes[8];
    std::memcpy(bytes, samples.data(), 8);
    // Byte 0 keeps the low byte of 1000, and byte 7 keeps the high byte of 4000; the three whole
    // frames from byte 1 are silenced.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
              (std::vector<uint8_t>{232, 0, 0, 0, 0, 0, 0, 15}));
    EXPECT_EQ(list.Cursor().Position, 8);
    EXPECT_EQ(list.Cursor().LeftGain, 0);

    // Both points lie within the first four-byte stereo frame, so each run is shorter than a frame
    // and the gains jump straight to 8192.
    fill(list, {point(2, 0, 0, 0), point(4, 8192, 8192, 8192)});
    setCursor(list, 0, 16384, 16384);
    std::vector<int16_t> stereo = {100, 200, 300, 400};
    const TWaveFormatEx f2 = pcm(16, 2);
    ApplyFades(&f2, stereo.data(), 8, list);
    EXPECT_EQ(list.Cursor().LeftGain, 8192);
    EXPECT_EQ(list.Cursor().RightGain, 8192);
}

TEST(FadeKernelTest, OtherFormatsAndLayoutsAreLeftAlone) {
    TMMFadeList list;
    fill(list, {point(0, 0), point(1000, 0)});
    std::vector<uint8_t> data(600, 77);
    const std::vector<uint8_t> original = data;
    TWaveFormatEx adpcm = pcm(16, 2);
    // Tag 2 is not PCM, so this format is skipped.
    adpcm.wFormatTag = 2;
    TWaveFormatEx pcm24 = pcm(16, 2);
    pcm24.wBitsPerSample = 24;
    pcm24.nBlockAlign = 6;
    // Four channels is a layout the kernels do not handle.
    const TWaveFormatEx quad = pcm(16, 4);
    for (const TWaveFormatEx* f : std::vector<const TWaveFormatEx*>{&adpcm, &pcm24, &quad}) {
        setCursor(list, 0, 0, 0);
        EXPECT_FALSE(ApplyFades(f, data.data(), int32_t(data.size()), list));
        EXPECT_EQ(data, original);
    }
    // A null format also returns false without touching the data.
    EXPECT_FALSE(ApplyFades(nullptr, data.data(), 10, list));
}

TEST(FadeKernelTest, AnUnsortedListIsWalkedWithoutHanging) {
    TMMFadeList list;
    // The point at 40 comes after the one at 100 and lies behind the cursor by then.
    fill(list, {point(0, 16384), point(100, 16384), point(40, 0), point(200, 16384)});
    setCursor(list, 0, 16384, 16384);
    std::vector<int16_t> samples(100, 1000);
    fade16(1, samples, list);
    EXPECT_EQ(list.Cursor().Position, 200);
    // Index 4 equals the point count: every point was passed even though the list is out of order.
    EXPECT_EQ(list.Cursor().Index, 4);
}

TEST(FadeKernelTest, APointFarBehindTheCursorScalesNothingPastTheBuffer) {
    // A damaged list whose next point lies more than 2^31 bytes behind the
    // cursor: the distance must not wrap into a huge forward run, which
    // scaled memory far past the buffer. The data after it keep their values.
    struct Case {
        int bits;
        int channels;
        int32_t cursor;
    };
    // The last case puts the cursor at INT32_MAX, so the distance to INT32_MIN is close to 2^32.
    const Case cases[] = {{8, 1, 10}, {8, 2, 2}, {16, 1, 1000}, {16, 2, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        TMMFadeList list;
        // The point at INT32_MIN is the one that lies behind the cursor.
        fill(list, {point(0, 16384), point(INT32_MIN, 0)});
        setCursor(list, c.cursor, 17, 17);
        const TWaveFormatEx f = pcm(c.bits, c.channels);
        std::vector<uint8_t> data(64, 200);
        EXPECT_FALSE(ApplyFades(&f, data.data(), int32_t(data.size()), list));
        EXPECT_EQ(data, std::vector<uint8_t>(64, 200));
        EXPECT_EQ(list.Cursor().Position, c.cursor);
        // Both points are consumed without scaling, and the cursor position stays where it
        // started.
        EXPECT_EQ(list.Cursor().Index, 2);
    }
}

TEST(FadeKernelTest, AnEmptyListChangesNothing) {
    TMMFadeList list;
    const std::vector<int16_t> input = {1, 2, 3};
    // With no points there is nothing to scale, so the samples come back unchanged.
    EXPECT_EQ(fade16(1, input, list), input);
}

} // namespace
