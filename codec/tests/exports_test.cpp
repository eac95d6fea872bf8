// The library's face to the programs that load it: exactly the 18 exports,
// no dependency on the project's other libraries, and the status texts.
#include "codec/tests/kodra_library.h"
#include "codec/tests/test_audio.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace kodra::testing {
namespace {

// Collects, from each line of text, the whitespace-separated word at zero-based position index. A
// null marker takes every line; otherwise only lines containing the marker count. Lines with too
// few words add nothing, and repeats collapse because the result is a set. Example: index 2 on
// "0000000000001234 T mp3_DecFill" gives "mp3_DecFill".
std::set<std::string> lineWords(const std::string& text, std::size_t index, const char* marker) {
    std::set<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (marker && line.find(marker) == std::string::npos) {
            continue;
        }
        std::istringstream fields(line);
        std::string field;
        // All fields are read so the loop ends at the line's end; only the one at index is kept.
        for (std::size_t i = 0; fields >> field; ++i) {
            if (i == index) {
                words.insert(field);
            }
        }
    }
    return words;
}

TEST(KodraExports, ExportsExactlyTheEighteenFunctionsAndNothingElse) {
    // -D with --defined-only lists only dynamic symbols the library itself defines, so symbols it
    // imports from other libraries are not counted.
    const std::string symbols = runForText({"nm", "-D", "--defined-only", libraryFile()});
    const std::set<std::string> expected = {"mp3_EncOpen",
                                            "mp3_EncEncode",
                                            "mp3_EncGetSupportedFormatList",
                                            "mp3_EncSetOutputFormat",
                                            "mp3_EncGetCurrentConfiguration",
                                            "mp3_EncSetConfiguration",
                                            "mp3_EncClose",
                                            "mp3_DecOpen",
                                            "mp3_DecOpenEx",
                                            "mp3_DecClose",
                                            "mp3_DecReset",
                                            "mp3_DecDecode",
                                            "mp3_DecFill",
                                            "mp3_DecGetInputFree",
                                            "mp3_DecGetInputLeft",
                                            "mp3_DecSetInputEof",
                                            "mp3_DecIsEof",
                                            "mp3_DecGetErrorText"};
    // "address type name": the third word of each line, with any symbol
    // version suffix removed.
    std::set<std::string> exported;
    for (std::string name : lineWords(symbols, 2, nullptr)) {
        // find returns npos when there is no '@', and substr(0, npos) keeps the whole name, so
        // "mp3_DecFill@@V1" and "mp3_DecFill" both become "mp3_DecFill".
        exported.insert(name.substr(0, name.find('@')));
    }
    // Set equality fails both on a missing export and on any extra one, such as a mangled C++
    // symbol.
    EXPECT_EQ(exported, expected);
}

TEST(KodraExports, ExportsAreFunctionsWithCLinkage) {
    const std::string symbols = runForText({"nm", "-D", "--defined-only", libraryFile()});
    // The second word of each line naming an mp3_ symbol is nm's type letter. Requiring "T"
    // rejects data, weak or otherwise typed symbols under those names.
    for (const std::string& type : lineWords(symbols, 1, "mp3_")) {
        EXPECT_EQ(type, "T");
    }
}

TEST(KodraExports, NeedsOnlyTheCodecAndSystemLibraries) {
    const std::string dynamic = runForText({"readelf", "-d", libraryFile()});
    // readelf prints NEEDED entries as "0x... (NEEDED) Shared library: [libc.so.6]", so the fifth
    // word is the bracketed file name.
    const std::set<std::string> needed = lineWords(dynamic, 4, "(NEEDED)");
    // If parsing found nothing, the loop below would pass without checking anything.
    ASSERT_FALSE(needed.empty());
    // Prefixes include the opening bracket, so any version suffix passes but a longer library name
    // that merely contains one of these does not. Sanitizer runtimes are listed so instrumented
    // builds also pass.
    const char* allowed[] = {"[libmp3lame.", "[libmpg123.", "[libsoxr.", "[libstdc++.",
                             "[libm.",       "[libgcc_s.",  "[libc.",    "[ld-linux",
                             "[libasan.",    "[libubsan.",  "[libtsan."};
    for (const std::string& library : needed) {
        bool known = false;
        for (const char* prefix : allowed) {
            // rfind at position 0 is a starts-with test.
            known = known || library.rfind(prefix, 0) == 0;
        }
        EXPECT_TRUE(known) << "libkodra.so needs " << library;
    }
}

// Inherits KodraTest's SetUp, which stops each test when the library or an export is missing.
class KodraStatusTexts : public KodraTest {};

TEST_F(KodraStatusTexts, EveryStatusHasItsOwnExactText) {
    // The last three cases check that unlisted codes fall back to one shared text, including
    // 0xC0000004, which directly follows a listed code.
    const struct {
        uint32_t status;
        const char* text;
    } cases[] = {
        {0x00000000, "(Za3Dod) success: no error"},
        {0xC0000001, "(Za3Dod) error: at least one parameter is wrong"},
        {0xC0000002, "(Za3Dod) error: not enough memory"},
        {0xC0000003, "(Za3Dod) error: invalid handle"},
        {0x80010001, "(Za3Dod) error: I/O - generic error"},
        {0x80010002, "(Za3Dod) error: I/O - open failed"},
        {0x80010003, "(Za3Dod) error: I/O - close failed"},
        {0x80010004, "(Za3Dod) error: I/O - read error"},
        {0x41010001, "(Za3Dod) info: Decoder - CRC error"},
        {0x41010002, "(Za3Dod) info: Decoder - not enough main data present"},
        {0xC1010001, "(Za3Dod) error: Decoder - generic error"},
        {0xC1010002, "(Za3Dod) error: Decoder - wrong MPEG layer"},
        {0xC1010003, "(Za3Dod) error: Decoder - buffer is too small"},
        {0x81010001, "(Za3Dod) warning: Decoder - sync searched"},
        {0x81010002, "(Za3Dod) warning: Decoder - sync lost"},
        {0x81010003, "(Za3Dod) warning: Decoder - sync need data"},
        {0x81010004, "(Za3Dod) warning: Decoder - sync eof"},
        {0x12345678, "(Za3Dod) unknown SSC"},
        {0xC0000004, "(Za3Dod) unknown SSC"},
        {0xFFFFFFFF, "(Za3Dod) unknown SSC"},
    };
    for (const auto& c : cases) {
        const char* text = lib().DecGetErrorText(c.status);
        // The ASSERT stops the test before EXPECT_STREQ would read through a null pointer.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text) << std::hex << c.status;
    }
}

TEST_F(KodraStatusTexts, TextsAreStaticAcrossCalls) {
    // This compares pointers, not contents: repeated calls for one status must return the same
    // address.
    EXPECT_EQ(lib().DecGetErrorText(0x81010004), lib().DecGetErrorText(0x81010004));
}

} // namespace
} // namespace kodra::testing
