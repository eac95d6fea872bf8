/*
 * Checks the file and memory helpers: path separator trimming, file size lookup by name or
 * wildcard, the DOS-style file age stamp, free space for a numbered drive mapped through
 * drives.ini, and zero-filled global memory blocks. The fixture gives each test a fresh home
 * folder and clears the volume hooks afterwards, so a faked disk query cannot leak into the next
 * test. Disk space comes from the hooks when one is installed, and from the real volume otherwise.
 */
#include "engine/mm_files.h"
#include "engine/mm_global_mem.h"

#include "platform/paths.h"
#include "platform/testing/test_home.h"
#include "platform/volume.h"

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <gtest/gtest.h>
#include <new>

using namespace engine;
namespace fs = std::filesystem;

namespace {

TEST(SetPathBackslash, AddsOrRemovesExactlyOneSeparator) {
    const struct {
        const char* path;
        bool add;
        char separator;
        const char* result;
    } cases[] = {
        {"/home/show", true, '/', "/home/show/"},
        {"/home/show/", true, '/', "/home/show/"},
        {"/home/show/", false, '/', "/home/show"},
        {"/home/show//", false, '/', "/home/show/"},
        {"/home/show", false, '/', "/home/show"},
        {"", true, '/', ""},
        {"", false, '/', ""},
        {"/", false, '/', "/"}, // the root stays the root
        {"/", true, '/', "/"},
        {"C:\\Shows", true, '\\', "C:\\Shows\\"},
        {"C:\\Shows\\", false, '\\', "C:\\Shows"},
        {"C:\\Shows\\", true, '\\', "C:\\Shows\\"},
        {"", true, '\\', ""},
        {"C:\\Shows/", false, '\\', "C:\\Shows/"}, // only the caller's separator counts
    };
    for (const auto& k : cases)
        EXPECT_EQ(SetPathBackslash(k.path, k.add, k.separator), k.result)
            << '"' << k.path << "\" add=" << k.add;
    // With no separator argument, the forward slash is used.
    EXPECT_EQ(SetPathBackslash("shows", true), "shows/");
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { home = platform::testsupport::useFreshHome(); }
    // Empty hooks bring back the real volume queries.
    void TearDown() override { platform::setVolumeHooks({}); }
    void write(const fs::path& path, size_t bytes) {
        // Writes a file of the given number of 'x' bytes, so its size is known exactly.
        std::ofstream(path) << std::string(bytes, 'x');
    }
    fs::path home;
};

TEST_F(FilesTest, FileSizeByNameFindsFilesAndWildcards) {
    write(home / "b.wav", 300);
    write(home / "a.wav", 100);
    write(home / "c.txt", 7);
    fs::create_directory(home / "folder");
    EXPECT_EQ(GetFileSizeByName(home / "b.wav"), 300);
    EXPECT_EQ(GetFileSizeByName(home / "missing.wav"), -1);
    EXPECT_EQ(GetFileSizeByName(""), -1);
    // b.wav was written first, yet a.wav's size is returned, because matches are taken in name
    // order.
    EXPECT_EQ(GetFileSizeByName(home / "*.wav"), 100); // first in name order
    EXPECT_EQ(GetFileSizeByName(home / "?.txt"), 7);
    EXPECT_EQ(GetFileSizeByName(home / "*.mp3"), -1);
    // A folder reports size 0, not -1.
    EXPECT_EQ(GetFileSizeByName(home / "folder"), 0);
    EXPECT_EQ(GetFileSizeByName(home / "nowhere" / "*.wav"), -1);
}

TEST_F(FilesTest, FileSizeByNameTakesLiteralNamesFirstAndRelativeNamesFromTheCurrentFolder) {
    write(home / "a*.wav", 11); // a legal file name here
    write(home / "ab.wav", 22);
    EXPECT_EQ(GetFileSizeByName(home / "a*.wav"), 11);
    const fs::path before = fs::current_path();
    // The relative name resolves against the current folder; the old folder is restored so later
    // tests are unaffected.
    fs::current_path(home);
    EXPECT_EQ(GetFileSizeByName("ab.wav"), 22);
    fs::current_path(before);
}

TEST_F(FilesTest, FileSizeBeyond4GBIsNotCut) {
    const fs::path big = home / "big.wav";
    { std::ofstream touch(big); }
    std::error_code ec;
    // If the size were cut to 32 bits, 2^32 + 5 would read as 5.
    fs::resize_file(big, (uintmax_t{1} << 32) + 5, ec); // sparse: takes no space
    if (ec)
        GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(GetFileSizeByName(big), (int64_t{1} << 32) + 5);
}

TEST_F(FilesTest, FileAgeIsTheLocalModificationTimeAsADosStampInTwoSecondSteps) {
    const fs::path p = home / "stamped.wav";
    write(p, 10);
    struct Case {
        int year, month, day, hour, minute, second;
        int32_t stamp;
    };
    // Year since 1980 sits in bits 25 and up, then month, day, hour and minute; the low bits hold
    // seconds halved, so 9 s and 8 s both store 4, and 1975 is clamped to 1980-01-01.
    for (const Case& c : {Case{2024, 5, 6, 7, 8, 9, (44 << 25) | (5 << 21) | (6 << 16) | (7 << 11) | (8 << 5) | 4},
                          Case{2024, 5, 6, 7, 8, 8, (44 << 25) | (5 << 21) | (6 << 16) | (7 << 11) | (8 << 5) | 4},
                          Case{1980, 1, 1, 0, 0, 0, (1 << 21) | (1 << 16)},
                          Case{1975, 6, 1, 12, 0, 0, (1 << 21) | (1 << 16)}}) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        // A value of -1 lets mktime decide whether daylight saving applies.
        local.tm_isdst = -1;
        const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        // Sets both the access and modification times to the same local instant.
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        EXPECT_EQ(FileAge(p), c.stamp) << c.year << "-" << c.month << "-" << c.day << " " << c.second;
    }
    EXPECT_EQ(FileAge(home / "missing.wav"), -1);
    EXPECT_EQ(FileAge(home), -1) << "a folder has no file age";
}

TEST_F(FilesTest, DiskSpaceOfADriveComesFromItsMappedFolder) {
    fs::create_directory(home / "card");
    // Maps drive E, which is drive number 5 when A is 1, to the card folder.
    std::ofstream(platform::configDir() / "drives.ini")
        << "[Drives]\nE=" << (home / "card").string() << "\n";
    fs::path asked;
    // The fake query records the folder it was asked about and reports 5000 bytes free of 90000.
    platform::setVolumeHooks({[&](const fs::path& p) {
                                  asked = p;
                                  return std::optional(platform::DiskSpace{5000, 90000});
                              },
                              {}});
    int64_t free = -1, total = -1;
    EXPECT_TRUE(GetDiskSpace(5, free, total));
    EXPECT_EQ(asked, home / "card");
    EXPECT_EQ(free, 5000);
    EXPECT_EQ(total, 90000);
    // Exactly the free amount is enough; one byte more is not.
    EXPECT_TRUE(EnoughDiskSpace(5, 5000));
    EXPECT_FALSE(EnoughDiskSpace(5, 5001));
    // A file path under the mapped folder is checked against the same volume.
    EXPECT_TRUE(EnoughDiskSpace(home / "card" / "new.wav", 4000));
}

TEST_F(FilesTest, MissingDrivesAndFailingQueriesReportNoSpace) {
    std::ofstream(platform::configDir() / "drives.ini")
        << "[Drives]\nE=" << (home / "card").string() << "\nF=" << home.string() << "\n";
    int64_t free = -1, total = -1;
    // A failed lookup also zeroes both outputs.
    EXPECT_FALSE(GetDiskSpace(5, free, total)); // mapped folder does not exist
    EXPECT_EQ(free, 0);
    EXPECT_EQ(total, 0);
    // 0, -1 and 27 are outside the lettered drive numbers.
    for (int32_t drive : {0, -1, 27})
        EXPECT_FALSE(GetDiskSpace(drive, free, total)) << drive;
    EXPECT_FALSE(EnoughDiskSpace(5, 0));
    EXPECT_TRUE(GetDiskSpace(6, free, total)); // the real volume of the test folder
    EXPECT_GT(total, 0);
    // An empty result from the hook counts as a failed query.
    platform::setVolumeHooks(
        {[](const fs::path&) { return std::optional<platform::DiskSpace>(); }, {}});
    EXPECT_FALSE(GetDiskSpace(6, free, total));
    EXPECT_EQ(free, 0);
    EXPECT_FALSE(EnoughDiskSpace(6, 0));
    EXPECT_FALSE(EnoughDiskSpace(home, 0));
}

TEST(GlobalMem, BlocksAreZeroFilledAndKnowTheirSize) {
    void* p = GlobalAllocMem(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalMemSize(p), 1000u);
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    static_cast<uint8_t*>(p)[999] = 0xAB;
    // Renewing gives a fresh zeroed block; byte 999 no longer holds 0xAB.
    RenewGlobalMem(p, 2000);
    EXPECT_EQ(GlobalMemSize(p), 2000u);
    EXPECT_EQ(static_cast<const uint8_t*>(p)[999], 0); // contents are not kept
    GlobalFreeMem(p);
    // Freeing also sets the caller's pointer to null.
    EXPECT_EQ(p, nullptr);
    GlobalFreeMem(p); // freeing null is allowed and changes nothing
    EXPECT_EQ(GlobalMemSize(nullptr), 0u);
}

TEST(GlobalMem, EmptyBlocksAndRenewFromNull) {
    void* p = nullptr;
    // Renewing from null with size 0 still returns a non-null block.
    RenewGlobalMem(p, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalMemSize(p), 0u);
    GlobalFreeMem(p);
}

TEST(GlobalMem, ImpossibleSizesRaiseOutOfMemory) {
    // A request that cannot be met throws std::bad_alloc rather than returning null.
    EXPECT_THROW(GlobalAllocMem(SIZE_MAX), std::bad_alloc);
    EXPECT_THROW(GlobalAllocMem(SIZE_MAX - 8), std::bad_alloc);
}

} // namespace
