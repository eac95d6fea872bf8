/*
 * Tests for the integer, byte and device-id helpers and for the startup flags they gather once.
 * Each test calls the helpers directly and checks results case by case. The range test runs a
 * table where swapped bounds show that the plain forms take the first bound as the low one, while
 * the Range forms accept bounds in either order. The startup test calls InitMMUtils twice and
 * requires the flags to match the platform's version and CPU reports and to stay at the same
 * address.
 */
#include "engine/mm_utils.h"

#include "platform/system_info.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// The INT32_MIN swap checks that the most negative value moves unchanged, and MinInt/MaxInt are
// given mixed signs.
TEST(IntRoutines, SwapMinMax) {
    int16_t a16 = 1, b16 = -2;
    SwapInt16(a16, b16);
    EXPECT_EQ(a16, -2);
    EXPECT_EQ(b16, 1);
    int32_t a = INT32_MIN, b = 7;
    SwapInt32(a, b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, INT32_MIN);
    EXPECT_EQ(MinInt(3, -4), -4);
    EXPECT_EQ(MaxInt(3, -4), 3);
}

// One table row: a value, the two bounds in the order passed, and the expected results of
// LimitInt, LimitIntRange, InRangeInt and InRangeIntRange.
struct RangeCase {
    int32_t value, a, b;
    int32_t limit, limitRange;
    bool inRange, inRangeRange;
};

// Worked case 15 with bounds 10,0: LimitInt finds 15 is not below 10, then that it is above 0, and
// returns 0. LimitIntRange orders the bounds to 0..10 and returns 10. For 10 with 10,0 InRangeInt
// is false because 10 is not at most 0.
TEST(IntRoutines, LimitsAndRangeTestsHonourTheBoundOrder) {
    const RangeCase cases[] = {
        {5, 0, 10, 5, 5, true, true},
        {-1, 0, 10, 0, 0, false, false},
        {11, 0, 10, 10, 10, false, false},
        {0, 0, 10, 0, 0, true, true},
        {10, 0, 10, 10, 10, true, true},
        // Bounds given the wrong way round: the plain forms keep lo first.
        {5, 10, 0, 10, 5, false, true},
        {-5, 10, 0, 10, 0, false, false},
        {15, 10, 0, 0, 10, false, false},
        {10, 10, 0, 0, 10, false, true},
    };
    // The streamed value and bounds name the failing row in the report.
    for (const RangeCase& k : cases) {
        EXPECT_EQ(LimitInt(k.value, k.a, k.b), k.limit) << k.value << " " << k.a << ".." << k.b;
        EXPECT_EQ(LimitIntRange(k.value, k.a, k.b), k.limitRange)
            << k.value << " " << k.a << ".." << k.b;
        EXPECT_EQ(InRangeInt(k.value, k.a, k.b), k.inRange) << k.value << " " << k.a << ".." << k.b;
        EXPECT_EQ(InRangeIntRange(k.value, k.a, k.b), k.inRangeRange)
            << k.value << " " << k.a << ".." << k.b;
    }
}

// INT32_MAX plus 1 is expected to give INT32_MIN, so IncBy wraps in two's complement rather than
// saturating.
TEST(IntRoutines, IncByAddsAndWrapsLikeARegister) {
    int32_t x = 40;
    IncBy(x, 2);
    EXPECT_EQ(x, 42);
    IncBy(x, -50);
    EXPECT_EQ(x, -8);
    x = INT32_MAX;
    IncBy(x, 1);
    EXPECT_EQ(x, INT32_MIN);
}

// FillLongs stores count/4 whole 32-bit words, then fills each remaining byte with the value's low
// byte. For count 6, bytes 0..3 hold the value's four bytes in memory order, bytes 4 and 5 get
// 0x44, and bytes 6..15 keep 0xEE.
TEST(ByteRoutines, FillLongsWritesWholeWordsThenTheLowByte) {
    const uint32_t value = 0x11223344;
    for (int32_t count : {0, 1, 3, 4, 6, 8, 11}) {
        std::array<uint8_t, 16> buffer;
        buffer.fill(0xEE);
        FillLongs(buffer.data(), count, value);
        for (int32_t i = 0; i < 16; ++i) {
            uint8_t expected = 0xEE;
            // Taking byte i%4 of the value as stored in memory keeps the expectation right on
            // either byte order.
            if (i < count / 4 * 4)
                std::memcpy(&expected, reinterpret_cast<const uint8_t*>(&value) + i % 4, 1);
            else if (i < count)
                expected = 0x44;
            EXPECT_EQ(buffer[i], expected) << "count " << count << " byte " << i;
        }
    }
}

// Zero and negative counts must write nothing. The 0xEE guard bytes stay as they are, and
// CompareBytes reports a match because no byte is compared.
TEST(ByteRoutines, NegativeCountsTouchNothing) {
    std::array<uint8_t, 8> buffer;
    buffer.fill(0xEE);
    std::array<uint8_t, 8> other{};
    FillLongs(buffer.data(), -4, 0);
    FillBytes(buffer.data(), -1, 0);
    MoveBytes(other.data(), buffer.data(), -8);
    MoveBytes(other.data(), buffer.data(), 0);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0xEE);
    // The two arrays differ in every byte, so a true result means a non-positive length compares
    // nothing.
    EXPECT_TRUE(CompareBytes(buffer.data(), other.data(), 0));
    EXPECT_TRUE(CompareBytes(buffer.data(), other.data(), -3));
}

// FillBytes writes exactly its count, leaving a[5] zero, and CompareBytes looks only at the first
// n bytes.
TEST(ByteRoutines, FillAndCompare) {
    std::array<uint8_t, 8> a{}, b{};
    FillBytes(a.data(), 5, 0x7F);
    EXPECT_EQ(a[4], 0x7F);
    EXPECT_EQ(a[5], 0);
    EXPECT_FALSE(CompareBytes(a.data(), b.data(), 8));
    FillBytes(b.data(), 5, 0x7F);
    EXPECT_TRUE(CompareBytes(a.data(), b.data(), 8));
    b[7] = 1;
    // The arrays now differ only at index 7, so a length of 7 matches and a length of 8 does not.
    EXPECT_TRUE(CompareBytes(a.data(), b.data(), 7));
    EXPECT_FALSE(CompareBytes(a.data(), b.data(), 8));
}

// MoveBytes takes the source first and the destination second. In the first case bytes 0..5 land
// at 3..8, and in the second bytes 3..8 land at 0..5. Both results hold only if each direction
// copies in the order that never reads an already overwritten byte.
TEST(ByteRoutines, MoveBytesIsRightForOverlapsInBothDirections) {
    std::array<uint8_t, 10> up{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MoveBytes(up.data(), up.data() + 3, 6); // dest above source: copies backwards
    EXPECT_EQ(up, (std::array<uint8_t, 10>{0, 1, 2, 0, 1, 2, 3, 4, 5, 9}));
    std::array<uint8_t, 10> down{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    MoveBytes(down.data() + 3, down.data(), 6);
    EXPECT_EQ(down, (std::array<uint8_t, 10>{3, 4, 5, 6, 7, 8, 6, 7, 8, 9}));
}

// Ids -1 and -2 print as words and every other id prints as a decimal number. Parsing accepts the
// two words in any letter case, or a decimal with at most one sign. It rejects partial words,
// trailing text, doubled signs and values beyond int32, such as 99999999999.
TEST(DeviceIdTexts, MapperAndBadIdAreWordsOthersNumbers) {
    EXPECT_EQ(deviceIdToText(-1), "MapperId");
    EXPECT_EQ(deviceIdToText(-2), "badDeviceId");
    EXPECT_EQ(deviceIdToText(0), "0");
    EXPECT_EQ(deviceIdToText(-3), "-3");
    const struct {
        const char* text;
        std::optional<int32_t> id;
    } reads[] = {{"MapperId", -1},
                 {"MAPPERID", -1},
                 {"mapperid", -1},
                 {"badDeviceId", -2},
                 {"BADDEVICEID", -2},
                 {"3", 3},
                 {"-1", -1},
                 {"+7", 7},
                 {"", std::nullopt},
                 {"Mapper", std::nullopt},
                 {"3x", std::nullopt},
                 {"+-3", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto& r : reads)
        EXPECT_EQ(deviceIdFromText(r.text), r.id) << '"' << r.text << '"';
}

// nt is expected to be set for NT3 as well as NT4 or later. The second InitMMUtils must leave
// startupFlags() returning the same object, so the flags are fixed once gathered.
TEST(StartupFlags, ComeFromTheMachineAndStayFixed) {
    InitMMUtils();
    const StartupFlags& flags = startupFlags();
    const platform::WindowsVersionFlags version = platform::windowsVersionFlags();
    EXPECT_EQ(flags.nt4OrLater, version.nt4OrLater);
    EXPECT_EQ(flags.windows95, version.windows95);
    EXPECT_EQ(flags.windows98, version.windows98);
    EXPECT_EQ(flags.nt, version.nt3 || version.nt4OrLater);
    EXPECT_EQ(flags.cpuFamily, platform::cpuInfo().family);
    EXPECT_EQ(flags.mmx, platform::cpuInfo().mmx);
    InitMMUtils();
    EXPECT_EQ(&startupFlags(), &flags);
}

} // namespace
