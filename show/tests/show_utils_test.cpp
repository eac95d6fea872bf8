/*
 * Checks the general helpers table by table: clamping and range tests, time texts, rectangle
 * packing, fitting and storage, text splitting, folder checks and bitmap sizes. Each case streams
 * its inputs into the failure message, so a failing row can be found. The rectangle storage tests
 * run against a fresh home folder per test, so the ini files they use start empty.
 */
#include "show/show_utils.h"

#include "platform/registry.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

using namespace show;
namespace fs = std::filesystem;

namespace {

// ---- Clamps and range tests ----------------------------------------------------

TEST(ClampTest, ClampIntTakesBoundsInEitherOrder) {
    const struct {
        int32_t value, b1, b2, expected;
    } cases[] = {{5, 10, 0, 5},       {15, 10, 0, 10},    {-1, 0, 10, 0},          {10, 10, 0, 10},
                 {INT_MIN, INT_MAX, INT_MIN, INT_MIN}, {7, 3, 3, 3}, {INT_MAX, -5, 5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampInt(c.value, c.b1, c.b2), c.expected) << c.value << " " << c.b1 << " " << c.b2;
    EXPECT_FLOAT_EQ(ClampFloat(1.5f, 1.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ClampFloat(-0.25f, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ClampFloat(0.5f, 0.0f, 1.0f), 0.5f);
}

// IsInRange needs a <= b, so 5 is outside 10..0, while IsBetween accepts either order. Both
// include the bounds, as 0 and 10 within 0..10 show.
TEST(ClampTest, IsInRangeNeedsOrderedBoundsButIsBetweenDoesNot) {
    const struct {
        int32_t value, a, b;
        bool inRange, between;
    } cases[] = {{5, 10, 0, false, true}, {5, 0, 10, true, true}, {0, 0, 10, true, true},
                 {10, 0, 10, true, true}, {11, 0, 10, false, false}, {-1, 10, 0, false, false},
                 {3, 3, 3, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsInRange(c.value, c.a, c.b), c.inRange) << c.value << " " << c.a << " " << c.b;
        EXPECT_EQ(IsBetween(c.value, c.a, c.b), c.between) << c.value << " " << c.a << " " << c.b;
    }
}

TEST(ClampTest, MinMaxSignAndSwap) {
    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_EQ(IntSign(-7), -1);
    EXPECT_EQ(IntSign(0), 0);
    EXPECT_EQ(IntSign(INT_MAX), 1);
    // INT_MIN gives -1 like any other negative value.
    EXPECT_EQ(IntSign(INT_MIN), -1);
    int32_t a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// ---- Time text --------------------------------------------------------------------

TEST(MsToTextTest, AllSixFormats) {
    // 61234 ms is 1 minute and 1.234 seconds. The minutes form pads the minute to width 2, and the
    // seconds form gives 61 padded to five digits. Without millis the last digit is dropped, not
    // rounded: 5999999 becomes 99:59.99, not 100:00.00. Hours appear from 6000000 ms, which is 100
    // minutes.
    const struct {
        int32_t ms;
        bool seconds, millis;
        const char* text;
    } cases[] = {
        {61234, false, true, " 1:01.234"},    {61234, true, true, "00061.234"},
        {61234, false, false, " 1:01.23"},    {61234, true, false, "00061.23"},
        {6000000, false, true, "1:40:00.000"}, {5999999, false, true, "99:59.999"},
        {6000000, false, false, "1:40:00.00"}, {5999999, false, false, "99:59.99"},
        {0, false, true, " 0:00.000"},         {0, false, false, " 0:00.00"},
        {0, true, false, "00000.00"},          {36061010, false, true, "10:01:01.010"},
        {123456789, true, true, "123456.789"}, {-1500, false, true, " 0:-01.-500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsToText(c.ms, c.seconds, c.millis), c.text) << c.ms << " " << c.seconds << c.millis;
}

// ---- Points and rectangles -----------------------------------------------------------

TEST(PointTest, TopLeftPacksIntoThirtyTwoBitsAndUnpacksUnsigned) {
    // Left goes in the low 16 bits and Top in the high 16 bits. Left 3 and Top 2 pack to
    // 0x00020003, -1 keeps only 0xFFFF, and 0x12345 loses its high bits.
    EXPECT_EQ(RectTopLeftToLong(TRect{3, 2, 50, 50}), 0x00020003);
    EXPECT_EQ(RectTopLeftToLong(TRect{-1, 2, 0, 0}), 0x0002FFFF);
    EXPECT_EQ(RectTopLeftToLong(TRect{0x12345, -1, 0, 0}), static_cast<int32_t>(0xFFFF2345u));
    // LongToPoint reads both halves back unsigned, so -1 returns as 65535 in each coordinate.
    EXPECT_EQ(LongToPoint(0x0002FFFF), (TPoint{65535, 2}));
    EXPECT_EQ(LongToPoint(-1), (TPoint{65535, 65535}));
    EXPECT_EQ(LongToPoint(RectTopLeftToLong(TRect{640, 480, 0, 0})), (TPoint{640, 480}));
}

// Only the first rectangle's Left and Top are tested, inclusively, against bounds given in either
// order. 0,10 lies on the edge of the bounds 10,10 and 0,0, and the first case's right and bottom
// of 500 are ignored.
TEST(PointTest, PointInRectTestsTheTopLeftCornerAgainstEitherOrderedBounds) {
    const TRect b{10, 10, 0, 0};
    EXPECT_TRUE(PointInRect(TRect{5, 5, 500, 500}, b));
    EXPECT_TRUE(PointInRect(TRect{0, 10, 1, 1}, b));
    EXPECT_FALSE(PointInRect(TRect{11, 5, 0, 0}, b));
    EXPECT_FALSE(PointInRect(TRect{5, -1, 0, 0}, TRect{0, 0, 10, 10}));
}

TEST(FitRectToScreenTest, MovesRectanglesOntoTheScreenWithoutResizing) {
    // A rectangle is shifted, never resized: one sticking out right by 76 and below by 32 moves
    // left by 76 and up by 32. A rectangle wider or taller than the screen stays where it is, even
    // partly off screen, and the INT_MIN case moves to 0 while keeping its width of 10.
    const struct {
        TRect in, out;
    } cases[] = {
        {{-50, 10, 150, 110}, {0, 10, 200, 110}},      // left edge off screen
        {{900, 700, 1100, 800}, {824, 668, 1024, 768}}, // sticks out right and below
        {{10, -20, 110, 80}, {10, 0, 110, 100}},        // above the top
        {{-10, 0, 1014, 768}, {0, 0, 1024, 768}},       // exactly screen-sized
        {{-50, 0, 1050, 100}, {-50, 0, 1050, 100}},     // wider than the screen keeps its place
        {{-50, 0, 150, 900}, {-50, 0, 150, 900}},       // taller than the screen keeps its place
        {{100, 100, 300, 200}, {100, 100, 300, 200}},   // already on screen
        {{INT_MIN, 0, INT_MIN + 10, 10}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        const TRect r = FitRectToScreen(c.in, 1024, 768);
        EXPECT_EQ(r, c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right << "," << c.in.Bottom;
    }
}

class RectStoreTest : public ::testing::Test {
protected:
    // Each test gets a new home folder, and the ini files are created below it.
    void SetUp() override { home = platform::testsupport::useFreshHome(); }
    fs::path home;
};

TEST_F(RectStoreTest, RectanglesRoundTripThroughRegistryAndIni) {
    const TRect rect{40, 30, 440, 330};
    // The stored values are sizes, not far edges: the registry gets a Width of 440 - 40 = 400, and
    // the ini gets a Height of 330 - 30 = 300.
    SaveRectToRegistry(rect, "Software\\Velmark\\Kaleon\\5.0\\Layout\\Marker");
    EXPECT_EQ(LoadRectFromRegistry("Software\\Velmark\\Kaleon\\5.0\\Layout\\Marker", 1024, 768), rect);
    auto width = platform::Registry::instance().readValue(
        platform::HKEY_CURRENT_USER, "Software\\Velmark\\Kaleon\\5.0\\Layout\\Marker", "Width");
    EXPECT_EQ(width, platform::RegValue::fromInteger(400));

    platform::IniFile ini(home / "a.cfg");
    SaveRectToIni(rect, "MarkerList", ini);
    EXPECT_EQ(ini.readString("MarkerList", "Height", ""), "300");
    EXPECT_EQ(LoadRectFromIni("MarkerList", ini, 1024, 768), rect);
}

TEST_F(RectStoreTest, MissingRectangleLoadsAsHundredSquareAndIsFittedToTheScreen) {
    platform::IniFile ini(home / "b.cfg");
    // A missing entry loads as a 100 by 100 square at 0,0. With Left -300 and Top 5000, that
    // square is moved to 0 and to 768 - 100 = 668.
    EXPECT_EQ(LoadRectFromIni("Nothing", ini, 1024, 768), (TRect{0, 0, 100, 100}));
    EXPECT_EQ(LoadRectFromRegistry("Software\\Nothing", 1024, 768), (TRect{0, 0, 100, 100}));
    ini.writeInteger("Off", "Left", -300);
    ini.writeInteger("Off", "Top", 5000);
    EXPECT_EQ(LoadRectFromIni("Off", ini, 1024, 768), (TRect{0, 668, 100, 768}));
    ini.writeInteger("Huge", "Left", INT_MAX);
    ini.writeInteger("Huge", "Width", INT_MAX);
    // The right edge stops at the 32-bit limit instead of wrapping around.
    EXPECT_EQ(LoadRectFromIni("Huge", ini, 1024, 768), (TRect{1024, 0, 1024, 100}));
}

// ---- Texts, files and bitmaps ---------------------------------------------------------------

TEST(TextTest, SplitNameValueAtTheFirstEquals) {
    const struct {
        const char* text;
        TNameValue expected;
    } cases[] = {{"a=b=c", {"a", "b=c"}}, {"abc", {"abc", ""}}, {"=x", {"", "x"}}, {"", {"", ""}},
                 {"key=", {"key", ""}}};
    for (const auto& c : cases)
        EXPECT_EQ(SplitNameValue(c.text), c.expected) << c.text;
}

TEST(TextTest, ReplaceCharReplacesEveryOccurrence) {
    EXPECT_EQ(ReplaceChar("c:\\shows\\a.kl5", '\\', '/'), "c:/shows/a.kl5");
    EXPECT_EQ(ReplaceChar("none", 'x', 'y'), "none");
    EXPECT_EQ(ReplaceChar("", 'x', 'y'), "");
}

TEST(FileTest, FolderExistsOnlyForDirectories) {
    const fs::path home = platform::testsupport::useFreshHome();
    fs::create_directories(home / "dir");
    std::ofstream(home / "file") << "x";
    EXPECT_TRUE(FolderExists(home / "dir"));
    EXPECT_FALSE(FolderExists(home / "file"));
    EXPECT_FALSE(FolderExists(home / "missing"));
    // An empty path counts as no folder.
    EXPECT_FALSE(FolderExists(""));
}

TEST(BitmapTest, DibRowBytesPadsToThirtyTwoBits) {
    // Rows are padded to whole 32-bit words: 33 bits need two words, 8 bytes, and 72 bits need
    // three, 12 bytes. A bit count whose padded size passes INT32_MAX bytes throws out_of_range.
    const std::pair<int64_t, int32_t> cases[] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}, {72, 12}, {192 * 24, 576}};
    for (auto [bits, bytes] : cases)
        EXPECT_EQ(DibRowBytes(bits), bytes) << bits;
    EXPECT_THROW(DibRowBytes(int64_t(INT32_MAX) * 8), std::out_of_range);
}

TEST(BitmapTest, HeaderBitCountFollowsTheColourRequest) {
    const struct {
        int32_t depth, request;
        uint16_t bits;
        int32_t size; // for 10 x 3 pixels
    } cases[] = {{32, 0, 24, 96}, {16, 0, 24, 96}, {24, 0, 24, 96}, {8, 0, 8, 36},  {1, 0, 1, 12},
                 {32, 2, 1, 12},  {32, 16, 4, 24}, {32, 256, 8, 36}, {8, 7, 8, 36}};
    for (const auto& c : cases) {
        TBitmapInfoHeader h;
        // Presetting 99 shows that the call sets biClrUsed to 0 itself.
        h.biClrUsed = 99;
        EXPECT_EQ(FillBitmapInfoHeader(10, 3, c.depth, c.request, h), c.size) << c.depth << "/" << c.request;
        EXPECT_EQ(h.biBitCount, c.bits) << c.depth << "/" << c.request;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biWidth, 10);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(c.size));
        EXPECT_EQ(h.biClrUsed, 0u);
    }
}

} // namespace
