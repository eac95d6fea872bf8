/*
 * Tests the strip model without a window, by driving its mouse methods and reading what it
 * reports. The fixture is also the model's view, so one test object sees every event handler, mark
 * move and cursor change. Each handler appends to one log, and tests compare its full order. A
 * drag only fires events and leaves the marks where they were; the test plays the owner by calling
 * the setters, as the model's owner must. Over 0–120000 ms on 1201 pixels, one pixel is 100 ms.
 */
#include "arranger/base_panel_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arranger {
namespace {

using B = TMouseButton;

/// A strip of 1201 pixels over two minutes (100 ms a pixel) that records
/// every event and what it asked its window.
class BasePanelTest : public ::testing::Test, public TPanelView {
protected:
    // The view must be set before any mark changes, or the first MarkMoved and CursorChanged
    // reports would not reach the vectors below.
    void SetUp() override {
        panel.SetSize(1201, 50);
        panel.SetView(this);
        panel.OnTrackBegin = [this](TBasePanelModel&) { log.push_back("begin"); };
        panel.OnTrackEnd = [this](TBasePanelModel&) { log.push_back("end"); };
        panel.OnLocatorChanged = [this](TBasePanelModel&, int32_t t) { note("locator", t); };
        panel.OnHelpLocatorChanged = [this](TBasePanelModel&, int32_t t) { note("help", t); };
        panel.OnMarkerAChanged = [this](TBasePanelModel&, int32_t t) { note("A", t); };
        panel.OnMarkerBChanged = [this](TBasePanelModel&, int32_t t) { note("B", t); };
        panel.OnMarkersChanged = [this](TBasePanelModel&, uint8_t shift, int32_t a, int32_t b) {
            log.push_back("markers " + std::to_string(shift) + " " + std::to_string(a) + " " +
                          std::to_string(b));
        };
        panel.OnRangeChanged = [this](TBasePanelModel&, int32_t min, int32_t max) {
            log.push_back("range " + std::to_string(min) + " " + std::to_string(max));
        };
        panel.OnMouseDown = [this](TBasePanelModel&, B, TShiftState, int32_t x, int32_t) {
            note("down", x);
        };
        panel.OnMouseUp = [this](TBasePanelModel&, B, TShiftState, int32_t x, int32_t) {
            note("up", x);
        };
    }
    void note(const char* what, int32_t value) { log.push_back(what + (" " + std::to_string(value))); }
    // Columns are reported as old and new, with -1 for not shown, so {-1, 600} is the locator
    // appearing.
    void MarkMoved(TMark, int32_t from, int32_t to) override { moves.push_back({from, to}); }
    void CursorChanged(int32_t cursor) override { cursors.push_back(cursor); }
    // A drag is exactly one press, one move and one release at height 20 with no shift keys, so
    // each drag adds at most one move event.
    void drag(B button, int32_t from, int32_t to) {
        panel.MouseDown(button, 0, from, 20);
        panel.MouseMove(0, to, 20);
        panel.MouseUp(button, 0, to, 20);
    }

    TBasePanelModel panel;
    std::vector<std::string> log;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<int32_t> cursors;
};

// The bevel does not narrow the mapping: 60000 ms still lands on column 600. A time far past the
// range maps to 16384 and does not overflow.
TEST_F(BasePanelTest, MapsTimesOnTheFullWidthWithoutTheBevel) {
    panel.SetBevelExtent(2);
    EXPECT_EQ(panel.TimeToX(0), 0);
    EXPECT_EQ(panel.TimeToX(60000), 600);
    EXPECT_EQ(panel.XToTime(1200), 120000);
    EXPECT_EQ(panel.PixelStep(), 100);
    EXPECT_EQ(panel.TimeToX(2000000000), 16384);
}

// A reversed range is kept as given, and setting the same range again fires no second event. An
// empty range maps everything to column 0 and column 5 back to its minimum.
TEST_F(BasePanelTest, StoresAReversedRangeAsGivenAndReportsIt) {
    panel.SetDisplayRange(5000, 1000);
    EXPECT_EQ(panel.DispMin(), 5000);
    EXPECT_EQ(panel.DispMax(), 1000);
    panel.SetDisplayRange(5000, 1000);
    EXPECT_EQ(log, (std::vector<std::string>{"range 5000 1000"}));
    panel.SetDisplayRange(7000, 7000); // empty: mapped with divisor 1, never raises
    EXPECT_EQ(panel.TimeToX(7000), 0);
    EXPECT_EQ(panel.XToTime(5), 7000);
}

// A press at 603 still grabs the locator at column 600. Moving to 700 reports 70000, but Locator()
// stays 60000 because no one answered.
TEST_F(BasePanelTest, ALocatorDragOnlyFiresEvents) {
    panel.SetLocator(60000);
    drag(B::mbLeft, 603, 700);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "locator 70000", "end"}));
    EXPECT_EQ(panel.Locator(), 60000);
    EXPECT_FALSE(panel.Dragging());
}

// 30300 snaps to the 30000 line, and moves past either edge clamp to 120000 and to 0.
TEST_F(BasePanelTest, TheLocatorSnapsToTheGridAndStaysInTheShownRange) {
    panel.SetSnapToGrid(true);
    panel.SetGridWidth(1000);
    panel.SetLocator(60000);
    panel.MouseDown(B::mbLeft, 0, 600, 20);
    panel.MouseMove(0, 303, 20);  // 30300 lies 3 pixels right of the 30000 line
    panel.MouseMove(0, 2000, 20); // past the right edge
    panel.MouseMove(0, -40, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "locator 30000", "locator 120000",
                                             "locator 0"}));
}

// Moving A from column 300 to 900 would give 90000, but it stops one pixel's time before the
// locator: 60000 - 100 = 59900. Once the owner sets that, the move to 950 yields the same 59900
// and fires nothing.
TEST_F(BasePanelTest, MarkerADragStopsOnePixelsTimeBeforeTheLocator) {
    panel.SetUseMarkers(true);
    panel.SetLocator(60000);
    panel.SetMarkerA(30000);
    panel.SetMarkerB(90000);
    panel.MouseDown(B::mbLeft, 0, 300, 20);
    panel.MouseMove(0, 900, 20);
    panel.SetMarkerA(59900); // the owner answers
    panel.MouseMove(0, 950, 20);
    panel.MouseUp(B::mbLeft, 0, 950, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "A 59900", "end"}));
}

// A right drag moves both markers at their 10000 gap. Held at A, A stops at 59900 and B follows to
// 69900. Held at B, dragging to 100 stops B at 60000 + 100 and A follows to 50100. The first
// number differs by the end held. The middle button only passes down and up through.
TEST_F(BasePanelTest, BothMarkersMoveHeldAtEitherEndAroundTheLocator) {
    panel.SetUseMarkers(true);
    panel.SetLocator(60000);
    panel.SetMarkerA(30000);
    panel.SetMarkerB(40000);
    drag(B::mbRight, 300, 900); // held at A: A stays <= locator - step, B >= locator + step
    panel.SetMarkerA(90000);
    panel.SetMarkerB(100000);
    drag(B::mbMiddle, 1000, 100); // held at B: only left and right buttons drag
    drag(B::mbRight, 1000, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "markers 4 59900 69900", "end", "down 1000",
                                             "up 100", "begin", "markers 5 50100 60100", "end"}));
}

// Only the left button drags the locator. A right press goes to the plain mouse handlers, with no
// begin or end.
TEST_F(BasePanelTest, ARightPressOnTheLocatorStartsNoDrag) {
    panel.SetLocator(60000);
    drag(B::mbRight, 600, 700);
    EXPECT_EQ(log, (std::vector<std::string>{"down 600", "up 700"}));
}

// The fixed list marker at 10000 cannot be dragged. Hit testing still finds it from 104, but not
// from 106.
TEST_F(BasePanelTest, ListMarkerDragsMoveTheHelpLocatorAndTheMarkerOnRelease) {
    engine::TMMMarkerList markers;
    engine::TMMMarker fixed;
    fixed.Offset = 10000;
    fixed.Fixed = true;
    engine::TMMMarker movable;
    movable.Offset = 30000;
    markers.AddMarker(fixed);
    markers.AddMarker(movable);
    panel.SetMarkerList(&markers);

    EXPECT_EQ(panel.DragKindAt(B::mbLeft, 100), msNone); // fixed
    EXPECT_EQ(panel.ListMarkerAt(104), 0);
    EXPECT_EQ(panel.ListMarkerAt(106), -1);

    // Released without a move: the help locator is not set, the marker stays.
    panel.MouseDown(B::mbLeft, 0, 302, 20);
    panel.MouseUp(B::mbLeft, 0, 302, 20);
    EXPECT_EQ(markers.Markers(1).Offset, 30000);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end"}));
    log.clear();

    // During the drag only the help locator follows, reaching 5000. On release it returns to -1,
    // and only then does the marker take 5000 and move to the front of the list.
    drag(B::mbLeft, 300, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "help 5000", "help -1", "end"}));
    EXPECT_EQ(panel.HelpLocator(), -1);
    EXPECT_EQ(markers.Markers(0).Offset, 5000); // re-sorted to the front
}

// The right press and release during a left drag are ignored. CancelMode ends the drag with one
// end event, and a second CancelMode does nothing.
TEST_F(BasePanelTest, ASecondButtonDuringADragIsIgnoredAndLosingTheGrabEndsIt) {
    panel.SetLocator(60000);
    panel.MouseDown(B::mbLeft, 0, 600, 20);
    panel.MouseDown(B::mbRight, 0, 650, 20);
    panel.MouseUp(B::mbRight, 0, 650, 20);
    EXPECT_TRUE(panel.Dragging());
    panel.CancelMode(640, 20);
    EXPECT_FALSE(panel.Dragging());
    panel.CancelMode(640, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end"}));
}

// An unset marker is no bound: the locator does not jump to -1.
TEST_F(BasePanelTest, UnsetMarkersDoNotCorralTheLocator) {
    // With no markers set, the locator reaches 70000. With B at 65000 it stops at B itself, not a
    // step before it.
    panel.SetUseMarkers(true);
    panel.SetLocator(60000);
    drag(B::mbLeft, 600, 700);
    panel.SetMarkerB(65000);
    drag(B::mbLeft, 600, 700);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "locator 70000", "end", "begin",
                                             "locator 65000", "end"}));
}

// A 100 ms grid on 1000 pixels would need 1200 lines, more than there are pixels, so none are
// drawn.
TEST_F(BasePanelTest, GridLinesAreLeftOutWhenTooDense) {
    panel.SetSize(1000, 50);
    panel.SetDrawGrid(true);
    panel.SetGridWidth(100); // 1200 lines on 1000 pixels
    EXPECT_TRUE(panel.GridColumns(0, 120000).empty());
    panel.SetSize(1201, 50);
    panel.SetGridWidth(10000);
    // The lines at 0 and 120000 sit on the edges and are left out. The 25000–61000 span keeps only
    // the lines at 30000 through 60000.
    EXPECT_EQ(panel.GridColumns(0, 120000),
              (std::vector<int32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100}));
    EXPECT_EQ(panel.GridColumns(25000, 61000), (std::vector<int32_t>{300, 400, 500, 600}));
    // A grid width of 0 is stored as 1, which keeps later division by it defined.
    panel.SetGridWidth(0);
    EXPECT_EQ(panel.GridWidth(), 1.0f);
}

// 60040 falls in column 600 too, so no move is reported. Markers at the same time are pushed one
// column apart, to 499 and 501. The help locator at 130000 lies outside the range and gets -1.
TEST_F(BasePanelTest, MarksReportMovesAndNeverShareAColumn) {
    panel.SetLocator(60000);
    panel.SetLocator(60040); // same column
    panel.SetLocator(-1);
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{-1, 600}, {600, -1}}));
    panel.SetMarkerA(50000);
    panel.SetMarkerB(50000);
    EXPECT_EQ(panel.MarkColumn(TMark::MarkerA), 499);
    EXPECT_EQ(panel.MarkColumn(TMark::MarkerB), 501);
    panel.SetHelpLocator(130000);
    EXPECT_EQ(panel.MarkColumn(TMark::HelpLocator), -1);
}

// The pointer at 604 gets the marker cursor and at 606 the default. Once grips are drawn, column
// 600 no longer swaps the cursor, so no third report appears.
TEST_F(BasePanelTest, TheMarkerCursorShowsOverMarksUnlessTheyHaveGrips) {
    panel.SetLocator(60000);
    panel.MouseMove(0, 604, 20);
    panel.MouseMove(0, 606, 20);
    panel.SetDrawGriff(true);
    panel.MouseMove(0, 600, 20);
    EXPECT_EQ(cursors, (std::vector<int32_t>{crMarkerSlot, crDefaultSlot}));
}

// An even width is raised by one, and anything under 3, negatives included, becomes 3.
TEST_F(BasePanelTest, GripWidthIsOddAndAtLeastThree) {
    const std::pair<int32_t, int32_t> cases[] = {{8, 9}, {1, 3}, {11, 11}, {-4, 3}, {20, 21}};
    for (const auto& [given, stored] : cases) {
        panel.SetGriffWidth(given);
        EXPECT_EQ(panel.GriffWidth(), stored) << given;
    }
}

} // namespace
} // namespace arranger
