// The aux lane's model: cues 50 columns wide whose spans follow the zoom,
// placement that the lane asks but AddCue never enforces, cue flags that
// redraw, and a Clear that keeps the title.
#include "arranger/aux_panel_model.h"

#include "arranger/tests/lane_fixtures.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::auxAt;

class AuxLaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        lane.Tag = 25;
        lane.SetSize(1201, 50); // 100 ms a column: a cue spans 5000 ms
        lane.AddCue(auxAt(1000));
        lane.AddCue(auxAt(20000));
        recorder.attach(lane);
    }
    TAuxPanelModel lane;
    lanetest::SpanRecorder recorder;
};

TEST_F(AuxLaneTest, ACuesSpanIsFiftyColumnsAndFollowsTheZoom) {
    EXPECT_EQ(lane.CueEnd(0), 6000);
    EXPECT_FALSE(lane.CanPlaceCue(auxAt(16000))) << "its box would reach the next cue";
    EXPECT_TRUE(lane.CanPlaceCue(auxAt(15000)));
    lane.SetDisplayRange(0, 12000); // 10 ms a column
    EXPECT_EQ(lane.CueEnd(0), 1500);
    EXPECT_TRUE(lane.CanPlaceCue(auxAt(16000)));
    EXPECT_EQ(recorder.spans.back(), (std::pair<int32_t, int32_t>{0, 12000}))
        << "a new range redraws the lane";
}

TEST_F(AuxLaneTest, AddCueNeverRefusesAndKeepsTimeOrder) {
    lane.AddCue(auxAt(3000)); // overlaps the first cue's box
    lane.AddCue(auxAt(0));
    ASSERT_EQ(lane.GetCount(), 4);
    EXPECT_EQ(lane.CueTime(0), 0);
    EXPECT_EQ(lane.CueTime(1), 1000);
    EXPECT_EQ(lane.CueTime(2), 3000);
    EXPECT_EQ(lane.GetCue(2)->Lane, static_cast<show::TAuxLane*>(&lane));
    EXPECT_EQ(recorder.countChanges, 2);
}

TEST_F(AuxLaneTest, CueFlagsRedrawTheCueWhenTheyChange) {
    lane.SetRelayMask(1, 0x13);
    EXPECT_EQ(lane.GetRelayMask(1), 0x13);
    EXPECT_EQ(recorder.spans, (std::vector<std::pair<int32_t, int32_t>>{{20000, 25000}}));
    lane.SetRelayMask(1, 0x13);
    lane.SetRelayOn(1, true); // already on
    EXPECT_EQ(recorder.spans.size(), 1u);
    lane.SetRelayOn(1, false);
    lane.SetCueActive(0, false);
    EXPECT_FALSE(lane.GetRelayOn(1));
    EXPECT_FALSE(lane.GetCueActive(0));
    EXPECT_EQ(recorder.spans.size(), 3u);
    lane.SetRelayMask(9, 1); // out of range: nothing
    EXPECT_EQ(lane.GetRelayMask(9), 0);
}

TEST_F(AuxLaneTest, ClearKeepsTheTitle) {
    lane.SetTitle("Dimmer");
    lane.SetSelected(0, true);
    lane.Clear();
    EXPECT_EQ(lane.GetCount(), 0);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_EQ(lane.Title(), "Dimmer");
    EXPECT_EQ(recorder.countChanges, 1);
}

TEST_F(AuxLaneTest, MoveLimitsKeepTheBoxesApart) {
    lane.SetSelected(1, true);
    int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
    lane.GetMoveLimits(count, min, max);
    EXPECT_EQ(min, 6000 - 20000);
    lane.MoveSelected(min, true);
    lane.MoveSelected(0, false);
    EXPECT_EQ(lane.CueTime(1), 6000);
}

} // namespace
} // namespace arranger
