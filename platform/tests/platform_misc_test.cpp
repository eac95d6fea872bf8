/*
 * Tests smaller platform services. Stored Windows paths are translated through a drive table in
 * the config folder. Temp files are made exclusively in a private folder. A manual clock moves
 * only by its own sleeps. Posted tasks run in order on the main thread. Volume and mount queries
 * can be replaced by hooks. Text is converted between Windows-1252 and UTF-8, including the limits
 * of stored text fields. Hooks are reset before their tests end, and the path and temp-file tests
 * work in a fresh home.
 */
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/testing/test_home.h"
#include "platform/text_encoding.h"
#include "platform/volume.h"

#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace platform;

namespace {

// Before any drives.ini exists, a drive letter maps to /mnt/ plus the lower-case letter. Once the
// table names E, both "e:" and "E:" map to its folder, so letters match without regard to case.
TEST(Paths, StoredPathsLoseDriveLettersAndBackslashes) {
    auto home = testsupport::useFreshHome();
    EXPECT_EQ(translateStoredPath("Shows\\a.wav"), std::filesystem::path("Shows/a.wav"));
    EXPECT_EQ(translateStoredPath("/abs/x.wav"), std::filesystem::path("/abs/x.wav"));
    EXPECT_EQ(translateStoredPath("e:\\SOUND\\x.wav"), std::filesystem::path("/mnt/e/SOUND/x.wav"));
    // configDir lies under the fresh home (checked last), so the drive table affects only this
    // test.
    std::ofstream(configDir() / "drives.ini") << "[Drives]\nE=" << (home / "card").string() << "\n";
    EXPECT_EQ(translateStoredPath("e:"), home / "card");
    EXPECT_EQ(translateStoredPath("E:\\temp.wav"), home / "card" / "temp.wav");
    EXPECT_TRUE(configDir().string().starts_with(home.string()));
}

TEST(TempFiles, AreCreatedExclusivelyInAPrivateFolder) {
    testsupport::useFreshHome();
    // Two calls with the same prefix and suffix must still give distinct files.
    auto a = createTempFile("mix", ".wav");
    auto b = createTempFile("mix", ".wav");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), privateTempDir());
    EXPECT_EQ(a.extension(), ".wav");
    EXPECT_FALSE(createFileExclusively(a)); // never over an existing file
    // The private folder must give its group no access at all.
    auto perms = std::filesystem::status(privateTempDir()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock manual;
    // ScopedClock makes manual the current clock for this scope. A sleep of 2500 µs moves it by
    // exactly that, which milliseconds truncates to 2.
    ScopedClock scope(manual);
    EXPECT_EQ(currentClock().microseconds(), 0);
    currentClock().sleepMicroseconds(2500);
    EXPECT_EQ(currentClock().milliseconds(), 2);
}

// Tasks posted from another thread wait in the queue until the main thread processes them;
// waitForPostedTasks(10) then runs them in the order they were posted.
TEST(MainThread, PostedTasksRunOnlyOnTheMainThreadInOrder) {
    setMainThread();
    std::vector<int> ran;
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        for (int i = 0; i < 3; ++i)
            postToMainThread([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    waitForPostedTasks(10);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(Volume, HooksStandInForTheSystem) {
    EXPECT_TRUE(diskSpace("/tmp").has_value());
    setVolumeHooks({[](const std::filesystem::path&) { return std::optional<DiskSpace>(DiskSpace{0, 100}); },
                    [](const std::filesystem::path&) { return VolumeKind::Removable; }});
    EXPECT_EQ(diskSpace("/tmp")->freeBytes, 0u);
    EXPECT_EQ(volumeKind("/tmp"), VolumeKind::Removable);
    // Empty hooks put the system's answers back, and the system does not call /proc removable.
    setVolumeHooks({});
    EXPECT_NE(volumeKind("/proc"), VolumeKind::Removable);
}

TEST(Volume, MountPointsAsTheMountTableNamesThem) {
    EXPECT_EQ(mountPoint("/"), "/");
    EXPECT_EQ(mountPoint("/proc/self/status"), "/proc");
    // A path that does not exist yet is measured by its nearest existing folder.
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "no" / "such" / "file.wav";
    EXPECT_EQ(mountPoint(missing), mountPoint(std::filesystem::temp_directory_path()))
        << "a path that does not exist yet lies on its nearest folder's volume";
    const std::vector<std::filesystem::path> all = mountPoints();
    EXPECT_NE(std::find(all.begin(), all.end(), "/"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "/proc"), all.end());
    // The hook replaces the mount table until it is reset to empty.
    setMountPointsHook([] { return std::vector<std::filesystem::path>{"/media/card"}; });
    EXPECT_EQ(mountPoints(), std::vector<std::filesystem::path>{"/media/card"});
    setMountPointsHook({});
}

// Stored bytes must survive a round trip to UTF-8 and back unchanged. A character with no
// Windows-1252 form, and a truncated sequence, each become "?".
TEST(TextEncoding, Windows1252RoundTrip) {
    const std::string stored = "Caf\xE9 \x80 \x9F \x81";
    const std::string utf8 = cp1252ToUtf8(stored);
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xC2\x81");
    EXPECT_EQ(utf8ToCp1252(utf8), stored);
    EXPECT_EQ(utf8ToCp1252("\xE2\x98\x83"), "?"); // no Windows-1252 form
    EXPECT_EQ(utf8ToCp1252("\xC3"), "?");          // truncated sequence
}

// A stored text field keeps the printable characters of Windows-1252 (and
// line breaks where it keeps them), up to its length in characters.
TEST(TextEncoding, AStoredFieldHoldsItsEncodingsPrintableCharactersUpToItsLength) {
    // Field lengths count characters, not bytes. Characters outside Windows-1252 are dropped,
    // while the blanks around them stay.
    const std::string greeting = "Gr\xC3\xBC\xC3\x9F"
                                 "e \xCE\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC"; // Grüße Ω 😀 €
    const struct {
        std::string text;
        TStoredTextField field;
        std::string held;
    } cases[] = {
        {greeting,
         {80},
         "Gr\xC3\xBC\xC3\x9F"
         "e   \xE2\x82\xAC"},
        {greeting, {4}, "Gr\xC3\xBC\xC3\x9F"}, // four characters, six bytes
        {"a\tb\nc\r\x7F\x01"
         "d",
         {80},
         "abcd"},                                 // no control characters
        {"a\tb\nc\r\nd", {80, true}, "ab\nc\nd"}, // line breaks where kept
        {"\xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93 \xC2\x81",
         {80},
         "\xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93 "}, // “q” œ, no C1
        {"ab\xC3", {80}, "ab"},                  // a broken sequence is no character
        {std::string(300, 'x'), {}, std::string(300, 'x')},
    };
    // Each case is checked twice. StorableText gives the UTF-8 text the field would hold, and
    // StoredText gives its Windows-1252 form, which must convert back to that same text.
    for (const auto& c : cases) {
        EXPECT_EQ(StorableText(c.text, c.field), c.held) << c.text;
        EXPECT_EQ(cp1252ToUtf8(StoredText(c.text, c.field)), c.held)
            << "stored as shown: " << c.text;
    }
}

} // namespace
