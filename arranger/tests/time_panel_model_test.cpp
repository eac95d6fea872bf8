/*
 * Exercises the ruler model without a widget. The fixture is its own TPanelView: it collects
 * cursor changes, counts grid changes, and logs zoom reports, track begin and end, and mouse downs
 * as strings in order. fixedLabels makes every label 40 wide, so the chosen step depends only on
 * size, range, mode and grid steps. The tests cover step and grid choice, the limits on grid
 * steps, label ticks and texts, right-drag zooming with its reports, and the cursor over marks.
 */
#include "arranger/time_panel_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arranger {
namespace {

using B = TMouseButton;

class TimePanelTest : public ::testing::Test, public TPanelView {
protected:
    void SetUp() override {
        ruler.SetView(this);
        ruler.SetBevelExtent(1);
        ruler.SetSize(454, 30); // 452 pixels inside the bevel
        ruler.OnGridChanged = [this](TBasePanelModel&) { ++gridChanges; };
        ruler.OnZooming = [this](TBasePanelModel&, int32_t a, int32_t b) { note("zooming", a, b); };
        ruler.OnZoomEnd = [this](TBasePanelModel&, int32_t a, int32_t b) { note("zoom end", a, b); };
        ruler.OnTrackBegin = [this](TBasePanelModel&) { log.push_back("begin"); };
        ruler.OnTrackEnd = [this](TBasePanelModel&) { log.push_back("end"); };
        ruler.OnMouseDown = [this](TBasePanelModel&, B, TShiftState, int32_t x, int32_t) {
            log.push_back("down " + std::to_string(x));
        };
    }
    void note(const char* what, int32_t a, int32_t b) {
        log.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void CursorChanged(int32_t cursor) override { cursors.push_back(cursor); }
    /// Every label 40 pixels wide: 48 with the margin.
    void fixedLabels() {
        // Installing the width function triggers the first grid computation, and with it the first
        // grid change, as the grid test counts.
        ruler.SetTextWidthFunction([](std::string_view) { return 40; });
    }

    TTimePanelModel ruler;
    int32_t gridChanges = 0;
    std::vector<std::string> log;
    std::vector<int32_t> cursors;
};

TEST_F(TimePanelTest, LabelStepsFollowTheZoomInBothModes) {
    fixedLabels();
    struct Case {
        bool secmode;
        int32_t dispMin, dispMax, gridSteps;
        int32_t step;
        float grid;
    };
    // 452 pixels hold about 9 labels of 48. Over 60000 ms, step 10000 needs 6 × 48 = 288 pixels
    // and 5000 needs 576, so 10000 is chosen. The grid is the step divided by the grid steps:
    // 10000 / 2 = 5000, and in secmode 2 / 5 = 0.4. A reversed range has a negative span, so the
    // smallest step fits.
    const Case cases[] = {
        {false, 0, 60000, 2, 10000, 5000},    // 5000 would need 12 x 48 = 576 pixels
        {true, 0, 60000, 2, 10000, 5000},
        {false, 0, 600000, 2, 120000, 60000}, // minutes: 60000 needs 480
        {true, 0, 600000, 2, 100000, 50000},  // seconds: 50000 needs 576
        {false, 0, 10, 2, 2, 1},
        {true, 60000, 60010, 5, 2, 0.4f},
        {false, 0, 2000000000, 2, 36000000, 18000000}, // none fits: the largest
        {true, 0, 2000000000, 1, 20000000, 20000000},
        {false, 0, 60000, 5, 10000, 2000},
        {false, 5000, 1000, 2, 1, 0.5f}, // reversed: every step fits
    };
    for (const Case& c : cases) {
        ruler.SetSecmode(c.secmode);
        ruler.SetGridSteps(c.gridSteps);
        ruler.SetDisplayRange(c.dispMin, c.dispMax);
        ruler.CalcGridWidth();
        EXPECT_EQ(ruler.LabelStep(), c.step) << c.secmode << " " << c.dispMax;
        EXPECT_EQ(ruler.GridWidth(), c.grid) << c.secmode << " " << c.dispMax;
    }
}

TEST_F(TimePanelTest, GridChangesAreReportedOnceAndOnlyTheRulerSetsTheGrid) {
    // With no text width function set, the grid keeps its starting 100.
    EXPECT_EQ(ruler.GridWidth(), 100.0f); // no font yet: nothing computed
    fixedLabels();
    EXPECT_EQ(gridChanges, 1);
    ruler.SetDisplayRange(0, 60000);
    const int32_t before = gridChanges;
    // 60001 still needs the 10000 step, so no change is reported. The outside SetGridWidth(3)
    // leaves the grid at 5000.
    ruler.SetDisplayRange(0, 60001); // same step
    ruler.SetGridWidth(3);
    EXPECT_EQ(gridChanges, before);
    EXPECT_EQ(ruler.GridWidth(), 5000.0f);
    // 998 pixels now hold 12 × 48 = 576, so the step drops to 5000 and the grid to 2500, reported
    // once.
    ruler.SetSize(1000, 30); // room for 5000
    EXPECT_EQ(ruler.GridWidth(), 2500.0f);
    EXPECT_EQ(gridChanges, before + 1);
}

TEST_F(TimePanelTest, GridStepsAreHeldToOneToTen) {
    // Counts outside 1..10 are held to the nearer end.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {25, 10}, {-3, 1}, {7, 7}};
    for (const auto& [given, stored] : cases) {
        ruler.SetGridSteps(given);
        EXPECT_EQ(ruler.GridSteps(), stored) << given;
    }
}

TEST_F(TimePanelTest, LabelsStartAtTheFirstStepAfterTheShownStart) {
    fixedLabels();
    // Each tick's X is time × 500 / 60000 rounded: 10000 gives 83 and 50000 gives 417. The start 0
    // gets no tick, and the list ends at 50000.
    ruler.SetSize(501, 30); // 120 ms a pixel
    ruler.SetDisplayRange(0, 60000);
    ASSERT_EQ(ruler.LabelStep(), 10000);
    std::vector<std::pair<int32_t, int32_t>> ticks;
    for (const auto& tick : ruler.LabelTicks())
        ticks.push_back({tick.X, tick.Time});
    EXPECT_EQ(ticks, (std::vector<std::pair<int32_t, int32_t>>{
                         {83, 10000}, {167, 20000}, {250, 30000}, {333, 40000}, {417, 50000}}));
    // With the range shifted to 2500..62500, the first label is the first 10000 step after 2500.
    ruler.SetDisplayRange(2500, 62500);
    EXPECT_EQ(ruler.LabelTicks().front().Time, 10000);
    // Without MilliSec the text shows hundredths, so 61234 reads .23. With it, all three digits
    // are shown.
    EXPECT_EQ(ruler.LabelText(61234), " 1:01.23");
    ruler.SetMilliSec(true);
    EXPECT_EQ(ruler.LabelText(61234), " 1:01.234");
}

TEST_F(TimePanelTest, ARightDragZoomsAndReportsItsEndsUnsorted) {
    ruler.SetSize(601, 30);
    ruler.SetDisplayRange(0, 60000);
    // A right press starts the zoom and logs "begin". At 100 ms a pixel, x 300 is 30000 ms.
    ruler.MouseDown(B::mbRight, 0, 300, 10);
    ruler.MouseDown(B::mbLeft, 0, 310, 10); // ignored while zooming
    ruler.MouseMove(0, 400, 10);
    int32_t from, to;
    ruler.ZoomSpan(from, to);
    EXPECT_EQ(from, 300);
    EXPECT_EQ(to, 400);
    // x 2000 lies past the strip, and the reported end stops at 59900. The move back to 100 is
    // reported unsorted as 30000 10000, while ZoomSpan returns the pixels sorted.
    ruler.MouseMove(0, 2000, 10);
    ruler.MouseMove(0, 100, 10);
    ruler.ZoomSpan(from, to);
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 300);
    // Releasing at -30 reports the press time first and 0 second, then "end", and the zoom is
    // over.
    ruler.MouseUp(B::mbRight, 0, -30, 10);
    EXPECT_FALSE(ruler.Zooming());
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "zooming 30000 40000", "zooming 30000 59900",
                                             "zooming 30000 10000", "zoom end 30000 0", "end"}));
}

TEST_F(TimePanelTest, RightPressesOnMarksAndLostFocusDoNotLeaveAZoom) {
    ruler.SetSize(601, 30);
    ruler.SetDisplayRange(0, 60000);
    ruler.SetLocator(30000);
    ruler.MouseDown(B::mbRight, 0, 302, 10); // over the locator: the panel's own handling
    EXPECT_FALSE(ruler.Zooming());
    ruler.MouseDown(B::mbRight, 0, 100, 10);
    // CancelMode ends the zoom the way a release would, reporting 10000..20000 from the press at
    // 100 to x 200, then "end".
    ruler.CancelMode(200, 10);
    EXPECT_FALSE(ruler.Zooming());
    EXPECT_EQ(log, (std::vector<std::string>{"down 302", "begin", "zoom end 10000 20000", "end"}));
}

TEST_F(TimePanelTest, TheZoomCursorGivesWayToTheMarkerCursorOverMarks) {
    ruler.SetSize(601, 30);
    ruler.SetDisplayRange(0, 60000);
    ruler.SetLocator(30000);
    ruler.MouseMove(0, 100, 10);
    ruler.MouseMove(0, 301, 10);
    ruler.MouseMove(0, 200, 10);
    // Each move here reports a cursor: the zoom cursor away from marks, and the marker cursor at
    // 301, next to the locator at column 300.
    EXPECT_EQ(cursors, (std::vector<int32_t>{crZoomSlot, crMarkerSlot, crZoomSlot}));
}

} // namespace
} // namespace arranger
