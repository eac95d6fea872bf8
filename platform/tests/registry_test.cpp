/*
 * Tests the file-backed registry: RegistryKey opens a path and reads or writes typed values
 * through the Registry singleton, which keeps keys in memory and writes each root's store file.
 * Every test starts from a fresh home, and Registry::instance().reset() drops what is in memory so
 * that later reads come from the file. Key paths and value names match whatever their case, a
 * trailing backslash on a path is ignored, and root handles outside the predefined ones stand for
 * the current user. A Batch holds writes back until it ends. Forked children check that a killed
 * writer leaves a readable store and that a second process's writes are seen.
 */
#include "platform/registry.h"

#include "platform/testing/test_home.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

const char* kKey = "Software\\Velmark\\Kaleon\\5.0\\Options\\Display";

class RegistryTest : public ::testing::Test {
protected:
    // useFreshHome gives each test an empty home, so store files written by one test do not carry
    // into the next.
    void SetUp() override { testsupport::useFreshHome(); }
};

TEST_F(RegistryTest, EveryKindSurvivesAReloadFromDisk) {
    RegistryKey key;
    ASSERT_TRUE(key.openKey(kKey, true));
    key.writeInteger("Alpin", -7);
    key.writeString("Title", "Caf\xE9 \"quoted\" \\ back\nline");
    key.writeBinaryData("Blob", {0, 1, 0xFE, 0xFF, 0x80, 0x7F, 0x20, 0x0A});
    key.writeFloat("Ratio", 1.0 / 3.0);

    // Without this reset the reads below could be answered from memory, and the test would not
    // show that each kind of value makes the trip through the file.
    Registry::instance().reset(); // forget the cache: read what reached the file
    RegistryKey again;
    // The path is in lower case and ends in a backslash, and the value names below use other cases
    // than the writes did, yet every value is found.
    ASSERT_TRUE(again.openKey("software\\velmark\\kaleon\\5.0\\options\\display\\", false));
    EXPECT_EQ(again.readInteger("alpin"), -7);
    EXPECT_EQ(again.readString("TITLE"), "Caf\xE9 \"quoted\" \\ back\nline");
    EXPECT_EQ(again.readBinaryData("Blob"), (std::vector<uint8_t>{0, 1, 0xFE, 0xFF, 0x80, 0x7F, 0x20, 0x0A}));
    EXPECT_DOUBLE_EQ(again.readFloat("Ratio"), 1.0 / 3.0);
    // There is one name per value written, so the reads under other spellings added no entries.
    EXPECT_EQ(Registry::instance().valueNames(HKEY_CURRENT_USER, kKey).size(), 4u);
}

// A value read as a kind other than the one it was written as throws ERegistryException, even the
// text "12", which could be read as a number.
TEST_F(RegistryTest, ReadingInTheWrongKindRaisesTheRegistryError) {
    RegistryKey key;
    key.openKey(kKey, true);
    key.writeString("Name", "12");
    key.writeInteger("Count", 12);
    EXPECT_THROW(key.readInteger("Name"), ERegistryException);
    EXPECT_THROW(key.readString("Count"), ERegistryException);
    EXPECT_THROW(key.readBinaryData("Count"), ERegistryException);
    EXPECT_THROW(key.readFloat("Count"), ERegistryException);
}

TEST_F(RegistryTest, MissingKeysAreNotCreatedByOpeningForRead) {
    RegistryKey key;
    // Opening for read fails on a missing path and creates nothing. Opening with create set makes
    // the path, including its parent "Software".
    EXPECT_FALSE(key.openKey("Software\\Nowhere", false));
    EXPECT_FALSE(Registry::instance().keyExists(HKEY_CURRENT_USER, "Software\\Nowhere"));
    EXPECT_TRUE(key.openKey("Software\\Nowhere", true));
    EXPECT_TRUE(Registry::instance().keyExists(HKEY_CURRENT_USER, "Software"));
}

// 0 and 0x1234 are not predefined handles, so both reach the current user's tree, while
// HKEY_LOCAL_MACHINE keeps its own value of 6.
TEST_F(RegistryTest, RootKeysOutsideThePredefinedHandlesMeanCurrentUser) {
    Registry::instance().writeValue(0, "A\\B", "V", RegValue::fromInteger(5));
    EXPECT_EQ(Registry::instance().readValue(HKEY_CURRENT_USER, "A\\B", "V")->integer, 5);
    Registry::instance().writeValue(HKEY_LOCAL_MACHINE, "A\\B", "V", RegValue::fromInteger(6));
    EXPECT_EQ(Registry::instance().readValue(0x1234, "A\\B", "V")->integer, 5);
    EXPECT_EQ(Registry::instance().readValue(HKEY_LOCAL_MACHINE, "A\\B", "V")->integer, 6);
}

TEST_F(RegistryTest, SubKeysAndDeletion) {
    Registry& r = Registry::instance();
    r.writeValue(HKEY_CURRENT_USER, "Root\\One", "x", RegValue::fromInteger(1));
    r.writeValue(HKEY_CURRENT_USER, "Root\\Two\\Deep", "x", RegValue::fromInteger(2));
    // Only direct children are listed, so Deep under Two does not appear.
    auto names = r.subKeyNames(HKEY_CURRENT_USER, "Root");
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    // Deleting Two also removes its sub key Deep, and deleteValue finds the value written as "x"
    // under the name "X".
    EXPECT_TRUE(r.deleteKey(HKEY_CURRENT_USER, "Root\\Two"));
    EXPECT_FALSE(r.keyExists(HKEY_CURRENT_USER, "Root\\Two\\Deep"));
    EXPECT_TRUE(r.deleteValue(HKEY_CURRENT_USER, "Root\\One", "X"));
    EXPECT_FALSE(r.readValue(HKEY_CURRENT_USER, "Root\\One", "x"));
}

TEST_F(RegistryTest, ABatchWritesOnceAndStillPersists) {
    {
        // While the batch lives, the 200 writes stay in memory and no store file exists yet.
        // Leaving the scope writes them, and after the reset v199 reads back as 199.
        Registry::Batch batch;
        for (int i = 0; i < 200; ++i)
            Registry::instance().writeValue(HKEY_CURRENT_USER, "Many", "v" + std::to_string(i),
                                            RegValue::fromInteger(i));
        EXPECT_FALSE(std::filesystem::exists(Registry::storeFile(HKEY_CURRENT_USER)));
    }
    Registry::instance().reset();
    EXPECT_EQ(Registry::instance().readValue(HKEY_CURRENT_USER, "Many", "v199")->integer, 199);
}

// A process killed while it rewrites the store leaves the old or the new
// contents, never a file that loses other values.
TEST_F(RegistryTest, AKillDuringWritesNeverBreaksTheStore) {
    Registry::instance().writeValue(HKEY_CURRENT_USER, "Keep", "Safe", RegValue::fromString("yes"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child rewrites one value forever with a length that cycles from 2000 to 4999 characters,
    // so the file's size changes on every write and a torn write would show.
    if (child == 0) {
        for (int i = 0;; ++i)
            Registry::instance().writeValue(HKEY_CURRENT_USER, "Busy", "Counter",
                                            RegValue::fromString(std::string(2000 + i % 3000, 'x')));
    }
    // Kill only once the child has written at least once, however slow the
    // machine (sanitizer builds, a loaded CI host) makes its start.
    const auto file = Registry::storeFile(HKEY_CURRENT_USER);
    // Polls the file up to 2000 times, 10 ms apart, until the child's first write shows. It then
    // waits 50 ms more, so the kill most likely lands during a rewrite.
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\"Busy\"") != std::string::npos)
            break;
        ::usleep(10000);
    }
    ::usleep(50000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    // After the kill both values must load: the one written before the fork, and the child's value
    // whole, at least 2000 characters, all of them x.
    Registry::instance().reset();
    auto safe = Registry::instance().readValue(HKEY_CURRENT_USER, "Keep", "Safe");
    ASSERT_TRUE(safe);
    EXPECT_EQ(safe->text, "yes");
    auto busy = Registry::instance().readValue(HKEY_CURRENT_USER, "Busy", "Counter");
    ASSERT_TRUE(busy);
    EXPECT_GE(busy->text.size(), 2000u);
    EXPECT_EQ(busy->text.find_first_not_of('x'), std::string::npos);
}

TEST_F(RegistryTest, ChangesByAnotherProcessAreSeen) {
    Registry::instance().writeValue(HKEY_CURRENT_USER, "Shared", "V", RegValue::fromInteger(1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes 2 and leaves through _exit, which skips exit handlers. The parent then
    // reads 2 without a reset, so a read must see the file's newer contents over its own cached 1.
    if (child == 0) {
        Registry::instance().writeValue(HKEY_CURRENT_USER, "Shared", "V", RegValue::fromInteger(2));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(Registry::instance().readValue(HKEY_CURRENT_USER, "Shared", "V")->integer, 2);
}

} // namespace
