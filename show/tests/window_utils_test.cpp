/*
 * Tests for the window helpers. They check saving and restoring a widget's placement through an
 * INI file and the registry, fitting rectangles to the primary screen, and toggling drag frames.
 * They also check bitmap info headers, centred text and frame outlines drawn into images, and the
 * show cursor slots. The placement tests share a fixture that gives each test a fresh home folder,
 * so the INI files they create start out absent. The drawing tests paint black on white RGB32
 * images and judge the result by the box or set of non-white pixels.
 */
#include "show/ui/show_cursors.h"
#include "show/ui/window_utils.h"

#include "engine/ui/screen_frames.h"
#include "platform/registry.h"
#include "platform/testing/test_home.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace show;
namespace fs = std::filesystem;

namespace {

class PlacementTest : public ::testing::Test {
protected:
    // SetUp runs before every test of the fixture, so each test writes its INI file under its own
    // new home path.
    void SetUp() override { home = platform::testsupport::useFreshHome(); }
    // The key both registry writers and loaders use under HKEY_CURRENT_USER; one test writes
    // single values to it directly.
    const char* key = "Software\\Velmark\\Kaleon\\5.0\\Layout\\Cutter";
    fs::path home;
};

TEST_F(PlacementTest, PlacementRoundTripsThroughIniAndRegistry) {
    QWidget source;
    source.move(30, 40);
    source.resize(300, 200);
    // The widget must be shown so that the saved Visible value is "1" and both loaded widgets come
    // back visible.
    source.show();
    platform::IniFile ini(home / "p.cfg");
    SavePlacementToIni("Cutter", &source, ini);
    SavePlacementToRegistry(&source, key);
    // Values are read back as strings; an absent key yields the empty default and fails the
    // comparison.
    EXPECT_EQ(ini.readString("Cutter", "Valid", ""), "1");
    EXPECT_EQ(ini.readString("Cutter", "Visible", ""), "1");
    EXPECT_EQ(ini.readString("Cutter", "Width", ""), "300");

    QWidget fromIni, fromRegistry;
    LoadPlacementFromIni("Cutter", &fromIni, ini);
    LoadPlacementFromRegistry(&fromRegistry, key);
    // Both loaders must agree: visible, at (30, 40), 300 x 200.
    for (QWidget* w : {&fromIni, &fromRegistry}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->pos(), QPoint(30, 40));
        EXPECT_EQ(w->size(), QSize(300, 200));
    }
}

TEST_F(PlacementTest, HiddenPlacementHidesTheWindowAndStillTakesItsBounds) {
    platform::IniFile ini(home / "h.cfg");
    ini.writeInteger("Tray", "Valid", 1);
    ini.writeInteger("Tray", "Visible", 0);
    // Only Left and Width are written, so Top and Height keep the widget's 80 and 90, giving (5,
    // 80) and 250 x 90.
    ini.writeInteger("Tray", "Left", 5);
    ini.writeInteger("Tray", "Width", 250);
    QWidget w;
    w.move(70, 80);
    w.resize(120, 90);
    w.show();
    LoadPlacementFromIni("Tray", &w, ini);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.pos(), QPoint(5, 80)) << "missing keys keep the window's own values";
    EXPECT_EQ(w.size(), QSize(250, 90));

    // Only Valid is written. The widget r was never shown and stays hidden. Unlike the INI case,
    // the test expects (0, 0) and 100 x 100 rather than the (70, 80) it was moved to.
    platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER, key, "Valid",
                                              platform::RegValue::fromInteger(1));
    QWidget r;
    r.move(70, 80);
    LoadPlacementFromRegistry(&r, key);
    EXPECT_FALSE(r.isVisible()) << "Visible defaults to the window's current visibility";
    EXPECT_EQ(r.pos(), QPoint(0, 0));
    EXPECT_EQ(r.size(), QSize(100, 100));
}

// Valid is absent from the INI and 0 in the registry, so neither loader may apply the Left 500 or
// Visible 0 that are present.
TEST_F(PlacementTest, WithoutValidNothingChanges) {
    platform::IniFile ini(home / "n.cfg");
    ini.writeInteger("Win", "Left", 500);
    ini.writeInteger("Win", "Visible", 0);
    platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER, key, "Left",
                                              platform::RegValue::fromInteger(500));
    platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER, key, "Valid",
                                              platform::RegValue::fromInteger(0));
    QWidget w;
    w.move(10, 20);
    w.resize(200, 150);
    w.show();
    LoadPlacementFromIni("Win", &w, ini);
    LoadPlacementFromRegistry(&w, key);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pos(), QPoint(10, 20));
    EXPECT_EQ(w.size(), QSize(200, 150));
}

TEST_F(PlacementTest, HostileSizesLoadWithoutHarm) {
    platform::IniFile ini(home / "x.cfg");
    // Each extreme value is written to all four bounds; the checks only ask that the result stays
    // within twice QWIDGETSIZE_MAX of the origin and that the right edge does not wrap.
    const int32_t values[] = {INT_MIN, -5, 0, INT_MAX};
    for (int32_t v : values) {
        ini.writeInteger("Win", "Valid", 1);
        ini.writeInteger("Win", "Left", v);
        ini.writeInteger("Win", "Top", v);
        ini.writeInteger("Win", "Width", v);
        ini.writeInteger("Win", "Height", v);
        QWidget w;
        LoadPlacementFromIni("Win", &w, ini);
        // The window's rectangle stays computable (no overflow at its far
        // edge); the platform may shift a window a little further.
        EXPECT_LE(std::abs(w.x()), 2 * QWIDGETSIZE_MAX);
        EXPECT_LE(std::abs(w.y()), 2 * QWIDGETSIZE_MAX);
        EXPECT_GE(w.width(), 0);
        EXPECT_LE(w.width(), QWIDGETSIZE_MAX);
        EXPECT_LE(w.height(), QWIDGETSIZE_MAX);
        // The sum is taken in 64 bits so the check itself cannot overflow; it fails only for a
        // negative width.
        EXPECT_GE(int64_t(w.x()) + w.width(), int64_t(w.x()));
    }
}

TEST(ScreenRectTest, RectanglesAreFittedToThePrimaryScreen) {
    const QSize screen = screenSize();
    EXPECT_GT(screen.width(), 200);
    const TRect r = FitRectToScreen(TRect{-50, 0, 150, 100});
    EXPECT_EQ(r, (TRect{0, 0, 200, 100}));
    // A rectangle that sticks out 90 pixels past the right edge must end exactly at the screen
    // width.
    const TRect out = FitRectToScreen(TRect{screen.width() - 10, 0, screen.width() + 90, 100});
    EXPECT_EQ(out.Right, screen.width());
    EXPECT_EQ(toTRect(toQRect(TRect{1, 2, 11, 22})), (TRect{1, 2, 11, 22}));
    // Right and Bottom are exclusive: {1, 2, 11, 22} becomes a QRect at (1, 2) sized 10 x 20.
    EXPECT_EQ(toQRect(TRect{1, 2, 11, 22}), QRect(1, 2, 10, 20));
}

// ---- Drag frame ------------------------------------------------------------------------------

TEST(DragFrameTest, CornersInAnyOrderDrawTheSameFrameAndASecondDrawErasesIt) {
    QWidget w;
    w.move(100, 50);
    w.resize(400, 300);
    w.show();
    const QPoint origin = w.mapToGlobal(QPoint(0, 0));
    // Empties the recorded frame list so the counts below start from zero.
    engine::clearScreenFrames();

    // Corners are given swapped; the frame is normalised to left 10, top 20, size 40 x 20, offset
    // by the widget's global origin.
    DrawDragFrame(&w, TRect{50, 40, 10, 20});
    ASSERT_EQ(engine::screenFrames().size(), 1u);
    EXPECT_EQ(engine::screenFrames()[0], QRect(origin + QPoint(10, 20), QSize(40, 20)));
    // The same rectangle with ordered corners counts as the same frame, and drawing it again
    // removes it.
    DrawDragFrame(&w, TRect{10, 20, 50, 40});
    EXPECT_TRUE(engine::screenFrames().empty()) << "drawing the same frame again erases it";

    DrawDragFrame(&w, TRect{0, 0, 0, 0});
    EXPECT_TRUE(engine::screenFrames().empty()) << "an all-zero rectangle draws nothing";
    // A rectangle whose width does not fit an int, and a null widget below, must record nothing.
    DrawDragFrame(&w, TRect{INT_MIN, 0, INT_MAX, 10});
    EXPECT_TRUE(engine::screenFrames().empty());
    DrawDragFrame(nullptr, TRect{1, 1, 5, 5});
    EXPECT_TRUE(engine::screenFrames().empty());
}

// ---- Bitmap headers ------------------------------------------------------------------------------

TEST(BitmapHeaderTest, QtPicturesGiveTheirSizeAndDepth) {
    // size is the byte count of 10 x 3 pixels with rows padded to 4 bytes. At 24 bits a row is 30
    // bytes, padded to 32, so 3 rows give 96. At 8 bits a row is 10 bytes, padded to 12, giving
    // 36. At 1 bit a row is 2 bytes, padded to 4, giving 12. The request 16 yields 4 bits: a row
    // is 5 bytes, padded to 8, giving 24. A 16-bit image is still reported as 24 bits.
    const struct {
        QImage::Format format;
        int32_t request;
        uint16_t bits;
        int32_t size; // 10 x 3 pixels
    } cases[] = {{QImage::Format_RGB32, 0, 24, 96},    {QImage::Format_RGB16, 0, 24, 96},
                 {QImage::Format_Indexed8, 0, 8, 36},  {QImage::Format_Mono, 0, 1, 12},
                 {QImage::Format_RGB32, 16, 4, 24},    {QImage::Format_RGB888, 0, 24, 96}};
    for (const auto& c : cases) {
        TBitmapInfoHeader h;
        EXPECT_EQ(InitBitmapInfoHeader(QImage(10, 3, c.format), c.request, h), c.size) << c.format;
        EXPECT_EQ(h.biBitCount, c.bits) << c.format;
        EXPECT_EQ(h.biWidth, 10);
        EXPECT_EQ(h.biHeight, 3);
    }
    TBitmapInfoHeader h;
    const QPixmap pixmap(20, 4);
    // A request of 256 yields 8 bits; 20 pixels make 20 bytes a row, already a multiple of 4,
    // times 4 rows is 80.
    EXPECT_EQ(InitBitmapInfoHeader(pixmap, 256, h), 80);
    EXPECT_EQ(h.biBitCount, 8);
}

// ---- Drawing ---------------------------------------------------------------------------------------

QImage whiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

/// Bounding box of the non-white pixels.
QRect inkBox(const QImage& image) {
    // Starts as a null QRect; each union with a one-pixel rectangle grows it, so an all-white
    // image gives an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(DrawTextTest, CentredTextSitsInTheMiddleAndNeverStartsBeforeTheRectangle) {
    QImage image = whiteImage(300, 100);
    QPainter painter(&image);
    painter.setFont(QFont("DejaVu Sans", 9));
    painter.setPen(Qt::black);
    const TRect rect{20, 10, 220, 90};
    DrawTextCentered(painter, rect, "Marker");
    painter.end();
    const QRect ink = inkBox(image);
    ASSERT_FALSE(ink.isEmpty());
    // right() is inclusive, hence the +1 before halving; the tolerances allow for glyph shapes and
    // font rendering.
    const int inkCentreX = (ink.left() + ink.right() + 1) / 2;
    EXPECT_NEAR(inkCentreX, (rect.Left + rect.Right) / 2, 3);
    EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2, (rect.Top + rect.Bottom) / 2, 4);

    QImage narrow = whiteImage(300, 100);
    QPainter p2(&narrow);
    p2.setFont(QFont("DejaVu Sans", 9));
    p2.setPen(Qt::black);
    // The caption is far wider than the 10 x 5 rectangle; its ink must still start at or after the
    // rectangle's left and top edges rather than being centred outwards.
    DrawTextCentered(p2, TRect{40, 30, 50, 35}, "A much longer caption");
    p2.end();
    EXPECT_GE(inkBox(narrow).left(), 40);
    EXPECT_GE(inkBox(narrow).top(), 30);
}

TEST(DrawTextTest, VCentredTextStartsAtTheOffset) {
    QImage image = whiteImage(300, 100);
    QPainter painter(&image);
    painter.setFont(QFont("DejaVu Sans", 9));
    painter.setPen(Qt::black);
    // Text starts at the offset from Left, 20 + 30 = 50, and is centred on the vertical middle (10
    // + 90) / 2 = 50.
    DrawTextVCentered(painter, TRect{20, 10, 220, 90}, 30, "Lane");
    painter.end();
    const QRect ink = inkBox(image);
    EXPECT_NEAR(ink.left(), 50, 2);
    EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2, 50, 4);
}

TEST(DrawFrameRectTest, OutlineCoversExactlyWidthByHeightPixels) {
    const struct {
        int32_t w, h;
    } cases[] = {{5, 4}, {1, 1}, {1, 6}, {7, 1}, {0, 5}, {-3, 4}};
    for (const auto& c : cases) {
        QImage image = whiteImage(20, 20);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        // Right and Bottom (100) lie past the image; the outline size comes only from the width
        // and height arguments.
        DrawFrameRect(painter, TRect{2, 3, 100, 100}, c.w, c.h);
        painter.end();
        std::set<std::pair<int, int>> expected, drawn;
        for (int y = 3; y < 3 + c.h; ++y)
            for (int x = 2; x < 2 + c.w; ++x)
                if (x == 2 || y == 3 || x == 1 + c.w || y == 2 + c.h)
                    expected.insert({x, y});
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    drawn.insert({x, y});
        EXPECT_EQ(drawn, expected) << c.w << " x " << c.h;
    }
}

TEST(FrameHeightTest, IsTwiceAPositiveFrame) {
    EXPECT_GT(FrameHeight(), 0);
    // FrameHeight must be even.
    EXPECT_EQ(FrameHeight() % 2, 0);
}

// ---- Cursors ----------------------------------------------------------------------------------------

TEST(CursorTest, SlotsTenToTwelveHoldThreeDistinctDrawnCursors) {
    LoadShowCursors();
    QImage images[3];
    // Walks every slot from crMarker to crBtnDrag, storing each pixmap at its offset from
    // crMarker.
    for (int slot = crMarker; slot <= crBtnDrag; ++slot) {
        const QCursor cursor = ScreenCursor(slot);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << slot;
        const QPixmap pixmap = cursor.pixmap();
        ASSERT_FALSE(pixmap.isNull()) << slot;
        // The hot spot must lie inside the pixmap.
        EXPECT_TRUE(QRect(QPoint(0, 0), pixmap.size()).contains(cursor.hotSpot())) << slot;
        images[slot - crMarker] = pixmap.toImage();
        int opaque = 0;
        const QImage& image = images[slot - crMarker];
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 30) << slot;
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    // A slot that was never filled gives the arrow; SetScreenCursor fills any slot number.
    EXPECT_EQ(ScreenCursor(99).shape(), Qt::ArrowCursor);
    SetScreenCursor(20, QCursor(Qt::CrossCursor));
    EXPECT_EQ(ScreenCursor(20).shape(), Qt::CrossCursor);
}

} // namespace
