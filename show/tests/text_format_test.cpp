// The checked formatter: texts from outside are filled only where their
// placeholders take exactly the values given, and shown raw otherwise.
#include "show/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace show {
namespace {

TEST(FormatText, FillsIntegerPlaceholdersAsPrintfWould) {
    EXPECT_EQ(FormatText("COM%1.1d: %s", {2, "no answer"}), "COM2: no answer");
    EXPECT_EQ(FormatText("%2.2d%4.4d", {3, 512}), "030512");
    EXPECT_EQ(FormatText("%7.7d", {1234}), "0001234");
    EXPECT_EQ(FormatText("[%-4d|%+d|% d|%04d]", {7, 7, 7, -7}), "[7   |+7| 7|-007]");
    EXPECT_EQ(FormatText("%d%% %s", {50, "done"}), "50% done");
    EXPECT_EQ(FormatText("S%4.4X", {0x2F}), "S002F");
    EXPECT_EQ(FormatText("%#x", {255}), "0xff");
    EXPECT_EQ(FormatText("%d", {int64_t{5000000000}}), "5000000000");
}

TEST(FormatText, ShowsNegativeHexAndUnsignedAs32BitWords) {
    EXPECT_EQ(FormatText("%X", {-1}), "FFFFFFFF");
    EXPECT_EQ(FormatText("%u", {-2}), "4294967294");
}

TEST(FormatText, FillsTextsWithWidthAndPrecisionWithoutNeedingATerminator) {
    const std::string longer = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(FormatText("%-10.10s|", {std::string_view(longer).substr(0, 12)}), "ABCDEFGHIJ|");
    EXPECT_EQ(FormatText("%5s|%-5s|", {"ab", "cd"}), "   ab|cd   |");
    // A cut never splits a UTF-8 character.
    EXPECT_EQ(FormatText("%.2s", {"a\xC3\xA9z"}), "a");
    EXPECT_EQ(FormatText("%s", {std::string()}), "");
}

TEST(FormatText, FillsFloatingPoint) {
    EXPECT_EQ(FormatText("%.2f MB", {40.91}), "40.91 MB");
    EXPECT_EQ(FormatText("%5.1f", {2.25}), "  2.2"); // halves to even, as printf rounds
}

TEST(FormatText, TextWithoutPlaceholdersIsCopied) {
    EXPECT_EQ(FormatText("Cancel", {}), "Cancel");
    EXPECT_EQ(FormatText("", {}), "");
    EXPECT_EQ(FormatText("100%% sure", {}), "100% sure");
}

// Each of these would make printf write memory, read a missing value or a
// value of the wrong type; the formatter shows the text as it came instead.
struct RawCase {
    const char* Name;
    const char* Format;
    std::vector<FormatArg> Args;
};

TEST(FormatText, ShowsTheTextRawWhenPlaceholdersAndValuesDoNotMatch) {
    const RawCase cases[] = {
        {"writes through %n", "%s%n%x", {"abc"}},
        {"%n with a matching count", "%d%n", {1, 2}},
        {"pointer", "at %p", {1}},
        {"character", "%c", {65}},
        {"too few values", "%d and %d", {1}},
        {"too many values", "Place %d", {1, 2}},
        {"no value at all", "Place %d", {}},
        {"text for an integer", "%d", {"12"}},
        {"integer for a text", "%s", {12}},
        {"real for an integer", "%d", {1.5}},
        {"integer for a real", "%f", {1}},
        {"width from a value", "%*d", {3, 4}},
        {"length modifier", "%ld", {3}},
        {"long length modifier", "%lld", {3}},
        {"position", "%1$d", {3}},
        {"lone percent at the end", "50%", {}},
        {"percent before a blank", "50% off", {}},
        {"unknown conversion", "%y", {}},
        {"huge width", "%99999d", {1}},
        {"width above the limit", "%1025d", {1}},
        {"huge precision", "%.99999s", {"a"}},
        {"# on a decimal", "%#d", {1}},
        {"0 on a text", "%05s", {"a"}},
        {"+ on a text", "%+s", {"a"}},
        {"# on unsigned", "%#u", {1}},
    };
    for (const RawCase& c : cases) {
        EXPECT_EQ(FormatText(c.Format, std::span<const FormatArg>(c.Args)), c.Format) << c.Name;
    }
}

TEST(FormatText, TakesTheLargestAllowedFieldSizes) {
    EXPECT_EQ(FormatText("%1024d", {1}).size(), 1024u);
    EXPECT_EQ(FormatText("%.1024s", {std::string(2000, 'x')}).size(), 1024u);
}

} // namespace
} // namespace show
