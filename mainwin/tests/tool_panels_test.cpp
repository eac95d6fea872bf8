// The tool bar's panels: showing and hiding from the Window menu, and the
// drag that reorders them, held to the tool bar.
#include "mainwin/tool_panels.h"

#include <gtest/gtest.h>

namespace {
using namespace mainwin;
using engine::TMouseButton;
using engine::TRect;
using P = TToolPanel;

// Widths of the buttons', transport, level, spectrum and comment panels.
TToolBarPanels bar() {
    return TToolBarPanels({300, 200, 100, 150, 250});
}

std::vector<int32_t> lefts(const TToolBarPanels& b) {
    std::vector<int32_t> result;
    for (P p : b.Order())
        result.push_back(b.Panel(p).Left);
    return result;
}

TEST(ToolPanels, HiddenPanelsLeaveNoGapAndComeBackAfterTheirPredecessor) {
    TToolBarPanels b = bar();
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Speed, P::AudioControl, P::Display, P::Spectrum, P::Comments}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 300, 500, 600, 750}));

    b.SetVisible(P::Display, false);
    EXPECT_EQ(b.Order(), (std::vector<P>{P::Speed, P::AudioControl, P::Spectrum, P::Comments}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 300, 500, 650}));

    // Moved to the far left first, the spectrum still comes back after the
    // transport panel, its predecessor in menu order.
    b.MoveTo(P::Spectrum, 0);
    EXPECT_EQ(b.Order(), (std::vector<P>{P::Spectrum, P::Speed, P::AudioControl, P::Comments}));
    b.SetVisible(P::Display, true);
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Spectrum, P::Speed, P::AudioControl, P::Display, P::Comments}));

    b.SetVisible(P::Speed, false);
    b.SetVisible(P::Speed, true);
    EXPECT_EQ(b.Order().front(), P::Speed) << "the buttons' panel comes back at the far left";
    b.SetVisible(P::AudioControl, false);
    b.SetVisible(P::Display, false);
    b.SetVisible(P::Display, true); // its predecessor is hidden: after the buttons' panel
    EXPECT_EQ(b.Order(), (std::vector<P>{P::Speed, P::Display, P::Spectrum, P::Comments}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 300, 400, 550}));
}

TEST(ToolPanels, DragMovesThePanelWhereItIsReleasedHeldToTheToolBar) {
    TToolBarPanels b = bar();
    TToolPanelDrag drag;
    const TToolPanelDrag::TGeometry level{P::Display, TRect{500, 2, 600, 42}, 1000, 44};

    drag.MouseDown(TMouseButton::mbRight, 0, 10, 10, level);
    EXPECT_FALSE(drag.Dragging()) << "only the left button drags";
    drag.MouseDown(TMouseButton::mbLeft, engine::ssDouble, 10, 10, level);
    EXPECT_FALSE(drag.Dragging());

    drag.MouseDown(TMouseButton::mbLeft, 0, 10, 10, level); // taken 10 pixels from its left edge
    ASSERT_TRUE(drag.Dragging());
    EXPECT_EQ(drag.Frame(), (TRect{500, 2, 600, 42}));
    drag.MouseMove(0, -390, 300); // 110 in the bar; the pointer stays inside it
    EXPECT_EQ(drag.Pointer(), (engine::TPoint{110, 43}));
    EXPECT_EQ(drag.Frame(), (TRect{100, 2, 200, 42})) << "the frame follows sideways only";
    drag.MouseMove(0, 9000, 0);
    EXPECT_EQ(drag.Frame(), (TRect{989, 2, 1089, 42}));

    EXPECT_FALSE(drag.MouseUp(TMouseButton::mbRight, 0, -500, 0));
    const std::optional<int32_t> left = drag.MouseUp(TMouseButton::mbLeft, 0, -500, 0);
    EXPECT_FALSE(drag.Dragging());
    ASSERT_EQ(left, -11) << "released at the bar's left edge: 0 - 10 - 1";
    b.MoveTo(drag.Panel(), *left);
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Display, P::Speed, P::AudioControl, P::Spectrum, P::Comments}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 100, 400, 600, 750}));
    EXPECT_FALSE(drag.MouseUp(TMouseButton::mbLeft, 0, 0, 0)) << "one release per drag";
}

TEST(ToolPanels, ReleaseOnAnotherPanelsLeftEdgeTakesItsPlace) {
    TToolBarPanels b = bar();
    TToolPanelDrag drag;
    // The comment panel, taken at its left edge and released one pixel right
    // of the transport panel's left edge: it goes before the transport panel.
    drag.MouseDown(TMouseButton::mbLeft, 0, 0, 5, {P::Comments, TRect{750, 0, 1000, 40}, 1000, 40});
    drag.MouseMove(0, -449, 5);
    const std::optional<int32_t> left = drag.MouseUp(TMouseButton::mbLeft, 0, -449, 5);
    ASSERT_EQ(left, 300);
    b.MoveTo(P::Comments, *left);
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Speed, P::Comments, P::AudioControl, P::Display, P::Spectrum}));

    drag.MouseDown(TMouseButton::mbLeft, 0, 0, 5, {P::Speed, TRect{0, 0, 300, 40}, 1000, 40});
    drag.Cancel();
    EXPECT_FALSE(drag.Dragging());
    EXPECT_FALSE(drag.MouseUp(TMouseButton::mbLeft, 0, 500, 5));
}

TEST(ToolPanels, AWidthChangeMovesThePanelsAfterItAndKeepsTheOrder) {
    TToolBarPanels b = bar();
    b.MoveTo(P::Comments, 0);
    b.SetWidth(P::Comments, 100);
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Comments, P::Speed, P::AudioControl, P::Display, P::Spectrum}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 100, 400, 600, 700}));
    b.SetWidth(P::Comments, 400);
    EXPECT_EQ(b.Order(),
              (std::vector<P>{P::Comments, P::Speed, P::AudioControl, P::Display, P::Spectrum}));
    EXPECT_EQ(lefts(b), (std::vector<int32_t>{0, 400, 700, 900, 1000}));
    b.SetWidth(P::Display, -5);
    EXPECT_EQ(b.Panel(P::Display).Width, 0);
}

// A bar narrower than the panels (a small screen, a larger font) takes
// them in rows, none cut off or left out: the comment panel takes the rest
// of its row, or a row of its own.
TEST(ToolPanels, ANarrowBarTakesThePanelsInRows) {
    const TToolBarPanels b = bar(); // 300, 200, 100, 150 and the comments
    const struct {
        int32_t barWidth;
        std::vector<std::pair<int32_t, int32_t>> rowsAndLefts; // in menu order
        int32_t commentsWidth, rows;
    } cases[] = {
        {1000, {{0, 0}, {0, 300}, {0, 500}, {0, 600}, {0, 750}}, 250, 1},
        {870, {{0, 0}, {0, 300}, {0, 500}, {0, 600}, {0, 750}}, 120, 1},
        {860, {{0, 0}, {0, 300}, {0, 500}, {0, 600}, {1, 0}}, 860, 2},
        {620, {{0, 0}, {0, 300}, {0, 500}, {1, 0}, {1, 150}}, 470, 2},
        {250, {{0, 0}, {1, 0}, {2, 0}, {2, 100}, {3, 0}}, 250, 4},
        {0, {{0, 0}, {0, 300}, {0, 500}, {0, 600}, {0, 750}}, 120, 1},
    };
    for (const auto& c : cases) {
        const TPanelPlaces places = WrapPanels(b, c.barWidth, 120);
        for (size_t i = 0; i < places.size(); ++i) {
            ASSERT_TRUE(places[i]) << c.barWidth;
            EXPECT_EQ(std::pair(places[i]->Row, places[i]->Left), c.rowsAndLefts[i]) << c.barWidth << " " << i;
        }
        EXPECT_EQ(places[size_t(P::Comments)]->Width, c.commentsWidth) << c.barWidth;
        EXPECT_EQ(RowsOf(places), c.rows) << c.barWidth;
    }
    TToolBarPanels hidden = bar();
    hidden.SetVisible(P::Display, false);
    EXPECT_FALSE(WrapPanels(hidden, 620, 120)[size_t(P::Display)]);
}

// A panel dropped on a lower row of a wrapped bar goes where that row
// begins in the single row of the order, plus its left on the row.
TEST(ToolPanels, ALeftOnALowerRowCountsFromWhereThatRowBeginsInTheOrder) {
    const TToolBarPanels b = bar(); // lefts 0, 300, 500, 600, 750 in one row
    const struct {
        int32_t barWidth, row, left, orderLeft;
    } cases[] = {
        {620, 0, 40, 40},   // the top row begins the order
        {620, 1, 40, 640},  // the spectrum begins the second row
        {620, 5, 40, 640},  // below the last row: the last
        {620, -1, 40, 40},  // above the bar: the top row
        {250, 2, 30, 530},  // the level panel begins the third row
        {250, 3, 10, 760},  // the comment panel alone on the fourth
        {1000, 0, 420, 420} // one row: as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderLeft(b, WrapPanels(b, c.barWidth, 120), c.row, c.left), c.orderLeft)
            << c.barWidth << " row " << c.row;
}

} // namespace
