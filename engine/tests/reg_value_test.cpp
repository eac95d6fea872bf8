/*
 * Checks the registry value layer. Every RegVariant kind written by RegWriteValue must read back
 * equal through RegReadValue. Reading an absent key or value returns the caller's default and
 * creates nothing. The default's kind decides how the stored data is read, and a mismatch throws
 * ERegistryException. A variant tagged Unsupported writes nothing at all.
 */
#include "engine/reg_value.h"

#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class RegValueTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from an empty home. The keyExists checks further
    // down rely on this, since a key left by an earlier test would make them fail.
    void SetUp() override { platform::testsupport::useFreshHome(); }
    const char* key = "Software\\Velmark\\Kaleon\\5.0\\Test";
};

TEST_F(RegValueTest, EveryKindRoundTripsThroughItsRegistryData) {
    const RegVariant values[] = {RegVariant::fromInteger(-42), RegVariant::fromDouble(2.5),
                                 RegVariant::fromCurrency(123456789), RegVariant::fromDate(45000.25),
                                 RegVariant::fromBool(true), RegVariant::fromString("Caf\xE9")};
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string name = "v" + std::to_string(i);
        RegWriteValue(platform::HKEY_CURRENT_USER, key, name, values[i]);
        RegVariant def = values[i];
        // The copy keeps the value's tag but clears every payload field. A passing comparison can
        // then only come from the stored data, never from the default.
        def.integer = 0, def.real = 0, def.currency = 0, def.boolean = false, def.text.clear();
        // The write names HKEY_CURRENT_USER while the read passes 0 as the root; the test expects
        // both to reach the same key.
        EXPECT_EQ(RegReadValue(0, key, name, def), values[i]) << name;
    }
    // Booleans are 32-bit integers, floats 8-byte binaries.
    auto raw = platform::Registry::instance().readValue(platform::HKEY_CURRENT_USER, key, "v4");
    EXPECT_EQ(raw->kind, platform::RegValueKind::Integer);
    EXPECT_EQ(raw->integer, 1);
    raw = platform::Registry::instance().readValue(platform::HKEY_CURRENT_USER, key, "v1");
    EXPECT_EQ(raw->binary.size(), 8u);
}

TEST_F(RegValueTest, MissingKeyOrValueGivesTheDefaultAndCreatesNothing) {
    EXPECT_EQ(regReadInteger(0, "Software\\Nothing", "x", 7), 7);
    EXPECT_FALSE(platform::Registry::instance().keyExists(platform::HKEY_CURRENT_USER, "Software\\Nothing"));
    // Creates the key, so the next read exercises a missing value inside an existing key rather
    // than a missing key.
    RegWriteValue(0, key, "present", RegVariant::fromInteger(1));
    EXPECT_EQ(regReadString(0, key, "absent", "dflt"), "dflt");
}

TEST_F(RegValueTest, TheDefaultsKindDecidesAndAMismatchRaises) {
    RegWriteValue(0, key, "text", RegVariant::fromString("5"));
    EXPECT_THROW(regReadInteger(0, key, "text", 0), platform::ERegistryException);
    RegWriteValue(0, key, "num", RegVariant::fromInteger(5));
    EXPECT_THROW(RegReadValue(0, key, "num", RegVariant::fromDouble(0)), platform::ERegistryException);
    // An integer 5 is expected to read as true: a bool default accepts stored integer data, while
    // a double default on the same value throws.
    EXPECT_TRUE(regReadBool(0, key, "num", false));
}

TEST_F(RegValueTest, UnsupportedKindsWriteNothing) {
    RegVariant other;
    other.tag = RegVariant::Tag::Unsupported;
    RegWriteValue(0, key, "x", other);
    EXPECT_FALSE(platform::Registry::instance().keyExists(platform::HKEY_CURRENT_USER, key));
}

} // namespace
