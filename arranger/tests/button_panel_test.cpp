/*
 * Drives a 20-pixel-wide TButtonPanel of 28 lane buttons through real Qt windows. It checks the
 * buttons' geometry inside the bevel and that each caption is drawn clear of its button's top and
 * bottom rows at four column heights. It also checks that clicks reach the model's
 * OnButtonsChanged, that a drag onto another button reorders the lanes and fires OnOrderChanged
 * once, and that an invalid order from SetButtonStates changes nothing. The fixture shows the
 * panel at the smallest of those heights before each test.
 */
#include "arranger/ui/button_panel.h"
#include "engine/ui/drag_manager.h"
#include "engine/ui/qt_color.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace arranger {
namespace {

class ButtonPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(20, 254);
        panel.show();
        // The geometry and mouse tests need a mapped window, so the test stops here if the panel
        // never gets exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    TButtonPanel panel;
};

TEST_F(ButtonPanelWindowTest, ButtonsFillTheColumnInsideTheBevel) {
    for (int32_t i = 0; i < 28; ++i) {
        const QRect geometry = panel.GetButton(i)->geometry();
        // The inner height is 254 less a pixel of bevel at each end, 252, and 252 / 28 = 9
        // exactly. So button i starts at 1 + 9i, and button 27 spans rows 244..252, touching the
        // lower bevel without crossing it.
        EXPECT_EQ(geometry.top(), 1 + 252 * i / 28) << i;
        EXPECT_EQ(geometry.height(), 9) << i;
        EXPECT_EQ(geometry.left(), 1);
        EXPECT_EQ(geometry.width(), 18);
    }
    EXPECT_EQ(panel.GetButton(8)->Caption(), "1");
    EXPECT_EQ(panel.GetButton(8)->LaneKind(), 1);
    EXPECT_TRUE(panel.GetButton(8)->Down());
}

// A column of a few lanes (layouts II to V on a 1366 x 768 screen give the
// arranger 5 or 6) holds low buttons: each caption still shows whole
// between its button's edges (none of its pixels on the edges' rows), in
// one font, the design font where it fits.
TEST(ButtonPanelCaptions, EveryCaptionShowsWholeBetweenItsButtonsEdgesAtEveryColumnHeight) {
    // The tallest height, 560, is the only one where the design font is required; the three lower
    // heights may shrink the font.
    for (const int height : {560, 412, 296, 254}) {
        TButtonPanel panel;
        panel.resize(20, height);
        panel.Arrange();
        for (int32_t i = 0; i < 28; ++i) {
            TPanelButton* button = panel.GetButton(i);
            EXPECT_EQ(button->font(), panel.GetButton(0)->font()) << "one font at " << height;
            // Both states are grabbed because SetDown may change how the button is drawn.
            for (const bool down : {false, true}) {
                button->SetDown(down);
                const QImage shown = button->grab().toImage();
                const QRgb caption = engine::toQColor(button->FontColor()).rgb();
                // A pixel counts as caption ink when each of its red, green and blue values lies
                // within 48 of the font colour; no such pixel may sit in row 0 or the last row.
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        if (std::abs(qRed(shown.pixel(x, y)) - qRed(caption)) < 48 &&
                            std::abs(qGreen(shown.pixel(x, y)) - qGreen(caption)) < 48 &&
                            std::abs(qBlue(shown.pixel(x, y)) - qBlue(caption)) < 48) {
                            EXPECT_TRUE(y > 0 && y < shown.height() - 1)
                                << button->Caption().toStdString() << " on an edge at " << height;
                        }
            }
        }
        if (height >= 560)
            EXPECT_EQ(panel.GetButton(0)->font().pixelSize(), panel.font().pixelSize()) << "the design font";
    }
}

TEST_F(ButtonPanelWindowTest, AClickTogglesItsLane) {
    std::vector<std::pair<int32_t, bool>> changes;
    panel.Model().OnButtonsChanged = [&](TButtonPanelModel&, const TLaneButton& b) {
        changes.push_back({b.Tag, b.Down});
    };
    // Tag 2 starts down, so the first click records {2, false} and the second records {2, true}.
    QTest::mouseClick(panel.ButtonByTag(2), Qt::LeftButton);
    QTest::mouseClick(panel.ButtonByTag(2), Qt::LeftButton);
    // The owner takes a click back (fewer than two lanes would show).
    panel.Model().OnButtonsChanged = [&](TButtonPanelModel& m, const TLaneButton& b) {
        m.SetDown(b.Tag, true);
    };
    // This handler is not the recording one, so the click on tag 5 adds nothing to changes, and
    // the handler's SetDown leaves the button down.
    QTest::mouseClick(panel.ButtonByTag(5), Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, bool>>{{2, false}, {2, true}}));
    EXPECT_TRUE(panel.ButtonByTag(5)->Down());
}

TEST_F(ButtonPanelWindowTest, DraggingAButtonOntoAnotherReordersTheLanes) {
    int orderChanges = 0;
    panel.Model().OnOrderChanged = [&](TButtonPanelModel&) { ++orderChanges; };
    TPanelButton* three = panel.ButtonByTag(10);
    TPanelButton* a = panel.ButtonByTag(0);
    QTest::mousePress(three, Qt::LeftButton, {}, QPoint(9, 4));
    QTest::mouseMove(three, QPoint(9, -3)); // leaves it upwards: the drag starts
    EXPECT_TRUE(engine::TDragManager::Instance().Dragging());
    // Maps a point inside button a into the dragged button's coordinates, since QTest sends every
    // move and the release to the widget that was pressed.
    const QPoint overA = three->mapFromGlobal(a->mapToGlobal(QPoint(9, 4)));
    QTest::mouseMove(three, overA);
    EXPECT_TRUE(engine::TDragManager::Instance().Accepted());
    QTest::mouseRelease(three, Qt::LeftButton, {}, overA);
    EXPECT_FALSE(engine::TDragManager::Instance().Dragging());
    EXPECT_EQ(orderChanges, 1);
    // After the drop, tag 10 takes slot 0 and the former first button moves down to slot 1.
    EXPECT_EQ(panel.GetButton(0), three);
    EXPECT_EQ(panel.GetButton(1), a);
    EXPECT_EQ(three->geometry().top(), 1);
    EXPECT_TRUE(three->Down()) << "a drag is no click";
}

TEST_F(ButtonPanelWindowTest, ARefusedOrderLeavesTheColumnAlone) {
    std::array<int32_t, 28> order{};
    std::array<bool, 28> downs{};
    // The order is refused, so button 0 keeps its caption and its down state.
    EXPECT_FALSE(panel.SetButtonStates(order, downs)); // 28 zeros
    EXPECT_EQ(panel.GetButton(0)->Caption(), "A");
    EXPECT_TRUE(panel.GetButton(0)->Down());
}

} // namespace
} // namespace arranger
