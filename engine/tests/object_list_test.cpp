/*
 * Tests for TObjectList: how a list is written to and read from a stream, its class registry,
 * which objects it frees, and its index, event and capacity rules. The stream is a seven-byte
 * header ('O', 'B', 'J', 0, an owns flag, a 16-bit little-endian count), then each object as a
 * length byte, its class name and the bytes of the class's registered write callback. TTestPoint
 * is registered once with read and write callbacks that must agree on byte order. g_alive counts
 * living test points and is reset before every test, so each test can check what the list frees.
 */
#include "engine/class_errors.h"
#include "engine/object_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Raised by every TTestPoint constructor, LongNamedPoint included, and lowered by its destructor,
// so it counts living points.
int g_alive = 0;

// A small stored object: a 32-bit position and a 16-bit value.
class TTestPoint : public TObject {
public:
    TTestPoint() { ++g_alive; }
    TTestPoint(int32_t position, int16_t value) : Position(position), Value(value) { ++g_alive; }
    ~TTestPoint() override { --g_alive; }
    int32_t Position = 0;
    int16_t Value = 0;
};

// Never registered, so writing it must fail.
class TUnregisteredPoint : public TObject {};

// A name past the stream's 63 characters.
class LongNamedPoint : public TTestPoint {
public:
    using TTestPoint::TTestPoint;
    // The stream keeps only 63 name characters, so reading must find the class by that prefix.
    std::string ClassName() const override {
        return "TEnvelopePointWithAVeryLongClassNameThatRunsPastSixtyThreeCharactersOfStream";
    }
};

void registerTestClasses() {
    // The static initialiser runs the registration once, though SetUp calls this before every
    // test.
    static const bool done = [] {
        // Read order must match write order: 4 bytes of position, then 2 of value.
        const auto read = [](TObject& o, TStream& s) {
            auto& p = static_cast<TTestPoint&>(o);
            p.Position = s.readI32();
            p.Value = s.readI16();
        };
        const auto write = [](const TObject& o, TStream& s) {
            const auto& p = static_cast<const TTestPoint&>(o);
            s.writeI32(p.Position);
            s.writeI16(p.Value);
        };
        RegisterObjectClass<TTestPoint>(read, write);
        // Registered under its full name with its own factory, so reading creates a
        // LongNamedPoint, not a TTestPoint.
        RegisterObjectClass(
            LongNamedPoint().ClassName(),
            [] { return std::unique_ptr<TObject>(new LongNamedPoint()); }, read, write);
        return true;
    }();
    (void)done;
}

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestClasses();
        // Reset after registering so points left by earlier tests do not count.
        g_alive = 0;
    }
};

std::vector<uint8_t> header(uint8_t owns, int16_t count) {
    // The count goes in as 16-bit little-endian, so -1 becomes 0xFF 0xFF.
    return {'O', 'B', 'J', 0, owns, uint8_t(uint16_t(count)), uint8_t(uint16_t(count) >> 8)};
}

std::vector<uint8_t> streamOf(const TObjectList& list) {
    TMemoryStream s;
    list.WriteData(s);
    return s.Bytes();
}

std::vector<std::pair<int32_t, int16_t>> contents(const TObjectList& list) {
    std::vector<std::pair<int32_t, int16_t>> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const auto* p = dynamic_cast<const TTestPoint*>(list.Items(i));
        // Entries that are not test points show as (-1, -1).
        out.emplace_back(p ? p->Position : -1, p ? p->Value : -1);
    }
    return out;
}

TEST_F(ObjectListTest, EmptyListWritesTheSevenHeaderBytes) {
    TObjectList list;
    EXPECT_EQ(streamOf(list), header(1, 0));
}

TEST_F(ObjectListTest, ObjectsAreWrittenByClassNameAndData) {
    TObjectList list;
    list.Add(new TTestPoint(0x01020304, -2));
    std::vector<uint8_t> expected = header(1, 1);
    // Length byte 10, the name, then 0x01020304 as 04 03 02 01 and -2 as FE FF, both
    // little-endian.
    expected.push_back(10);
    for (char c : std::string("TTestPoint"))
        expected.push_back(uint8_t(c));
    for (uint8_t b : {4, 3, 2, 1, 0xFE, 0xFF})
        expected.push_back(b);
    EXPECT_EQ(streamOf(list), expected);
}

TEST_F(ObjectListTest, StreamRoundTripReplacesTheContents) {
    TObjectList source;
    // The source holds stack objects, so it must not own them.
    source.SetOwnsObjects(false);
    TTestPoint a(1, 10), b(-5, 32767);
    source.Add(&a);
    source.Add(&b);
    const auto bytes = streamOf(source);

    TObjectList target;
    target.Add(new TTestPoint(99, 99));
    int changes = 0;
    target.OnChange = [&](TObject*) { ++changes; };
    TMemoryStream in(bytes);
    // Reading replaces the old entry and reports one change.
    target.ReadData(in);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(target.OwnsObjects()) << "the flag comes from the stream";
    EXPECT_EQ(contents(target), (std::vector<std::pair<int32_t, int16_t>>{{1, 10}, {-5, 32767}}));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(streamOf(target), bytes) << "writing again gives the same bytes";
    target.SetOwnsObjects(true); // the objects read are ours to free
}

TEST_F(ObjectListTest, LongClassNamesAreWrittenAndFoundByTheirFirst63Characters) {
    TObjectList list;
    list.Add(new LongNamedPoint(3, 4));
    const auto bytes = streamOf(list);
    ASSERT_GT(bytes.size(), 8u);
    // Byte 7 is the first after the header: the name length, held at 63.
    EXPECT_EQ(bytes[7], 63);
    const std::string written(bytes.begin() + 8, bytes.begin() + 8 + 63);
    EXPECT_EQ(written, LongNamedPoint().ClassName().substr(0, 63));
    TObjectList back;
    TMemoryStream in(bytes);
    back.ReadData(in);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_NE(dynamic_cast<LongNamedPoint*>(back.Items(0)), nullptr);
    EXPECT_EQ(contents(back), (std::vector<std::pair<int32_t, int16_t>>{{3, 4}}));
}

TEST_F(ObjectListTest, ClassLookupIgnoresCaseAndTheFirstRegistrationWins) {
    ASSERT_NE(FindObjectClass("ttestpoint"), nullptr);
    EXPECT_EQ(FindObjectClass("TTestPoint")->ClassName, "TTestPoint");
    bool replacedCalled = false;
    // A second registration under the same name in other case does not replace the first, so
    // reading still uses the original read callback.
    RegisterObjectClass(
        "TTESTPOINT", [] { return std::unique_ptr<TObject>(); },
        [&](TObject&, TStream&) { replacedCalled = true; }, nullptr);
    TObjectList list;
    list.Add(new TTestPoint(1, 2));
    TMemoryStream in(streamOf(list));
    list.ReadData(in);
    EXPECT_FALSE(replacedCalled);
    EXPECT_EQ(FindObjectClass("TNothing"), nullptr);
}

// Every way a stream can be refused: the list must come out as it went in.
struct RefusalCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
};

TEST_F(ObjectListTest, RefusedStreamsLeaveTheListAsItWas) {
    auto withObject = [](std::vector<uint8_t> b, const std::string& name) {
        b.push_back(uint8_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        return b;
    };
    const RefusalCase cases[] = {
        {"bad signature", {'O', 'B', 'X', 0, 1, 0, 0}, "Invalid Object stream"},
        {"signature without zero", {'O', 'B', 'J', ' ', 1, 0, 0}, "Invalid Object stream"},
        {"empty", {}, "Invalid Object stream"},
        {"negative count", header(1, -1), "Invalid Object stream"},
        {"count beyond the data", header(1, 30000), "Stream read error"},
        {"unknown class", withObject(header(1, 1), "TNoSuchPoint"),
         "Class <TNoSuchPoint> not registered"},
        {"header cut short", {'O', 'B', 'J', 0, 1, 2}, "Stream read error"},
    };
    for (const auto& c : cases) {
        TObjectList list;
        auto* kept = new TTestPoint(5, 6);
        list.Add(kept);
        TMemoryStream in(c.bytes);
        try {
            list.ReadData(in);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        // Each list owns its kept point and frees it when destroyed, so g_alive also checks that
        // points read before a failure are freed.
        ASSERT_EQ(list.Count(), 1) << c.what;
        EXPECT_EQ(list.Items(0), kept) << c.what;
        EXPECT_TRUE(list.OwnsObjects()) << c.what;
    }
    EXPECT_EQ(g_alive, 0) << "objects read before a failure must be freed";
}

TEST_F(ObjectListTest, EveryTruncationOfAValidStreamIsRefused) {
    TObjectList source;
    source.Add(new TTestPoint(1, 2));
    source.Add(new TTestPoint(3, 4));
    const auto bytes = streamOf(source);
    // Every prefix from 0 bytes up to one byte short must throw and leave the single original
    // entry.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TObjectList list;
        list.Add(new TTestPoint(9, 9));
        TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        EXPECT_ANY_THROW(list.ReadData(in)) << "cut at " << n;
        EXPECT_EQ(contents(list), (std::vector<std::pair<int32_t, int16_t>>{{9, 9}})) << n;
    }
}

TEST_F(ObjectListTest, WritingNilOrAnUnregisteredClassIsRefused) {
    TMemoryStream out;
    try {
        WriteObject(nullptr, out);
        FAIL();
    } catch (const EClassNotFound& e) {
        // A null object is refused before any byte is written.
        EXPECT_STREQ(e.what(), "Nil Source Class!");
    }
    TUnregisteredPoint stray;
    try {
        WriteObject(&stray, out);
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Source Class <TUnregisteredPoint> not registered");
    }
}

TEST_F(ObjectListTest, FormPropertyIsStoredOnlyForAFilledList) {
    TObjectList list;
    TBinaryPropertyWriter empty;
    list.DefineProperties(empty);
    EXPECT_TRUE(empty.Properties().empty());

    list.Add(new TTestPoint(1, 1));
    TBinaryPropertyWriter filled;
    list.DefineProperties(filled);
    ASSERT_EQ(filled.Properties().count("ObjectContainer"), 1u);
    // The ObjectContainer property holds the same bytes as WriteData.
    EXPECT_EQ(filled.Properties().at("ObjectContainer"), streamOf(list));

    TObjectList restored;
    TBinaryPropertyReader reader(filled.Properties());
    restored.DefineProperties(reader);
    EXPECT_EQ(contents(restored), contents(list));
}

TEST_F(ObjectListTest, ClearKeepsObjectsAliveFreeAllFreesThem) {
    TObjectList list;
    auto* a = new TTestPoint();
    auto* b = new TTestPoint();
    list.Add(a);
    list.Add(b);
    // Clear drops the entries and the capacity without freeing; FreeAll frees them as the list
    // owns them.
    list.Clear();
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(a);
    list.Add(b);
    list.FreeAll();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ObjectListTest, AListThatDoesNotOwnFreesNothing) {
    TTestPoint a, b;
    {
        TObjectList list;
        list.SetOwnsObjects(false);
        list.Add(&a);
        list.Add(&b);
        // A list that does not own removes entries without deleting them, so both stack points
        // stay alive.
        list.FreeAndDelete(0);
        list.FreeAll();
    }
    EXPECT_EQ(g_alive, 2);
}

TEST_F(ObjectListTest, DeleteDetachesFreeAndDeleteFrees) {
    TObjectList list;
    auto* a = new TTestPoint();
    list.Add(a);
    list.Add(new TTestPoint());
    // Delete only detaches, so a stays alive and is deleted by the test; FreeAndDelete frees the
    // other.
    list.Delete(0);
    EXPECT_EQ(g_alive, 2);
    list.FreeAndDelete(0);
    EXPECT_EQ(g_alive, 1);
    delete a;
}

TEST_F(ObjectListTest, PutAndGetAreRangeCheckedAndSilent) {
    TObjectList list;
    list.SetOwnsObjects(false);
    TTestPoint a, b;
    list.Add(&a);
    int events = 0;
    list.OnChange = [&](TObject*) { ++events; };
    list.OnChanging = [&](TObject*) { ++events; };
    // Put and Get fire neither OnChanging nor OnChange.
    list.Put(0, &b);
    EXPECT_EQ(list.Get(0), &b);
    EXPECT_EQ(events, 0);
    // Put past the last entry, Get at -1, Insert past the count, a capacity below the count and a
    // negative count are all refused.
    EXPECT_THROW(list.Put(1, &a), EListError);
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Insert(2, &a), EListError);
    EXPECT_THROW(list.SetCapacity(0), EListError);
    EXPECT_THROW(list.SetCount(-1), EListError);
    EXPECT_EQ(list.IndexOf(&b), 0);
    EXPECT_EQ(list.IndexOf(&a), -1);
}

TEST_F(ObjectListTest, PackDropsNilEntries) {
    TObjectList list;
    list.SetOwnsObjects(false);
    TTestPoint a, b;
    list.Add(nullptr);
    list.Add(&a);
    list.Add(nullptr);
    list.Add(nullptr);
    list.Add(&b);
    // Nil entries are removed and the rest keep their order.
    list.Pack();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), &a);
    EXPECT_EQ(list.Items(1), &b);
}

TEST_F(ObjectListTest, AddListSharesThePointersAsOneChange) {
    TObjectList owner;
    owner.Add(new TTestPoint(1, 1));
    owner.Add(new TTestPoint(2, 2));
    TObjectList view;
    view.SetOwnsObjects(false);
    std::vector<std::string> log;
    view.OnChanging = [&](TObject*) { log.push_back("changing"); };
    view.OnChange = [&](TObject*) { log.push_back("changed"); };
    view.AddList(owner);
    // Adding two entries fires one OnChanging and one OnChange.
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "changed"}));
    EXPECT_EQ(view.Items(1), owner.Items(1));
    // Adding a list to itself copies its two entries once: 2 becomes 4.
    view.AddList(view);
    EXPECT_EQ(view.Count(), 4) << "adding a list to itself doubles it once";
}

TEST_F(ObjectListTest, CapacityGrowsInStepsAndTheCountNeverWraps) {
    TObjectList list;
    const struct {
        int adds;
        int capacity;
    } steps[] = {{1, 4}, {5, 8}, {9, 16}, {17, 32}, {33, 48}};
    int added = 0;
    for (const auto& s : steps) {
        while (added < s.adds) {
            list.Add(nullptr);
            ++added;
        }
        EXPECT_EQ(list.Capacity(), s.capacity) << s.adds;
    }
    while (list.Count() < TObjectList::MaxCount)
        list.Add(nullptr);
    // At the limit the capacity is held at exactly MaxCount.
    EXPECT_EQ(list.Capacity(), TObjectList::MaxCount);
    EXPECT_THROW(list.Add(nullptr), EListError) << "the 32768th entry must be refused";
    EXPECT_EQ(list.Count(), TObjectList::MaxCount);
    EXPECT_THROW(list.SetCount(TObjectList::MaxCount + 1), EListError);
    EXPECT_THROW(list.SetCapacity(TObjectList::MaxCount + 1), EListError);
}

} // namespace
