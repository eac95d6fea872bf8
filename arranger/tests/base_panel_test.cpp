/*
 * Renders the real locator strip and reads its pixels to check how marks are drawn. It also checks
 * the grip's raised and pressed look, that losing the window ends a drag, and the cursor shape.
 * Every change goes through the widget's model, and the test renders again afterwards, so each
 * check covers what the widget repaints.
 */
#include "arranger/ui/locator_panel.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace arranger {
namespace {

// RGB32 makes every pixel opaque, so pixel() can be compared with fixed 0xFF… values and with
// another grab.
QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// A strip of 1201 pixels over two minutes.
class BasePanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        strip.resize(1201, 30);
        strip.show();
    }
    TLocatorPanel strip;
};

TEST_F(BasePanelWindowTest, MarksAreDrawnOverTheStripAtTheirColumns) {
    const QImage plain = render(strip);
    strip.Model().SetLocator(60000);
    strip.Model().SetHelpLocator(30000);
    const QImage marked = render(strip);
    EXPECT_EQ(marked.pixel(600, 15), 0xFF00FF00u) << "locator: opaque green";
    EXPECT_EQ(marked.pixel(601, 15), plain.pixel(601, 15));
    // The help locator is drawn by xor and dotted, so row 14 changes while row 15 keeps the plain
    // pixel.
    EXPECT_EQ(marked.pixel(300, 14), plain.pixel(300, 14) ^ 0x00C0C0C0u) << "help locator: xor";
    EXPECT_EQ(marked.pixel(300, 15), plain.pixel(300, 15)) << "dotted";
    EXPECT_EQ(strip.Model().DrawnColumn(TMark::Locator), 600);

    // When not drawn solid, the locator is xored with green over the strip instead of painted on
    // it.
    strip.Model().SetDrawSolid(false);
    EXPECT_EQ(render(strip).pixel(600, 15), plain.pixel(600, 15) ^ 0x0000FF00u);
    strip.Model().SetLocator(-1);
    strip.Model().SetHelpLocator(-1);
    // Clearing both marks must give back the unmarked image exactly, so nothing is left behind by
    // the xor drawing.
    EXPECT_EQ(render(strip), plain);
}

TEST_F(BasePanelWindowTest, TheLocatorGripIsDrawnPressedWhileDragged) {
    strip.Model().SetDrawGriff(true);
    strip.Model().SetLocator(60000);
    const QImage up = render(strip);
    EXPECT_EQ(up.pixel(595, 10), 0xFFFFFFFFu) << "raised: light left edge";
    std::vector<int32_t> moves;
    strip.Model().OnLocatorChanged = [&](TBasePanelModel&, int32_t t) { moves.push_back(t); };
    // The grip shows pressed for as long as the drag lasts. After release the image matches the
    // raised one again, because the drag moved no mark.
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(600, 10));
    EXPECT_EQ(render(strip).pixel(595, 10), 0xFF808080u) << "pressed: shadow left edge";
    QTest::mouseMove(&strip, QPoint(700, 10));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(700, 10));
    EXPECT_EQ(moves, (std::vector<int32_t>{70000}));
    EXPECT_EQ(strip.Model().Locator(), 60000) << "the owner moves the marks";
    EXPECT_EQ(render(strip), up);
}

TEST_F(BasePanelWindowTest, LosingTheWindowEndsADrag) {
    strip.Model().SetLocator(60000);
    int ends = 0;
    strip.Model().OnTrackEnd = [&](TBasePanelModel&) { ++ends; };
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(600, 10));
    ASSERT_TRUE(strip.Model().Dragging());
    // Deactivating the window ends the drag with one end event, and the later release adds none.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&strip, &deactivate);
    EXPECT_FALSE(strip.Model().Dragging());
    EXPECT_EQ(ends, 1);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(600, 10));
    EXPECT_EQ(ends, 1);
}

TEST_F(BasePanelWindowTest, TheMarkerCursorShowsOverMarks) {
    strip.Model().SetLocator(60000);
    QTest::mouseMove(&strip, QPoint(603, 10));
    EXPECT_EQ(strip.cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(&strip, QPoint(700, 10));
    EXPECT_EQ(strip.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace arranger
