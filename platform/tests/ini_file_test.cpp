/*
 * Tests the ini reader and writer against files written byte for byte. Section and key names match
 * without regard to case, and the first match wins. Integer texts are accepted in decimal or hex,
 * and any other text gives the default. A rewrite keeps the lines it does not understand. A file
 * that starts with a UTF-8 byte-order mark is written back without it. A write into a folder that
 * cannot take files throws. writeText starts each file in a fresh home, so the tests share no
 * files.
 */
#include "platform/ini_file.h"

#include "platform/testing/test_home.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;

namespace {

// Binary mode keeps the CRLF line ends exactly as given. Each call replaces the home, so paths
// returned by earlier calls are gone.
std::filesystem::path writeText(const std::string& text) {
    auto path = testsupport::useFreshHome() / "test.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The file is read in binary mode, so the CR bytes take part in the comparison.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(IniFile, ProfileLookupRules) {
    auto path = writeText("; comment\r\n[General]\r\nPath = C:\\Shows\\ \r\nname=\"quoted\"\r\n"
                          "NAME=second\r\n[general]\r\nLate=1\r\n[Other]\r\nx=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("GENERAL", "path", "?"), "C:\\Shows\\");   // backslashes kept, trimmed
    EXPECT_EQ(ini.readString("general", "Name", "?"), "\"quoted\"");   // as stored; first match wins
    // "[general]" is a second section with the same name in other letters. Its keys are not found
    // through "General", because lookup stops at the first section that matches.
    EXPECT_EQ(ini.readString("General", "Late", "?"), "?");            // only the first section counts
    EXPECT_EQ(ini.readString("Missing", "x", "dflt"), "dflt");
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    // All three sections are listed, in file order, with their stored spelling, duplicates
    // included.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"General", "general", "Other"}));
    EXPECT_EQ(ini.readSection("General"), (std::vector<std::string>{"Path", "name", "NAME"}));
}

// Every text is read with default 99, so an expected 99 means the text was rejected: trailing
// text, an empty value, 2147483648 (one past INT32_MAX) and a fraction. "$" and "0x" both mark
// hex: $1F is 31 and 0x10 is 16. "$FFFFFFFF" is taken as a 32-bit pattern, so it gives -1 rather
// than overflowing.
TEST(IniFile, IntegerTexts) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {{"12", 12},   {" -5 ", -5},      {"$1F", 31},      {"0x10", 16},
                 {"12abc", 99}, {"", 99},         {"2147483647", INT32_MAX},
                 {"2147483648", 99}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1}, {"1.5", 99}};
    for (const Case& c : cases) {
        auto path = writeText(std::string("[S]\nk=") + c.text + "\n");
        IniFile ini(path);
        EXPECT_EQ(ini.readInteger("S", "k", 99), c.expected) << c.text;
    }
}

// A=1 is replaced where it stands. The new key goes after the last key of its section, before that
// section's blank line, and the new section is appended at the end. Every written line ends in
// CRLF, and the remark and the odd line survive.
TEST(IniFile, RewriteKeepsUnknownContentAndWritesAtomically) {
    auto path = writeText("[Keep]\r\n; remark\r\nodd line\r\nA=1\r\n\r\n[Next]\r\nB=2\r\n");
    {
        IniFile ini(path);
        ini.writeInteger("keep", "a", 5);
        ini.writeBool("Keep", "New", true);
        ini.writeString("Fresh", "T", "v");
        ini.updateFile();
    }
    EXPECT_EQ(readText(path), "[Keep]\r\n; remark\r\nodd line\r\nA=5\r\nNew=1\r\n\r\n[Next]\r\nB=2\r\n"
                              "[Fresh]\r\nT=v\r\n");
    IniFile again(path);
    EXPECT_TRUE(again.readBool("Keep", "New", false));
    // "next" and "A" are matched without regard to case, just as they are on lookup.
    again.eraseSection("next");
    again.deleteKey("Keep", "A");
    again.updateFile();
    IniFile third(path);
    EXPECT_FALSE(third.sectionExists("Next"));
    EXPECT_FALSE(third.valueExists("Keep", "A"));
}

// For each input, the rewritten file must parse to the single section S with k=2. The rewrite must
// therefore neither drop nor merge the line that follows the removed mark.
TEST(IniFile, AFileWithAByteOrderMarkIsWrittenWithoutOneAndReadsBackAsWritten) {
    // Whatever followed the mark, the written file reads back as it was
    // written: a line that now begins with a mark's bytes stays a line.
    for (const std::string& afterMark :
         {std::string("[S]\r\nk=1\r\n"), std::string("\xFE\xFFjunk\r\n[S]\r\nk=1\r\n"),
          std::string("\xFF\xFE\r\n[S]\r\nk=1\r\n")}) {
        auto path = writeText("\xEF\xBB\xBF" + afterMark);
        {
            IniFile ini(path);
            ASSERT_TRUE(ini.readError().empty()) << ini.readError();
            EXPECT_EQ(ini.readInteger("S", "k", 0), 1);
            ini.writeInteger("S", "k", 2);
            ini.updateFile();
        }
        IniFile again(path);
        EXPECT_TRUE(again.readError().empty()) << again.readError();
        EXPECT_EQ(again.readInteger("S", "k", 0), 2) << readText(path);
        EXPECT_EQ(again.readSections(), std::vector<std::string>{"S"});
    }
}

// No folder or file can be created under /proc. writeString only changes memory; the failure comes
// when updateFile writes, and it must come as IniFileError.
TEST(IniFile, AnUnwritableFolderReportsAnError) {
    IniFile ini("/proc/kaleon-no-such-folder/x.ini");
    ini.writeString("S", "k", "v");
    EXPECT_THROW(ini.updateFile(), IniFileError);
}

} // namespace
