/*
 * Tests a marker list that is kept in order of offset: its lookups, how it picks new IDs, its
 * range checks, its growth and its change notifications. It also tests the fixed 363-byte record
 * that stores one marker. Each edit is expected to fire OnChanging before it and OnChange after
 * it. A failing call is expected to throw EListError without touching the list or firing either
 * event. The record tests check MarkerToBytes, MarkerFromBytes, WriteMarker and ReadMarker against
 * a record written out byte by byte.
 */
#include "engine/class_errors.h"
#include "engine/mm_cut_list.h"
#include "engine/mm_marker_list.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Sets only the ID, the offset and the partner ID; every other field keeps its default.
TMMMarker marker(int32_t id, int32_t offset, int32_t nextID = 0) {
    TMMMarker m;
    m.ID = id;
    m.Offset = offset;
    m.NextID = nextID;
    return m;
}

// Collects the IDs in index order, so the expected vectors show the list's order.
std::vector<int32_t> ids(const TMMMarkerList& list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out.push_back(list.Markers(i).ID);
    return out;
}

// Logs "changing"/"changed" so tests can check how edits are announced.
struct EventLog {
    std::vector<std::string> events;
    void attach(TMMListObject& list) {
        list.OnChanging = [this](TObject*) { events.push_back("changing"); };
        list.OnChange = [this](TObject*) { events.push_back("changed"); };
    }
};

TEST(MarkerListTest, AddMarkerPutsEqualOffsetsAfterEarlierOnes) {
    TMMMarkerList list;
    list.AddMarker(marker(1, 500));
    list.AddMarker(marker(2, 100));
    // Marker 3 has the same offset as marker 1, 500, and lands after it, which gives 2, 1, 3.
    list.AddMarker(marker(3, 500));
    EXPECT_EQ(ids(list), (std::vector<int32_t>{2, 1, 3}));
}

TEST(MarkerListTest, SortKeepsTheShellSortOrderForEqualOffsets) {
    // Ten markers: the sort starts with gap 4, which reorders the markers at
    // Offset 3 and 7 among themselves; a stable sort would give 2,3,5,8,10
    // and 1,7. Expected order worked out by hand from the gap sequence.
    const int32_t offsets[] = {7, 3, 3, 9, 3, 1, 7, 3, 2, 3};
    TMMMarkerList list;
    for (int32_t i = 0; i < 10; ++i)
        list.Add(marker(i + 1, offsets[i]));
    list.Sort();
    EXPECT_EQ(ids(list), (std::vector<int32_t>{6, 9, 3, 8, 5, 2, 10, 7, 1, 4}));
}

TEST(MarkerListTest, IndexOfOffsetFindsTheLastOfEqualOffsets) {
    TMMMarkerList list;
    list.AddMarker(marker(1, 100));
    list.AddMarker(marker(2, 200));
    list.AddMarker(marker(3, 200));
    list.AddMarker(marker(4, 300));
    // With two markers at 200, IndexOfOffset gives the later index, 2. An offset that no marker
    // holds gives -1. OffsetFree is false only where a marker sits.
    EXPECT_EQ(list.IndexOfOffset(200), 2);
    EXPECT_EQ(list.IndexOfOffset(150), -1);
    EXPECT_FALSE(list.OffsetFree(300));
    EXPECT_TRUE(list.OffsetFree(301));
}

TEST(MarkerListTest, FindIndexCases) {
    TMMMarkerList empty;
    EXPECT_EQ(empty.FindIndex(0), -1);

    TMMMarkerList list;
    for (int32_t o : {100, 200, 200, 300})
        list.AddMarker(marker(o, o));
    const struct {
        int32_t offset;
        int32_t index;
    } cases[] = {{-5, 0}, {99, 0}, {100, 1}, {150, 1}, {200, 3}, {299, 3}, {300, 4}, {1000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(list.FindIndex(c.offset), c.index) << "offset " << c.offset;
}

TEST(MarkerListTest, PartnerIndexCases) {
    TMMMarkerList list;
    list.Add(marker(10, 0, 30));  // partner at index 2
    list.Add(marker(20, 10, 99)); // names no marker
    list.Add(marker(30, 20, 0));  // no partner
    list.Add(marker(40, 30, -4)); // no partner
    list.Add(marker(30, 40, 10)); // duplicate ID 30: the first one counts
    // PartnerIndex looks up the marker's NextID among the IDs in the list and takes the first
    // match, so index 4 (NextID 10) gives 0. An index outside 0..Count-1 throws.
    EXPECT_EQ(list.PartnerIndex(0), 2);
    EXPECT_EQ(list.PartnerIndex(1), -1);
    EXPECT_EQ(list.PartnerIndex(2), -1);
    EXPECT_EQ(list.PartnerIndex(3), -1);
    EXPECT_EQ(list.PartnerIndex(4), 0);
    EXPECT_THROW(list.PartnerIndex(5), EListError);
    EXPECT_THROW(list.PartnerIndex(-1), EListError);
}

TEST(MarkerListTest, NewIDSkipsZeroAndUsedIDs) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    TMMMarkerList list;
    // Seeded with 0 the generator's first draw is 0, which is not an ID; the
    // second is 67387906.
    const int32_t first = list.NewID();
    EXPECT_EQ(first, 67387906);
    list.Add(marker(first, 0));
    const int32_t second = list.NewID();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    list.Add(marker(second, 0));
    // Each pass moves the manual clock before asking for an ID. The ID it returns must be positive
    // and must not already be in the list before it is added.
    for (int64_t ms = 1; ms < 200; ms += 7) {
        clock.set(ms * 1000);
        const int32_t id = list.NewID();
        EXPECT_GT(id, 0);
        const auto used = ids(list);
        EXPECT_EQ(std::count(used.begin(), used.end(), id), 0);
        list.Add(marker(id, 0));
    }
}

TEST(MarkerListTest, ListIndexErrorLeavesTheListUnchangedAndSilent) {
    TMMMarkerList list;
    list.AddMarker(marker(1, 10));
    list.AddMarker(marker(2, 20));
    EventLog log;
    log.attach(list);
    const auto before = ids(list);
    // Delete(Count) is one past the end. The exact message text is checked.
    try {
        list.Delete(list.Count());
        FAIL() << "Delete(Count) must raise";
    } catch (const EListError& e) {
        EXPECT_EQ(std::string(e.what()), "Listenindex außerhalb des zulässigen Bereichs");
    }
    EXPECT_THROW(list.Delete(-1), EListError);
    // Insert accepts 0..Count, so 3 is out of range on a list of two.
    EXPECT_THROW(list.Insert(3, marker(3, 0)), EListError);
    EXPECT_THROW(list.Insert(-1, marker(3, 0)), EListError);
    EXPECT_THROW(list.Markers(2), EListError);
    EXPECT_THROW(list.SetOffset(2, 0), EListError);
    // Capacity may not drop below Count (2) or go above MaxListSize. Count may not go negative or
    // above MaxListSize.
    EXPECT_THROW(list.SetCapacity(1), EListError);
    EXPECT_THROW(list.SetCapacity(TMMMarkerList::MaxListSize + 1), EListError);
    EXPECT_THROW(list.SetCount(-1), EListError);
    EXPECT_THROW(list.SetCount(TMMMarkerList::MaxListSize + 1), EListError);
    // None of the failing calls may change the list or fire a change event.
    EXPECT_EQ(ids(list), before);
    EXPECT_TRUE(log.events.empty());
}

TEST(MarkerListTest, CapacityGrowsByFourThenEightThenSixteen) {
    TMMMarkerList list;
    const struct {
        int adds;
        int capacity;
    } steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 48}};
    int added = 0;
    for (const auto& s : steps) {
        for (; added < s.adds; ++added)
            list.Add(marker(added + 1, added));
        EXPECT_EQ(list.Capacity(), s.capacity) << "after " << s.adds << " adds";
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(MarkerListTest, AddingAMarkerOfTheSameListSurvivesGrowth) {
    TMMMarkerList list;
    for (int i = 0; i < 4; ++i)
        list.Add(marker(i + 1, i));
    // Count equals Capacity, so the next Add has to grow the storage while its argument still
    // refers into that storage.
    ASSERT_EQ(list.Count(), list.Capacity());
    list.Markers(0).Name = "first";
    list.Add(list.Markers(0));
    // Insert at 0 shifts every record while its argument refers to Markers(4). Both copies must
    // still carry the name.
    list.Insert(0, list.Markers(4));
    EXPECT_EQ(list.Markers(5).Name.str(), "first");
    EXPECT_EQ(list.Markers(0).Name.str(), "first");
}

TEST(MarkerListTest, EachEditIsAnnouncedBeforeAndAfter) {
    TMMMarkerList list;
    EventLog log;
    log.attach(list);
    list.Add(marker(1, 10));
    list.AddMarker(marker(2, 5));
    list.Delete(0);
    list.Clear();
    // Add, AddMarker, Delete and Clear each give one changing/changed pair.
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "changed", "changing", "changed",
                                                    "changing", "changed", "changing", "changed"}));
}

TEST(MarkerListTest, SetOffsetResortsAsOneChange) {
    TMMMarkerList list;
    for (int32_t i = 1; i <= 4; ++i)
        list.AddMarker(marker(i, i * 100));
    EventLog log;
    log.attach(list);
    list.SetOffset(0, 350);
    // Marker 1 moves from 100 to 350 and is sorted back in between 300 and 400. The move and the
    // re-sort are announced as one change.
    EXPECT_EQ(ids(list), (std::vector<int32_t>{2, 3, 1, 4}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "changed"}));
}

TEST(MarkerListTest, AssignCopiesSortsAndAnnouncesOnce) {
    TMMMarkerList source;
    source.Add(marker(1, 300));
    source.Add(marker(2, 100));
    source.Add(marker(3, 200));
    TMMMarkerList target;
    target.AddMarker(marker(9, 0));
    EventLog log;
    log.attach(target);
    target.Assign(&source);
    // Assign replaces the target's marker 9 with copies of the source and sorts them by offset:
    // offsets 100, 200, 300 give IDs 2, 3, 1.
    EXPECT_EQ(ids(target), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(ids(source), (std::vector<int32_t>{1, 2, 3})) << "the source is not touched";
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "changed"}));

    // Assigning the list to itself keeps it as it is. Assigning nullptr empties it. A cut list is
    // refused with EConvertError.
    target.Assign(&target);
    EXPECT_EQ(ids(target), (std::vector<int32_t>{2, 3, 1}));
    target.Assign(nullptr);
    EXPECT_EQ(target.Count(), 0);

    TMMCutList cuts;
    EXPECT_THROW(target.Assign(&cuts), EConvertError);
}

TEST(MarkerListTest, SetCountZeroFillsNewRecords) {
    TMMMarkerList list;
    TMMMarker m = marker(5, 5);
    m.Name = "x";
    m.Visible = true;
    list.Add(m);
    // Shrinking to 0 and then growing back to 3 must not bring back the old marker in slot 0.
    list.SetCount(0);
    list.SetCount(3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Markers(0), TMMMarker{}) << "a record beyond the old count must read as zero";
    EXPECT_EQ(list.Markers(2), TMMMarker{});
}

TEST(MarkerListTest, DestroyingTheListAnnouncesNothing) {
    int events = 0;
    {
        TMMMarkerList list;
        list.Add(marker(1, 1));
        // The handlers are set after the Add, so only the destructor could fire them.
        list.OnChange = [&](TObject*) { ++events; };
        list.OnChanging = [&](TObject*) { ++events; };
    }
    EXPECT_EQ(events, 0);
}

// The stored record, written out by hand from its documented layout.
std::vector<uint8_t> handWrittenRecord() {
    std::vector<uint8_t> b;
    // Appends a 32-bit value, least significant byte first.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    le32(0x01020304); // ID
    le32(0xFFFFFFFF); // NextID -1
    le32(44100);      // Offset
    b.push_back(5);   // Name
    for (char c : std::string("Intro"))
        b.push_back(uint8_t(c));
    // The name field is a length byte plus 80 characters: 5 are used, and 75 zero bytes pad the
    // rest.
    b.insert(b.end(), 75, 0);
    b.push_back(7); // Comment
    for (char c : std::string("Caf\xE9 ok"))
        b.push_back(uint8_t(c));
    // The comment field is a length byte plus 255 characters: 7 are used, and 248 zero bytes pad
    // the rest.
    b.insert(b.end(), 248, 0);
    b.push_back(1);   // Fixed
    b.push_back(1);   // Visible
    le32(0x004080FF); // Color
    le32(0x01030007); // RemoteCode: RC5, code type 3, track 7
    le32(0x00000011); // Flags: merge type 1, remote code
    return b;
}

TMMMarker fullyPopulatedMarker() {
    TMMMarker m;
    m.ID = 0x01020304;
    m.NextID = -1;
    m.Offset = 44100;
    m.Name = "Intro";
    m.Comment = "Caf\xE9 ok";
    m.Fixed = true;
    m.Visible = true;
    m.Color = 0x004080FF;
    m.RemoteCode = 0x01030007;
    m.Flags = MarkerMergeType1 | MarkerHasRemoteCode;
    return m;
}

TEST(MarkerRecordTest, FullyPopulatedMarkerMatchesTheStoredBytes) {
    const auto expected = handWrittenRecord();
    // ID, NextID and Offset take 12 bytes. The name takes 1 + 80 and the comment 1 + 255. Fixed
    // and Visible take 2 bytes, and Color, RemoteCode and Flags take 12. Together that is 363.
    ASSERT_EQ(expected.size(), 363u);
    const auto bytes = MarkerToBytes(fullyPopulatedMarker());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(MarkerFromBytes(expected), fullyPopulatedMarker());
}

TEST(MarkerRecordTest, BytesPastATextLengthSurviveARoundTrip) {
    auto stored = handWrittenRecord();
    // The name's length byte is at 12 and its text starts at 13, so byte 18 is the first byte past
    // "Intro". The comment's length byte is at 93, so 93 + 255 = 348 is its last character. Bytes
    // beyond a text's length must be kept and written back unchanged.
    stored[12 + 1 + 5] = 'Z'; // after "Intro", inside the name field
    stored[93 + 255] = 'Q';   // last byte of the comment field
    const TMMMarker m = MarkerFromBytes(stored);
    EXPECT_EQ(m.Name.str(), "Intro");
    const auto again = MarkerToBytes(m);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), stored);
}

TEST(MarkerRecordTest, HostileNameLengthIsClampedToTheField) {
    auto stored = handWrittenRecord();
    // A length of 200 is larger than the 80-character field. Reading clamps it to 80 instead of
    // running on into the comment field.
    stored[12] = 200;
    const TMMMarker m = MarkerFromBytes(stored);
    EXPECT_EQ(m.Name.Length, 80);
    EXPECT_EQ(m.Name.view().size(), 80u);
    EXPECT_EQ(m.Comment.str(), "Caf\xE9 ok") << "the comment must not be read from the name";
}

TEST(MarkerRecordTest, ShortOrLongInputIsRefused) {
    const auto stored = handWrittenRecord();
    // A record one byte short (362) or one byte long (364) is refused, and so is a stream that
    // ends after 200 bytes.
    EXPECT_THROW(MarkerFromBytes(std::span(stored).first(362)), EReadError);
    auto longer = stored;
    longer.push_back(0);
    EXPECT_THROW(MarkerFromBytes(longer), EReadError);

    TMemoryStream cut(std::vector<uint8_t>(stored.begin(), stored.begin() + 200));
    EXPECT_THROW(ReadMarker(cut), EReadError);
}

TEST(MarkerRecordTest, RecordsRoundTripThroughAStream) {
    TMemoryStream stream;
    const TMMMarker a = fullyPopulatedMarker();
    TMMMarker b = marker(7, -3, 8);
    b.Comment = std::string(300, 'c'); // cut to the field's 255 characters
    WriteMarker(stream, a);
    WriteMarker(stream, b);
    // Two records take 2 * 363 = 726 bytes.
    EXPECT_EQ(stream.Size(), 2 * 363);
    stream.SetPosition(0);
    EXPECT_EQ(ReadMarker(stream), a);
    const TMMMarker readB = ReadMarker(stream);
    EXPECT_EQ(readB, b);
    EXPECT_EQ(readB.Comment.str(), std::string(255, 'c'));
}

} // namespace
