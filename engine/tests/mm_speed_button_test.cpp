/*
 * Checks the grouping and click rules of the speed button with simulated mouse input. Buttons
 * sharing a group index behave like radio buttons, a button alone in its group toggles up only
 * when all-up is allowed, and a button left at its default group index never stays down. The
 * second test shows that a click needs a press and a release over the button, with no cancel in
 * between.
 */
#include "engine/ui/mm_speed_button.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SpeedButtonTest, GroupsPressOneAtATimeAndAllUpButtonsToggle) {
    QWidget parent;
    // push keeps its default group index, which is what makes it a plain push button.
    TMMSpeedButton a(&parent), b(&parent), alone(&parent), push(&parent);
    for (TMMSpeedButton* button : {&a, &b, &alone, &push})
        button->resize(20, 20);
    a.SetGroupIndex(5);
    b.SetGroupIndex(5);
    alone.SetGroupIndex(300);
    alone.SetAllowAllUp(true);
    int clicks = 0;
    for (TMMSpeedButton* button : {&a, &b, &alone, &push})
        button->OnClick = [&](TMMSpeedButton*) { ++clicks; };
    parent.show();

    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.Down());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    // Pressing b, which shares group 5 with a, releases a.
    EXPECT_FALSE(a.Down());
    QTest::mouseClick(&b, Qt::LeftButton); // without all-up it stays down
    EXPECT_TRUE(b.Down());

    QTest::mouseClick(&alone, Qt::LeftButton);
    EXPECT_TRUE(alone.Down());
    QTest::mouseClick(&alone, Qt::LeftButton);
    EXPECT_FALSE(alone.Down());

    QTest::mouseClick(&push, Qt::LeftButton);
    push.SetDown(true); // a push button never stays down
    EXPECT_FALSE(push.Down());
    // Each of the six clicks fires OnClick, including the ones that leave the state unchanged.
    EXPECT_EQ(clicks, 6);
}

TEST(SpeedButtonTest, AReleaseOutsideOrAfterACancelledPressDoesNotClick) {
    QWidget parent;
    TMMSpeedButton button(&parent);
    button.resize(20, 20);
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);
    int clicks = 0;
    button.OnClick = [&](TMMSpeedButton*) { ++clicks; };
    parent.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button.Sunken());
    QTest::mouseMove(&button, QPoint(5, 40));
    // Moving off the button while it is pressed raises it, and the later release out there does
    // not click.
    EXPECT_FALSE(button.Sunken());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 40));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // A press cancelled before its release produces no click, even though the release comes over
    // the button.
    button.CancelPress();
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.Down());
}

} // namespace
} // namespace engine
