// The marker panel's rules without a window: mapping, ranges, grids, snap,
// the corralled mark setters, hints and cursors, auto-scroll and every drag
// kind of the state machine.
#include "engine/mm_cursor_ids.h"
#include "engine/mm_marker_panel_model.h"
#include "engine/tests/marker_panel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::testing;

namespace {

// Short names for the two mouse buttons the drag tests use.
constexpr auto kLeft = TMouseButton::mbLeft;
constexpr auto kRight = TMouseButton::mbRight;

/// Counts the grid lines a model draws and where.
class GridRecorder : public TMMGridCanvas {
public:
    // Records the X of each vertical dotted line and the Y of each horizontal one, keeping the
    // colour of the last line drawn.
    void DrawVertDots(int32_t X, int32_t, int32_t, TColor Color) override {
        columns.push_back(X);
        color = Color;
    }
    void DrawHorzDots(int32_t, int32_t, int32_t Y, TColor Color) override {
        rows.push_back(Y);
        color = Color;
    }
    std::vector<int32_t> columns;
    std::vector<int32_t> rows;
    TColor color = 0;
};

// Each test starts from the fixture's unit geometry with a recording view. The tracking and mouse
// events are logged in order, so tests can check which events a gesture raises.
class MarkerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        useUnitGeometry(model);
        model.SetView(&view);
        model.OnTrackBegin = [this](TObject*) { events.push_back("begin"); };
        model.OnTrack = [this](TObject*) { events.push_back("track"); };
        model.OnTrackEnd = [this](TObject*) { events.push_back("end"); };
        model.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
            events.push_back("down");
        };
        model.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
            events.push_back("up");
        };
    }
    void TearDown() override {
        // The button flag is shared by every panel of the program.
        model.CancelMode();
    }

    // Presses at from and moves through each x. It releases at the last move, or at from when
    // there are no moves. y stays 50 throughout.
    void drag(TMouseButton button, int32_t from, std::initializer_list<int32_t> moves) {
        model.ButtonDown(button, 0, from, 50);
        for (int32_t x : moves)
            model.ButtonMove(0, x, 50);
        model.ButtonUp(button, 0, moves.size() ? *(moves.end() - 1) : from, 50);
    }

    TMMMarkerPanelModel model;
    RecordingView view;
    std::vector<std::string> events;
};

// ------------------------------------------------------------------ ranges

TEST_F(MarkerPanelTest, NarrowValueRangeIsShownWhole) {
    // 1200 inner pixels over 0..1000.
    model.SetBounds(1202, 100);
    // The request is 100..200, but the panel is wider than the whole range, so the display widens
    // to the full 0..1000.
    model.SetDisplayRange(100, 200, 0, 1000);
    EXPECT_EQ(model.DispMinX(), 0);
    EXPECT_EQ(model.DispMaxX(), 1000);
}

TEST_F(MarkerPanelTest, DisplayRangeKeepsAtLeastThePanelsInnerSpan) {
    model.SetRange(0, 100000, 0, 1000, 500);
    model.SetDisplayRange(5000, 5100, 0, 1000);
    EXPECT_EQ(model.DispMinX(), 5000);
    EXPECT_EQ(model.DispMaxX(), 6001) << "1001 inner pixels";
    // 99950 plus 1001 would pass 100000. So the span is shifted down to end at the range maximum,
    // and 100000 - 1001 gives a minimum of 98999.
    model.SetDisplayRange(99950, 99990, 0, 1000);
    EXPECT_EQ(model.DispMaxX(), 100000) << "shifted down at the limit";
    EXPECT_EQ(model.DispMinX(), 98999);
}

TEST_F(MarkerPanelTest, EmptyRangesGetTwoValuesAndBaseYStaysInside) {
    std::vector<std::pair<int32_t, int32_t>> reported;
    model.OnRangeChanged = [&](TObject*, int32_t min, int32_t max) {
        reported.push_back({min, max});
    };
    model.SetRange(500, 500, 0, 0, 700);
    EXPECT_EQ(model.RangeMaxX(), 501);
    EXPECT_EQ(model.RangeMaxY(), 1);
    EXPECT_EQ(model.BaseY(), 1);
    EXPECT_EQ(model.DispMinX(), 500);
    EXPECT_EQ(model.DispMaxX(), 501);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), (std::pair<int32_t, int32_t>{500, 501}));

    // The base line -5 lies below the swapped Y minimum of 3 and is raised to it.
    model.SetRange(2000, -10, 9, 3, -5);
    EXPECT_EQ(model.RangeMinX(), -10) << "reversed pairs are swapped";
    EXPECT_EQ(model.RangeMaxX(), 2000);
    EXPECT_EQ(model.RangeMinY(), 3);
    EXPECT_EQ(model.BaseY(), 3);

    model.SetRange(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, 0);
    EXPECT_LT(model.RangeMinX(), model.RangeMaxX()) << "the largest minimum leaves room";
    EXPECT_LT(model.DispMinX(), model.DispMaxX());
}

TEST_F(MarkerPanelTest, LoadingPanelReportsNoRangeChange) {
    int reports = 0;
    model.OnRangeChanged = [&](TObject*, int32_t, int32_t) { ++reports; };
    // Range changes made while loading are not reported, not even when loading ends. The next
    // display change reports once.
    model.SetLoading(true);
    model.SetRange(0, 5000, 0, 1000, 500);
    model.SetLoading(false);
    EXPECT_EQ(reports, 0);
    model.SetDisplayRangeX(1000, 3000);
    EXPECT_EQ(reports, 1);
}

// ----------------------------------------------------------------- mapping

TEST_F(MarkerPanelTest, DisplayEndsLandOnTheInnerEdges) {
    // With a bevel of 3 on a 207 by 57 panel, the inner pixels run from 3 to 203 across and from 3
    // to 53 down. Y points up, so the display minimum sits on the bottom inner row.
    model.SetBevelExtent(3);
    model.SetBounds(207, 57);
    model.SetDisplayRange(0, 1000, 0, 1000);
    EXPECT_EQ(model.ValueToX(model.DispMinX()), 3);
    EXPECT_EQ(model.ValueToX(model.DispMaxX()), 207 - 3 - 1);
    EXPECT_EQ(model.ValueToY(model.DispMinY()), 57 - 3 - 1);
    EXPECT_EQ(model.ValueToY(model.DispMaxY()), 3);
    EXPECT_EQ(model.XToValue(3), 0);
    EXPECT_EQ(model.XToValue(203), 1000);
    EXPECT_EQ(model.YToValue(53), 0);
    EXPECT_EQ(model.YToValue(3), 1000);
}

TEST_F(MarkerPanelTest, FarValuesMapToAtMost16384Pixels) {
    // The display holds about one value per inner pixel, so 999999 lies far right of the panel.
    // ValueToX and ValueToY clamp to 16384 either way, while ValueToXRaw does not.
    model.SetRange(0, 1000000, 0, 1000000, 0);
    model.SetDisplayRange(0, 1001, 0, 1001);
    for (int32_t v : {INT32_MAX, INT32_MIN, 999999, -999999}) {
        EXPECT_LE(std::abs(model.ValueToX(v)), 16384) << v;
        EXPECT_LE(std::abs(model.ValueToY(v)), 16384) << v;
    }
    EXPECT_GT(model.ValueToXRaw(999999), 16384);
}

TEST_F(MarkerPanelTest, PanelWithoutInnerPixelsMapsWithoutDividingByZero) {
    // Widths of at most 2e + 1 leave a divisor of 0 or less; heights too.
    for (int32_t size : {0, 1, 2, 3}) {
        // The loop only needs every call to return and every mapped value to stay within the
        // clamp.
        model.SetBounds(size, size);
        model.SetDisplayRange(0, 10, 0, 10);
        EXPECT_LT(model.DispMinX(), model.DispMaxX()) << size;
        const int32_t x = model.ValueToX(500);
        const int32_t y = model.ValueToY(500);
        EXPECT_LE(std::abs(x), 16384);
        EXPECT_LE(std::abs(y), 16384);
        model.XToValue(x);
        model.YToValue(y);
        int32_t v;
        model.SetSnapToGrid(true);
        model.SnapX(x, v);
        model.SnapY(y, v);
    }
}

TEST_F(MarkerPanelTest, AdjustRangeTable) {
    struct Case {
        int32_t min, max, limitMin, limitMax, span, wantMin, wantMax;
    } cases[] = {
        {100, 200, 0, 1000, 1200, 0, 1000},  // narrower range than panel
        {200, 100, 0, 1000, 50, 100, 200},   // reversed
        {950, 990, 0, 1000, 100, 900, 1000}, // shifted down
        {-50, 10, 0, 1000, 100, 0, 100},     // shifted up
        {7, 7, 0, 1000, 0, 7, 8},            // no inner pixels: span 1
        {7, 7, 0, 1000, -9, 7, 8},
        {INT32_MAX - 5, INT32_MAX, INT32_MIN, INT32_MAX, 1000, INT32_MAX - 1000, INT32_MAX},
    };
    // Each row runs AdjustRange on a copy. The last row widens a span of 5 at the top of int32 to
    // 1000. It must end at INT32_MAX and move the minimum down instead of overflowing.
    for (const Case& c : cases) {
        int32_t min = c.min, max = c.max;
        model.AdjustRange(min, max, c.limitMin, c.limitMax, c.span);
        EXPECT_EQ(min, c.wantMin) << c.min << ".." << c.max;
        EXPECT_EQ(max, c.wantMax) << c.min << ".." << c.max;
    }
}

// -------------------------------------------------------------- grid, snap

TEST_F(MarkerPanelTest, GridWidthOfZeroOrLessIsOne) {
    // A width of zero or less would give no spacing, so it is replaced by 1.
    model.SetGridWidthX(0);
    EXPECT_EQ(model.GridWidthX(), 1.0f);
    model.SetGridWidthY(-3);
    EXPECT_EQ(model.GridWidthY(), 1.0f);
}

TEST_F(MarkerPanelTest, GridIsLeftOutWhenItsLinesWouldCrowdThePanel) {
    model.SetBounds(1000, 100);
    model.SetRange(0, 6000, 0, 1000, 500);
    model.SetDisplayRange(0, 6000, 0, 1000);
    model.SetDrawGridX(true);
    model.SetGridWidthX(10); // 600 lines on 1000 pixels
    GridRecorder crowded;
    model.PaintGridX(crowded, model.DispMinX(), model.DispMaxX());
    // There are too many lines for the width, so none is drawn.
    EXPECT_TRUE(crowded.columns.empty());

    // With width 1000 over 0..6000, lines fall at 1000 through 5000; the display ends 0 and 6000
    // get none.
    model.SetGridWidthX(1000); // lines at 1000, 2000, ... 5000
    GridRecorder sparse;
    model.PaintGridX(sparse, model.DispMinX(), model.DispMaxX());
    ASSERT_EQ(sparse.columns.size(), 5u);
    EXPECT_EQ(sparse.columns[0], model.ValueToX(1000));
    EXPECT_EQ(sparse.columns[4], model.ValueToX(5000));
    EXPECT_EQ(sparse.color, 8421504u);
}

TEST_F(MarkerPanelTest, HorizontalGridLinesLieInsideTheDisplay) {
    model.SetDrawGridY(true);
    model.SetGridWidthY(250);
    GridRecorder grid;
    // Width 250 over 0..1000 gives rows at 250, 500 and 750 only, again leaving out the ends.
    model.PaintGridY(grid, model.DispMinY(), model.DispMaxY());
    EXPECT_EQ(grid.rows, (std::vector<int32_t>{row(250), row(500), row(750)}));
}

TEST_F(MarkerPanelTest, SnapTakesTheGridLineWithinSnapRange) {
    // The cases put the snap distance at three columns: 197 and 203 snap to the line at 200, while
    // 196 and 204 keep their own values. The range ends 0 and 1000 snap as well.
    model.SetSnapToGrid(true);
    struct Case {
        int32_t x;
        bool snapped;
        int32_t value;
    } cases[] = {
        {col(203), true, 200},  {col(197), true, 200}, {col(204), false, 204},
        {col(196), false, 196}, {col(0), true, 0},     {col(1000), true, 1000},
    };
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(model.SnapX(c.x, v), c.snapped) << c.x;
        EXPECT_EQ(v, c.value) << c.x;
    }
    int32_t v;
    EXPECT_TRUE(model.SnapY(row(302), v));
    EXPECT_EQ(v, 300);
    // With snapping off, SnapX returns false and still writes the unsnapped value.
    model.SetSnapToGrid(false);
    EXPECT_FALSE(model.SnapX(col(203), v));
    EXPECT_EQ(v, 203);
}

TEST_F(MarkerPanelTest, ExtremeGridWidthsSnapWithinThe32BitRange) {
    model.SetSnapToGrid(true);
    // Widths this small or this large put the grid lines far outside the values int32 can hold;
    // SnapX must still return.
    for (float grid : {1e-30f, 1e30f, 3.4e38f}) {
        model.SetGridWidthX(grid);
        int32_t v;
        model.SnapX(col(500), v);
        EXPECT_GE(v, INT32_MIN);
    }
}

// ------------------------------------------------------------ mark setters

TEST_F(MarkerPanelTest, MarkerAStaysLeftOfTheCorralledLocator) {
    model.SetLocator(400);
    // The locator at 400 holds marker A at 399, one step to its left.
    model.SetMarkerA(800);
    EXPECT_EQ(model.MarkerA(), 399);
    // With corralling off, A is held one step left of marker B instead.
    model.SetCorralLocator(false);
    model.SetMarkerB(600);
    model.SetMarkerA(900);
    EXPECT_EQ(model.MarkerA(), 599) << "else left of marker B";
}

TEST_F(MarkerPanelTest, MarkerBStaysRightOfTheLocatorAndTheLocatorBetweenTheMarkers) {
    model.SetLocator(400);
    model.SetMarkerB(100);
    // B is held one step right of the locator, at 401.
    EXPECT_EQ(model.MarkerB(), 401);
    model.SetUseMarkers(true);
    model.SetMarkerA(300);
    // Once markers are used, the locator stays within A..B inclusive: 900 is held at B's 401, and
    // 10 at A's 300.
    model.SetLocator(900);
    EXPECT_EQ(model.Locator(), 401);
    model.SetLocator(10);
    EXPECT_EQ(model.Locator(), 300);
}

TEST_F(MarkerPanelTest, MarkersNeverShareAColumn) {
    model.SetUseMarkers(true);
    model.SetUseLocator(false);
    model.SetRange(0, 100000, 0, 1000, 500);
    model.SetDisplayRange(0, 100000, 0, 1000);
    model.SetMarkerA(50000);
    model.SetMarkerB(50010); // same pixel
    model.DrawMarks();
    // Drawing must push B at least one column right of A, so both stay visible.
    EXPECT_GT(model.DrawnMarkerBX(), model.DrawnMarkerAX());
}

TEST_F(MarkerPanelTest, MarkOutsideTheInnerAreaIsNotDrawn) {
    model.SetRange(0, 5000, 0, 1000, 500);
    model.SetDisplayRange(0, 1000, 0, 1000);
    // 3000 lies outside the shown 0..1000, so no mark is drawn and the drawn locator column is -1.
    model.SetLocator(3000);
    EXPECT_TRUE(model.DrawMarks().empty());
    EXPECT_EQ(model.DrawnLocatorX(), -1);
    const int moved = view.marksMoved;
    model.SetLocator(500);
    EXPECT_EQ(view.marksMoved, moved + 1) << "a mark coming into view is drawn";
    const auto marks = model.DrawMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].X, col(500));
    EXPECT_EQ(model.DrawnLocatorX(), col(500));
    model.SetLocator(500);
    EXPECT_EQ(view.marksMoved, moved + 1) << "unchanged value, nothing to move";
}

TEST_F(MarkerPanelTest, GripShapesHaveTheirRows) {
    model.SetDrawGriff(true);
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(100);
    model.SetMarkerB(900);
    model.SetHelpLocator(700);
    const auto marks = model.DrawMarks();
    // Marks come back in the order A, B, locator, help locator.
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0].Kind, TMarkDrawing::mkMarkerA);
    EXPECT_EQ(marks[1].Kind, TMarkDrawing::mkMarkerB);
    EXPECT_EQ(marks[2].Kind, TMarkDrawing::mkLocator);
    EXPECT_EQ(marks[3].Kind, TMarkDrawing::mkHelpLocator);
    EXPECT_TRUE(marks[3].Xor) << "the help locator is always drawn by exclusive-or";
    // The locator's triangle: widths 9, 7, 5, 3 from row e + 5.
    const int32_t x = col(500);
    EXPECT_EQ(marks[2].Shape[0], (TRect{x - 4, 6, x + 5, 7}));
    EXPECT_EQ(marks[2].Shape[3], (TRect{x - 1, 9, x + 2, 10}));
    // Below the triangle the stem is one column wide and runs down from row 10.
    EXPECT_EQ(marks[2].Shape[4], (TRect{x, 10, x + 1, 1002}));
    // Marker A's flag points right, B's left.
    EXPECT_EQ(marks[0].Shape[4], (TRect{col(100) + 1, 6, col(100) + 5, 7}));
    EXPECT_EQ(marks[1].Shape[4], (TRect{col(900) - 4, 6, col(900), 7}));
}

TEST_F(MarkerPanelTest, ListMarkersShowTheirRegionEnds) {
    TMMMarkerList list;
    TMMMarker single, start, end;
    single.ID = 1;
    single.Offset = 100;
    single.Visible = true;
    start.ID = 2;
    start.NextID = 3;
    start.Offset = 400;
    start.Visible = true;
    end.ID = 3;
    end.NextID = 2;
    end.Offset = 600;
    end.Visible = true;
    TMMMarker hidden = single;
    hidden.ID = 4;
    hidden.Offset = 800;
    hidden.Visible = false;
    for (const TMMMarker& m : {single, start, end, hidden})
        list.AddMarker(m);
    model.SetMarkerList(&list);
    model.SetUseLocator(false);
    model.SetDrawGriff(true);
    const auto marks = model.DrawMarks();
    // The hidden marker is left out. Start and end name each other through NextID, so three marks
    // are drawn.
    ASSERT_EQ(marks.size(), 3u);
    const auto hasPixel = [](const std::vector<TRect>& rects, int32_t x, int32_t y) {
        for (const TRect& r : rects)
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return true;
        return false;
    };
    // "T", left leg, right leg (rows e + 4).
    EXPECT_TRUE(hasPixel(marks[0].Glyph, col(100), 5));
    // The start marker's leg reaches only to its left.
    EXPECT_TRUE(hasPixel(marks[1].Glyph, col(400) - 1, 5));
    EXPECT_FALSE(hasPixel(marks[1].Glyph, col(400) + 1, 5));
    EXPECT_TRUE(hasPixel(marks[2].Glyph, col(600) + 1, 5));

    model.SetDrawGriff(false);
    const auto dotted = model.DrawMarks();
    ASSERT_EQ(dotted.size(), 3u);
    // Without grips a list marker is a dotted line: rows 1 and 4 are set, and row 2 is not.
    EXPECT_TRUE(hasPixel(dotted[0].Shape, col(100), 1));
    EXPECT_FALSE(hasPixel(dotted[0].Shape, col(100), 2));
    EXPECT_TRUE(hasPixel(dotted[0].Shape, col(100), 4)) << "every third pixel";
}

// ---------------------------------------------------------- hints, cursors

TEST_F(MarkerPanelTest, HintsAndCursorsOverTheMarks) {
    TMMMarkerList list;
    TMMMarker m;
    m.ID = 1;
    m.Offset = 700;
    m.Visible = true;
    m.Name = "Intro \xE9"; // Windows-1252
    list.AddMarker(m);
    model.SetMarkerList(&list);
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(200);
    model.SetMarkerB(800);
    model.SetDefaultHint("Wave");
    model.SetShowHint(true);
    struct Case {
        int32_t x;
        std::string hint;
        int32_t cursor;
    } cases[] = {
        {col(500) + 3, "Locator", crMMMark},  {col(200) - 4, "Marker A", crMMMark},
        {col(800) + 4, "Marker B", crMMMark}, {col(700), "Intro \xC3\xA9", crMMMark},
        {col(300), "Wave", crDefault},
    };
    // Each hover lands within four columns of a mark, or on the list marker, and must show that
    // mark's hint and the mark cursor. The list marker's name comes out as UTF-8. Empty space gets
    // the default hint and cursor.
    for (const Case& c : cases) {
        model.ButtonMove(0, c.x, 50);
        EXPECT_EQ(view.hint, c.hint) << c.x;
        EXPECT_TRUE(view.showHint);
        EXPECT_EQ(view.cursor, c.cursor) << c.x;
    }
    // With grips drawn, the locator gets the grip cursor instead.
    model.SetDrawGriff(true);
    model.ButtonMove(0, col(500), 50);
    EXPECT_EQ(view.cursor, crMMGrip);

    // An empty default hint leaves nothing to show over empty space. The view's hint is cancelled
    // and hidden, while the model's own ShowHint setting stays on.
    model.SetDefaultHint("");
    model.ButtonMove(0, col(300), 50);
    EXPECT_GE(view.hintsCancelled, 1) << "no hint where there is nothing to say";
    EXPECT_FALSE(view.showHint);
    EXPECT_TRUE(model.ShowHint()) << "the user's setting is kept";
}

TEST_F(MarkerPanelTest, LockedPanelKeepsOnlyTheMarkerCursors) {
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(200);
    model.SetMarkerB(800);
    model.SetLocked(true);
    // While locked, the locator has no special cursor, but markers A and B keep theirs.
    EXPECT_EQ(model.GetCursorAt({col(500), 5}), crDefault);
    EXPECT_EQ(model.GetCursorAt({col(200), 5}), crMMMark);
    view.hint = "untouched";
    model.ButtonMove(0, col(500), 50);
    EXPECT_EQ(view.hint, "untouched") << "no mark hints while locked";
    model.ButtonDown(kLeft, 0, col(500), 50);
    EXPECT_FALSE(model.Dragging()) << "no drags while locked";
    model.ButtonUp(kLeft, 0, col(500), 50);
    // Press and release still reach OnMouseDown and OnMouseUp, but they start no drag.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

// ------------------------------------------------------------------ drags

TEST_F(MarkerPanelTest, LocatorDragFollowsThePointerInsideTheMarkers) {
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(200);
    model.SetMarkerB(800);
    std::vector<int32_t> proposed;
    model.OnLocatorChanged = [&](TObject*, int32_t& v) { proposed.push_back(v); };
    // Proposals are already held within the markers: 900 is held at B's 800 and 100 at A's 200
    // before the handler sees them. A press that starts a drag raises begin instead of down, and
    // its release raises end instead of up.
    drag(kLeft, col(500), {col(600), col(900), col(100)});
    EXPECT_EQ(proposed, (std::vector<int32_t>{600, 800, 200}));
    EXPECT_EQ(model.Locator(), 200);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "track", "track", "track", "end"}));
    EXPECT_FALSE(model.Dragging());
}

TEST_F(MarkerPanelTest, ChangeHandlerDecidesTheValue) {
    model.SetLocator(500);
    // The handler may change the value it is given: rounding 678 down makes the locator 600.
    model.OnLocatorChanged = [](TObject*, int32_t& v) { v = v / 100 * 100; };
    drag(kLeft, col(500), {col(678)});
    EXPECT_EQ(model.Locator(), 600);
}

TEST_F(MarkerPanelTest, ClickOnEmptySpaceMovesTheLocatorAndGrabsIt) {
    model.SetLocator(100);
    // A press on empty space sets the locator to 650 at once, before any move.
    model.ButtonDown(kLeft, 0, col(650), 50);
    EXPECT_EQ(model.Locator(), 650);
    EXPECT_TRUE(model.Dragging()) << "the nested press grabbed the locator";
    EXPECT_EQ(model.DragKind(), msLocator);
    // The nested release and press, then the outer press's own event.
    EXPECT_EQ(events, (std::vector<std::string>{"up", "begin", "down"}));
    // The drag goes on from the nested grab, so the move and the release carry the locator to 700.
    model.ButtonMove(0, col(700), 50);
    model.ButtonUp(kLeft, 0, col(700), 50);
    EXPECT_EQ(model.Locator(), 700);
}

TEST_F(MarkerPanelTest, LocatorDragWithUnsetMarkersKeepsTheLocatorVisible) {
    model.SetUseMarkers(true);
    model.SetLocator(500);
    // The markers are used but never set, so they put no bound on the locator. It reaches 300 by a
    // drag and 900 by a click.
    drag(kLeft, col(500), {col(300)});
    EXPECT_EQ(model.Locator(), 300);
    model.ButtonDown(kLeft, 0, col(900), 50);
    model.ButtonUp(kLeft, 0, col(900), 50);
    EXPECT_EQ(model.Locator(), 900) << "click-to-locate with no markers set";
}

TEST_F(MarkerPanelTest, MarkerDragsStopOneStepBeforeTheLocator) {
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(200);
    model.SetMarkerB(800);
    // A dragged right to 700 stops at 499, one below the locator at 500. B dragged left to 100
    // stops at 501.
    drag(kLeft, col(200), {col(700)});
    EXPECT_EQ(model.MarkerA(), 499);
    drag(kLeft, col(800), {col(100)});
    EXPECT_EQ(model.MarkerB(), 501);

    model.SetCorralLocator(false);
    model.SetLocator(100);
    // With corralling off and the locator moved away to 100, A at 499 is limited only by B at 501
    // and stops at 500.
    drag(kLeft, col(499), {col(600)});
    EXPECT_EQ(model.MarkerA(), 500) << "else one step before marker B";
}

TEST_F(MarkerPanelTest, RightPressOnTheLocatorIsNoDrag) {
    model.SetLocator(500);
    // A right press on the locator starts no drag. It raises plain down and up events and leaves
    // the locator where it was.
    model.ButtonDown(kRight, 0, col(500), 50);
    EXPECT_FALSE(model.Dragging());
    model.ButtonUp(kRight, 0, col(500), 50);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(model.Locator(), 500);
}

TEST_F(MarkerPanelTest, RightDragOnAMarkerMovesBothKeepingTheirDistance) {
    model.SetUseMarkers(true);
    model.SetLocator(500);
    model.SetMarkerA(400);
    model.SetMarkerB(600);
    std::vector<int32_t> shifts;
    // shift tells which marker is held. Each proposal must keep the distance of 200.
    model.OnMarkersChanged = [&](TObject*, int32_t shift, int32_t& a, int32_t& b) {
        shifts.push_back(shift);
        EXPECT_EQ(b - a, 200);
    };
    // Held at A, the pair stops where B would pass the locator.
    drag(kRight, col(400), {col(350), col(100)});
    // Moving A to 350 would put B at 550, past the locator at 500. So B stops at 501, and A at 501
    // - 200 = 301.
    EXPECT_EQ(model.MarkerA(), 301);
    EXPECT_EQ(model.MarkerB(), 501);
    EXPECT_EQ(shifts, (std::vector<int32_t>{msMarkersAtA, msMarkersAtA}));
    // Held at B, where A would pass it going the other way.
    drag(kRight, col(501), {col(900)});
    // Moving B to 900 would put A at 700, past the locator. So A stops at 499, and B at 699.
    EXPECT_EQ(model.MarkerA(), 499);
    EXPECT_EQ(model.MarkerB(), 699);
    EXPECT_EQ(shifts.back(), msMarkersAtB);
    EXPECT_EQ(model.Locator(), 500);
}

TEST_F(MarkerPanelTest, PairJumpingFurtherThanItsDistanceKeepsIt) {
    model.SetUseMarkers(true);
    model.SetUseLocator(false);
    model.SetMarkerA(500);
    model.SetMarkerB(510);
    // Without a locator nothing limits the pair. A moved to 300 carries B to 310; B grabbed at 310
    // and moved to 700 carries A to 690.
    drag(kRight, col(500), {col(300)});
    EXPECT_EQ(model.MarkerA(), 300);
    EXPECT_EQ(model.MarkerB(), 310);
    drag(kRight, col(310), {col(700)});
    EXPECT_EQ(model.MarkerA(), 690);
    EXPECT_EQ(model.MarkerB(), 700);
}

TEST_F(MarkerPanelTest, PairSnapsOnTheOtherMarker) {
    model.SetUseMarkers(true);
    model.SetUseLocator(false);
    model.SetSnapToGrid(true);
    model.SetMarkerA(150);
    model.SetMarkerB(255);
    // A at 293 lies far from a grid line, B at 398 snaps to 400.
    drag(kRight, col(150), {col(293)});
    EXPECT_EQ(model.MarkerB(), 400);
    // The pair keeps its distance of 105, so A follows B to 400 - 105 = 295.
    EXPECT_EQ(model.MarkerA(), 295);
}

TEST_F(MarkerPanelTest, ListMarkerDragShowsTheTargetAndMovesOnRelease) {
    TMMMarkerList list;
    TMMMarker a, b;
    a.ID = 1;
    a.Offset = 300;
    a.Visible = true;
    b.ID = 2;
    b.Offset = 600;
    b.Visible = true;
    list.AddMarker(a);
    list.AddMarker(b);
    model.SetMarkerList(&list);
    model.SetUseLocator(false);
    std::vector<int32_t> help;
    model.OnHelpLocatorChanged = [&](TObject*, int32_t& v) { help.push_back(v); };
    model.ButtonDown(kLeft, 0, col(300), 50);
    // Moves set the help locator, which shows the target while the marker itself stays put.
    EXPECT_EQ(model.DragKind(), msListMarker);
    model.ButtonMove(0, col(800), 50);
    EXPECT_EQ(model.HelpLocator(), 800);
    EXPECT_EQ(list.Markers(0).Offset, 300) << "the marker waits for the release";
    model.ButtonUp(kLeft, 0, col(800), 50);
    // On release the help locator is reported as 800 and then reset to -1. The marker moves to
    // 800, and the list re-sorts so the marker with ID 2 comes first.
    EXPECT_EQ(help, (std::vector<int32_t>{800, -1}));
    EXPECT_EQ(model.HelpLocator(), -1);
    EXPECT_EQ(list.Markers(0).ID, 2) << "the list sorted itself";
    EXPECT_EQ(list.Markers(1).Offset, 800);

    // Released while the help locator is not set: the marker stays.
    model.OnHelpLocatorChanged = [](TObject*, int32_t& v) { v = -1; };
    drag(kLeft, col(600), {col(100)});
    // Both markers keep their offsets.
    EXPECT_EQ(list.Markers(0).Offset, 600);
    EXPECT_EQ(list.Markers(1).Offset, 800);

    // A fixed marker cannot be dragged.
    list.Markers(0).Fixed = true;
    EXPECT_EQ(model.DragKindAt(kLeft, col(600)), msNone);
}

TEST_F(MarkerPanelTest, DraggedMarkNearTheEdgeScrollsAndMovesThePointer) {
    model.SetRange(0, 10000, 0, 1000, 500);
    model.SetDisplayRangeX(0, 1001); // one value per inner pixel
    model.SetLocator(500);
    std::vector<std::pair<int32_t, int32_t>> ranges;
    model.OnRangeChanged = [&](TObject*, int32_t min, int32_t max) {
        ranges.push_back({min, max});
    };
    model.ButtonDown(kLeft, 0, model.ValueToX(500), 50);
    model.ButtonMove(0, 999, 50); // value 999, within 5 pixels of the edge
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (std::pair<int32_t, int32_t>{498, 1499})) << "999 in the middle";
    ASSERT_EQ(view.pointerMoves.size(), 1u);
    EXPECT_EQ(view.pointerMoves[0], model.ValueToX(999)) << "the pointer stays on the mark";
    EXPECT_GE(view.repaints, 1);
    // The release happens at the pointer's new column, where the mark now is.
    model.ButtonUp(kLeft, 0, view.pointerMoves[0], 50);

    // With auto-scroll off, dragging past the edge reports no further range.
    model.SetAutoScroll(false);
    model.ButtonDown(kLeft, 0, model.ValueToX(999), 50);
    model.ButtonMove(0, 1001, 50);
    model.ButtonUp(kLeft, 0, 1001, 50);
    EXPECT_EQ(ranges.size(), 1u);
}

TEST_F(MarkerPanelTest, ScrollToValueTable) {
    model.SetRange(0, 10000, 0, 1000, 500);
    struct Case {
        int32_t dispMin, value;
        bool scrolled;
        int32_t wantMin;
    } cases[] = {
        {0, 999, true, 498},       // beyond W - e - 5
        {0, 995, false, 0},        // just inside
        {5000, 5003, true, 4503},  // below e + 5
        {0, 3, false, 0},          // at the start of the range
        {9000, 9999, false, 8999}, // at the end of the range
        {2000, -1, false, 2000},   // below the range
    };
    // Each case sets a display 1001 wide. For 9000 that would end at 10001, past the range, so it
    // is shifted down to 8999..10000 before ScrollToValue, which then leaves it alone.
    for (const Case& c : cases) {
        model.SetDisplayRangeX(c.dispMin, c.dispMin + 1001);
        EXPECT_EQ(model.ScrollToValue(c.value), c.scrolled) << c.value;
        EXPECT_EQ(model.DispMinX(), c.wantMin) << c.value;
    }
}

TEST_F(MarkerPanelTest, OtherButtonIsSwallowedWhileOneIsHeld) {
    model.SetLocator(500);
    model.ButtonDown(kLeft, 0, col(500), 50);
    // The button flag is static and shared by all panels. While the left button is held, the right
    // press and release raise no event and do not end the drag.
    EXPECT_TRUE(TMMMarkerPanelModel::MouseButtonDown());
    model.ButtonDown(kRight, 0, col(500), 50);
    model.ButtonUp(kRight, 0, col(500), 50);
    EXPECT_TRUE(model.Dragging());
    EXPECT_EQ(events, (std::vector<std::string>{"begin"}));
    model.ButtonUp(kLeft, 0, col(500), 50);
    EXPECT_FALSE(TMMMarkerPanelModel::MouseButtonDown());
}

TEST_F(MarkerPanelTest, CancelModeEndsADrag) {
    model.SetLocator(500);
    model.ButtonDown(kLeft, 0, col(500), 50);
    model.ButtonMove(0, col(520), 50);
    // CancelMode ends the drag as a release would: it raises end, keeps the 520 already reached,
    // and clears the left-button state.
    model.CancelMode();
    EXPECT_FALSE(model.Dragging());
    EXPECT_FALSE(model.LeftDown());
    EXPECT_EQ(events.back(), "end");
    EXPECT_EQ(model.Locator(), 520);
}

TEST_F(MarkerPanelTest, SnappedLocatorDrag) {
    model.SetSnapToGrid(true);
    model.SetLocator(500);
    // Snapping also applies during drags: 702 lies within the snap distance of the line at 700.
    drag(kLeft, col(500), {col(702)});
    EXPECT_EQ(model.Locator(), 700);
}

} // namespace
