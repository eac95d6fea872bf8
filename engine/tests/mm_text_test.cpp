/*
 * Tables of inputs and expected strings pin down the engine's text formatters: milliseconds as
 * clock times and as compact digit strings, compact strings parsed back, levels as decibels
 * against a reference, and system error numbers turned into messages. Each table row is checked
 * against every formatter variant that shares its expectation.
 */
#include "engine/mm_text.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(TimeTexts, HoursAppearFromOneHourUp) {
    // Hours appear only from 3600000 ms, and minutes are never padded while seconds and
    // milliseconds are; 3723004 ms is 1 h, 2 min, 3 s and 4 ms, giving 1:02:03.004.
    const struct {
        int32_t ms;
        const char* withMs;
        const char* withoutMs;
    } cases[] = {
        {0, "0:00.000", "0:00"},
        {61000, "1:01.000", "1:01"},
        {59999, "0:59.999", "0:59"},
        {3599999, "59:59.999", "59:59"},
        {3600000, "1:00:00.000", "1:00:00"},
        {3723004, "1:02:03.004", "1:02:03"},
        {36000000 * 10, "100:00:00.000", "100:00:00"},
        {INT32_MAX, "596:31:23.647", "596:31:23"},
        {-61500, "-1:-01.-500", "-1:-01"}, // truncating fields, kept as they are
    };
    for (const auto& k : cases) {
        EXPECT_EQ(MsToTimeText(k.ms, true), k.withMs) << k.ms;
        EXPECT_EQ(MsToTimeTextMs(k.ms), k.withMs) << k.ms;
        EXPECT_EQ(MsToTimeText(k.ms, false), k.withoutMs) << k.ms;
    }
}

TEST(CompactTimeTexts, RoundTripThroughNineDigits) {
    // The compact text is hours, minutes, seconds and milliseconds as 2 + 2 + 2 + 3 digits; hours
    // of 100 or more simply widen it to ten digits.
    const struct {
        int32_t ms;
        const char* text;
    } cases[] = {
        {3723004, "010203004"},
        {0, "000000000"},
        {59999, "000059999"},
        {3600000, "010000000"},
        {99 * 3600000 + 59 * 60000 + 59999, "995959999"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(MsToCompactText(k.ms), k.text) << k.ms;
        EXPECT_EQ(CompactTextToMs(k.text), k.ms) << k.text;
    }
    EXPECT_EQ(MsToCompactText(100 * 3600000), "1000000000");
    EXPECT_EQ(CompactTextToMs("1000000000"), 100 * 3600000);
}

TEST(CompactTimeTexts, TextsThatAreNoNumberGiveZero) {
    // Only a whole signed decimal is parsed: blanks, separators, prefixes, a lone sign or a value
    // beyond the 32-bit range all give 0.
    for (const char* text :
         {"", "abc", "01:02:03", "12 ", " 12", "0x10", "$10", "99999999999", "+"})
        EXPECT_EQ(CompactTextToMs(text), 0) << '"' << text << '"';
    EXPECT_EQ(CompactTextToMs("+5"), 5);
    // A leading minus applies to the whole value.
    EXPECT_EQ(CompactTextToMs("-010203004"), -3723004);
}

TEST(LevelTexts, DecibelsAgainstTheReference) {
    // The result is 20 * log10(|level| / reference): 16384 against 32768 gives -6.0, 1 against
    // 1000 gives -60, and 3 against 1 gives 9.542, while a level of 0 gives -Inf.
    const struct {
        int32_t level, reference, decimals;
        const char* text;
    } cases[] = {
        {0, 32767, 1, "-Inf"},     {32767, 32767, 1, "0.0"},
        {32767, 32767, 2, "0.00"}, {-32767, 32767, 1, "0.0"},
        {16384, 32768, 1, "-6.0"}, {10, 0, 1, "20.0"}, // a reference of 0 is taken as 1
        {10, -5, 0, "20"},                             // so is a negative one
        {1, 1000, 0, "-60"},       {3, 1, 3, "9.542"},
        {2, 1, -1, " 6"}, // a negative count gives no decimals
    };
    for (const auto& k : cases) {
        EXPECT_EQ(LevelToDbText(k.level, k.reference, k.decimals), k.text)
            << k.level << "/" << k.reference;
        EXPECT_EQ(LevelToDbTextUnit(k.level, k.reference, k.decimals), std::string(k.text) + " dB");
    }
}

TEST(SysErrorText, IsTheSystemsTextWithoutTrailingStopsOrBlanks) {
    const std::string text = SysErrorText(ENOENT);
    EXPECT_FALSE(text.empty());
    // The text must be a prefix of strerror with trailing full stops and blanks removed, so its
    // last character is printable and not a space.
    EXPECT_EQ(text, std::string(std::strerror(ENOENT)).substr(0, text.size()));
    EXPECT_NE(text.back(), '.');
    EXPECT_GE(static_cast<unsigned char>(text.back()), '!');
    EXPECT_LE(text.size(), 256u);
    EXPECT_FALSE(SysErrorText(123456).empty()); // unknown numbers still get a text
}

} // namespace
