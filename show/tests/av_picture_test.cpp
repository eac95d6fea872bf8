/*
 * Tests TAVPicture, a picture kept as bottom-up blue, green, red pixel bytes behind a header with
 * statistics, through its own picture files, raw preview files, Windows bitmaps and drawing into a
 * QImage. Every test gets its home folder from the fixture's SetUp. It writes its input there with
 * the fixture helpers, loads it with LoadFromFile, LoadFrom192X128File or LoadFromBitmapFile, and
 * compares pixel bytes, header bytes and the Min, Max, Mean and Spare triples. Every refused load
 * is checked by one helper: the call returns false, gives a non-empty reason and leaves a cleared
 * 192 x 128 picture. Bitmap decoding is also checked against ffmpeg's own decoding of the same
 * files.
 */
#include "show/av_picture.h"

#include "show/tests/picture_fixtures.h"

#include "platform/testing/test_home.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace show;
using namespace show::testing;
namespace fs = std::filesystem;

namespace {

class PictureTest : public ::testing::Test {
protected:
    // Every test reads and writes its files under home, so it must be set before any test body
    // runs. FfmpegBitmapTest calls this first.
    void SetUp() override { home = platform::testsupport::useFreshHome(); }

    /// A valid slide picture file: pattern pixels, statistics, reserved bytes.
    Bytes slideFile(uint8_t seed = 1) const {
        // A default-constructed picture has the slide size, because SlidePixelBytes of pattern
        // pixels fit into its Pixels() span.
        TAVPicture picture;
        const Bytes pixels = patternPixels(SlidePixelBytes, seed);
        std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
        // Save writes the statistics the picture holds, so they are brought up to date first. The
        // saved file's header then matches its pixels.
        picture.UpdateStats();
        const fs::path file = home / "made.klc";
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use a fatal
        // assertion. A failed save shows up here and later as a mismatch.
        EXPECT_TRUE(picture.SaveToFile(file));
        return readBytes(file);
    }

    // Gives true for an empty span as well.
    static bool allZero(std::span<const uint8_t> bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    }
    // The state each refused load must leave: all pixel bytes zero and zero Min, Max and Mean.
    // Spare is not checked here.
    static void expectCleared(const TAVPicture& picture) {
        EXPECT_TRUE(allZero(picture.Pixels()));
        EXPECT_EQ(picture.Min(), (TColorTriple{0, 0, 0}));
        EXPECT_EQ(picture.Max(), (TColorTriple{0, 0, 0}));
        EXPECT_EQ(picture.Mean(), (TColorTriple{0, 0, 0}));
    }
    /// A slide picture with something in it, so that clearing shows.
    static TAVPicture filledPicture() {
        // 0x55 in every byte makes Min, Max and Mean all 0x55, so a later clearing shows in the
        // pixels and in every statistic.
        TAVPicture picture;
        std::fill(picture.Pixels().begin(), picture.Pixels().end(), 0x55);
        picture.UpdateStats();
        return picture;
    }
    using Loader = bool (TAVPicture::*)(const fs::path&, std::string*);
    /// The loader refuses the file with a reason and leaves a cleared slide picture.
    static void expectRefused(Loader load, const fs::path& file) {
        // The loader starts from a non-empty picture, so passing expectCleared proves the failed
        // load cleared it.
        TAVPicture picture = filledPicture();
        std::string error;
        EXPECT_FALSE((picture.*load)(file, &error));
        EXPECT_FALSE(error.empty());
        expectCleared(picture);
        // A refused load ends with the slide size, whatever the file's header claimed.
        EXPECT_EQ(picture.Width(), 192);
        EXPECT_EQ(picture.Height(), 128);
    }

    fs::path home;
};

// ---- Picture files --------------------------------------------------------------------

TEST_F(PictureTest, SavedFileHasTheHeaderLayoutAndLoadsBackUnchanged) {
    const Bytes file = slideFile(3);
    ASSERT_EQ(file.size(), size_t(SlidePictureFileSize));
    // 73856 is the 128-byte header plus 192 * 128 * 3 = 73728 pixel bytes.
    ASSERT_EQ(file.size(), 73856u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KLXC");
    // Bytes 4 to 7 after the magic are reserved and written as zero.
    EXPECT_TRUE(allZero(std::span(file).subspan(4, 4)));
    // Width and height are little-endian integers at offsets 8 and 12. Only their two low bytes
    // are compared.
    EXPECT_EQ(file[8] | file[9] << 8, 192);
    EXPECT_EQ(file[12] | file[13] << 8, 128);
    // Bytes 28 to 127 are reserved and zero. The statistics lie between them and the dimensions,
    // from offset 16.
    EXPECT_TRUE(allZero(std::span(file).subspan(28, 100)));
    const Bytes pixels = patternPixels(SlidePixelBytes, 3);
    // The pixels follow the header at offset 128 in the same order the picture holds them.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 128));

    // Loading over a filled picture shows that LoadFromFile replaces both the pixels and the
    // header.
    TAVPicture loaded = filledPicture();
    std::string error;
    ASSERT_TRUE(loaded.LoadFromFile(home / "made.klc", &error)) << error;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), loaded.Pixels().begin()));
    EXPECT_TRUE(std::equal(loaded.Header().begin(), loaded.Header().end(), file.begin()));
}

TEST_F(PictureTest, ReservedBytesAndStoredStatisticsAreCarriedThrough) {
    Bytes file = slideFile();
    // Each chosen byte lies in a reserved range (4 to 7 or 28 to 127) and gets its own value, 0xA0
    // plus its offset.
    for (size_t i : {4u, 5u, 7u, 28u, 64u, 127u})
        file[i] = uint8_t(0xA0 + i);
    file[16] = 99; // a Min that UpdateStats would not give: statistics are not recomputed
    file[25] = 7;  // spare
    writeBytes(home / "odd.klc", file);

    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(home / "odd.klc"));
    EXPECT_EQ(picture.Min()[0], 99);
    EXPECT_EQ(picture.Spare()[0], 7);
    ASSERT_TRUE(picture.SaveToFile(home / "again.klc"));
    // The round trip is byte for byte. Load keeps every header byte, including reserved ones and
    // the odd Min, and Save writes back the header it holds.
    EXPECT_EQ(readBytes(home / "again.klc"), file);
}

TEST_F(PictureTest, DamagedOrForeignPictureFilesLeaveAClearedPictureAndAReason) {
    const Bytes good = slideFile();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Trims or pads a copy of a good file; padding bytes are 0x11.
    auto resized = [&](size_t size) {
        Bytes b = good;
        b.resize(size, 0x11);
        return b;
    };
    // Overwrites one little-endian header integer in a copy of a good file.
    auto withInt = [&](size_t offset, int32_t value) {
        Bytes b = good;
        putInt32LE(b, offset, value);
        return b;
    };
    // Sizes 73855 and 128 lack pixel bytes, 127 lacks part of the header, and the empty file has
    // nothing.
    std::vector<Case> cases = {
        {"one pixel byte short", resized(73855)},
        {"header only", resized(128)},
        {"short header", resized(127)},
        {"empty", {}},
        {"header of 96 x 64", withInt(8, 96)},
        {"header of 96 x 64 with its pixels",
         [&] {
             // A consistent 96 x 64 file with exactly 128 + 18432 bytes is still refused.
             // LoadFromFile takes only slide-sized headers.
             Bytes b = withInt(8, 96);
             putInt32LE(b, 12, 64);
             b.resize(128 + 96 * 64 * 3);
             return b;
         }()},
        {"absurd size in the header",
         [&] {
             // Each side is 0x7FFFFFFF, so width times height times 3 does not fit in 32 bits. The
             // file must be refused without trusting that product.
             Bytes b = withInt(8, 0x7FFFFFFF);
             putInt32LE(b, 12, 0x7FFFFFFF);
             return b;
         }()},
        {"negative width", withInt(8, -192)},
    };
    // Flipping bit 0x20 in each of the four magic bytes turns one letter's case, giving four more
    // cases.
    for (int i = 0; i < 4; ++i) {
        Bytes b = good;
        b[size_t(i)] ^= 0x20;
        cases.push_back({"magic differs in one byte", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(home / "bad.klc", c.bytes);
        // The same file name is rewritten for each case, and each case must be refused on its own.
        expectRefused(&TAVPicture::LoadFromFile, home / "bad.klc");
    }
}

TEST_F(PictureTest, BytesAfterThePixelsAreIgnored) {
    Bytes file = slideFile(9);
    // 73900 is 44 bytes longer than the 73856 a slide file needs. The extra 0xEE bytes must not
    // reach the pixels.
    file.resize(73900, 0xEE);
    writeBytes(home / "long.klc", file);
    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(home / "long.klc"));
    const Bytes pixels = patternPixels(SlidePixelBytes, 9);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.Pixels().begin()));
}

TEST_F(PictureTest, MissingFileOrFolderLeavesAClearedPicture) {
    // Three paths that cannot be read as files: a missing file, an empty path and the home folder
    // itself.
    for (const fs::path& name : {home / "none.klc", fs::path(), home}) {
        SCOPED_TRACE(name.string());
        expectRefused(&TAVPicture::LoadFromFile, name);
    }
}

TEST_F(PictureTest, SaveIntoAMissingFolderFailsWithAReasonAndWritesNothing) {
    TAVPicture picture;
    std::string error;
    EXPECT_FALSE(picture.SaveToFile(home / "no" / "such" / "x.klc", &error));
    EXPECT_FALSE(error.empty());
    // Save does not create the missing parent folders.
    EXPECT_FALSE(fs::exists(home / "no"));
}

TEST_F(PictureTest, SaveReplacesAnExistingFileWhole) {
    // An old file of 200000 bytes is longer than a picture file. The size check shows that Save
    // truncates rather than writing over its start.
    writeBytes(home / "old.klc", Bytes(200000, 0xCC));
    TAVPicture picture;
    ASSERT_TRUE(picture.SaveToFile(home / "old.klc"));
    EXPECT_EQ(fs::file_size(home / "old.klc"), uintmax_t(SlidePictureFileSize));
}

// ---- Size and statistics ------------------------------------------------------------------

TEST_F(PictureTest, StatisticsAreMinMaxAndRoundedMeanPerChannel) {
    struct Case {
        int32_t width, height;
        Bytes pixels;
        TColorTriple min, max, mean;
    };
    // Each case is width, height, pixels, then the expected Min, Max and Mean. In the second case,
    // channel 2 is 255 and 0, whose mean 127.5 rounds up to 128.
    const Case cases[] = {
        {1, 1, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}},
        // means 0.5 -> 1, 1/3 -> 0, 2/3 -> 1
        {2, 1, {0, 0, 255, 1, 0, 0}, {0, 0, 0}, {1, 0, 255}, {1, 0, 128}},
        {3, 1, {0, 0, 0, 0, 0, 1, 1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // A picture of the case's own size, so that the statistics cover only the given pixels.
        TAVPicture picture(c.width, c.height);
        std::copy(c.pixels.begin(), c.pixels.end(), picture.Pixels().begin());
        picture.UpdateStats();
        EXPECT_EQ(picture.Min(), c.min);
        EXPECT_EQ(picture.Max(), c.max);
        EXPECT_EQ(picture.Mean(), c.mean);
        // UpdateStats always writes a zero Spare triple.
        EXPECT_EQ(picture.Spare(), (TColorTriple{0, 0, 0}));
    }
}

// LoadFromFile keeps a Spare triple from the file, as the carry-through test shows. UpdateStats
// then zeroes it.
TEST_F(PictureTest, UpdateStatsResetsASpareTripleReadFromAFile) {
    Bytes file = slideFile();
    file[25] = file[26] = file[27] = 0x42;
    writeBytes(home / "spare.klc", file);
    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(home / "spare.klc"));
    picture.UpdateStats();
    EXPECT_EQ(picture.Spare(), (TColorTriple{0, 0, 0}));
}

TEST_F(PictureTest, SetSizeKeepsPixelsOnlyWhenNothingChanges) {
    TAVPicture picture = filledPicture();
    // SetSize returns false when the size is unchanged, and the pixels stay as they were.
    EXPECT_FALSE(picture.SetSize(192, 128));
    EXPECT_EQ(picture.Pixels()[0], 0x55);

    // 128 x 192 has the same 73728 bytes. Even so, a changed shape clears the pixels and
    // statistics and returns true.
    EXPECT_TRUE(picture.SetSize(128, 192)); // same pixel count, new shape
    EXPECT_EQ(picture.Width(), 128);
    EXPECT_EQ(picture.Pixels().size(), SlidePixelBytes);
    expectCleared(picture);

    // 5 x 3 is 15 pixels, so 45 bytes.
    EXPECT_TRUE(picture.SetSize(5, 3));
    EXPECT_EQ(picture.Pixels().size(), 45u);
    // Resizing keeps the header's magic.
    EXPECT_EQ(std::string(picture.Header().begin(), picture.Header().begin() + 4), "KLXC");
}

TEST_F(PictureTest, AbsurdSizesAreRefusedBeforeAllocating) {
    // A negative side, a product that overflows, and one side over MaxPictureSide each throw
    // length_error. The last shows the limit applies to each side, not only to the area.
    EXPECT_THROW(TAVPicture(-1, 10), std::length_error);
    EXPECT_THROW(TAVPicture(0x7FFFFFFF, 0x7FFFFFFF), std::length_error);
    EXPECT_THROW(TAVPicture(MaxPictureSide + 1, 1), std::length_error);
    TAVPicture picture = filledPicture();
    // 30000 * 30000 * 3 is about 2.7 GB. The throw comes before any change: the width and the 0x55
    // pixels are unchanged.
    EXPECT_THROW(picture.SetSize(30000, 30000), std::length_error);
    EXPECT_EQ(picture.Width(), 192);
    EXPECT_EQ(picture.Pixels()[0], 0x55);
}

// ---- Raw preview files ---------------------------------------------------------------------

Bytes previewFile(const std::vector<uint32_t>& firstWords) {
    // A zero-filled preview of exactly FileSize bytes. Word i is written little-endian at byte 4 *
    // i, so it is preview pixel i.
    Bytes file(T192X128Picture::FileSize, 0);
    for (size_t i = 0; i < firstWords.size(); ++i)
        for (int b = 0; b < 4; ++b)
            file[i * 4 + size_t(b)] = uint8_t(firstWords[i] >> (8 * b));
    return file;
}

TEST_F(PictureTest, PreviewWordsBecomeBlueGreenRedBytesTimesEight) {
    // Each word holds three 5-bit fields. Bits 0 to 4 go to byte 2, bits 10 to 14 to byte 1 and
    // bits 20 to 24 to byte 0, each times 8. 0x01F07C1F has 31 in every field, giving 31 * 8 =
    // 248. 0x00A0280A has 10 in every field, giving 80.
    const struct {
        uint32_t word;
        TColorTriple bgr;
    } cases[] = {
        {0x01F07C1F, {248, 248, 248}}, {0x00000001, {0, 0, 8}}, {0x00100000, {8, 0, 0}},
        {0x00000400, {0, 8, 0}},       {0xFE0F83E0, {0, 0, 0}}, // bits outside the channels
        {0x00A0280A, {80, 80, 80}},
    };
    std::vector<uint32_t> words;
    for (const auto& c : cases)
        words.push_back(c.word);
    writeBytes(home / "p.klb", previewFile(words));

    TAVPicture picture = filledPicture();
    // Loading over a filled picture shows every pixel is rewritten, not only those given a word.
    ASSERT_TRUE(picture.LoadFrom192X128File(home / "p.klb"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture.Pixels()[i * 3], cases[i].bgr[0]);
        EXPECT_EQ(picture.Pixels()[i * 3 + 1], cases[i].bgr[1]);
        EXPECT_EQ(picture.Pixels()[i * 3 + 2], cases[i].bgr[2]);
    }
    EXPECT_EQ(picture.Pixels()[std::size(cases) * 3], 0); // the rest of the words are 0
    // The loader updates the statistics. The first word gives the largest value, 248, in every
    // channel.
    EXPECT_EQ(picture.Max(), (TColorTriple{248, 248, 248}));
}

TEST_F(PictureTest, ShortPreviewFileGivesAClearedPictureLongerOneLoads) {
    Bytes file = previewFile({0x01F07C1F});
    // A preview one byte short of FileSize is refused.
    file.resize(T192X128Picture::FileSize - 1);
    writeBytes(home / "short.klb", file);
    expectRefused(&TAVPicture::LoadFrom192X128File, home / "short.klb");

    // 100 extra 0xFF bytes after the preview are ignored, and the first word still gives 248.
    file.resize(T192X128Picture::FileSize + 100, 0xFF);
    writeBytes(home / "long.klb", file);
    TAVPicture picture = filledPicture();
    ASSERT_TRUE(picture.LoadFrom192X128File(home / "long.klb"));
    EXPECT_EQ(picture.Pixels()[0], 248);

    expectRefused(&TAVPicture::LoadFrom192X128File, home / "missing.klb");
}

TEST_F(PictureTest, PreviewIsCopiedOnlyIntoASlideSizedPicture) {
    T192X128Picture raw;
    // 0x1F in the first raw byte would give a non-zero pixel if any copy took place.
    raw.Data()[0] = 0x1F;
    TAVPicture other(96, 64);
    std::fill(other.Pixels().begin(), other.Pixels().end(), 7);
    // CopyToPicture returns false for a picture that is not slide-sized and leaves its pixels, all
    // 7, untouched.
    EXPECT_FALSE(raw.CopyToPicture(other));
    EXPECT_EQ(other.Pixels()[0], 7);
}

// ---- Bitmap files -----------------------------------------------------------------------------

TEST_F(PictureTest, SlideSized24BitBitmapGivesItsPixelsByteForByte) {
    const Bytes pixels = patternPixels(SlidePixelBytes, 5);
    // A 192 x 128 24-bit bitmap needs no scaling. Its rows are 576 bytes, a multiple of 4, so they
    // have no padding and are stored bottom-up in blue, green, red order like the picture.
    writeBytes(home / "slide.bmp", bitmapFile24(192, 128, pixels));
    TAVPicture picture;
    std::string error;
    ASSERT_TRUE(picture.LoadFromBitmapFile(home / "slide.bmp", &error)) << error;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.Pixels().begin()));
    EXPECT_EQ(picture.Max(), (TColorTriple{255, 255, 255}));
}

TEST_F(PictureTest, TopDownBitmapLandsTheRightWayUp) {
    const Bytes pixels = patternPixels(SlidePixelBytes, 8);
    // Row r of the expected picture is written as file row 127 - r. A negative height marks the
    // bitmap as top-down, so the loader must flip it back.
    Bytes topDown(pixels.size());
    for (int row = 0; row < 128; ++row)
        std::copy_n(pixels.begin() + row * 576, 576, topDown.begin() + (127 - row) * 576);
    Bytes file = bitmapFile24(192, 128, topDown);
    putInt32LE(file, BitmapHeightOffset, -128);
    writeBytes(home / "topdown.bmp", file);
    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromBitmapFile(home / "topdown.bmp"));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.Pixels().begin()));
}

TEST_F(PictureTest, LargerBitmapIsStretchedOverThePicture) {
    // One colour over the whole bitmap. Any scaling gives that same colour, so Min equal to Max
    // shows that no edge pixels were blended with black.
    Bytes pixels(400 * 300 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 0x20;
        pixels[i + 1] = 0x80;
        pixels[i + 2] = 0xE0;
    }
    writeBytes(home / "big.bmp", bitmapFile24(400, 300, pixels));
    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromBitmapFile(home / "big.bmp"));
    EXPECT_EQ(picture.Min(), (TColorTriple{0x20, 0x80, 0xE0}));
    EXPECT_EQ(picture.Max(), (TColorTriple{0x20, 0x80, 0xE0}));
}

// The slide keeps the colours the file stores, transparent or not, whether
// the bitmap has the slide's size or must be scaled to it.
TEST_F(PictureTest, AlphaBitmapKeepsItsStoredColoursAtEverySize) {
    // White with alpha 0 must stay 255, 255, 255. The second colour has alpha 0x40. The 96 x 64
    // case is scaled up rather than down.
    const struct {
        int32_t width, height;
        Bytes bgra;
    } cases[] = {
        {192, 128, {0xFF, 0xFF, 0xFF, 0x00}},
        {200, 150, {0xFF, 0xFF, 0xFF, 0x00}},
        {200, 150, {0x20, 0x80, 0xE0, 0x40}},
        {96, 64, {0x20, 0x80, 0xE0, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " alpha " << int(c.bgra[3]));
        writeBytes(home / "alpha.bmp", bitmapFile32WithAlpha(c.width, c.height, c.bgra));
        TAVPicture picture;
        std::string error;
        ASSERT_TRUE(picture.LoadFromBitmapFile(home / "alpha.bmp", &error)) << error;
        const TColorTriple stored{c.bgra[0], c.bgra[1], c.bgra[2]};
        EXPECT_EQ(picture.Min(), stored);
        EXPECT_EQ(picture.Max(), stored);
    }
}

TEST_F(PictureTest, HostileOrTruncatedBitmapsGiveAReasonAndAClearedPicture) {
    const Bytes good = bitmapFile24(192, 128, patternPixels(SlidePixelBytes, 2));
    // Overwrites one little-endian integer at a header offset in a copy of a good slide bitmap.
    auto with = [&](size_t offset, int32_t value) {
        Bytes b = good;
        putInt32LE(b, offset, value);
        return b;
    };
    // Keeps only the first size bytes of the good bitmap.
    auto cut = [&](size_t size) {
        return Bytes(good.begin(), good.begin() + std::ptrdiff_t(size));
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"pixel data cut short", cut(good.size() - 1)},
        {"half the pixel data", cut(good.size() / 2)},
        {"headers only", cut(BitmapPixelOffset)},
        {"file header only", cut(14)},
        {"empty", {}},
        {"absurd dimensions",
         [&] {
             // 100000 per side exceeds the side limit, and 20000 x 20000 is 400 million pixels.
             // Both must be refused before any allocation.
             Bytes b = with(BitmapWidthOffset, 100000);
             putInt32LE(b, BitmapHeightOffset, 100000);
             return b;
         }()},
        {"too many pixels",
         [&] {
             Bytes b = with(BitmapWidthOffset, 20000);
             putInt32LE(b, BitmapHeightOffset, 20000);
             return b;
         }()},
        {"most negative height", with(BitmapHeightOffset, INT32_MIN)},
        {"zero width", with(BitmapWidthOffset, 0)},
        {"zero height", with(BitmapHeightOffset, 0)},
        {"negative width", with(BitmapWidthOffset, -192)},
        {"unknown header size", with(14, 7)},
        {"zero bits a pixel",
         [&] {
             Bytes b = good;
             b[28] = 0;
             return b;
         }()},
        {"pixel offset past the end", with(10, 0x7FFFFFF0)},
        {"not a bitmap",
         [&] {
             Bytes b = good;
             b[0] = 'P';
             // Only five bytes, shorter than the 14-byte file header.
             return b;
         }()},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(home / "bad.bmp", c.bytes);
        expectRefused(&TAVPicture::LoadFromBitmapFile, home / "bad.bmp");
    }
}

// A 4 x 2 bitmap of 8-bit palette indices coded in runs: bottom row four
// pixels of colour 1, top row four of colour 0.
Bytes runLengthBitmap() {
    const Bytes palette = {10, 20, 30, 0, 200, 150, 100, 0}; // blue, green, red, unused
    const Bytes runs = {4, 1, 0, 0, 4, 0, 0, 1};             // run, end of line, run, end
    // 54 bytes are the 14-byte file header and the 40-byte info header. The palette and the run
    // data follow directly.
    Bytes file(54 + palette.size() + runs.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    putInt32LE(file, 2, int32_t(file.size()));
    putInt32LE(file, 10, int32_t(54 + palette.size()));
    putInt32LE(file, 14, 40);
    putInt32LE(file, BitmapWidthOffset, 4);
    putInt32LE(file, BitmapHeightOffset, 2);
    // One plane at offset 26 and 8 bits a pixel at offset 28.
    file[26] = 1;
    file[28] = 8;
    file[30] = 1; // run-length coded, 8 bits
    // The image size field holds the length of the run data.
    putInt32LE(file, 34, int32_t(runs.size()));
    putInt32LE(file, 46, 2); // colours used
    std::copy(palette.begin(), palette.end(), file.begin() + 54);
    std::copy(runs.begin(), runs.end(), file.begin() + 54 + std::ptrdiff_t(palette.size()));
    return file;
}

TEST_F(PictureTest, RunLengthBitmapDecodesAndATruncatedOneIsRefused) {
    writeBytes(home / "runs.bmp", runLengthBitmap());
    // The picture has the bitmap's own 4 x 2 size, so nothing is scaled and the bytes compare
    // exactly.
    TAVPicture picture(4, 2);
    std::string error;
    ASSERT_TRUE(picture.LoadFromBitmapFile(home / "runs.bmp", &error)) << error;
    // The first row held is the bottom row of colour 1, 200, 150, 100 as stored in the palette,
    // then the top row of colour 0.
    EXPECT_EQ(Bytes(picture.Pixels().begin(), picture.Pixels().end()),
              (Bytes{200, 150, 100, 200, 150, 100, 200, 150, 100, 200, 150, 100, //
                     10,  20,  30,  10,  20,  30,  10,  20,  30,  10,  20,  30}));

    Bytes cut = runLengthBitmap();
    // Dropping four bytes removes the second run and the end marker. The error names truncation,
    // and the picture is left cleared.
    cut.resize(cut.size() - 4);
    writeBytes(home / "cut.bmp", cut);
    EXPECT_FALSE(picture.LoadFromBitmapFile(home / "cut.bmp", &error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_EQ(picture.Max(), (TColorTriple{0, 0, 0}));
}

// A palette bitmap whose palette is shorter than its pixel indices reach.
// Such files exist (a writer that counts only the colours it names); the
// decoder passes the indices on unchecked, and a colour looked up past the
// palette's end is whatever memory lies there (on Qt's worker threads when
// the picture is stretched, where it crashed now and then). Pixels whose
// index has no palette entry are black.
Bytes shortPaletteBitmap(int32_t width, int32_t height, uint8_t bits, uint8_t compression,
                         const Bytes& palette, const Bytes& pixelData) {
    // The same layout as runLengthBitmap, with the size, bit depth, compression, palette and pixel
    // data as given.
    Bytes file(54 + palette.size() + pixelData.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    putInt32LE(file, 2, int32_t(file.size()));
    putInt32LE(file, 10, int32_t(54 + palette.size()));
    putInt32LE(file, 14, 40);
    putInt32LE(file, BitmapWidthOffset, width);
    putInt32LE(file, BitmapHeightOffset, height);
    file[26] = 1;
    file[28] = bits;
    file[30] = compression;
    putInt32LE(file, 34, int32_t(pixelData.size()));
    // The colours-used count is the palette's own length, so any index past it names no colour.
    putInt32LE(file, 46, int32_t(palette.size() / 4)); // colours used
    std::copy(palette.begin(), palette.end(), file.begin() + 54);
    std::copy(pixelData.begin(), pixelData.end(),
              file.begin() + 54 + std::ptrdiff_t(palette.size()));
    return file;
}

// A three-colour palette as a bitmap stores it, and its colours as the
// picture holds them.
const Bytes threeColours = {10, 20, 30, 0, 200, 150, 100, 0, 1, 2, 3, 0};
// Palette entries without their fourth byte, as the picture holds them, and black for an index
// with no entry.
const Bytes c0 = {10, 20, 30}, c1 = {200, 150, 100}, c2 = {1, 2, 3}, black = {0, 0, 0};

// Joins pixel triples into one run of bytes in the order given.
Bytes pixelRows(std::initializer_list<Bytes> pixels) {
    Bytes bytes;
    for (const Bytes& p : pixels)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

TEST_F(PictureTest, PixelIndicesPastAShortPaletteAreBlack) {
    const Bytes one = {10, 20, 30, 0};
    const Bytes& three = threeColours;
    const auto row = pixelRows;
    // Pictures four pixels wide, one or two rows high.
    const struct {
        const char* what;
        // Expected pixels bottom-up, 12 bytes for each four-pixel row. The 4-bit bytes 0x0F, 0x21
        // are read high nibble first as indices 0, 15, 2, 1. The 1-bit byte 0xA0 is 1010, indices
        // 1, 0, 1, 0 against a one-colour palette. The runs 2 of 7 and 4 of 200 name no colour.
        Bytes file, bottomUpPixels;
    } cases[] = {
        {"8-bit rows, one colour", shortPaletteBitmap(4, 1, 8, 0, one, {0, 200, 255, 0}),
         row({c0, black, black, c0})},
        {"4-bit rows, three colours", shortPaletteBitmap(4, 1, 4, 0, three, {0x0F, 0x21, 0, 0}),
         row({c0, black, c2, c1})},
        {"1-bit rows, one colour", shortPaletteBitmap(4, 1, 1, 0, one, {0xA0, 0, 0, 0}),
         row({black, c0, black, c0})},
        {"8-bit runs, three colours",
         shortPaletteBitmap(4, 2, 8, 1, three, {2, 7, 2, 1, 0, 0, 4, 200, 0, 1}),
         row({black, black, c1, c1, black, black, black, black})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(home / "short.bmp", c.file);
        // Height is the expected bytes over 12: one or two rows, matching the bitmap so nothing is
        // scaled.
        TAVPicture picture(4, int32_t(c.bottomUpPixels.size() / 12));
        std::string error;
        ASSERT_TRUE(picture.LoadFromBitmapFile(home / "short.bmp", &error)) << error;
        EXPECT_EQ(Bytes(picture.Pixels().begin(), picture.Pixels().end()), c.bottomUpPixels);
    }

    // Stretched over a slide picture: a bottom row of an unnamed colour and a
    // top row of colour 1 give a black bottom edge and a colour-1 top edge.
    writeBytes(home / "runs.bmp", shortPaletteBitmap(4, 2, 8, 1, three, {4, 7, 0, 0, 4, 1, 0, 1}));
    // Starting from 0x55 everywhere, a zero bottom row can only come from the decoded bitmap.
    TAVPicture slide = filledPicture();
    ASSERT_TRUE(slide.LoadFromBitmapFile(home / "runs.bmp"));
    const auto pixels = slide.Pixels();
    const size_t rowBytes = 192 * 3;
    // The first 576 bytes are the bottom row, taken from the run of colour 7 that has no palette
    // entry.
    EXPECT_TRUE(allZero(pixels.first(rowBytes)));
    // The last row of the slide comes from the bitmap's top row of colour 1, triple by triple.
    for (size_t i = pixels.size() - rowBytes; i < pixels.size(); i += 3)
        ASSERT_EQ(Bytes(pixels.begin() + std::ptrdiff_t(i), pixels.begin() + std::ptrdiff_t(i + 3)),
                  c1)
            << "at byte " << i;
}

TEST_F(PictureTest, PixelsTheRunsLeaveOutTakeThePalettesFirstColour) {
    const Bytes& three = threeColours;
    const auto rows = pixelRows;
    const struct {
        const char* what;
        // In "a jump ahead", 1 of 1 paints c1, then 0, 2, 2, 1 moves two right and one up to x 3
        // of the top row, 1 of 2 paints c2 there, and 0, 1 ends. Every pixel the runs skip gets
        // index 0, c0.
        Bytes runs, bottomUpPixels;
    } cases[] = {
        {"a line ends early", {2, 1, 0, 0, 4, 2, 0, 1}, rows({c1, c1, c0, c0, c2, c2, c2, c2})},
        {"the picture ends early", {2, 1, 0, 1}, rows({c1, c1, c0, c0, c0, c0, c0, c0})},
        {"a jump ahead", {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, rows({c1, c0, c0, c0, c0, c0, c0, c2})},
        {"no runs at all", {0, 1}, rows({c0, c0, c0, c0, c0, c0, c0, c0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(home / "runs.bmp", shortPaletteBitmap(4, 2, 8, 1, three, c.runs));
        // The picture has the bitmap's 4 x 2 size, so each decoded index appears unscaled.
        TAVPicture picture(4, 2);
        std::string error;
        ASSERT_TRUE(picture.LoadFromBitmapFile(home / "runs.bmp", &error)) << error;
        EXPECT_EQ(Bytes(picture.Pixels().begin(), picture.Pixels().end()), c.bottomUpPixels);
    }
}

TEST_F(PictureTest, PngUnderABitmapNameIsNotTakenForABitmap) {
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    // The file holds PNG data under a bmp name. The loader goes by the file's contents, not its
    // name, and gives "not a Windows bitmap".
    ASSERT_TRUE(png.save(QString::fromStdString((home / "green.bmp").string()), "PNG"));
    TAVPicture picture = filledPicture();
    std::string error;
    EXPECT_FALSE(picture.LoadFromBitmapFile(home / "green.bmp", &error));
    EXPECT_NE(error.find("not a Windows bitmap"), std::string::npos) << error;
    expectCleared(picture);
}

TEST_F(PictureTest, MissingBitmapOrEmptyNameGivesAClearedPicture) {
    for (const fs::path& name : {home / "none.bmp", fs::path()})
        expectRefused(&TAVPicture::LoadFromBitmapFile, name);
}

// Bitmaps written by ffmpeg, compared with ffmpeg's own decoding of the same
// file turned into bottom-up blue, green, red rows.
class FfmpegBitmapTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(toolAvailable("ffmpeg")) << "ffmpeg is installed by scripts/install-deps";
    }
    fs::path makeBitmap(const std::string& source, const std::string& pixelFormat,
                        const std::string& name) {
        // Renders one frame of a lavfi source in the given pixel format. -y overwrites an earlier
        // file, and -nostdin keeps ffmpeg from reading the terminal.
        const fs::path file = home / name;
        EXPECT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source,
                           "-frames:v", "1", "-pix_fmt", pixelFormat, file.string()}),
                  0);
        return file;
    }
    Bytes decodeBottomUp(const fs::path& bitmap, const std::string& filters = "vflip") {
        // Raw bgr24 output has no header or row padding. The default vflip turns ffmpeg's top-down
        // rows into the picture's bottom-up order; a caller can scale first.
        const fs::path raw = home / (bitmap.filename().string() + ".raw");
        EXPECT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", bitmap.string(), "-vf",
                           filters, "-f", "rawvideo", "-pix_fmt", "bgr24", raw.string()}),
                  0);
        return readBytes(raw);
    }
};

TEST_F(FfmpegBitmapTest, BitmapsOfEveryCommonDepthDecodeAsFfmpegDecodesThem) {
    // Five-bit channels are widened differently by decoders (shifted or
    // with the high bits repeated); their five bits must agree.
    const struct {
        const char* pixelFormat;
        int channelBits;
    } cases[] = {{"bgr24", 8}, {"bgra", 8}, {"pal8", 8}, {"rgb555le", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        const fs::path file = makeBitmap("testsrc=size=192x128:rate=1", c.pixelFormat,
                                         std::string("test-") + c.pixelFormat + ".bmp");
        const Bytes expected = decodeBottomUp(file);
        ASSERT_EQ(expected.size(), SlidePixelBytes);
        TAVPicture picture;
        std::string error;
        ASSERT_TRUE(picture.LoadFromBitmapFile(file, &error)) << error;
        // For 5-bit channels the shift is 3, so only the top five bits are compared: 0xF8 and 0xFF
        // both give 31.
        const int shift = 8 - c.channelBits;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), picture.Pixels().begin(),
                               [shift](uint8_t a, uint8_t b) { return a >> shift == b >> shift; }));
    }
}

TEST_F(FfmpegBitmapTest, LargerBitmapIsScaledCloseToAnAreaAverage) {
    // 768 x 512 is four times the slide size each way, so each slide pixel covers a 4 x 4 block.
    const fs::path file = makeBitmap("testsrc=size=768x512:rate=1", "bgr24", "large.bmp");
    const Bytes expected = decodeBottomUp(file, "scale=192:128:flags=area,vflip");
    ASSERT_EQ(expected.size(), SlidePixelBytes);
    TAVPicture picture;
    ASSERT_TRUE(picture.LoadFromBitmapFile(file));
    // The mean absolute difference over all 73728 bytes must stay under 6.
    int64_t difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference += std::abs(int(expected[i]) - int(picture.Pixels()[i]));
    // Scalers differ in edge handling; a flipped or shifted picture differs by far more.
    EXPECT_LT(double(difference) / double(expected.size()), 6.0);
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(PictureTest, DrawToPutsTheFirstStoredRowAtTheBottomInRedGreenBlue) {
    // One pixel wide and two high: stored row 0 is the bottom one.
    TAVPicture picture(1, 2);
    const Bytes pixels = {1, 2, 3, 4, 5, 6}; // bottom row (1,2,3), top row (4,5,6): blue first
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    QImage target(1, 2, QImage::Format_RGB32);
    target.fill(Qt::black);
    picture.DrawTo(target);
    // Target row 0 is the top, so it gets the second stored row, 4, 5, 6, with blue and red
    // swapped into 6, 5, 4.
    EXPECT_EQ(target.pixel(0, 0), qRgb(6, 5, 4));
    EXPECT_EQ(target.pixel(0, 1), qRgb(3, 2, 1));
}

TEST_F(PictureTest, DrawToStretchesOverTheWholeTarget) {
    TAVPicture picture(2, 2);
    std::fill(picture.Pixels().begin(), picture.Pixels().end(), 0);
    // Byte 2 of each triple is red.
    for (size_t i = 2; i < picture.Pixels().size(); i += 3)
        picture.Pixels()[i] = 200; // red everywhere
    QImage target(50, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    picture.DrawTo(target);
    // Both corners, the middle and the top-right corner are red, so the 2 x 2 picture covers the
    // whole 50 x 30 target.
    for (QPoint p : {QPoint(0, 0), QPoint(49, 29), QPoint(25, 15), QPoint(49, 0)})
        EXPECT_EQ(target.pixel(p), qRgb(200, 0, 0)) << p.x() << "," << p.y();
}

} // namespace
