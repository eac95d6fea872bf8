/*
 * Tests the projector, relay and voltage indicator widgets, and the dragging they respond to, by
 * reading pixels of each widget's rendered bitmap and counting its renders. Each test builds a
 * widget with a null parent or a real window and an index, then drives it through its setters.
 * Expected colours come from the source pictures projectorBitmap and relayBitmap, so a test fails
 * if a part lands in the wrong place or if a redraw is skipped or added. The drag tests send
 * synthetic mouse events and check the snapped, clamped position and the frame style.
 */
#include "control/controller_indicators.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace control;

namespace {

// The lit column's colour at a row of the projector bitmap.
QRgb columnPixel(int row) { return projectorBitmap().pixel(75, row); }

// Brightness at or above 917, including 2000, gives top row 0 (full column). 916 gives row 1. 0
// and negative values give row 12, which is the base row only. 100 and 150 both give row 10.
TEST(ProjectorIndicator, ColumnHeightFollowsBrightness) {
    struct Case {
        int hell;
        int top;
    } cases[] = {{1000, 0}, {0, 12}, {100, 10}, {150, 10}, {500, 6}, {917, 0}, {916, 1},
                 {2000, 0}, {-5, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(TProjektor::levelColumnTop(c.hell), c.top) << "Hell " << c.hell;
}

// The widget copies bitmap column x 75 to widget x 11, with bitmap row r landing on widget row 16
// + r.
TEST(ProjectorIndicator, FullColumnIsDrawnAndEmptyColumnIsNot) {
    TProjektor p(nullptr, 0);
    p.SetHell(1000);
    // Column rows 0..12 of the bitmap land on rows 16..28 at x 8..21.
    EXPECT_EQ(p.bitmap().pixel(11, 16), columnPixel(0));
    EXPECT_EQ(p.bitmap().pixel(11, 27), columnPixel(11));
    EXPECT_EQ(p.bitmap().pixel(11, 28), columnPixel(12));
    p.SetHell(0); // only the base row stays
    EXPECT_NE(p.bitmap().pixel(11, 27), columnPixel(11));
    EXPECT_EQ(p.bitmap().pixel(11, 28), columnPixel(12));
    p.SetHell(500); // top row 6: rows 22..28 lit, 16..21 dark
    EXPECT_EQ(p.bitmap().pixel(11, 22), columnPixel(6));
    EXPECT_NE(p.bitmap().pixel(11, 21), columnPixel(5));
}

// 100 and 150 share top row 10, so the bitmap stays unchanged while Hell() still reports the new
// value. 200 falls in another step, as the single extra render shows.
TEST(ProjectorIndicator, BrightnessWithinTheSameColumnStepDoesNotRedraw) {
    TProjektor p(nullptr, 2);
    p.SetHell(100);
    int before = p.renderCount();
    p.SetHell(150);
    EXPECT_EQ(p.renderCount(), before);
    EXPECT_EQ(p.Hell(), 150);
    p.SetHell(200);
    EXPECT_EQ(p.renderCount(), before + 1);
}

// SetNr(1) repeats the number given at construction, so it counts as no change, just like the
// repeated position and snap.
TEST(ProjectorIndicator, UnchangedValuesDoNotRedraw) {
    TProjektor p(nullptr, 1);
    p.SetPos(12);
    p.SetSnap(true);
    int before = p.renderCount();
    p.SetPos(12);
    p.SetSnap(true);
    p.SetNr(1);
    EXPECT_EQ(p.renderCount(), before);
    p.SetPos(13);
    EXPECT_EQ(p.renderCount(), before + 1);
}

// The blade colour is sampled from bitmap point (74, 25). With snap on it appears at x 10 and at x
// 19 on row 22.
TEST(ProjectorIndicator, SnapShowsBothShutterMarks) {
    TProjektor p(nullptr, 0);
    QRgb blade = projectorBitmap().pixel(74, 25);
    EXPECT_NE(p.bitmap().pixel(10, 22), blade);
    p.SetSnap(true);
    EXPECT_EQ(p.bitmap().pixel(10, 22), blade);
    EXPECT_EQ(p.bitmap().pixel(19, 22), blade);
    EXPECT_EQ(p.size(), QSize(72, 36));
}

// Whole images are compared, so a change right of x 45 is enough to make them differ.
TEST(ProjectorIndicator, LetterAndPositionAreDrawnInTheirPlaces) {
    TProjektor p(nullptr, 0);
    QImage blank = p.bitmap();
    p.SetPos(7);
    QImage withPos = p.bitmap();
    // Only the area right of x 45 changes with the position.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_EQ(blank.pixel(x, y), withPos.pixel(x, y)) << x << "," << y;
    EXPECT_NE(blank, withPos);
}

// D, H and L are left out, so for example nr 3 gives E and nr 11 gives O.
TEST(RelayIndicator, LettersSkipEveryFourth) {
    const char* expected = "ABCEFGIJKMNO";
    for (int nr = 0; nr < 12; ++nr)
        EXPECT_EQ(TRelais::letter(nr), QChar(expected[nr])) << nr;
}

TEST(RelayIndicator, StateSwapsTheLampPicture) {
    TRelais r(nullptr, 3);
    EXPECT_EQ(r.size(), QSize(28, 36));
    // The lamp picture sits at offset (1, 10) in the widget, so relay-bitmap point (12, 11)
    // appears at (13, 21).
    QPoint lamp(1 + 12, 10 + 11);
    EXPECT_EQ(r.bitmap().pixel(lamp), relayBitmap(false).pixel(12, 11));
    r.SetState(true);
    EXPECT_EQ(r.bitmap().pixel(lamp), relayBitmap(true).pixel(12, 11));
    // Resting relays show a raised frame.
    EXPECT_EQ(r.bitmap().pixel(0, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(r.bitmap().pixel(27, 35), QColor(Qt::black).rgb());
}

// Tenths are cut off, not rounded: 55 shows 0.5 and 999 shows 9.9.
TEST(VoltageIndicator, ShowsVoltsAndTenths) {
    struct Case {
        int volt;
        const char* text;
    } cases[] = {{1000, "10.0"}, {55, "0.5"}, {0, "0.0"}, {999, "9.9"}, {120, "1.2"}};
    for (const Case& c : cases)
        EXPECT_EQ(TDimmer::voltText(c.volt), QString(c.text)) << c.volt;
}

// 50 and 59 both show "0.5", so no render happens; 60 shows "0.6".
TEST(VoltageIndicator, RedrawsOnlyWhenTheShownValueChanges) {
    TDimmer d(nullptr, 0);
    d.SetVolt(50);
    int before = d.renderCount();
    d.SetVolt(59);
    EXPECT_EQ(d.renderCount(), before);
    d.SetVolt(60);
    EXPECT_EQ(d.renderCount(), before + 1);
}

void sendMouse(QWidget& w, QEvent::Type type, QPoint at) {
    // A release carries no held buttons, while a press or move carries the left button, as a real
    // mouse would.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Each case resets the widget to (0, 0) first, so the move is measured from the press point (10,
// 10). The top-left pixel is black and the bottom-right one white, the reverse of the raised frame
// of a resting relay.
TEST(IndicatorDrag, LandsOnTheRasterAndStaysInsideItsWindow) {
    QWidget window;
    window.resize(200, 100);
    TProjektor p(&window, 0);
    TRelais r(&window, 0);
    p.move(0, 0);
    sendMouse(p, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_TRUE(p.dragging());
    // Sunken frame while dragged.
    EXPECT_EQ(p.bitmap().pixel(0, 0), QColor(Qt::black).rgb());
    EXPECT_EQ(p.bitmap().pixel(71, 35), QColor(Qt::white).rgb());

    struct Case {
        QPoint mouse;
        QPoint place;
    } cases[] = {
        {QPoint(25, 17), QPoint(8, 4)},     // 15 / 8 -> 8, 7 / 4 -> 4
        {QPoint(500, 500), QPoint(128, 64)}, // clamped to 200 - 72, 100 - 36
        {QPoint(-300, -300), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        p.move(0, 0);
        sendMouse(p, QEvent::MouseMove, c.mouse);
        EXPECT_EQ(p.pos(), c.place) << c.mouse.x() << "," << c.mouse.y();
        EXPECT_EQ(p.x() % 8, 0);
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x() + p.width(), window.width());
        EXPECT_LE(p.y() + p.height(), window.height());
    }
    sendMouse(p, QEvent::MouseButtonRelease, QPoint(0, 0));
    EXPECT_FALSE(p.dragging());
    EXPECT_NE(p.bitmap().pixel(0, 0), QColor(Qt::black).rgb());
}

// The last child of the window is the front one in stacking order, so a press must move a to the
// end. The release ends the drag.
TEST(IndicatorDrag, PressedIndicatorComesToTheFront) {
    QWidget window;
    window.resize(200, 100);
    TRelais a(&window, 0);
    TRelais b(&window, 1);
    ASSERT_EQ(window.children().last(), &b);
    sendMouse(a, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_EQ(window.children().last(), &a);
    sendMouse(a, QEvent::MouseButtonRelease, QPoint(2, 2));
}

// With both rasters 0, the widget follows the mouse unsnapped: the offset (13, 7) from the press
// at (0, 0) becomes its position.
TEST(IndicatorDrag, ZeroRasterDoesNotDivideByZero) {
    QWidget window;
    window.resize(200, 100);
    TDimmer d(&window, 0);
    d.SetGridX(0);
    d.SetGridY(0);
    sendMouse(d, QEvent::MouseButtonPress, QPoint(0, 0));
    sendMouse(d, QEvent::MouseMove, QPoint(13, 7));
    EXPECT_EQ(d.pos(), QPoint(13, 7));
    sendMouse(d, QEvent::MouseButtonRelease, QPoint(13, 7));
}

} // namespace
