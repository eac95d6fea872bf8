// The controller's directory of memory places: how many entries a reply
// holds, clock ticks mixed in, start addresses, capacities and the grid rows.

#include "control/memory_directory.h"
#include "control/testing/memory_entry.h"

#include <gtest/gtest.h>

using namespace control;

namespace {

// Builds one directory entry; the last argument is handed on unchanged and, as the address test
// below shows, sets the address's second copy.
std::string entry(char nr, const char* name, int address, int copy = -1) {
    return control::testing::MemoryEntry(nr, name, address, copy);
}

std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// At 62 bytes per entry, three entries take 186 bytes and four take 248.
TEST(MemoryDirectory, EntriesAreSixtyTwoBytes) {
    EXPECT_EQ(entry('1', "SHOW", 0).size(), 62u);
}

TEST(MemoryDirectory, ReplyLengthDecidesWhetherItIsADirectory) {
    const std::string e1 = entry('1', "A", 0x1000), e2 = entry('2', "B", 0x2000),
                      e3 = entry('3', "C", 0x3000), e4 = entry('4', "D", 0x4000);
    std::string ticked; // clock ticks of a running and a standing controller
    // A tick goes before every twentieth byte of the three entries: "." at byte 0, 40, 80 and so
    // on, and "," at byte 20, 60 and so on. That makes ten ticks, and with the three bytes added
    // below the reply is 199 bytes long.
    for (size_t i = 0; i < (e1 + e2 + e3).size(); ++i)
        ticked += std::string(i % 20 == 0 ? (i % 40 ? "," : ".") : "") + (e1 + e2 + e3)[i];
    struct Case {
        const char* name;
        std::string reply;
        int places; // 0: no directory
    };
    const Case cases[] = {
        {"three and a CR", e1 + e2 + e3 + "\r", 3},
        {"a form feed and four", "\f" + e1 + e2 + e3 + e4, 4},
        {"four without a form feed", e1 + e2 + e3 + e4, 4},
        {"ticks mixed in", ticked + ".\r,", 3},
        {"three without a CR", e1 + e2 + e3, 0},
        {"four and a CR", e1 + e2 + e3 + e4 + "\r", 0},
        {"one byte short", "\f" + e1 + e2 + e3 + e4.substr(1), 0},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        // The 7 is the model number passed to the parser.
        const auto directory = ParseMemoryDirectory(bytes(c.reply), 7);
        ASSERT_EQ(directory.has_value(), c.places != 0) << c.name;
        if (!directory)
            continue;
        EXPECT_EQ(directory->Count(), c.places) << c.name;
        // Entries are kept as their text, and the second entry's start address is read as 0x2000.
        EXPECT_EQ(directory->Entries[0], e1) << c.name;
        EXPECT_EQ(directory->StartAddresses[1], 0x2000) << c.name;
    }
    // Only the first 299 bytes are read: a flood of ticks hides the directory.
    EXPECT_FALSE(ParseMemoryDirectory(bytes(std::string(200, '.') + e1 + e2 + e3 + "\r"), 7));
}

TEST(MemoryDirectory, AddressCopiesThatDifferOrAreNoNumberMakeThePlaceUnusable) {
    EXPECT_EQ(PlaceStartAddress(entry('1', "A", 0xC000)), 0xC000);
    EXPECT_EQ(PlaceStartAddress(entry('1', "A", 0xC000, 0xC001)), -1);
    std::string text = entry('1', "A", 0x1234);
    // Overwriting the entry's bytes 54 and 58 with 'G' makes the start address read as -1.
    text[54] = 'G';
    text[58] = 'G';
    EXPECT_EQ(PlaceStartAddress(text), -1);
    // A string shorter than an entry also gives -1.
    EXPECT_EQ(PlaceStartAddress("short"), -1);
}

TEST(MemoryDirectory, CapacitiesReachToTheNextPlaceOrTheEndOfMemory) {
    struct Case {
        const char* name;
        int32_t model;
        std::vector<int32_t> addresses;
        std::vector<int32_t> capacities;
    };
    const Case cases[] = {
        {"flash, four places", 7, {0x0000, 0x2000, 0x4000, 0x6000}, {8190, 8190, 8190, 40957}},
        {"packed records, three places", 1, {0x1000, 0x3000, 0x5000}, {1168, 1168, 6434}},
        {"packed records ignore a fourth", 3, {0x1000, 0x3000, 0x5000, 0x7000}, {1168, 1168, 6434, 0}},
        {"an unusable place and its neighbour", 8, {0x0000, -1, 0x4000, 0x6000}, {0, 0, 8190, 40957}},
        {"flash with three places", 7, {0x0000, 0x2000, 0x4000}, {8190, 8190, 0}},
        {"places out of order", 1, {0x5000, 0x3000, 0x1000}, {0, 0, 8775}},
    };
    // Worked cases: with model 7, places 0x2000 (8192) apart hold 8190 each, and the last holds
    // 40957. With model 1, the same spacing holds 1168. An address of -1 gives 0 both for itself
    // and for the place before it. Descending addresses give 0 except for the last, and a model
    // that uses three places gives 0 for a fourth.
    for (const Case& c : cases)
        EXPECT_EQ(PlaceCapacities(c.addresses, c.model), c.capacities) << c.name;
}

TEST(MemoryDirectory, RowsShowTheEntrysColumnsAndTheCapacity) {
    const auto directory = ParseMemoryDirectory(
        bytes(entry('1', "PARIS", 0x1000) + entry('2', "ROME", 0x3000) + entry('3', "", 0x5000) + "\r"),
        1);
    ASSERT_TRUE(directory);
    // Index 1 is the second entry. Its Cues, Date, Clk and Tct columns come from the text that
    // MemoryEntry builds.
    const TMemRow row = MemoryRow(*directory, 1);
    EXPECT_EQ(row.Nr, "2");
    EXPECT_EQ(row.Name, "ROME    ");
    EXPECT_EQ(row.Cues, "0042");
    EXPECT_EQ(row.Date, "05-MAR-24");
    EXPECT_EQ(row.Clk, "int ");
    EXPECT_EQ(row.Tct, "0.3s");
    // Max matches the capacity of model 1 with places 0x2000 apart: 1168 for this place and 6434
    // for the last.
    EXPECT_EQ(row.Max, "1168");
    EXPECT_EQ(MemoryRow(*directory, 2).Max, "6434");
    // Index 3 lies past the three parsed places, so its number column is empty.
    EXPECT_EQ(MemoryRow(*directory, 3).Nr, "");
    EXPECT_EQ(MemoryGridHeaders().size(), 7u);
    EXPECT_EQ(MemoryGridHeaders()[0], "Nr");
    EXPECT_EQ(MemoryGridHeaders()[6], "Max.");
}

} // namespace
