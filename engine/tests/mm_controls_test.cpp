/*
 * Renders panel and control widgets to images and checks the pixels of their bevel, fill and
 * caption. It then checks how the align layout docks child panels on each side inside the bevel,
 * how points map between panels, and what the cursor table holds. Each pixel test builds its
 * widget fresh and reads it back through render(). The docking tests share a fixture whose SetUp
 * registers seven children with the sides interleaved, so the expected geometry shows both the
 * order of the sides and the order within a side.
 */
#include "engine/ui/mm_controls.h"
#include "engine/ui/mm_cursors.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>

using namespace engine;

namespace {

// Expected colours of the default lowered bevel: grey shadow on the top and left, white highlight
// on the right and bottom, and the light grey face inside.
constexpr QRgb kShadow = 0xFF808080;
constexpr QRgb kHighlight = 0xFFFFFFFF;
constexpr QRgb kFace = 0xFFC0C0C0;

// The conversion to RGB32 gives every pixel an alpha byte of 0xFF, so pixels compare directly
// against the 0xFF-prefixed constants.
QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(MMPanelTest, DefaultBevelIsALoweredOnePixelFrame) {
    TMMPanel panel;
    panel.resize(20, 12);
    const QImage img = render(panel);
    ASSERT_EQ(img.size(), QSize(20, 12));
    // The top row and the left column stop one pixel short of the far corner, because the
    // highlight owns the whole right column and bottom row, corners included.
    for (int x = 0; x < 19; ++x)
        EXPECT_EQ(img.pixel(x, 0), kShadow) << "top row, x " << x;
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(img.pixel(0, y), kShadow) << "left column, y " << y;
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(img.pixel(19, y), kHighlight) << "right column, y " << y;
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(img.pixel(x, 11), kHighlight) << "bottom row, x " << x;
    // Every pixel strictly inside the one-pixel frame is face colour, which gives an inner rect of
    // 20-2 by 12-2 at (1,1).
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 19; ++x)
            ASSERT_EQ(img.pixel(x, y), kFace) << x << "," << y;
    EXPECT_EQ(panel.GetInnerRect(), QRect(1, 1, 18, 10));
}

TEST(MMPanelTest, WideBevelBandsAreDrawnInTheirColours) {
    TMMPanel panel;
    panel.resize(30, 30);
    // Reading from the left edge, each side has a black frame line at 0, the raised bevel at 1,
    // the red 2-pixel border band at 2..3, the black 1-pixel space at 4, and the panel colour from
    // 5 on. That makes the inner rect 30-2*5 = 20 square at (5,5).
    panel.Bevel().SetBorderStyle(TBorderStyle::bsSingle);
    panel.Bevel().SetBevelOuter(TBevelCut::bvRaised);
    panel.Bevel().SetBorderWidth(2);
    panel.Bevel().SetBorderColor(RGBColor(255, 0, 0));
    panel.Bevel().SetBorderSpace(1);
    panel.SetColor(RGBColor(0, 0, 255));
    const QImage img = render(panel);
    EXPECT_EQ(img.pixel(0, 15), 0xFF000000) << "window frame line";
    EXPECT_EQ(img.pixel(1, 15), kHighlight) << "raised: light on the left";
    EXPECT_EQ(img.pixel(28, 15), kShadow) << "raised: shadow on the right";
    EXPECT_EQ(img.pixel(2, 15), 0xFFFF0000) << "border band";
    EXPECT_EQ(img.pixel(3, 15), 0xFFFF0000);
    EXPECT_EQ(img.pixel(4, 15), 0xFF000000) << "space band (black)";
    EXPECT_EQ(img.pixel(5, 15), 0xFF0000FF) << "inside in the panel's colour";
    EXPECT_EQ(panel.GetInnerRect(), QRect(5, 5, 20, 20));

    // With border fill off, the band at x 2 is no longer red, and the background hook's green
    // covers the inner rect starting at x 5.
    panel.SetFillBorder(false);
    panel.OnPaintBackground = [](TMMCustomPanel*, QPainter& p, const QRect& inner) {
        p.fillRect(inner, Qt::green);
    };
    const QImage unfilled = render(panel);
    EXPECT_NE(unfilled.pixel(2, 15), 0xFFFF0000) << "without border fill the band is not drawn";
    EXPECT_EQ(unfilled.pixel(5, 15), 0xFF00FF00) << "the background hook fills the inside";
}

TEST(MMPanelTest, PaintHookReplacesBevelAndCaption) {
    TMMPanel panel;
    panel.resize(40, 20);
    panel.SetCaption("WWW");
    int calls = 0;
    // The paint hook replaces all other painting, so its magenta fill leaves no bevel or caption
    // pixel and every pixel must be magenta.
    panel.OnPaint = [&](TMMCustomPanel* sender, QPainter& p) {
        ++calls;
        EXPECT_EQ(sender, &panel);
        p.fillRect(sender->rect(), Qt::magenta);
    };
    const QImage img = render(panel);
    EXPECT_GE(calls, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(img.pixel(x, y), 0xFFFF00FF) << x << "," << y;
}

// Columns that hold caption ink (anything darker than the face).
std::pair<int, int> inkColumns(const QImage& img, int& topRow, int& bottomRow) {
    // The bounds start inverted, with first past the right edge and last at -1, so any ink pixel
    // narrows them; if no pixel is ink they stay inverted.
    int first = img.width(), last = -1;
    topRow = img.height();
    bottomRow = -1;
    // The scan skips the outermost ring where the bevel is drawn. A grey level under 100 counts as
    // ink, which excludes the face (192), the shadow (128) and the highlight (255).
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            if (qGray(img.pixel(x, y)) < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
                topRow = std::min(topRow, y);
                bottomRow = std::max(bottomRow, y);
            }
    return {first, last};
}

TEST(MMPanelTest, CaptionFollowsTheAlignmentAndIsCentredVertically) {
    TMMPanel panel;
    panel.resize(200, 40);
    panel.SetCaption("WW");
    int top = 0, bottom = 0;
    // Left-justified ink starts within 10 pixels of the left edge and ends before the middle.
    // Right-justified ink starts past the middle and ends past 189, within 10 pixels of the last
    // inner column at 198.
    panel.SetAlignment(TAlignment::taLeftJustify);
    const auto left = inkColumns(render(panel), top, bottom);
    EXPECT_LT(left.first, 10);
    EXPECT_LT(left.second, 100);
    panel.SetAlignment(TAlignment::taRightJustify);
    const auto right = inkColumns(render(panel), top, bottom);
    EXPECT_GT(right.first, 100);
    EXPECT_GT(right.second, 189);
    panel.SetAlignment(TAlignment::taCenter);
    const auto centre = inkColumns(render(panel), top, bottom);
    // Centred ink has its midpoint within 3 pixels of x 100.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100, 3);
    // The text box starts at (top + bottom - height) div 2 of the inside.
    const int height = QFontMetrics(panel.font()).height();
    // The inside of a 40-high panel with a one-pixel bevel spans rows 1 to 39. For a font 16 high
    // the box top is (1+39-16)/2 = 12, so all ink must lie in rows 12..27.
    const int boxTop = (1 + 39 - height) / 2;
    EXPECT_GE(top, boxTop);
    EXPECT_LT(bottom, boxTop + height);
}

TEST(MMControlTest, CustomControlFillsInsideWithItsColour) {
    TMMCustomControl control;
    control.resize(10, 10);
    control.SetColor(RGBColor(10, 20, 30));
    const QImage img = render(control);
    // A custom control draws the same one-pixel shadow frame and fills the inside with its colour.
    // A graphic control fills by default and reports a bevel extent of 1.
    EXPECT_EQ(img.pixel(0, 0), kShadow);
    EXPECT_EQ(img.pixel(5, 5), qRgb(10, 20, 30));
    TMMGraphicControl graphic;
    EXPECT_FALSE(graphic.NoFill());
    EXPECT_EQ(graphic.GetBevelExtent(), 1);
}

// Makes a bevel-less child panel in the given colour and registers it with the parent's align
// layout. A zero width or height is replaced by the layout along the docked side.
TMMPanel* child(TMMPanel& parent, TAlign align, int w, int h, QRgb colour) {
    auto* c = new TMMPanel(&parent);
    c->Bevel().SetBevelOuter(TBevelCut::bvNone);
    c->SetColor(RGBColor(uint8_t(qRed(colour)), uint8_t(qGreen(colour)), uint8_t(qBlue(colour))));
    c->resize(w, h);
    parent.AlignLayout().setAlign(c, align);
    return c;
}

class DockingTest : public ::testing::Test {
protected:
    // Children are registered with the sides interleaved, yet the layout still fills tops, then
    // bottoms, then left, then right, and the client last. Within a side, registration order
    // decides the position. activate() lays the children out before the panel is ever shown.
    void SetUp() override {
        panel.resize(100, 80);
        top1 = child(panel, TAlign::alTop, 0, 10, 0xFFFF0000);
        bottom1 = child(panel, TAlign::alBottom, 0, 7, 0xFF0000FF);
        client = child(panel, TAlign::alClient, 0, 0, 0xFF000000);
        left = child(panel, TAlign::alLeft, 20, 0, 0xFF00FFFF);
        top2 = child(panel, TAlign::alTop, 0, 5, 0xFF00FF00);
        right = child(panel, TAlign::alRight, 10, 0, 0xFFFF00FF);
        bottom2 = child(panel, TAlign::alBottom, 0, 3, 0xFFFFFF00);
        panel.AlignLayout().activate();
    }
    TMMPanel panel;
    TMMPanel *top1, *top2, *bottom1, *bottom2, *left, *right, *client;
};

TEST_F(DockingTest, SidesAreFilledTopBottomLeftRightThenClientInsideTheBevel) {
    // The room inside the one-pixel bevel runs from (1,1) to (99,79). The tops stack down 10 then
    // 5 to y 16, and the bottoms stack up 7 then 3 to y 69. Left and right share the band from 16
    // to 69, which is 53 high: left takes x 1..20 and right x 89..98. The client gets the 68
    // columns between them.
    EXPECT_EQ(top1->geometry(), QRect(1, 1, 98, 10));
    EXPECT_EQ(top2->geometry(), QRect(1, 11, 98, 5));
    EXPECT_EQ(bottom1->geometry(), QRect(1, 72, 98, 7));
    EXPECT_EQ(bottom2->geometry(), QRect(1, 69, 98, 3));
    EXPECT_EQ(left->geometry(), QRect(1, 16, 20, 53));
    EXPECT_EQ(right->geometry(), QRect(89, 16, 10, 53));
    EXPECT_EQ(client->geometry(), QRect(21, 16, 68, 53));

    const QImage img = render(panel);
    const struct {
        int x, y;
        QRgb colour;
        const char* what;
    } probes[] = {
        {0, 0, kShadow, "bevel"},
        {50, 5, 0xFFFF0000, "first top"},
        {50, 13, 0xFF00FF00, "second top"},
        {50, 75, 0xFF0000FF, "first bottom"},
        {50, 70, 0xFFFFFF00, "second bottom"},
        {10, 40, 0xFF00FFFF, "left"},
        {94, 40, 0xFFFF00FF, "right"},
        {50, 40, 0xFF000000, "client"},
        {99, 79, kHighlight, "bevel"},
    };
    // Each probe samples one region, including both bevel corners, to check that the painted
    // colours match the computed geometry.
    for (const auto& p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << p.what;
}

TEST_F(DockingTest, AWiderBevelMovesTheDockedChildrenInwards) {
    // A border width of 2 moves the room in to 3 on every side, with no activate call. top1
    // becomes 100-6 = 94 wide. The client starts at x 3+20 = 23 and y 3+15 = 18, and measures
    // 94-30 = 64 by 74-25 = 49.
    panel.Bevel().SetBorderWidth(2);
    EXPECT_EQ(top1->geometry(), QRect(3, 3, 94, 10));
    EXPECT_EQ(client->geometry(), QRect(23, 18, 64, 49));
}

TEST_F(DockingTest, HiddenChildrenTakeNoRoomAndResizedOnesMoveTheirNeighbours) {
    panel.show(); // a widget that is not shown hears of its resizes only later
    top2->hide();
    QApplication::sendPostedEvents();
    // With top2 hidden, the tops end at y 11, so left spans 11..68 and is 58 high.
    EXPECT_EQ(left->geometry(), QRect(1, 11, 20, 58));
    top1->resize(98, 20);
    QApplication::sendPostedEvents();
    // Growing top1 to 20 rows pushes left down to y 21, leaving 48 rows.
    EXPECT_EQ(left->geometry(), QRect(1, 21, 20, 48));
    panel.resize(120, 80);
    QApplication::sendPostedEvents();
    // Widening the panel to 120 moves right to 120-1-10 = 109.
    EXPECT_EQ(right->geometry(), QRect(109, 21, 10, 48));
    top2->show();
    QApplication::sendPostedEvents();
    // Showing top2 again adds its 5 rows, so left now starts at 21+5 = 26.
    EXPECT_EQ(left->geometry(), QRect(1, 26, 20, 43));
}

TEST_F(DockingTest, InsertingChangesTheOrderWithinASide) {
    auto* first = new TMMPanel(&panel);
    first->resize(0, 4);
    // Inserting at index 0 puts the new top first, so it takes y 1..4 and top1 moves down to start
    // at 5.
    panel.AlignLayout().insertWidget(0, first, TAlign::alTop);
    panel.AlignLayout().activate();
    EXPECT_EQ(first->geometry(), QRect(1, 1, 98, 4));
    EXPECT_EQ(top1->geometry(), QRect(1, 5, 98, 10));
    EXPECT_EQ(panel.AlignLayout().align(first), TAlign::alTop);
    delete first;
    panel.AlignLayout().activate();
    EXPECT_EQ(top1->geometry(), QRect(1, 1, 98, 10)) << "a deleted child gives its room back";
}

TEST(MMPanelTest, PointsMapBetweenPanels) {
    QWidget window;
    window.resize(200, 200);
    auto* a = new TMMPanel(&window);
    auto* b = new TMMPanel(&window);
    a->setGeometry(10, 20, 50, 50);
    b->setGeometry(100, 30, 50, 50);
    // Both panels share a parent, so mapping subtracts their origins: (10+5)-100 = -85 and
    // (20+5)-30 = -5.
    EXPECT_EQ(b->MapPointFrom(a, QPoint(5, 5)), QPoint(-85, -5));
    const QRect screen = a->ClientRectToScreen(QRect(0, 0, 10, 10));
    EXPECT_EQ(screen.size(), QSize(10, 10));
    // The screen rect keeps its size, and its origin is panel a's client origin in global
    // coordinates.
    EXPECT_EQ(screen.topLeft(), a->mapToGlobal(QPoint(0, 0)));
}

TEST(MMPanelTest, DesigningReachesBevelledChildren) {
    TMMPanel panel;
    auto* inner = new TMMPanel(&panel);
    // Setting the designing flag on the panel also sets it on a child that was created before the
    // call.
    panel.SetDesigning(true);
    EXPECT_TRUE(inner->Designing());
}

} // namespace

namespace {

TEST(MMCursorsTest, TheNumberedCursorsTheEditorsUseAreInstalled) {
    std::map<int, Qt::CursorShape> table;
    // LoadMMCursors hands each id and cursor to the callback, and exactly these three entries must
    // arrive. An id outside the table, such as 2005, gives the arrow cursor.
    LoadMMCursors([&](int id, const QCursor& c) { table[id] = c.shape(); });
    EXPECT_EQ(table, (std::map<int, Qt::CursorShape>{{crMMGrip, Qt::SizeAllCursor},
                                                     {crMMMark, Qt::SizeHorCursor},
                                                     {crMMAddPoint, Qt::CrossCursor}}));
    EXPECT_EQ(MMCursor(2005).shape(), Qt::ArrowCursor);
}

} // namespace
