/*
 * Tests the picture accumulator, whose per-channel sums start at the 0x7FFF rounding bias and grow
 * by weight x byte for each picture, wide enough to pass 32 bits. Normalising takes each sum's
 * integer part (sum >> 16) or, when the largest sum passes 0xFFFFFF, dims every sum by one factor,
 * sum x 256 / (largest + 256). The first tests pin width rounding, weights, clipping at every edge
 * and wide sums on the AddPicture and Normalise path; the band tests check MixTo, with one and
 * with several workers, against formulaMix, which recomputes the formula on its own. Pictures and
 * sums use bottom-up rows, screen images top-down.
 */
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
    // Bytes cycle blue, green, red, so every pixel gets the same triple.
    TAVPicture picture(width, height);
    for (size_t i = 0; i < picture.Pixels().size(); ++i)
        picture.Pixels()[i] = bgr[i % 3];
    return picture;
}

TColorTriple byteAt(std::span<const uint8_t> bytes, const TAVPictureAccu& accu, int32_t column,
                    int32_t bottomUpRow) {
    // Normalised bytes lie by bottom-up row over the rounded width: column 3 of row 1 in an 8-wide
    // accumulator starts at byte (8 + 3) x 3 = 33.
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

// 0x7FFF is just under half of one step of 65536, so an exact half rounds down, as the next test
// shows.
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
    // Brightness 1000 weighs 65536, so each sum is 0x7FFF + byte x 65536 and the integer part
    // gives the byte back.
    accu.AddPicture(0, 0, 1000, picture);
    const auto bytes = accu.Normalise();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.begin()));
}

TEST(PictureAccuTest, HalfBrightnessRoundsAnExactHalfDown) {
    TAVPictureAccu accu(4, 1);
    accu.AddPicture(0, 0, 500, solidPicture(4, 1, {255, 254, 1}));
    // The other two: 254 x 32,768 + 0x7FFF gives 127, and 1 x 32,768 + 0x7FFF = 0xFFFF gives 0.
    EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFFFu); // 255 x 32,768 + 0x7FFF: 127.5
    const auto bytes = accu.Normalise();
    EXPECT_EQ(byteAt(bytes, accu, 0, 0), (TColorTriple{127, 127, 0}));
}

TEST(PictureAccuTest, OverbrightFrameIsDimmedByOneFactorKeepingTheBalance) {
    TAVPictureAccu accu(8, 2);
    const TAVPicture picture = solidPicture(4, 1, {50, 100, 200});
    // (0, 0) is the top-left pixel, which in this two-row accumulator is bottom-up row 1, the row
    // Sum and byteAt read below.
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
    // Weight = clamped brightness x 65536 / 1000, truncated: 1 gives 65, 999 gives 65,470; values
    // below 0 and above 1000 act as 0 and 1000.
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
    // x and y place the picture's top-left pixel, in accumulator pixels counted from the top.
    int32_t accuWidth, accuHeight, pictureWidth, pictureHeight, x, y;
};

class PictureAccuPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(PictureAccuPlacement, OnlyThePartInsideLandsWhereItsCornerSays) {
    const Placement p = GetParam();
    // Stored rows run bottom-up, so top-down row r is stored row Height - 1 - r in the loop below.
    TAVPicture picture(p.pictureWidth, p.pictureHeight);
    // Every pixel's blue byte names it: 1 + column + 8 x top-down row.
    for (int32_t row = 0; row < p.pictureHeight; ++row)
        for (int32_t column = 0; column < p.pictureWidth; ++column)
            picture.Pixels()[size_t(((p.pictureHeight - 1 - row) * p.pictureWidth + column) * 3)] =
                uint8_t(1 + column + 8 * row);
    // Codes reach 1 + 5 + 8 x 4 = 38 for the largest picture, and 0 marks a pixel no picture
    // covers, since the bias alone normalises to 0.
    TAVPictureAccu accu(p.accuWidth, p.accuHeight);
    accu.AddPicture(p.x, p.y, 1000, picture);
    const auto bytes = accu.Normalise();
    for (int32_t row = 0; row < accu.Height(); ++row) {
        for (int32_t column = 0; column < accu.Width(); ++column) {
            // 64-bit differences keep x = INT32_MAX and y = INT32_MIN from overflowing.
            const int64_t pictureColumn = int64_t(column) - p.x, pictureRow = int64_t(row) - p.y;
            const bool inside = pictureColumn >= 0 && pictureColumn < p.pictureWidth &&
                                pictureRow >= 0 && pictureRow < p.pictureHeight;
            const uint8_t expected = inside ? uint8_t(1 + pictureColumn + 8 * pictureRow) : 0;
            // byteAt counts rows bottom-up, so the top-down row is flipped.
            EXPECT_EQ(byteAt(bytes, accu, column, accu.Height() - 1 - row)[0], expected)
                << "column " << column << " row " << row;
        }
    }
}

// In the rounded-up case width 6 becomes 8, so a 4-wide picture at x = 5 fills columns 5 to 7 and
// loses only column 8.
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
        // Test names may hold only letters, digits and underscores.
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
        // After the dim, the 255 channels stay 255 and 128 keeps its share of the largest sum.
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
    // Clear drops the wide sums back to the bias, so half brightness gives 127 again.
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
            // Corners from -4 to 19 and -2 to 6, so many pictures hang over an edge; brightness 0
            // to 1000.
            accu.AddPicture(int32_t(random() % 24) - 4, int32_t(random() % 9) - 2,
                            int32_t(random() % 1001), picture);
        }
        uint64_t max = 0;
        for (int32_t row = 0; row < accu.Height(); ++row)
            for (int32_t column = 0; column < accu.Width(); ++column)
                for (int c = 0; c < 3; ++c)
                    max = std::max(max, accu.Sum(column, row, c));
        // The largest sum must pass 0xFFFFFF, so every byte below comes from the dim formula.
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
    // SetSize reports whether the rounded shape changed; an unchanged shape keeps the sums, a new
    // one leaves only the bias.
    EXPECT_FALSE(accu.SetSize(7, 2)); // rounds to the same width
    EXPECT_EQ(accu.Sum(0, 0, 0), 0x7FFFu + 9 * 65536);
    EXPECT_TRUE(accu.SetSize(16, 1)); // same pixel count, new shape
    EXPECT_EQ(accu.Width(), 16);
    EXPECT_EQ(accu.Sum(15, 0, 2), 0x7FFFu);
    EXPECT_TRUE(accu.SetSize(3, 3));
    EXPECT_EQ(accu.Width(), 4);
    EXPECT_EQ(accu.Sum(3, 2, 2), 0x7FFFu);
    EXPECT_THROW(accu.SetSize(-4, 3), std::length_error);
    // Negative sides, and MaxPictureSide on both axes, are refused with length_error.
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
    // Bytes are blue, green, red and rows bottom-up, so the stored top pixel (40, 50, 60) is red
    // 60 at image row 0; column 0 holds only the bias and turns the white fill black.
    EXPECT_EQ(target.pixel(1, 0), qRgb(60, 50, 40));
    EXPECT_EQ(target.pixel(1, 1), qRgb(30, 20, 10));
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(accu.Bitmap().pixel(1, 0), qRgb(60, 50, 40));
}

// ---- The mix in bands -----------------------------------------------------------

/// The bytes of a mix by the formula alone, independent of the accumulator:
/// 64-bit sums of bias + weight x byte over every picture covering a pixel,
/// then the integer part, or sum x 256 div (largest + 256) when the largest
/// sum passes 0xFFFFFF. Top-down rows, like the screen bitmap.
Bytes formulaMix(int32_t width, int32_t height, std::span<const TPicturePlacement> placements) {
    std::vector<uint64_t> sums(size_t(width) * size_t(height) * 3, 0x7FFF);
    for (const TPicturePlacement& p : placements) {
        // The same weight as the accumulator: brightness clamped to 0..1000, then x 65536 / 1000.
        const uint64_t weight = uint64_t(std::clamp(p.Brightness, 0, 1000)) * 65536 / 1000;
        const TAVPicture& picture = *p.Picture;
        for (int32_t row = 0; row < picture.Height(); ++row) {
            for (int32_t column = 0; column < picture.Width(); ++column) {
                // 64-bit positions, so corners near the int32 limits cannot overflow.
                const int64_t x = int64_t(p.X) + column, y = int64_t(p.Y) + row;
                if (x < 0 || x >= width || y < 0 || y >= height)
                    continue;
                // Source rows are stored bottom-up.
                const size_t from =
                    (size_t(picture.Height() - 1 - row) * picture.Width() + size_t(column)) * 3;
                for (int c = 0; c < 3; ++c)
                    sums[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] +=
                        weight * picture.Pixels()[from + size_t(c)];
            }
        }
    }
    const uint64_t largest = *std::max_element(sums.begin(), sums.end());
    Bytes bytes(sums.size());
    for (size_t i = 0; i < sums.size(); ++i)
        bytes[i] = uint8_t(largest <= 0xFFFFFF ? sums[i] >> 16 : sums[i] * 256 / (largest + 256));
    return bytes;
}

// Only width x 3 bytes per scan line, leaving out the padding Qt adds to reach a multiple of 4
// bytes.
Bytes imageBytes(const QImage& image) {
    Bytes bytes;
    for (int row = 0; row < image.height(); ++row)
        bytes.insert(bytes.end(), image.constScanLine(row),
                     image.constScanLine(row) + size_t(image.width()) * 3);
    return bytes;
}

// Random scenes, some too bright, some with enough pictures for 64-bit sums,
// mixed in bands by one and by several threads into a screen bitmap: every
// byte is the formula's.
TEST(PictureAccuBands, MixedBytesAreTheFormulasForRandomScenes) {
    std::mt19937 random(2024);
    const int sceneSizes[] = {1, 3, 16, 40, 300};
    for (int round = 0; round < 40; ++round) {
        // Widths 4 to 304 in steps of 4, so the accumulator's rounded width equals the screen's.
        const int32_t width = int32_t(random() % 300 + 1) / 4 * 4 + 4;
        const int32_t height = int32_t(random() % 200 + 1);
        const int count = sceneSizes[round % 5];
        std::vector<TAVPicture> pictures;
        // Reserved so that emplace_back never reallocates: the scene holds pointers to
        // pictures.back().
        pictures.reserve(size_t(count));
        std::vector<TPicturePlacement> scene;
        for (int p = 0; p < count; ++p) {
            pictures.emplace_back(int32_t(random() % 120 + 1), int32_t(random() % 90 + 1));
            for (uint8_t& b : pictures.back().Pixels())
                b = uint8_t(random());
            const int32_t brightness =
                round % 3 == 0 ? 1000 : int32_t(random() % 1300) - 150; // clamped too
            // Corners reach 30 pixels past every edge.
            scene.push_back({int32_t(random() % uint32_t(width + 60)) - 30,
                             int32_t(random() % uint32_t(height + 60)) - 30, brightness,
                             &pictures.back()});
        }
        const Bytes expected = formulaMix(width, height, scene);
        for (int workers : {1, 4}) {
            TAVPictureAccu accu(width, height);
            QImage screen(width, height, QImage::Format_BGR888);
            // A green fill shows any byte MixTo leaves unwritten.
            screen.fill(Qt::green);
            accu.MixTo(scene, screen, workers);
            ASSERT_EQ(imageBytes(screen), expected)
                << "round " << round << ", " << count << " pictures on " << width << " x " << height
                << ", " << workers << " workers";
        }
    }
}

// One accumulator through a fade and back: each mix starts from the last
// one's brightest place, which stays put for some steps and moves for
// others; the bytes are the formula's either way.
TEST(PictureAccuBands, ASequenceOfScenesStartingFromTheLastPeakGivesTheFormulasBytes) {
    std::mt19937 random(99);
    std::vector<TAVPicture> pictures;
    pictures.reserve(6);
    for (int p = 0; p < 6; ++p) {
        pictures.emplace_back(90, 60);
        for (uint8_t& b : pictures.back().Pixels())
            b = uint8_t(random());
    }
    std::vector<TPicturePlacement> scene;
    for (int p = 0; p < 6; ++p)
        scene.push_back({p % 3 * 40, p / 3 * 30, 900, &pictures[size_t(p)]});
    TAVPictureAccu accu(170, 90);
    QImage screen(accu.Width(), accu.Height(), QImage::Format_BGR888);
    int moves = 0;
    for (int step = 0; step < 40; ++step) {
        if (step % 4 != 3) // every fourth step the scene stays as it was
            scene[size_t(random() % 6)].Brightness = int32_t(random() % 1001);
        // Peaks before and after each mix tell whether the brightest place moved.
        const std::vector<TAVPictureAccu::TPeak> before = accu.Peaks();
        accu.MixTo(scene, screen, step % 2 ? 4 : 1);
        ASSERT_EQ(imageBytes(screen), formulaMix(accu.Width(), accu.Height(), scene))
            << "step " << step;
        moves += before != accu.Peaks();
    }
    // Both outcomes must occur, so the staying case and the moving case are each covered.
    EXPECT_GT(moves, 3) << "the brightest place never moved";
    EXPECT_LT(moves, 40) << "the brightest place never stayed";
}

TEST(PictureAccuBands, ALargeFrameSplitsIntoBandsForEveryWorker) {
    // Bands of a quarter megabyte: 3072 pixels a row make seven rows a band.
    std::vector<TAVPicture> pictures;
    pictures.reserve(3);
    std::vector<TPicturePlacement> scene;
    for (int p = 0; p < 3; ++p) {
        pictures.emplace_back(1536, 1024);
        const Bytes pixels = patternPixels(pictures.back().Pixels().size(), uint8_t(p * 50));
        std::copy(pixels.begin(), pixels.end(), pictures.back().Pixels().begin());
        // Corners at (0, 0), (700, 300) and (1400, 600), so the pictures overlap and the last one
        // runs past the bottom edge; the middle one is at full brightness.
        scene.push_back({p * 700, p * 300, p == 1 ? 1000 : 700, &pictures.back()});
    }
    TAVPictureAccu accu(3072, 1400);
    QImage screen(3072, 1400, QImage::Format_BGR888);
    accu.MixTo(scene, screen, 4);
    EXPECT_EQ(imageBytes(screen), formulaMix(3072, 1400, scene));
}

TEST(PictureAccuBands, TheTableCasesComeOutOfTheBandsAlike) {
    const TAVPicture white = solidPicture(4, 1, {255, 254, 1});
    const TAVPicture warm = solidPicture(4, 1, {50, 100, 200});
    const struct {
        const char* what;
        std::vector<TPicturePlacement> scene;
        TColorTriple first;
    } cases[] = {
        {"half brightness rounds an exact half down", {{0, 0, 500, &white}}, {127, 127, 0}},
        {"full brightness comes back exactly", {{0, 0, 1000, &white}}, {255, 254, 1}},
        {"an overbright pair dims by one factor",
         {{0, 0, 1000, &warm}, {0, 0, 1000, &warm}},
         {64, 128, 255}},
        {"no pictures: black", {}, {0, 0, 0}},
        {"a null picture is skipped", {{0, 0, 1000, nullptr}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TAVPictureAccu accu(4, 1);
        QImage screen(4, 1, QImage::Format_BGR888);
        // MixTo with its default worker count must give the same first pixel as the direct path's
        // tests above.
        accu.MixTo(c.scene, screen);
        const Bytes bytes = imageBytes(screen);
        EXPECT_EQ((TColorTriple{bytes[0], bytes[1], bytes[2]}), c.first) << c.what;
    }
}

TEST(PictureAccuBands, AnotherTargetIsDrawnAsDrawToDrawsIt) {
    TAVPicture picture(6, 3);
    const Bytes pixels = patternPixels(picture.Pixels().size(), 3);
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    TAVPictureAccu mixed(6, 3), drawn(6, 3); // 8 wide: stretched into 6
    QImage byMix(6, 3, QImage::Format_RGB32), byDraw(6, 3, QImage::Format_RGB32);
    const TPicturePlacement scene[] = {{1, 0, 800, &picture}};
    // An RGB32 target is not the screen format; MixTo's result must still equal the DrawTo image
    // pixel for pixel.
    mixed.MixTo(scene, byMix);
    drawn.AddPicture(1, 0, 800, picture);
    drawn.DrawTo(byDraw);
    EXPECT_EQ(byMix, byDraw);
    EXPECT_EQ(mixed.Sum(0, 0, 0), 0x7FFFu) << "the sums are not kept";
}

} // namespace
