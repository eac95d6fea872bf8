// The thumbnail cache's pixels: a slide's picture file reaches its cell and
// the rectangle drawn, a hit draws without reading the file, Invalidate makes
// the next draw read it again, and a disabled cache or a slide without a
// picture draws nothing.
#include "show/ui/dia_cache.h"

#include "engine/mm_dib_canvas.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/qt_color.h"
#include "platform/paths.h"
#include "show/av_picture.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>

namespace show {
namespace {

/// A slide whose picture file is one colour (blue, green, red bytes).
TDiaRef slideInColour(uint8_t b, uint8_t g, uint8_t r) {
    // Each pixel is three bytes in blue, green, red order. The file is saved under the slide's new
    // picture name, where the cache looks for it.
    auto dia = std::make_shared<TDia>();
    TAVPicture picture;
    for (std::size_t i = 0; i < picture.Pixels().size(); i += 3) {
        picture.Pixels()[i] = b;
        picture.Pixels()[i + 1] = g;
        picture.Pixels()[i + 2] = r;
    }
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(picture.SaveToFile(dia->NewPictureFileName()));
    return dia;
}

// The canvas is filled white so that any pixel the cache leaves alone reads as white.
QImage canvasImage() {
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(DiaCache, AThumbnailShowsThePicturesColourAndIsCachedUntilInvalidated) {
    TDiaCache cache(true);
    // The test expects the Pictures and Sound folders under the user data folder to exist once the
    // cache is constructed.
    EXPECT_TRUE(std::filesystem::is_directory(platform::userDataDir() / "Pictures"));
    EXPECT_TRUE(std::filesystem::is_directory(platform::userDataDir() / "Sound"));
    TDiaRef dia = slideInColour(0x10, 0x80, 0xF0);
    QImage image = canvasImage();
    {
        // The painter lives in its own scope so it has finished painting before the pixels are
        // read.
        QPainter painter(&image);
        ASSERT_TRUE(cache.DrawThumb(dia.get(), painter, QRect(10, 10, 48, 32)));
    }
    // qRgb takes red, green, blue, so the bytes stored as 0x10, 0x80, 0xF0 read back as qRgb(0xF0,
    // 0x80, 0x10).
    EXPECT_EQ(image.pixel(30, 25), qRgb(0xF0, 0x80, 0x10));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0xFF, 0xFF, 0xFF)) << "nothing outside the rectangle";
    // The first slide cached takes cell 0.
    EXPECT_EQ(cache.Cells().Find(dia->ID), 0);

    // A hit does not read the file: a changed picture shows only after
    // Invalidate.
    TAVPicture black;
    ASSERT_TRUE(black.SaveToFile(dia->NewPictureFileName()));
    image = canvasImage();
    {
        QPainter painter(&image);
        ASSERT_TRUE(cache.DrawThumb(dia.get(), painter, QRect(0, 0, 96, 64)));
    }
    // Still the old colour: this draw is a cache hit, even at a different size.
    EXPECT_EQ(image.pixel(50, 30), qRgb(0xF0, 0x80, 0x10));
    cache.Invalidate(dia->ID);
    {
        QPainter painter(&image);
        ASSERT_TRUE(cache.DrawThumb(dia.get(), painter, QRect(0, 0, 96, 64)));
    }
    // After Invalidate, the next draw reads the file again.
    EXPECT_EQ(image.pixel(50, 30), qRgb(0, 0, 0));
}

TEST(DiaCache, ThumbnailsReachASlideLanesCanvas) {
    TDiaCache cache(true);
    TDiaRef dia = slideInColour(0x00, 0x00, 0xC0);
    engine::TMMDIBCanvas canvas;
    // A 24-bit canvas drawn through the engine's painter instead of a QPainter.
    canvas.SetBitsPerPixel(24);
    canvas.SetSize(80, 50);
    engine::TDIBDrawingScope drawing(canvas);
    canvas.SetDrawColorRGB(engine::clWhite);
    canvas.DIBFillRect({0, 0, 80, 50});
    engine::TMMCanvasPainter painter(canvas);
    ASSERT_TRUE(cache.DrawThumb(dia.get(), painter, engine::TRect{16, 13, 64, 45}));
    // DIBGetPixel returns a colour reference with red in the low byte, so pure red 0xC0 reads as
    // 0x0000C0.
    EXPECT_EQ(canvas.DIBGetPixel(40, 30), int64_t{0x0000C0}) << "red as a colour reference";
    EXPECT_EQ(canvas.DIBGetPixel(10, 30), int64_t{0xFFFFFF});
}

TEST(DiaCache, NothingIsDrawnWithoutAPictureOrWhenDisabled) {
    TDiaCache cache(true);
    TDia noPicture;
    QImage image = canvasImage();
    QPainter painter(&image);
    // A slide without a picture file, and a null slide, both draw nothing and return false.
    EXPECT_FALSE(cache.DrawThumb(&noPicture, painter, QRect(0, 0, 48, 32)));
    EXPECT_FALSE(cache.DrawThumb(nullptr, painter, QRect(0, 0, 48, 32)));
    // A counter of 0 shows that neither call touched the cells.
    EXPECT_EQ(cache.Cells().Counter(), 0) << "the cache is unchanged";
    EXPECT_EQ(image.pixel(10, 10), qRgb(0xFF, 0xFF, 0xFF));

    TDiaRef dia = slideInColour(0x20, 0x20, 0x20);
    // DrawPicture draws the whole picture straight from the file.
    EXPECT_TRUE(cache.DrawPicture(dia.get(), painter, QRect(0, 0, 96, 64)));
    EXPECT_EQ(image.pixel(50, 30), qRgb(0x20, 0x20, 0x20));

    // ThumbnailsEnabled gives false for 8 and true for 16.
    TDiaCache disabled(ThumbnailsEnabled(8));
    EXPECT_FALSE(disabled.Enabled());
    EXPECT_TRUE(ThumbnailsEnabled(16));
    EXPECT_FALSE(disabled.DrawThumb(dia.get(), painter, QRect(0, 0, 48, 32)));
    EXPECT_FALSE(disabled.DrawPicture(dia.get(), painter, QRect(0, 0, 20, 20)));
    // A disabled DrawPicture still returns false, but it fills the rectangle with the button face
    // colour.
    EXPECT_EQ(image.pixel(10, 10), engine::toQColor(engine::clBtnFace).rgb())
        << "the picture's place is filled with the button face";
}

// An unreadable file still counts as a picture: it draws black, returns true, and is cached in
// cell 0.
TEST(DiaCache, AnUnreadablePictureGivesABlackThumbnailThatIsCached) {
    TDiaCache cache(true);
    auto dia = std::make_shared<TDia>();
    {
        // The picture folder may not exist yet, so it is created before the file is written.
        std::filesystem::create_directories(dia->NewPictureFileName().parent_path());
        std::FILE* f = std::fopen(dia->NewPictureFileName().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    QImage image = canvasImage();
    QPainter painter(&image);
    EXPECT_TRUE(cache.DrawThumb(dia.get(), painter, QRect(0, 0, 48, 32)));
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(cache.Cells().Find(dia->ID), 0);
}

} // namespace
} // namespace show
