// A file written in place of another (settings, registry, cue and index
// files go through writeFileAtomically): the old file or the whole new one,
// never less, the permissions a user expects, and a failure that names the
// file and a full volume. A file size limit stands for the full volume.
#include "platform/file_replacement.h"
#include "platform/ini_file.h"
#include "platform/temp_file.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/folder_listing.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::testsupport;

// Only the permission, setuid, setgid and sticky bits (07777) are kept, so the file-type bits of
// st_mode never enter a comparison. The result of stat is not checked: for a missing file the
// zeroed struct gives mode 0.
mode_t modeOf(const fs::path& File) {
    struct stat st {};
    ::stat(File.c_str(), &st);
    return st.st_mode & 07777;
}

/// Sets the process's umask for the scope.
struct TUmask {
    // umask returns the mask it replaces, so the constructor keeps that mask and the destructor
    // puts it back when the scope ends.
    explicit TUmask(mode_t Mask) : old(::umask(Mask)) {}
    ~TUmask() { ::umask(old); }
    mode_t old;
};

// With umask 002 a new file gets 0666 & ~002 = 0664. Each file that already exists must keep the
// mode that chmod gave it, whatever the umask says.
TEST(FileReplacement, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    const fs::path home = useFreshHome();
    // The mask stays in force for every case's write below.
    const TUmask mask(002);
    struct Case {
        const char* what;
        bool existing;
        mode_t oldMode;
        mode_t expected;
    };
    const Case cases[] = {
        {"a new file", false, 0, 0664},
        {"a private file", true, 0600, 0600},
        {"a file for the group", true, 0660, 0660},
        {"an executable", true, 0755, 0755},
    };
    for (const Case& c : cases) {
        const fs::path file = home / (std::string(c.what) + ".ini");
        // Only the "existing" cases get an old file. chmod ignores the umask, so 0600, 0660 and
        // 0755 are set exactly.
        if (c.existing) {
            writeFile(file, "old");
            ::chmod(file.c_str(), c.oldMode);
        }
        writeFileAtomically(file, "new");
        EXPECT_EQ(readFile(file), "new") << c.what;
        EXPECT_EQ(modeOf(file), c.expected) << c.what << std::oct << ": 0" << modeOf(file);
    }
    // There must be exactly one entry per case. Any extra entry would be a part file that a
    // replacement left behind.
    EXPECT_EQ(folderListing(home).size(), std::size(cases)) << "a part file was left";
}

TEST(FileReplacement, AFullVolumeLeavesTheOldFileAndNamesTheFileAndTheFullVolume) {
    const fs::path home = useFreshHome();
    const fs::path file = home / "sonpress.ini";
    // The 3000-byte old file fits under the 4096-byte size limit, but the 10000-byte new content
    // does not, so the write fails partway.
    const std::string old(3000, 'o');
    writeFile(file, old);
    std::string message;
    {
        // The limit is scoped, so it is lifted before the file is read back and the folder is
        // listed.
        const TFileSizeLimit full(4096);
        // If nothing is thrown, message stays empty and both find checks below fail.
        try {
            writeFileAtomically(file, std::string(10000, 'n'));
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    }
    EXPECT_EQ(readFile(file), old);
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("volume is full"), std::string::npos) << message;
    EXPECT_EQ(folderListing(home), std::vector<std::string>{"sonpress.ini"}) << "a part file was left";
}

TEST(FileReplacement, WhatAKilledWriteLeftGoesAtTheNextWriteOfThatFile) {
    const fs::path home = useFreshHome();
    const fs::path file = home / "registry.ini";
    writeFile(file, "old");
    // A copy killed in the middle of its write left its part file; another
    // file's part file is not this write's to remove.
    const fs::path left = createFileBeside(file, PartFileSuffix);
    // The leftover gets content, so the test also shows it is removed whatever it holds.
    writeFile(left, "half");
    // This part file belongs to other.ini, so writing registry.ini must leave it alone.
    const fs::path other = createFileBeside(home / "other.ini", PartFileSuffix);
    writeFileAtomically(file, "new");
    EXPECT_EQ(readFile(file), "new");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(other));
}

TEST(FileReplacement, ACancelledReplacementLeavesNothingAndAReadOnlyFileIsRefused) {
    const fs::path home = useFreshHome();
    const fs::path file = home / "mix.wav";
    writeFile(file, "old");
    {
        // The replacement is destroyed without Commit. That cancels it: the part file goes, and
        // the target keeps its old content.
        TFileReplacement replacement(file);
        writeFile(replacement.Part(), "half of a new one");
        EXPECT_EQ(replacement.Part().parent_path(), home);
    }
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(folderListing(home), std::vector<std::string>{"mix.wav"});

    ::chmod(file.c_str(), 0444);
    // Mode 0444 makes the file read-only. The constructor must throw before it creates any part
    // file, as the listing afterwards checks.
    try {
        TFileReplacement refused(file);
        ADD_FAILURE() << "a read-only file was taken for replacing";
    } catch (const ReplaceError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string() + ": the file is read-only"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(folderListing(home), std::vector<std::string>{"mix.wav"});
}

TEST(FileReplacement, AWriterThatMakesItsFileItselfGetsTheNameAndItsFileTakesTheTargetsPlace) {
    const fs::path home = useFreshHome();
    const fs::path file = home / "take.wav";
    writeFile(file, "old");
    {
        TFileReplacement replacement(file);
        // PartForWriter gives the same path as Part, but with no file there yet, so a writer that
        // creates its file exclusively can make it itself. Commit then puts that file in the
        // target's place.
        const fs::path part = replacement.PartForWriter();
        EXPECT_EQ(part, replacement.Part());
        EXPECT_FALSE(fs::exists(part)) << "the writer would find a file there";
        writeFile(part, "new");
        replacement.Commit();
    }
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(folderListing(home), std::vector<std::string>{"take.wav"});
}

TEST(FileReplacement, ACopyInPlaceOfAFileKeepsTheSourcesModificationTime) {
    const fs::path home = useFreshHome();
    const fs::path source = home / "source.wav";
    const fs::path file = home / "copy.wav";
    writeFile(source, "new");
    writeFile(file, "old");
    // Setting the source a day back makes its time differ from any time a fresh write could give.
    // Equality afterwards therefore shows the time was copied.
    const fs::file_time_type then = fs::last_write_time(source) - std::chrono::hours(24);
    fs::last_write_time(source, then);
    ReplaceWithCopy(source, file);
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(fs::last_write_time(file), then);
    EXPECT_EQ(folderListing(home), (std::vector<std::string>{"copy.wav", "source.wav"}));
}

} // namespace
