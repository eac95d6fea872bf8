// The audio lane's mouse: the drag limits of each kind, the selection made
// by a press and its release, a selection dragged over several lanes, drag
// and drop out of the lane, the triple click, the popup, snapping, and the
// edit mode's point editing.
#include "arranger/audio_panel_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/settings.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::dragFromTo;
using lanetest::moveTo;
using lanetest::placeSample;
using lanetest::press;
using lanetest::release;

/// A lane 1201 pixels wide showing 0..12000 ms: 10 ms a column.
void showTenMsAColumn(TAudioPanelModel& lane) {
    // 12000 ms over 1200 column steps gives 10 ms per column, so column x shows time 10x. A sample
    // at 1000 starts at column 100.
    lane.SetSize(1201, 50);
    lane.SetDisplayRange(0, 12000);
}

/// Adds a sample of a wave LengthMs long at Start; the play range may start
/// PlayStart ms into the wave.
void addSample(TAudioPanelModel& lane, int32_t start, int32_t length, int32_t fadeIn = 0,
               int32_t fadeOut = 0, int32_t playStart = 0) {
    show::TSample s;
    placeSample(s, start, length, fadeIn, fadeOut);
    // After moving the play start into the wave, the times are set again. The start stays at
    // Start, the fade-in end stays fadeIn after it, and the fade-out start is measured back from
    // the new end time.
    if (playStart > 0) {
        s.SetStartPosMs(playStart);
        s.SetTimes(start, start + fadeIn, s.GetEndTime() - fadeOut);
    }
    ASSERT_TRUE(lane.AddSample(s));
}

// A defaulted == and a PrintTo let gtest compare spans and print them as start..end on failure.
struct Span {
    int32_t start, end;
    bool operator==(const Span&) const = default;
};
void PrintTo(const Span& s, std::ostream* os) {
    *os << s.start << ".." << s.end;
}
Span spanOf(const TAudioPanelModel& lane, int32_t i) {
    return {lane.SampleStart(i), lane.SampleEnd(i)};
}

class AudioMouseTest : public ::testing::Test {
protected:
    // show::Settings is global, so snapping is switched off both before and after each test;
    // otherwise one test's snapping would leak into the next.
    void SetUp() override {
        show::Settings.SnapToMarker = false;
        show::Settings.SnapToEvent = false;
        showTenMsAColumn(lane);
        lane.SetLaneView(&view);
    }
    void TearDown() override {
        show::Settings.SnapToMarker = false;
        show::Settings.SnapToEvent = false;
    }
    TAudioPanelModel lane;
    lanetest::RecordingView view;
};

// The handle is pressed at column 105, y 45. From the wave's beginning, dragging to column 50
// leaves the start at 1000. With a play start of 800 the start can reach back to 600, the
// neighbour's end, and the end is 1000 + 3000 - 800 = 3200. A start pulled right stops at the
// fade-in end, 1500. For a 300 ms sample it stops at 1080, leaving 22 columns, 220 ms, before the
// end at 1300.
TEST_F(AudioMouseTest, TrimmingTheStartStopsAtTheWaveTheNeighbourTheFadeAndTwentyTwoPixels) {
    struct Case {
        const char* what;
        int32_t length, fadeIn, playStart;
        bool neighbour; // a sample at 0..600 on the left
        int32_t toX;
        Span expected;
    };
    const Case cases[] = {
        {"the wave's beginning", 2000, 500, 0, false, 50, {1000, 3000}},
        {"the left neighbour", 3000, 500, 800, true, 0, {600, 3200}},
        {"the fade-in end", 2000, 500, 0, false, 400, {1500, 3000}},
        {"22 pixels of sound", 300, 300, 0, false, 300, {1080, 1300}},
    };
    for (const Case& c : cases) {
        TAudioPanelModel probe;
        showTenMsAColumn(probe);
        if (c.neighbour)
            addSample(probe, 0, 600);
        addSample(probe, 1000, c.length, c.fadeIn, 0, c.playStart);
        const int32_t i = probe.GetCount() - 1;
        dragFromTo(probe, 105, 45, c.toX, 45); // the bottom-left handle
        EXPECT_EQ(spanOf(probe, i), c.expected) << c.what;
        // Kind 0 after the release shows the drag is over.
        EXPECT_EQ(probe.ElementDragKind(), 0) << c.what;
    }
}

// The sample ends at column 300 and the handle is grabbed at 296. It cannot pass 3000, where the
// wave ends, and cannot go left of the fade-out start at 2500. From its new end at column 250 it
// goes right only back to 3000.
TEST_F(AudioMouseTest, TrimmingTheEndStopsAtTheWavesEndAndTheNeighbour) {
    addSample(lane, 1000, 2000, 0, 500, 0); // its play range is the whole wave
    addSample(lane, 3500, 500);
    dragFromTo(lane, 296, 45, 350, 45); // bottom-right handle, right
    EXPECT_EQ(spanOf(lane, 0), (Span{1000, 3000})) << "no sound beyond the wave";
    dragFromTo(lane, 296, 45, 200, 45); // back left: up to the fade-out start
    EXPECT_EQ(spanOf(lane, 0), (Span{1000, 2500}));
    dragFromTo(lane, 246, 45, 400, 45); // and right again: only as far as the wave
    EXPECT_EQ(spanOf(lane, 0), (Span{1000, 3000}));
}

// The top handles are at y 5. The fade-in end, at 1300, stops at the fade-out start, 2700. The
// fade-out start stops at the fade-in end, 1300. The fade-in end dragged left stops at the start,
// 1000.
TEST_F(AudioMouseTest, FadeHandlesMoveTheFadesBetweenTheEdges) {
    struct Case {
        const char* what;
        int32_t pressX, toX;
        int32_t fadeIn, fadeOut;
    };
    // The sample spans columns 100..300 with fades to 130 and from 270.
    const Case cases[] = {
        {"fade-in end up to the fade-out start", 135, 400, 2700, 2700},
        {"fade-out start down to the fade-in end", 268, 0, 1300, 1300},
        {"fade-in end down to the start", 135, 0, 1000, 2700},
    };
    for (const Case& c : cases) {
        TAudioPanelModel probe;
        showTenMsAColumn(probe);
        addSample(probe, 1000, 2000, 300, 300);
        dragFromTo(probe, c.pressX, 5, c.toX, 5); // the top handles
        EXPECT_EQ(probe.GetSample(0)->FadeInEnd(), c.fadeIn) << c.what;
        EXPECT_EQ(probe.GetSample(0)->FadeOutStart(), c.fadeOut) << c.what;
    }
}

// A press at column 101, one column inside the 15-column sample, moves it: 100 columns later it
// spans 2000..2150.
TEST_F(AudioMouseTest, ANarrowSampleMovesOnlyWhole) {
    addSample(lane, 1000, 150); // 15 columns
    dragFromTo(lane, 101, 45, 201, 45);
    EXPECT_EQ(spanOf(lane, 0), (Span{2000, 2150}));
}

// Dragged 2500 ms right, the first sample stops touching the second at 2500. Dragged 2000 ms back
// from 1500, it stops at time 0.
TEST_F(AudioMouseTest, AMoveStopsAtTheNeighboursOwnGaps) {
    addSample(lane, 1000, 1000);
    addSample(lane, 2500, 1000);
    dragFromTo(lane, 150, 25, 400, 25);
    EXPECT_EQ(spanOf(lane, 0), (Span{1500, 2500}));
    dragFromTo(lane, 200, 25, 0, 25);
    EXPECT_EQ(spanOf(lane, 0), (Span{0, 1000}));
}

/// A second lane, wired with the first as the arranger wires its lanes.
class TwoLanesTest : public AudioMouseTest {
protected:
    // wire connects the two lanes so that selection and moves act across both.
    void SetUp() override {
        AudioMouseTest::SetUp();
        showTenMsAColumn(other);
        arranger.wire();
    }
    TAudioPanelModel other;
    lanetest::LaneGroup arranger{{&lane, &other}};
};

// Unselected neighbours sit 3000 ms ahead on this lane but only 500 ms ahead on the other. The
// whole selection therefore moves by the smaller gap: 500 ms instead of 2000.
TEST_F(TwoLanesTest, ASelectionMovesOverAllLanesUpToTheFirstUnselectedNeighbour) {
    addSample(lane, 1000, 1000);
    addSample(lane, 5000, 1000);
    addSample(other, 2500, 1000);
    addSample(other, 4000, 500); // 500 ms after the selected one
    lane.SetSelected(0, true);
    other.SetSelected(0, true);
    dragFromTo(lane, 150, 25, 350, 25); // 2000 ms to the right
    EXPECT_EQ(spanOf(lane, 0), (Span{1500, 2500}));
    EXPECT_EQ(spanOf(other, 0), (Span{3000, 4000}));
    EXPECT_FALSE(lane.Moving());

    // With one selected sample frozen, the 2000 ms move left changes neither lane.
    other.SetFreezed(0, true); // a frozen selected sample blocks the move
    dragFromTo(lane, 200, 25, 0, 25);
    EXPECT_EQ(spanOf(lane, 0), (Span{1500, 2500}));
    EXPECT_EQ(spanOf(other, 0), (Span{3000, 4000}));
}

// Before the release all three stay selected so they can be dragged together. The release then
// selects the pressed sample alone.
TEST_F(TwoLanesTest, PressingOnASelectedSampleSelectsItAloneOnlyAtTheRelease) {
    addSample(lane, 1000, 1000);
    addSample(lane, 3000, 1000);
    addSample(other, 1000, 1000);
    lane.SelectAll(true, -1);
    other.SelectAll(true, -1);
    press(lane, 150, 25);
    EXPECT_EQ(lane.GetSelectedCount() + other.GetSelectedCount(), 3) << "kept for a drag";
    release(lane, 150, 25);
    EXPECT_TRUE(lane.GetSelected(0));
    EXPECT_EQ(lane.GetSelectedCount() + other.GetSelectedCount(), 1);

    // Ctrl toggles; an unselected sample is selected alone at once.
    press(lane, 350, 25, ssCtrl);
    release(lane, 350, 25);
    EXPECT_EQ(lane.GetSelectedCount(), 2);
    press(other, 150, 25);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_TRUE(other.GetSelected(0));
    release(other, 150, 25);
}

// CancelMode stands for the popup taking the release. The selection of three stays, and the lane
// is free again, so the next left drag moves both lanes' selected samples by 1000 ms.
TEST_F(TwoLanesTest, APressWhoseReleaseWentToItsPopupKeepsTheSelectionAndFreesTheLane) {
    addSample(lane, 1000, 1000);
    addSample(lane, 3000, 1000);
    addSample(other, 1000, 1000);
    lane.SelectAll(true, -1);
    other.SelectAll(true, -1);
    press(lane, 150, 25, 0, TMouseButton::mbRight);
    ASSERT_EQ(view.popups.size(), 1u);
    lane.CancelMode(150, 25); // the popup took the release
    EXPECT_EQ(lane.GetSelectedCount() + other.GetSelectedCount(), 3) << "the popup works on every selected sample";
    dragFromTo(lane, 150, 25, 250, 25);
    EXPECT_EQ(spanOf(lane, 0), (Span{2000, 3000})) << "the next press drags the selection";
    EXPECT_EQ(spanOf(other, 0), (Span{2000, 3000}));
}

// Moving 10 columns inside the lane moves the sample to 1100. At y -20, more than a third of the
// 50-pixel height above the top, a drag and drop starts once. OnStartDrag and OnFinalChange each
// fire once, DragDuplicate is cleared, and later moves leave the sample where it is.
TEST_F(AudioMouseTest, TheOnlySelectedSampleDraggedFarAboveStartsADragAndDrop) {
    addSample(lane, 1000, 1000);
    int32_t startDrags = 0;
    lane.OnStartDrag = [&](TMediaPanelModel&) { ++startDrags; };
    int32_t finals = 0;
    lane.OnFinalChange = [&](TMediaPanelModel&) { ++finals; };
    lane.DragDuplicate = true;
    press(lane, 150, 25);
    moveTo(lane, 160, 10); // inside the lane: a move
    EXPECT_EQ(lane.SampleStart(0), 1100);
    moveTo(lane, 170, -20); // more than a third of the height above
    EXPECT_EQ(view.dragDrops, 1);
    EXPECT_EQ(startDrags, 1);
    EXPECT_EQ(finals, 1) << "the move so far is finished";
    EXPECT_FALSE(lane.DragDuplicate);
    EXPECT_EQ(lane.ElementDragKind(), 0);
    moveTo(lane, 300, -20);
    EXPECT_EQ(lane.SampleStart(0), 1100) << "the drag manager has the mouse now";
}

// The locator at 5000 is at column 500, so the press grabs it. A right press while both buttons
// are down fires OnTriplePlay once and ends the drag.
TEST_F(AudioMouseTest, BothButtonsDuringALocatorDragAskToPlay) {
    addSample(lane, 1000, 1000);
    lane.SetLocator(5000);
    int32_t plays = 0;
    lane.OnTriplePlay = [&](TMediaPanelModel&) { ++plays; };
    press(lane, 500, 25);
    ASSERT_TRUE(lane.Dragging()) << "the locator grip";
    lane.MouseDown(TMouseButton::mbRight, ssLeft | ssRight, 500, 25);
    EXPECT_EQ(plays, 1);
    EXPECT_FALSE(lane.Dragging());
}

// The double click fires OnDblClick and starts no element drag. The right press asks for the popup
// at its own coordinates and selects the sample under it.
TEST_F(AudioMouseTest, ADoubleClickStartsNoDragAndTheRightButtonAsksForThePopup) {
    addSample(lane, 1000, 1000);
    int32_t doubles = 0;
    lane.OnDblClick = [&](TMediaPanelModel&) { ++doubles; };
    press(lane, 150, 25, ssDouble);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(lane.ElementDragKind(), 0);
    release(lane, 150, 25);
    press(lane, 160, 30, 0, TMouseButton::mbRight);
    EXPECT_EQ(view.popups, (std::vector<std::pair<int32_t, int32_t>>{{160, 30}}));
    EXPECT_TRUE(lane.GetSelected(0));
    release(lane, 160, 30, TMouseButton::mbRight);
}

// The press at column 147 picks the fade-in end at 1500. Time info reports 1500 at the press, 1700
// at the move and -1 at the release. The help locator shows only 1700 and then -1, and comes back
// after the drag.
TEST_F(AudioMouseTest, TimeInfoAndTheHelpLocatorFollowTheDraggedEdge) {
    addSample(lane, 1000, 2000, 500, 0);
    std::vector<int32_t> info;
    lane.OnTimeInfo = [&](TMediaPanelModel&, int32_t t) { info.push_back(t); };
    std::vector<int32_t> help;
    lane.OnHelpLocatorChanged = [&](TBasePanelModel&, int32_t t) { help.push_back(t); };
    press(lane, 147, 25); // near the fade-in end
    moveTo(lane, 167, 25);
    EXPECT_FALSE(lane.UseHelpLocator()) << "this lane hides it while it drags";
    release(lane, 167, 25);
    EXPECT_TRUE(lane.UseHelpLocator());
    EXPECT_EQ(info, (std::vector<int32_t>{1500, 1700, -1}));
    EXPECT_EQ(help, (std::vector<int32_t>{1700, -1}));
}

// The 48-column drag puts the start at 1480, 2 pixels from the 500 ms grid line at 1500, so it
// snaps there. The next drag puts the start at 2970, 3 pixels from the locator at 3000, which
// takes it.
TEST_F(AudioMouseTest, EdgesSnapToTheGridAndTheMarksAndTheCursorToSamples) {
    addSample(lane, 1000, 1000);
    lane.SetSnapToGrid(true);
    lane.SetGridWidth(500);
    dragFromTo(lane, 150, 25, 198, 25); // start 1480: the grid line at 1500 is 2 px away
    EXPECT_EQ(lane.SampleStart(0), 1500);
    lane.SetSnapToGrid(false);
    show::Settings.SnapToMarker = true;
    lane.SetLocator(3000);
    dragFromTo(lane, 200, 25, 347, 25); // start 2970, end 3970: the start meets the locator
    EXPECT_EQ(lane.SampleStart(0), 3000);

    // Without a drag, event snapping finds the sample's edges near the pointer.
    show::Settings.SnapToEvent = true;
    // The sample now spans 3000..4000. Pixel 402, 4020 ms, snaps to its end. Pixel 297, 2970 ms,
    // snaps to its start. Pixel 350, 3500 ms, is near neither edge.
    int32_t t = 0;
    EXPECT_TRUE(lane.SnapTime(402, t));
    EXPECT_EQ(t, 4000) << "the end of the sample on the left";
    EXPECT_TRUE(lane.SnapTime(297, t));
    EXPECT_EQ(t, 3000) << "the start of the sample on the right";
    EXPECT_FALSE(lane.SnapTime(350, t));
}

// --- Edit mode -----------------------------------------------------------

class EditModeTest : public AudioMouseTest {
protected:
    // Wave positions count 44100 per second. The sample's two points sit at 0 and 88200, columns
    // 100 and 300, and a third point at 44100, column 200, gives the tests an inner point.
    void SetUp() override {
        AudioMouseTest::SetUp();
        addSample(lane, 1000, 2000); // columns 100..300
        engine::TMMFadeList& points = curve();
        ASSERT_EQ(points.Count(), 2);
        engine::TMMFadePoint middle;
        middle.Position = 44100; // 1000 ms into the wave: column 200
        middle.Level = 16384;
        ASSERT_TRUE(points.InsertPoint(middle, false));
        lane.SetEditMode(true);
    }
    engine::TMMFadeList& curve() { return lane.GetSample(0)->VolumeFades(); }
    std::vector<int32_t> positions() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < curve().Count(); ++i)
            out.push_back(curve().Points(i).Position);
        return out;
    }
    std::vector<bool> selection() {
        std::vector<bool> out;
        for (int32_t i = 0; i < curve().Count(); ++i)
            out.push_back(curve().Points(i).Selected);
        return out;
    }
    // Turns a level into the lane's y through PointY, so presses can land on a point.
    int32_t yOf(int32_t level) { return lane.PointY(level); }
};

// After a right press whose release went elsewhere, no menu opens. The lane then opens one for the
// next right press and release, at that press's position.
TEST_F(EditModeTest, ARightPressWhoseReleaseWentElsewhereOpensNoMenu) {
    press(lane, 150, yOf(curve().Points(1).Level), 0, TMouseButton::mbRight);
    lane.CancelMode(150, 25);
    EXPECT_TRUE(view.popups.empty());
    press(lane, 160, 30, 0, TMouseButton::mbRight);
    release(lane, 160, 30, TMouseButton::mbRight);
    EXPECT_EQ(view.popups, (std::vector<std::pair<int32_t, int32_t>>{{160, 30}})) << "the lane takes the next press";
}

// Column 150 is 500 ms into the wave, so the new point lands at 22050. Its level may differ from
// half unity by up to 800 because of pixel rounding. A double click on the inner point at column
// 200 deletes it; one on the first point leaves it.
TEST_F(EditModeTest, ADoubleClickInsertsAPointOrDeletesAnInnerOne) {
    const int32_t unity = curve().Points(1).Level;
    press(lane, 150, yOf(unity / 2), ssDouble);
    release(lane, 150, yOf(unity / 2));
    ASSERT_EQ(positions(), (std::vector<int32_t>{0, 22050, 44100, 88200}));
    EXPECT_NEAR(curve().Points(1).Level, unity / 2, 800);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));

    press(lane, 200, yOf(unity), ssDouble); // the middle point
    release(lane, 200, yOf(unity));
    EXPECT_EQ(positions(), (std::vector<int32_t>{0, 22050, 88200}));
    press(lane, 100, yOf(curve().Points(0).Level), ssDouble); // the first point stays
    release(lane, 100, 25);
    EXPECT_EQ(positions(), (std::vector<int32_t>{0, 22050, 88200}));
}

// The press selects the middle point alone. Dragged far right and far above, it stops within 88
// positions (2 ms) before the last point, with its level between 30000 and 32768.
TEST_F(EditModeTest, APointDragStopsBeforeItsNeighboursAndWithinTheLevels) {
    const int32_t y = yOf(curve().Points(1).Level);
    press(lane, 200, y);
    EXPECT_EQ(lane.EditPointIndex(), 1);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    moveTo(lane, 900, -40); // far right and far above: held to the sample and the lane
    release(lane, 900, -40);
    const engine::TMMFadePoint& p = curve().Points(1);
    EXPECT_LT(p.Position, 88200) << "stops before the last point";
    EXPECT_GT(p.Position, 88200 - 2 * 44) << "within a ms or two of it";
    EXPECT_LE(p.Level, 32768);
    EXPECT_GT(p.Level, 30000);

    // With Shift the time stays; with Ctrl the level stays.
    const int32_t before = curve().Points(1).Position;
    // The press lands one column left of the point's x. With Shift the time stays fixed while the
    // level drops below 8000 at y 40.
    press(lane, lane.PointX(0, 1) - 1, yOf(p.Level)); // the sample's last column is 299
    ASSERT_EQ(lane.EditPointIndex(), 1);
    moveTo(lane, 150, 40, ssLeft | ssShift);
    release(lane, 150, 40);
    EXPECT_EQ(curve().Points(1).Position, before);
    EXPECT_LT(curve().Points(1).Level, 8000);
}

// The band from 190,5 to 310,45 covers the points at columns 200 and 300. Shrinking it to 250
// drops the last point at once, during the drag. The band ends with the release.
TEST_F(EditModeTest, ARubberBandSelectsExactlyThePointsInside) {
    press(lane, 190, 5); // off the points: a band
    moveTo(lane, 310, 45);
    EXPECT_TRUE(lane.BandActive());
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true}));
    moveTo(lane, 250, 45);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    release(lane, 250, 45);
    EXPECT_FALSE(lane.BandActive());

    // A right press that does not move asks for the popup at its release.
    press(lane, 250, 30, 0, TMouseButton::mbRight);
    release(lane, 250, 30, TMouseButton::mbRight);
    EXPECT_EQ(view.popups.size(), 1u);
}

// The points are at columns 100, 200 and 300. Shift selects from the anchor, Ctrl toggles a point
// and makes it the new anchor, so the last Shift selects from the middle point to the first and
// drops the last.
TEST_F(EditModeTest, ShiftSelectsFromTheAnchorAndCtrlToggles) {
    const int32_t y = yOf(16384);
    press(lane, 101, y); // the first point becomes the anchor
    release(lane, 101, y);
    press(lane, 299, y, ssShift);
    release(lane, 299, y);
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true}));
    press(lane, 200, y, ssCtrl);
    release(lane, 200, y);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, true}));
    press(lane, 101, y, ssShift); // from the new anchor (the middle) to the first
    release(lane, 101, y);
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, false}));
}

// While the sample has cuts, the cursor shows no-drop and a double click adds no point. Without
// cuts, the cursor is the grip over a point and add-point elsewhere, and the default once edit
// mode is off.
TEST_F(EditModeTest, ASampleWithCutsIsNotEdited) {
    engine::TMMCut cut;
    cut.Start = 1000;
    cut.Length = 1000;
    lane.GetSample(0)->Cuts().Add(cut);
    lane.MouseMove(0, 200, yOf(16384));
    EXPECT_EQ(lane.Cursor(), crNoDropSlot);
    press(lane, 150, 25, ssDouble);
    release(lane, 150, 25);
    EXPECT_EQ(positions(), (std::vector<int32_t>{0, 44100, 88200}));
    lane.GetSample(0)->Cuts().Clear();
    lane.MouseMove(0, 200, yOf(curve().Points(1).Level));
    EXPECT_EQ(lane.Cursor(), engine::crMMGrip);
    lane.MouseMove(0, 150, 45);
    EXPECT_EQ(lane.Cursor(), engine::crMMAddPoint);
    lane.SetEditMode(false);
    EXPECT_EQ(lane.Cursor(), crDefaultSlot);
}

} // namespace
} // namespace arranger
