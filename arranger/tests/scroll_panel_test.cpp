/*
 * Draws a real TScrollPanel widget and compares grabbed images pixel by pixel. The widget is
 * driven through Model() and through simulated mouse events. The fixture shows a 1207 × 20 bar
 * with the window at 30000..45000, which is pixels 303..453 at 100 ms a pixel, so the checks
 * follow the model tests' pixel arithmetic.
 */
#include "arranger/ui/scroll_panel.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace arranger {
namespace {

QImage render(QWidget& w) {
    // Converting to RGB32 makes pixel() return comparable 0xAARRGGBB values whatever format the
    // grab produces.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The bar of the arranger: 100 ms a pixel over two minutes on pixels 3..1203.
class ScrollPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(1207, 20);
        bar.Model().SetSliderRange(30000, 45000);
        bar.show();
    }
    TScrollPanel bar;
};

TEST_F(ScrollPanelWindowTest, TheLocatorLineIsDrawnAcrossTheBarAndVanishesOutsideTheRange) {
    const QImage plain = render(bar);
    bar.Model().SetLocator(60000); // pixel 603, on the track
    const QImage marked = render(bar);
    // The line covers rows 2..17 of the 20-pixel bar, in column 603 only.
    for (int y = 2; y <= 17; ++y)
        EXPECT_NE(marked.pixel(603, y), plain.pixel(603, y)) << y;
    EXPECT_EQ(marked.pixel(602, 10), plain.pixel(602, 10));
    bar.Model().SetLocator(35000); // inside the slider: b + 1 .. Size - b - 1
    const QImage inside = render(bar);
    // Inside the slider the line starts one row lower, at row 4.
    EXPECT_EQ(inside.pixel(353, 3), plain.pixel(353, 3));
    EXPECT_NE(inside.pixel(353, 4), plain.pixel(353, 4));
    bar.Model().SetLocator(130000);
    EXPECT_EQ(render(bar), plain);
}

TEST_F(ScrollPanelWindowTest, TheSliderIsPaintedWhereTheModelPutsItAndFollowsADrag) {
    const QImage before = render(bar);
    // The raised slider has a light edge at 303, a black edge at 453 and a grey face between them.
    EXPECT_EQ(before.pixel(303, 10), 0xFFFFFFFFu) << "raised: light left edge";
    EXPECT_EQ(before.pixel(453, 10), 0xFF000000u) << "raised: black right edge";
    EXPECT_EQ(before.pixel(380, 10), 0xFFC0C0C0u) << "slider colour";
    std::vector<std::pair<int32_t, int32_t>> tracks;
    bar.Model().OnTrack = [&](TScrollPanelModel&, int32_t min, int32_t max) {
        tracks.push_back({min, max});
    };
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(380, 10));
    EXPECT_EQ(render(bar).pixel(303, 10), 0xFF000000u) << "pressed: sunken";
    QTest::mouseMove(&bar, QPoint(480, 10));
    // A 100-pixel drag moves the window by 10000 ms, and the repainted light edge sits at 403.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(480, 10));
    EXPECT_EQ(tracks, (std::vector<std::pair<int32_t, int32_t>>{{40000, 55000}}));
    EXPECT_EQ(render(bar).pixel(403, 10), 0xFFFFFFFFu);
}

TEST_F(ScrollPanelWindowTest, ANarrowSliderIsPaintedFifteenPixelsWide) {
    bar.Model().SetSliderRange(60000, 60200); // pixels 603..605
    const QImage image = render(bar);
    EXPECT_EQ(image.pixel(597, 10), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(611, 10), 0xFF000000u);
    EXPECT_EQ(image.pixel(604, 10), 0xFFC0C0C0u);
    EXPECT_NE(image.pixel(596, 10), 0xFFFFFFFFu);
    EXPECT_NE(image.pixel(612, 10), 0xFF000000u);
}

TEST_F(ScrollPanelWindowTest, ShowsTheSpanAsTimeWhenItFits) {
    const QImage plain = render(bar);
    bar.Model().SetShowTime(true);
    const QImage withText = render(bar);
    int changed = 0;
    // Counts the slider-face pixels that the time text changed.
    for (int x = 304; x < 453; ++x)
        for (int y = 4; y < 16; ++y)
            changed += withText.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GT(changed, 20);
    bar.Model().SetSliderRange(30000, 31000); // too narrow for " 0:01.00"
    const QImage narrow = render(bar);
    bar.Model().SetShowTime(false);
    // A window this narrow shows no text, so turning ShowTime off changes nothing.
    EXPECT_EQ(render(bar), narrow);
}

} // namespace
} // namespace arranger
