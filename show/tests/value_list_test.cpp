/*
 * Tests TValueList, an integer list whose index checks throw out_of_range, and the text sort
 * SortStringsShell with its comparison CompareText. Sorting is checked against std::sort, both on
 * small edge-case lists and on 1000 random values. The string tests fix the exact order of equal
 * texts and show that case folding applies to ASCII only.
 */
#include "show/value_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>

using namespace show;

namespace {

TEST(ValueListTest, SortOrdersAscendingAndLeavesShortListsAlone) {
    // The cases include empty and one-element lists, duplicates and both int32 extremes.
    const std::vector<std::vector<int32_t>> cases = {
        {3, 1, 2}, {7}, {}, {2, 2, 1, 1}, {INT_MAX, INT_MIN, 0, -1, 1}};
    for (const auto& values : cases) {
        TValueList list;
        for (int32_t v : values)
            list.Add(v);
        list.Sort();
        auto expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list.values(), expected);
    }
}

TEST(ValueListTest, SortOfALongListMatchesAReferenceOrder) {
    std::mt19937 random(42);
    TValueList list;
    std::vector<int32_t> expected;
    for (int i = 0; i < 1000; ++i) {
        // The values lie in -100..99, so 1000 of them repeat heavily, and the fixed seed makes a
        // failure repeatable.
        const auto v = static_cast<int32_t>(random() % 200) - 100;
        list.Add(v);
        expected.push_back(v);
    }
    list.Sort();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list.values(), expected);
}

TEST(ValueListTest, GetSetInsertDeleteAndOutOfRangeIndexes) {
    TValueList list;
    // Add returns the index of the new element.
    EXPECT_EQ(list.Add(10), 0);
    EXPECT_EQ(list.Add(30), 1);
    list.Insert(1, 20);
    list.SetValue(0, 5);
    EXPECT_EQ(list.values(), (std::vector<int32_t>{5, 20, 30}));
    EXPECT_EQ(list.IndexOf(30), 2);
    EXPECT_EQ(list.IndexOf(99), -1);
    list.Delete(0);
    EXPECT_EQ(list.GetValue(0), 20);
    EXPECT_EQ(list.Count(), 2);
    // Reads and writes outside 0..Count-1 throw, and Insert at 3 on a two-element list throws as
    // well.
    EXPECT_THROW(list.GetValue(2), std::out_of_range);
    EXPECT_THROW(list.GetValue(-1), std::out_of_range);
    EXPECT_THROW(list.SetValue(5, 0), std::out_of_range);
    EXPECT_THROW(list.Insert(3, 0), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(SortStringsShellTest, GapFourPassMovesEqualTextsPastEachOther) {
    // Ten texts sort with gaps 4 and 1: the gap-4 pass carries "b" behind the
    // equal "B", which a plain insertion sort would not do. Lists saved
    // earlier depend on this order.
    std::vector<std::string> list = {"b", "c", "d", "B", "a", "e", "f", "g", "h", "i"};
    SortStringsShell(list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "B", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST(SortStringsShellTest, ComparesAsciiCaseInsensitivelyByUpperCase) {
    std::vector<std::string> list = {"zeta", "_under", "Alpha", "\xE9t\xE9", "beta", "ALPHA2"};
    SortStringsShell(list);
    // '_' lies above 'Z' and below 'a': upper-casing puts it after the letters.
    EXPECT_EQ(list, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "zeta", "_under", "\xE9t\xE9"}));
    // CompareText ignores ASCII case and puts a prefix before the longer text.
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareText("\xE9", "\xC9"), 0) << "letters beyond ASCII keep their case";
}

} // namespace
