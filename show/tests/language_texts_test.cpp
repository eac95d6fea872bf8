// The language-text library and its loader: texts come only from a library
// loaded by absolute path, they are cut and terminated by the program, and a
// missing library or export leaves every text empty.
#include "show/kl4str/kl4str.h"
#include "show/language_texts.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace show {
namespace {

namespace fs = std::filesystem;

// The loader keeps global state, so every test frees the library afterwards. The home folder is
// created only when a test asks for it.
class LanguageTexts : public ::testing::Test {
protected:
    void TearDown() override {
        FreeLanguageLibrary();
        if (!m_home.empty())
            fs::remove_all(m_home);
    }
    /// A fresh folder, removed after the test.
    const fs::path& home() {
        if (m_home.empty())
            m_home = platform::testsupport::useFreshHome();
        return m_home;
    }

private:
    fs::path m_home;
};

TEST_F(LanguageTexts, WithoutTheLibraryEveryTextIsEmpty) {
    FreeLanguageLibrary();
    EXPECT_FALSE(LanguageLibraryPresent());
    EXPECT_EQ(LLStr(146), "");
    EXPECT_EQ(LLStr(1), "");
    // The message that uses the text shows only the rest of its format.
    EXPECT_EQ(FormatText("%s COM%1.1d ", {LLStr(146), 1}), " COM1 ");
}

TEST_F(LanguageTexts, ALibraryThatCannotBeLoadedLeavesTextsEmpty) {
    const fs::path home = this->home();
    // First a path in a folder that does not exist, then a plain text file carrying the library's
    // name.
    const fs::path missing = home / "nowhere" / LanguageLibraryFileName;
    EXPECT_FALSE(LoadLanguageLibrary(missing));
    EXPECT_EQ(LLStr(19), "");

    const fs::path notALibrary = home / LanguageLibraryFileName;
    std::ofstream(notALibrary) << "not a shared library\n";
    EXPECT_FALSE(LoadLanguageLibrary(notALibrary));
    EXPECT_FALSE(LanguageLibraryPresent());
    EXPECT_EQ(LLStr(19), "");
}

TEST_F(LanguageTexts, ALibraryWithoutTheExportLeavesTextsEmpty) {
    // This library exports the function under a different name, so the load fails and no library
    // counts as present.
    EXPECT_FALSE(LoadLanguageLibrary(fs::path(KL4STR_NOEXPORT_FILE)));
    EXPECT_FALSE(LanguageLibraryPresent());
    EXPECT_EQ(LLStr(5), "");
}

TEST_F(LanguageTexts, PassesTheNumberAndTheCapacityToTheExport) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    EXPECT_TRUE(LanguageLibraryPresent());
    // The default text echoes its number and capacity. 1025 bytes allows 1024 characters plus a
    // terminator.
    EXPECT_EQ(LLStr(5), "text 5 of 1025");
    EXPECT_EQ(LLStr(435), "text 435 of 1025");
}

TEST_F(LanguageTexts, ALongTextIsCutAtTheCapacity) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    // The library offers 2000 characters, and only the first 1024 are kept.
    EXPECT_EQ(LLStr(100), std::string(1024, 'a'));
}

TEST_F(LanguageTexts, ATextWithoutTerminatorIsTerminatedByTheProgram) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    // The library fills all 1025 bytes without a terminator, and the program still returns 1024
    // characters.
    EXPECT_EQ(LLStr(101), std::string(1024, 'b'));
}

TEST_F(LanguageTexts, AHostileTextIsShownRawNeverUsedAsAFormat) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    EXPECT_EQ(LLStr(102), "%s%n%x");
    // LLFormat fills a text only when the arguments match its placeholders. Otherwise it returns
    // the text unchanged.
    EXPECT_EQ(LLFormat(102, {"abc"}), "%s%n%x");
    EXPECT_EQ(LLFormat(102, {"abc", 1, 2}), "%s%n%x");
    EXPECT_EQ(LLFormat(103, {3}), "Place 3");
    // A string given for %d does not match, so the text comes back raw.
    EXPECT_EQ(LLFormat(103, {"3"}), "Place %d");
}

TEST_F(LanguageTexts, TextsAreWindows1252AndComeOutAsUtf8) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    EXPECT_EQ(LLStr(104), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(LanguageTexts, ARelativePathIsRefusedEvenWhenTheFileIsThere) {
    const fs::path home = this->home();
    fs::copy_file(KL4STR_STUB_FILE, home / LanguageLibraryFileName);
    const fs::path previous = fs::current_path();
    // The working folder holds a valid copy of the library, so only the path check can refuse it.
    // The folder is restored before any assertion runs.
    fs::current_path(home);
    const bool loaded = LoadLanguageLibrary(fs::path(LanguageLibraryFileName));
    fs::current_path(previous);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(LLStr(5), "");
}

TEST_F(LanguageTexts, LooksBesideTheProgramThenInTheLibraryFolderNextToIt) {
    const std::vector<fs::path> expected = {"/opt/kaleon/bin/libkl4str.so",
                                            "/opt/kaleon/lib/libkl4str.so"};
    // The first candidate sits beside the program, and the second sits in the lib folder next to
    // the program's folder.
    EXPECT_EQ(languageLibraryCandidates("/opt/kaleon/bin"), expected);
    for (const fs::path& candidate : languageLibraryCandidates(fs::current_path()))
        EXPECT_TRUE(candidate.is_absolute()) << candidate;
}

TEST_F(LanguageTexts, TheProgramFindsOurLibraryAndIgnoresOneInTheWorkingFolder) {
    const fs::path home = this->home();
    fs::copy_file(KL4STR_STUB_FILE, home / LanguageLibraryFileName);
    const fs::path previous = fs::current_path();
    fs::current_path(home);
    // With no path given, the program's own library must be loaded, not the copy in the working
    // folder. "Cancel" for 19 shows this, since the copy would give "text 19 of 1025".
    const bool loaded = LoadLanguageLibrary();
    fs::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(LLStr(19), "Cancel");
}

TEST_F(LanguageTexts, ReloadingReplacesTheTexts) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_STUB_FILE)));
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)));
    // The second load replaces the first library's texts, and freeing the library empties them
    // again.
    EXPECT_EQ(LLStr(19), "Cancel");
    FreeLanguageLibrary();
    EXPECT_EQ(LLStr(19), "");
}

// What the program's callers rely on from our own library.
TEST_F(LanguageTexts, OurLibraryHasTextsForTheNumbersInUse) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)));
    const struct {
        int32_t Number;
        const char* Text;
    } samples[] = {{17, "Start"}, {19, "Cancel"}, {24, "On"},
                   {25, "Off"},   {266, "Audio"}, {306, "Aux"}};
    for (const auto& sample : samples)
        EXPECT_EQ(LLStr(sample.Number), sample.Text) << sample.Number;
    // The version-4 dialogs replace the "5" of these texts by "4".
    EXPECT_NE(LLStr(82).find('5'), std::string::npos);
    EXPECT_NE(LLStr(85).find('5'), std::string::npos);
    // Number 0, a number past those in use, and a negative number all give empty text.
    EXPECT_EQ(LLStr(0), "");
    EXPECT_EQ(LLStr(436), "");
    EXPECT_EQ(LLStr(-1), "");
}

// A text whose caller fills no placeholder must not carry one (it would be
// shown raw); the texts used as formats carry exactly the one %d filled.
TEST_F(LanguageTexts, OurTextsCarryExactlyThePlaceholdersTheirCallersFill) {
    ASSERT_TRUE(LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)));
    // Only these three texts are filled with a number. A 7 passed to LLFormat must change the text
    // and appear in it.
    const std::set<int32_t> filledWithANumber = {352, 354, 398};
    for (int32_t number = 1; number <= kl4str::LastTextNumber; ++number) {
        const std::string text = LLStr(number);
        // Every text must fit the 1024 characters the loader keeps.
        EXPECT_LE(text.size(), 1024u) << number;
        if (filledWithANumber.count(number) != 0) {
            EXPECT_NE(LLFormat(number, {7}), text) << number;
            EXPECT_NE(LLFormat(number, {7}).find('7'), std::string::npos) << number;
        } else {
            EXPECT_EQ(text.find('%'), std::string::npos) << number << ": " << text;
        }
    }
}

TEST(LanguageLibraryFile, ExportsOnlyLLStrAsAFunction) {
    // Each nm line gives address, type and name. Lines with fewer fields are skipped, and exactly
    // one defined function must remain.
    const std::string symbols =
        platform::testsupport::runProgram({"nm", "-D", "--defined-only", KL4STR_LIBRARY_FILE}).out;
    std::istringstream lines(symbols);
    std::string line;
    std::vector<std::string> exported;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            exported.push_back(type + " " + name);
    }
    EXPECT_EQ(exported, std::vector<std::string>{"T _LLStr"});
}

// Only the loader looks the export up; the rest of the program asks LLStr.
TEST(LanguageLibraryFile, OnlyTheLoaderLooksUpTheExport) {
    // Searches every listed source folder, skipping tests and the loader's own files. No other
    // .cpp or .h file may name the library header or either export name, and folders that are not
    // there are skipped.
    const fs::path source = platform::testsupport::sourceDir();
    const char* lookups[] = {"kl4str/kl4str.h", "_LLStr", "kl4strLLStr"};
    const std::set<fs::path> allowed = {"show/language_texts.cpp", "show/language_texts.h",
                                        "show/kl4str/kl4str.cpp", "show/kl4str/kl4str.h"};
    for (const char* folder : {"platform", "engine", "show", "arranger", "control", "mainwin",
                               "slides", "cutter", "cdcopy", "calc", "encoder"}) {
        if (!fs::exists(source / folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / folder)) {
            const fs::path relative = fs::relative(entry.path(), source);
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h") ||
                relative.string().find("/tests/") != std::string::npos ||
                allowed.count(relative) != 0)
                continue;
            std::ifstream file(entry.path());
            std::stringstream content;
            content << file.rdbuf();
            for (const char* lookup : lookups)
                EXPECT_EQ(content.str().find(lookup), std::string::npos)
                    << relative << " mentions " << lookup;
        }
    }
}

} // namespace
} // namespace show
