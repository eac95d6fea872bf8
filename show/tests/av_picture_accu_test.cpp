#include "show/av_picture_accu.h"

#include "show/tests/picture_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>

using namespace show;
using namespace show::testing;

namespace {

/// A picture with every byte set to the given blue, green, red.
TAVPicture solidPicture(int32_t width, int32_t height, TColorTriple bgr) {
    TAVPicture picture(width, height);
    for (size_t i = 0; i < picture.Pixels().size(); ++i)
        picture.Pixels()[i] = bgr[i % 3];
    return picture;
}

TColorTriple byteAt(std::span<const uint8_t> bytes, const TAVPictureAccu& accu, int32_t column,
                    int32_t bottomUpRow) {
    const size_t i = (size_t(bottomUpRow) * size_t(accu.Width()) + size_t(column)) * 3;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
}

TEST(PictureAccuTest, WidthIsRoundedUpToWholeWordsOfPixels) {
    const struct {
        int32_t requested, width;
    } cases[] = {{201, 204}, {200, 200}, {1, 4}, {0, 0}, {1535, 1536}};
    for (const auto& c : cases) {
        TAVPictureAccu accu(c.requested, 7);
        EXPECT_EQ(accu.Width(), c.width) << c.requested;
        EXPECT_EQ(accu.Height(), 7);
    }
}

TEST(PictureAccuTest, ClearSetsTheRoundingBiasEverywhere) {
    TAVPictureAccu accu(5, 3);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < accu.Width(); ++column)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(accu.Sum(column, row, c), 0x7FFFu);
}

TEST(PictureAccuTest, OnePictureAtFullBrightnessComesBackExactly) {
    TAVPicture picture;
    const Bytes pixels = patternPixels(picture.Pixels().size(), 11);
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    TAVPictureAccu accu(192, 128);
    accu.AddPicture(0, 0, 1000, picture);
    const auto bytes = accu.Normalise();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.begin()));
}

TEST(PictureAccuTest, HalfBrightnessRoundsAnExactHalfDown) {
    TAVPictureAccu accu(4, 1);
    accu.AddPicture(0, 0, 500, solidPicture(4, 1, {255, 254, 1}));
    EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFFFu); // 255 x 32,768 + 0x7FFF: 127.5
    const auto bytes = accu.Normalise();
    EXPECT_EQ(byteAt(bytes, accu, 0, 0), (TColorTriple{127, 127, 0}));
}

TEST(PictureAccuTest, OverbrightFrameIsDimmedByOneFactorKeepingTheBalance) {
    TAVPictureAccu accu(8, 2);
    const TAVPicture picture = solidPicture(4, 1, {50, 100, 200});
    accu.AddPicture(0, 0, 1000, picture);
    accu.AddPicture(0, 0, 1000, picture);
    EXPECT_EQ(accu.Sum(0, 1, 2), 0x1907FFFu);
    EXPECT_EQ(accu.Sum(0, 1, 1), 0xC87FFFu);
    const auto bytes = accu.Normalise();
    // red 0x1907FFF x 256 div 0x19080FF, green 0xC87FFF x 256 div 0x19080FF, blue likewise
    EXPECT_EQ(byteAt(bytes, accu, 0, 1), (TColorTriple{64, 128, 255}));
    EXPECT_EQ(byteAt(bytes, accu, 3, 1), (TColorTriple{64, 128, 255}));
    EXPECT_EQ(byteAt(bytes, accu, 4, 1), (TColorTriple{0, 0, 0})); // only the bias there
    EXPECT_EQ(byteAt(bytes, accu, 0, 0), (TColorTriple{0, 0, 0}));
}

TEST(PictureAccuTest, BrightnessGivesTheWeightAndIsClampedToPerMille) {
    const struct {
        int32_t brightness;
        uint64_t weight;
    } cases[] = {{1000, 65536}, {0, 0},        {1, 65},        {999, 65470},      {500, 32768},
                 {-5, 0},       {5000, 65536}, {INT32_MIN, 0}, {INT32_MAX, 65536}};
    for (const auto& c : cases) {
        TAVPictureAccu accu(4, 1);
        accu.AddPicture(0, 0, c.brightness, solidPicture(1, 1, {1, 2, 3}));
        EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFF + c.weight) << c.brightness;
        EXPECT_EQ(accu.Sum(0, 0, 2), 0x7FFF + 3 * c.weight) << c.brightness;
    }
}

// Where each picture pixel should land: top-left corner at (x, y) counted
// from the top, clipped at every edge.
struct Placement {
    const char* what;
    int32_t accuWidth, accuHeight, pictureWidth, pictureHeight, x, y;
};

class PictureAccuPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(PictureAccuPlacement, OnlyThePartInsideLandsWhereItsCornerSays) {
    const Placement p = GetParam();
    TAVPicture picture(p.pictureWidth, p.pictureHeight);
    // Every pixel's blue byte names it: 1 + column + 8 x top-down row.
    for (int32_t row = 0; row < p.pictureHeight; ++row)
        for (int32_t column = 0; column < p.pictureWidth; ++column)
            picture.Pixels()[size_t(((p.pictureHeight - 1 - row) * p.pictureWidth + column) * 3)] =
                uint8_t(1 + column + 8 * row);
    TAVPictureAccu accu(p.accuWidth, p.accuHeight);
    accu.AddPicture(p.x, p.y, 1000, picture);
    const auto bytes = accu.Normalise();
    for (int32_t row = 0; row < accu.Height(); ++row) {
        for (int32_t column = 0; column < accu.Width(); ++column) {
            const int64_t pictureColumn = int64_t(column) - p.x, pictureRow = int64_t(row) - p.y;
            const bool inside = pictureColumn >= 0 && pictureColumn < p.pictureWidth &&
                                pictureRow >= 0 && pictureRow < p.pictureHeight;
            const uint8_t expected = inside ? uint8_t(1 + pictureColumn + 8 * pictureRow) : 0;
            EXPECT_EQ(byteAt(bytes, accu, column, accu.Height() - 1 - row)[0], expected)
                << "column " << column << " row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PictureAccuPlacement,
    ::testing::Values(Placement{"inside", 8, 6, 3, 2, 2, 1},
                      Placement{"top-left corner", 8, 6, 3, 2, 0, 0},
                      Placement{"partly past the right edge", 8, 4, 4, 2, 6, 1},
                      Placement{"into the rounded-up columns", 6, 4, 4, 2, 5, 0},
                      Placement{"partly past the bottom edge", 8, 4, 3, 3, 1, 2},
                      Placement{"past right and bottom", 8, 4, 4, 4, 6, 2},
                      Placement{"partly past the left edge", 8, 4, 4, 2, -2, 1},
                      Placement{"partly past the top edge", 8, 4, 3, 3, 1, -2},
                      Placement{"at y = height", 8, 4, 3, 2, 0, 4},
                      Placement{"at x = width", 8, 4, 3, 2, 8, 0},
                      Placement{"far outside", 8, 4, 3, 2, INT32_MAX, INT32_MIN},
                      Placement{"larger than the accumulator", 4, 2, 6, 5, -1, -2}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(PictureAccuTest, ManyOverlappingPicturesNeverWrapTheSums) {
    // Each full-strength picture of 255 adds 0xFF0000; 32-bit sums would
    // wrap after 257 of them and show garbage instead of a dimmed white.
    for (int count : {257, 258, 300}) {
        TAVPictureAccu accu(4, 1);
        const TAVPicture white = solidPicture(4, 1, {255, 255, 128});
        for (int i = 0; i < count; ++i)
            accu.AddPicture(0, 0, 1000, white);
        EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFu + uint64_t(count) * 255 * 65536) << count;
        const auto bytes = accu.Normalise();
        EXPECT_EQ(byteAt(bytes, accu, 0, 0), (TColorTriple{255, 255, 128})) << count;
    }
}

TEST(PictureAccuTest, WideSumsEndWithClear) {
    TAVPictureAccu accu(4, 1);
    const TAVPicture white = solidPicture(4, 1, {255, 255, 255});
    for (int i = 0; i < 300; ++i)
        accu.AddPicture(0, 0, 1000, white);
    accu.Clear();
    EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFu);
    accu.AddPicture(0, 0, 500, white);
    EXPECT_EQ(byteAt(accu.Normalise(), accu, 0, 0), (TColorTriple{127, 127, 127}));
}

TEST(PictureAccuTest, DimmedBytesAreExactlyTheQuotientOfEverySum) {
    // Random pictures at random brightness, enough of them to pass 255 and,
    // in the second round, to need wide sums.
    std::mt19937 random(7);
    for (int pictures : {20, 600}) {
        TAVPictureAccu accu(24, 9);
        for (int p = 0; p < pictures; ++p) {
            TAVPicture picture(int32_t(random() % 20 + 1), int32_t(random() % 9 + 1));
            for (uint8_t& b : picture.Pixels())
                b = uint8_t(random());
            accu.AddPicture(int32_t(random() % 24) - 4, int32_t(random() % 9) - 2,
                            int32_t(random() % 1001), picture);
        }
        uint64_t max = 0;
        for (int32_t row = 0; row < accu.Height(); ++row)
            for (int32_t column = 0; column < accu.Width(); ++column)
                for (int c = 0; c < 3; ++c)
                    max = std::max(max, accu.Sum(column, row, c));
        ASSERT_GT(max, 0xFFFFFFu) << pictures;
        const auto bytes = accu.Normalise();
        for (int32_t row = 0; row < accu.Height(); ++row)
            for (int32_t column = 0; column < accu.Width(); ++column)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(bytes[size_t((row * accu.Width() + column) * 3 + c)],
                              accu.Sum(column, row, c) * 256 / (max + 256))
                        << pictures << ": " << column << "," << row << "," << c;
    }
}

TEST(PictureAccuTest, SetSizeReportsAChangeAndClears) {
    TAVPictureAccu accu(8, 2);
    accu.AddPicture(0, 0, 1000, solidPicture(8, 2, {9, 9, 9}));
    EXPECT_FALSE(accu.SetSize(7, 2)); // rounds to the same width
    EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFu + 9 * 65536);
    EXPECT_TRUE(accu.SetSize(16, 1)); // same pixel count, new shape
    EXPECT_EQ(accu.Width(), 16);
    EXPECT_EQ(accu.Sum(15, 0, 2), 0x7FFFu);
    EXPECT_TRUE(accu.SetSize(3, 3));
    EXPECT_EQ(accu.Width(), 4);
    EXPECT_EQ(accu.Sum(3, 2, 2), 0x7FFFu);
    EXPECT_THROW(accu.SetSize(-4, 3), std::length_error);
    EXPECT_THROW(TAVPictureAccu(MaxPictureSide, MaxPictureSide), std::length_error);
}

TEST(PictureAccuTest, DrawToShowsTheNormalisedFrameTheRightWayUp) {
    TAVPictureAccu accu(4, 2);
    TAVPicture picture(1, 2);
    const Bytes pixels = {10, 20, 30, 40, 50, 60}; // bottom (10,20,30), top (40,50,60)
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    accu.AddPicture(1, 0, 1000, picture);
    QImage target(4, 2, QImage::Format_RGB32);
    target.fill(Qt::white);
    accu.DrawTo(target);
    EXPECT_EQ(target.pixel(1, 0), qRgb(60, 50, 40));
    EXPECT_EQ(target.pixel(1, 1), qRgb(30, 20, 10));
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(accu.Bitmap().pixel(1, 0), qRgb(60, 50, 40));
}

} // namespace
