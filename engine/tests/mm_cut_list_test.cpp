/*
 * Tests the cut list. AddCut keeps cuts sorted by start and refuses a start that falls inside an
 * existing cut, and IndexOfPosition finds the cut covering a position. SetCut and Assign keep
 * whatever order they are given, and out-of-range indexes raise EListError. A cut also serialises
 * to a fixed little-endian record. The cut() helper builds a cut, and starts() reads back each
 * entry's start in list order.
 */
#include "engine/class_errors.h"
#include "engine/mm_cut_list.h"
#include "engine/mm_marker_list.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

TMMCut cut(int32_t start, int32_t length) {
    TMMCut c;
    c.Start = start;
    c.Length = length;
    return c;
}

std::vector<int32_t> starts(const TMMCutList& list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out.push_back(list.Cuts(i).Start);
    return out;
}

TEST(CutListTest, AddCutRefusesAStartInsideAnotherCut) {
    TMMCutList list;
    ASSERT_TRUE(list.AddCut(cut(100, 50))); // covers 100..149
    const struct {
        int32_t start;
        bool accepted;
    } cases[] = {{100, false}, {120, false}, {149, false}, {150, true}, {99, true}};
    // Each case works on a fresh copy of the one-cut list, so an accepted case cannot affect later
    // ones. A start of 150 is just past the covered range and 99 is just before it.
    for (const auto& c : cases) {
        TMMCutList copy;
        copy.Assign(&list);
        EXPECT_EQ(copy.AddCut(cut(c.start, 10)), c.accepted) << "start " << c.start;
        EXPECT_EQ(copy.Count(), c.accepted ? 2 : 1);
    }
}

TEST(CutListTest, TheLengthIsNotCheckedAgainstTheFollowingCut) {
    TMMCutList list;
    ASSERT_TRUE(list.AddCut(cut(100, 10)));
    // A start of 50 lies outside the existing cut, so it is accepted even though its 500 length
    // runs over the cut at 100. It is then sorted first.
    EXPECT_TRUE(list.AddCut(cut(50, 500)));
    EXPECT_EQ(starts(list), (std::vector<int32_t>{50, 100}));
}

TEST(CutListTest, IndexOfPositionCases) {
    TMMCutList list;
    list.AddCut(cut(0, 10)); // 0..9
    list.AddCut(cut(20, 0)); // contains nothing
    list.AddCut(cut(30, 5)); // 30..34
    const struct {
        int32_t position;
        int32_t index;
    } cases[] = {{-1, -1}, {0, 0},  {9, 0},  {10, -1}, {20, -1},
                 {29, -1}, {30, 2}, {34, 2}, {35, -1}};
    // A cut's end is exclusive, so 10 and 35 miss. A zero-length cut contains nothing, so 20 maps
    // to -1.
    for (const auto& c : cases)
        EXPECT_EQ(list.IndexOfPosition(c.position), c.index) << "position " << c.position;
}

TEST(CutListTest, ACutReachingPastTheIntegerRangeStillContainsItsEnd) {
    TMMCutList list;
    // 2147483000+2000 goes past INT32_MAX by 1353, yet INT32_MAX itself still counts as inside the
    // cut.
    list.AddCut(cut(2147483000, 2000));
    EXPECT_EQ(list.IndexOfPosition(2147483647), 0);
}

TEST(CutListTest, CutsAddedOutOfOrderEndUpOrderedByStart) {
    TMMCutList list;
    for (int32_t s : {500, 100, 300, 0, 200})
        ASSERT_TRUE(list.AddCut(cut(s, 10)));
    EXPECT_EQ(starts(list), (std::vector<int32_t>{0, 100, 200, 300, 500}));
}

TEST(CutListTest, SetCutBehindItsSuccessorLeavesTheListUnsorted) {
    TMMCutList list;
    for (int32_t s : {0, 100, 200})
        list.AddCut(cut(s, 10));
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // SetCut writes the start and length at the index without re-sorting and fires OnChange once.
    // An index equal to Count raises.
    list.SetCut(0, 150, 20);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(starts(list), (std::vector<int32_t>{150, 100, 200}));
    EXPECT_EQ(list.Cuts(0).Length, 20);
    EXPECT_THROW(list.SetCut(3, 0, 0), EListError);
}

TEST(CutListTest, AssignKeepsTheSourceOrder) {
    TMMCutList source;
    source.Add(cut(300, 1));
    source.Add(cut(100, 1));
    TMMCutList target;
    // Add appends without sorting, and Assign copies in the source's order. Assigning from a
    // marker list raises EConvertError.
    target.Assign(&source);
    EXPECT_EQ(starts(target), (std::vector<int32_t>{300, 100}));
    TMMMarkerList markers;
    EXPECT_THROW(target.Assign(&markers), EConvertError);
}

TEST(CutListTest, ListIndexErrorLeavesTheListUnchanged) {
    TMMCutList list;
    list.AddCut(cut(0, 1));
    EXPECT_THROW(list.Delete(1), EListError);
    EXPECT_THROW(list.Cuts(1), EListError);
    EXPECT_EQ(starts(list), (std::vector<int32_t>{0}));
}

TEST(CutRecordTest, RecordIsFiveLittleEndianFields) {
    // The record is five 4-byte little-endian integers in field order. For example 0x01020304
    // becomes 4,3,2,1, -2 becomes FE FF FF FF, and INT32_MAX becomes FF FF FF 7F.
    const TMMCut c{0x01020304, -2, 0x7FFFFFFF, 16, 0};
    const auto bytes = CutToBytes(c);
    const std::vector<uint8_t> expected = {4,    3,    2,  1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0x7F, 16, 0, 0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(CutFromBytes(expected), c);

    TMemoryStream stream;
    WriteCut(stream, c);
    stream.SetPosition(0);
    EXPECT_EQ(ReadCut(stream), c);
    // A stream one byte short of the 20-byte record makes ReadCut raise EReadError.
    TMemoryStream shortStream(std::vector<uint8_t>(expected.begin(), expected.begin() + 19));
    EXPECT_THROW(ReadCut(shortStream), EReadError);
}

} // namespace
