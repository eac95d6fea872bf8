// Saving never breaks a project: the previous file stays as ".bak", a save
// killed at any step or stopped by a full disk leaves the old project and
// its backup readable and no temporary file, and the failure is reported.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/tests/show_file_fixtures.h"
#include "platform/safe_save.h"
#include "platform/testing/folder_listing.h"
#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace control;
using namespace showfiletest;
using platform::testsupport::folderListing;

namespace {

/// A project of Count slide cues on lane 0.
void fillCues(TWindowlessShowDocument& Doc, int32_t Count) {
    Doc.Clear();
    const show::TDiaRef dia = slideAt(Doc, 0, 1, 0x5A5A0001);
    for (int32_t i = 0; i < Count; ++i)
        Doc.SlideLane(0).AddCue(cueOn(dia, i * 10000, i * 10000 + 1000, i * 10000 + 3000,
                                      i * 10000 + 4000));
}

/// The slide cues of a project file; -1 when it does not read as one.
int32_t cuesIn(const fs::path& File) {
    TWindowlessShowDocument doc;
    MessageLog quiet;
    if (ReadShowFile(doc, File, true, 0).Status != TShowFileStatus::Read)
        return -1;
    return doc.SlideLane(0).GetCount();
}

TEST(ShowFileSave, SavingTwiceKeepsTheFirstAsTheBackup) {
    const fs::path folder = freshFolder("save_twice");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    EXPECT_EQ(WriteShowFile(doc, folder / "show.kl5", true), folder / "show.kl5");
    fillCues(doc, 2);
    WriteShowFile(doc, folder / "show.kl5", true);
    EXPECT_EQ(cuesIn(folder / "show.kl5"), 2);
    EXPECT_EQ(cuesIn(folder / "show.bak"), 1);
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"}));

    // A block keeps its own previous file the same way.
    WriteShowFile(doc, folder / "part.kb5", false);
    WriteShowFile(doc, folder / "part.kb5", false);
    EXPECT_TRUE(fs::exists(folder / "part.bak"));
}

TEST(ShowFileSave, KeepsThePermissionsOfTheFileItReplaces) {
    const fs::path folder = freshFolder("save_mode");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    WriteShowFile(doc, folder / "show.kl5", true);
    ASSERT_EQ(::chmod((folder / "show.kl5").c_str(), 0640), 0);
    WriteShowFile(doc, folder / "show.kl5", true);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "show.kl5").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A project file made read-only is refused as a whole (the rename that
// saves would go past its permission): the file, the backup and the folder
// stay as they were, and the reason names the file.
TEST(ShowFileSave, AReadOnlyProjectIsRefusedAndLeftAsItWas) {
    const fs::path folder = freshFolder("save_read_only");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    WriteShowFile(doc, folder / "show.kl5", true);
    WriteShowFile(doc, folder / "show.kl5", true);
    const std::string project = readText(folder / "show.kl5");
    const std::string backup = readText(folder / "show.bak");
    ASSERT_EQ(::chmod((folder / "show.kl5").c_str(), 0444), 0);
    fillCues(doc, 2);
    doc.Modified = true;
    std::string reason;
    try {
        WriteShowFile(doc, folder / "show.kl5", true);
    } catch (const EShowFileError& error) {
        reason = error.what();
    }
    EXPECT_EQ(reason, "Cannot save " + (folder / "show.kl5").string() + ": the file is read-only");
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(readText(folder / "show.kl5"), project);
    EXPECT_EQ(readText(folder / "show.bak"), backup);
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"}));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "show.kl5").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(ShowFileSave, AVersionFourNameSavesTheNewFileBesideItAndLeavesItAlone) {
    const fs::path folder = freshFolder("save_kl4");
    writeText(folder / "old.kl4", "the version-4 project, as it was");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    EXPECT_EQ(WriteShowFile(doc, folder / "old.kl4", true), folder / "old.kl5");
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"old.kl4", "old.kl5"}));
    fillCues(doc, 3);
    EXPECT_EQ(WriteShowFile(doc, folder / "old.kl4", true), folder / "old.kl5");
    EXPECT_EQ(readText(folder / "old.kl4"), "the version-4 project, as it was");
    EXPECT_EQ(cuesIn(folder / "old.kl5"), 3);
    EXPECT_EQ(cuesIn(folder / "old.bak"), 1) << "the previous .kl5 is the backup";
}

TEST(ShowFileSave, AFullDiskFailsTheSaveAndChangesNothing) {
    const fs::path folder = freshFolder("save_full");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    WriteShowFile(doc, folder / "show.kl5", true);
    fillCues(doc, 2);
    WriteShowFile(doc, folder / "show.kl5", true);
    const std::string project = readText(folder / "show.kl5");
    const std::string backup = readText(folder / "show.bak");

    fillCues(doc, 400);
    doc.Modified = true;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4000; // the disk fills up partway through the file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    try {
        WriteShowFile(doc, folder / "show.kl5", true);
    } catch (const EShowFileError& error) {
        reason = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(reason.find("show.kl5"), std::string::npos) << reason;
    EXPECT_TRUE(doc.Modified) << "a failed save is not a saved show";
    EXPECT_EQ(readText(folder / "show.kl5"), project);
    EXPECT_EQ(readText(folder / "show.bak"), backup);
    EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"}));
}

TEST(ShowFileSave, ASaveKilledAtAnyStepLeavesAReadableProjectAndBackup) {
    struct Case {
        const char* step;
        int32_t project; // cues the project then holds
        int32_t backup;
    };
    const std::vector<Case> cases = {
        {"writing", 2, 1}, {"written", 2, 1}, {"backedup", 2, 2}, {"replaced", 3, 2}};
    for (const Case& c : cases) {
        const fs::path folder = freshFolder(std::string("save_killed_") + c.step);
        TWindowlessShowDocument doc;
        fillCues(doc, 1);
        WriteShowFile(doc, folder / "show.kl5", true);
        fillCues(doc, 2);
        WriteShowFile(doc, folder / "show.kl5", true);

        const auto child = platform::testsupport::runProgram(
            {SHOW_FILE_SAVE_CHILD, (folder / "show.kl5").string(), "3", c.step});
        EXPECT_EQ(child.exitCode, -1) << c.step << ": the child is killed";
        EXPECT_EQ(cuesIn(folder / "show.kl5"), c.project) << c.step;
        EXPECT_EQ(cuesIn(folder / "show.bak"), c.backup) << c.step;
        EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"})) << c.step;

        // The next save goes through as usual.
        fillCues(doc, 4);
        WriteShowFile(doc, folder / "show.kl5", true);
        EXPECT_EQ(cuesIn(folder / "show.kl5"), 4) << c.step;
        EXPECT_EQ(cuesIn(folder / "show.bak"), c.project) << c.step;
    }
}

// The project and its backup may already be one file (hard links of it: a
// save stopped right after its backup step leaves them so). A rename of
// one link onto the other does nothing and reports success; no save may
// leave a temporary file behind for that.
TEST(ShowFileSave, AProjectThatIsItsOwnBackupLeavesNoTemporaryFileBehind) {
    const auto temporaries = [](const fs::path& Folder) {
        int32_t count = 0;
        for (const std::string& name : folderListing(Folder))
            count += platform::isSaveTemporaryName(Folder / "show.kl5", name);
        return count;
    };
    struct Case {
        const char* step; // where the save is killed; none: it goes through
        int32_t project;  // cues the project then holds
    };
    const std::vector<Case> cases = {
        {"none", 3}, {"writing", 2}, {"written", 2}, {"backedup", 2}, {"replaced", 3}};
    for (const Case& c : cases) {
        const fs::path folder = freshFolder(std::string("save_linked_") + c.step);
        TWindowlessShowDocument doc;
        fillCues(doc, 2);
        WriteShowFile(doc, folder / "show.kl5", true);
        fs::create_hard_link(folder / "show.kl5", folder / "show.bak");

        if (std::string(c.step) == "none") {
            fillCues(doc, 3);
            WriteShowFile(doc, folder / "show.kl5", true);
            EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"}));
        } else {
            const auto child = platform::testsupport::runProgram(
                {SHOW_FILE_SAVE_CHILD, (folder / "show.kl5").string(), "3", c.step});
            EXPECT_EQ(child.exitCode, -1) << c.step << ": the child is killed";
            EXPECT_LE(temporaries(folder), 1) << c.step;
        }
        EXPECT_EQ(cuesIn(folder / "show.kl5"), c.project) << c.step;
        EXPECT_EQ(cuesIn(folder / "show.bak"), 2) << c.step;

        // The next save clears what the killed one left.
        fillCues(doc, 4);
        WriteShowFile(doc, folder / "show.kl5", true);
        EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"show.bak", "show.kl5"})) << c.step;
        EXPECT_EQ(cuesIn(folder / "show.kl5"), 4) << c.step;
        EXPECT_EQ(cuesIn(folder / "show.bak"), c.project) << c.step;
    }
}

TEST(ShowFileSave, LeftOverTemporaryFilesOfAnInterruptedSaveAreClearedByTheNext) {
    const fs::path folder = freshFolder("save_leftover");
    writeText(folder / ".show.kl5.0123abcd.save-tmp", "half a project");
    writeText(folder / ".other.kl5.0123abcd.save-tmp", "another project's");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    WriteShowFile(doc, folder / "show.kl5", true);
    EXPECT_EQ(folderListing(folder),
              (std::vector<std::string>{".other.kl5.0123abcd.save-tmp", "show.kl5"}));
}

TEST(ShowFileSave, AFolderThatCannotBeWrittenIsReported) {
    const fs::path folder = freshFolder("save_denied");
    TWindowlessShowDocument doc;
    fillCues(doc, 1);
    EXPECT_THROW(WriteShowFile(doc, folder / "missing" / "show.kl5", true), EShowFileError);
    fs::create_directories(folder / "show.kl5");
    EXPECT_THROW(WriteShowFile(doc, folder / "show.kl5", true), EShowFileError)
        << "a folder of the name is not replaced";
    EXPECT_TRUE(fs::is_directory(folder / "show.kl5"));
}

} // namespace
