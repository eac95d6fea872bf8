// Part files that a killed copy of the program left: they go only when no
// running copy holds their folder. util-linux's flock(1) holding the folder
// stands for another copy in the middle of an export, and its kill for the
// kill of that copy.
#include "platform/temp_file.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace platform;

/// Whether some process holds Folder (a shared lock stands against ours).
bool heldByAnother(const fs::path& Folder) {
    // The check tries an exclusive non-blocking lock on the folder itself. EWOULDBLOCK means
    // another open file holds a lock there, shared or exclusive. close releases any lock that was
    // taken, so the check leaves nothing held.
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return held;
}

// Passed to RemoveLeftoverPartFiles as the rule for which targets' part files may go; here only
// names ending in ".qno".
bool isCueFile(std::string_view Target) {
    return Target.ends_with(".qno");
}

TEST(PartFiles, TheirNameTellsTheFileTheyStandFor) {
    // A name counts only when it is hidden (leading dot), then the target, a hyphen, exactly eight
    // lower-case hex digits and ".part". Each rejected case breaks one of these rules.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {".temp.wav-0123abcd.part", "temp.wav"},
        {".a-b.qno-ffffffff.part", "a-b.qno"},
        {".x-00000000.part", "x"},
        {"temp.wav-0123abcd.part", std::nullopt},  // not hidden
        {".temp.wav-0123ABCD.part", std::nullopt}, // made with lower-case digits only
        {".temp.wav-0123abc.part", std::nullopt},
        {".temp.wav_0123abcd.part", std::nullopt},
        {".temp.wav-0123abcd.parts", std::nullopt},
        {".-0123abcd.part", std::nullopt},
        {".temp.wav-0123abcd.save-tmp", std::nullopt},
    };
    for (const auto& [name, target] : cases)
        EXPECT_EQ(PartFileTarget(name), target) << name;
    const fs::path made =
        createFileBeside(testsupport::useFreshHome() / "show.qno", PartFileSuffix);
    EXPECT_EQ(PartFileTarget(made.filename().string()), "show.qno");
}

TEST(PartFiles, LeftoversGoOnlyWhenNoRunningCopyHoldsTheirFolder) {
    const fs::path card = testsupport::useFreshHome() / "card";
    fs::create_directories(card);
    const fs::path cue = createFileBeside(card / "temp.qno", PartFileSuffix);
    const fs::path wave = createFileBeside(card / "temp.wav", PartFileSuffix);
    // Files that are no part files of ours, or are none of a file's.
    const fs::path outside = card.parent_path() / "outside";
    std::ofstream(outside) << "kept";
    fs::create_symlink(outside, card / ".linked.qno-0123abcd.part");
    fs::create_directory(card / ".folder.qno-0123abcd.part");
    for (const char* name : {"temp.qno", "temp.qno.part", ".temp.qno-0123abcg.part"})
        std::ofstream(card / name) << "kept";
    const auto names = [&] {
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(card))
            found.insert(e.path().filename().string());
        return found;
    };
    const std::set<std::string> others = {".linked.qno-0123abcd.part", ".folder.qno-0123abcd.part",
                                          "temp.qno", "temp.qno.part", ".temp.qno-0123abcg.part"};
    std::set<std::string> all = others;
    all.insert({cue.filename().string(), wave.filename().string()});

    {
        // flock with --shared --no-fork holds a shared lock on card in the very process that
        // sleeps, so SIGKILL to that process releases the lock.
        testsupport::StartedProgram copy(
            {"flock", "--shared", "--no-fork", card.string(), "sleep", "600"}, {},
            card.parent_path() / "flock.log");
        ASSERT_TRUE(copy.started());
        // Removal is tried only once the lock is seen, so the test does not race flock's start.
        ASSERT_TRUE(testsupport::untilDone(
            [&] { return heldByAnother(card); },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
        EXPECT_EQ(RemoveLeftoverPartFiles(card, isCueFile), 0) << "another copy is writing there";
        EXPECT_EQ(names(), all);
        copy.signal(SIGKILL);
        ASSERT_TRUE(copy.wait(testsupport::WaitCapMs).has_value());
    }
    // Once the lock is gone, only the cue file's part passes isCueFile, so the count is 1 and the
    // wave part stays.
    EXPECT_EQ(RemoveLeftoverPartFiles(card, isCueFile), 1);
    all.erase(cue.filename().string());
    EXPECT_EQ(names(), all) << "only the cue file's part went";
    EXPECT_TRUE(fs::exists(outside));

    {
        // TPartFolderHold is this process's own hold on the folder. While it lasts, nothing goes,
        // even with a rule that accepts every target.
        const TPartFolderHold hold(card);
        EXPECT_EQ(RemoveLeftoverPartFiles(card, [](std::string_view) { return true; }), 0)
            << "this copy's own part files are not left over";
    }
    // With the hold released, the wave part goes too, leaving only the files that are no part
    // files.
    EXPECT_EQ(RemoveLeftoverPartFiles(card, [](std::string_view) { return true; }), 1);
    EXPECT_EQ(names(), others);
}

} // namespace
