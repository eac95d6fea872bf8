// The slide and aux lanes' mouse: dissolve edges that carry the neighbour's
// edge along, the snap-in cue whose start and fade-in move together, move
// limits at unselected neighbours, a selection over several lanes, frozen
// cues, and the aux cue's box with its relay letters.
#include "arranger/aux_panel_model.h"
#include "arranger/dia_panel_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/settings.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::cueAt;
using lanetest::dragFromTo;

struct Times {
    int32_t s, fi, fo, e;
    bool operator==(const Times&) const = default;
};
void PrintTo(const Times& t, std::ostream* os) {
    *os << "{" << t.s << ", " << t.fi << ", " << t.fo << ", " << t.e << "}";
}

Times timesOf(const TDiaPanelModel& lane, int32_t i) {
    const show::TCue& c = *lane.GetCue(i);
    return {c.Start, c.FadeInEnd, c.FadeOutStart, c.End};
}

/// 10 ms a column. Cue 0 (columns 0..500) and cue 1 (300..800) share the
/// dissolve 3000..5000; cue 2 stands alone at 10000..14000.
void fill(TDiaPanelModel& lane) {
    lane.SetSize(1201, 50);
    lane.SetDisplayRange(0, 12000);
    ASSERT_TRUE(lane.AddCue(cueAt(0, 1000, 3000, 5000)));
    ASSERT_TRUE(lane.AddCue(cueAt(5000, 5000, 6000, 8000)));
    lane.SetConnected(1, true);
    ASSERT_TRUE(lane.AddCue(cueAt(10000, 11000, 13000, 14000)));
}

class SlideMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        show::Settings.SnapToMarker = false;
        show::Settings.SnapToEvent = false;
        fill(lane);
    }
    Times times(int32_t i) const { return timesOf(lane, i); }
    TDiaPanelModel lane;
};

TEST_F(SlideMouseTest, DissolveEdgesCarryTheNeighbourAlong) {
    struct Case {
        const char* what;
        int32_t pressX, pressY, toX;
        Times first, second;
    };
    const Case cases[] = {
        {"the later cue's fade-in end: the earlier cue's end follows", 497, 25, 550,
         {0, 1000, 3000, 5530}, {3000, 5530, 6000, 8000}},
        {"the later cue's start: the dissolve moves, down to the earlier fade-in end", 305, 45, 50,
         {0, 1000, 1000, 3000}, {1000, 3000, 6000, 8000}},
        {"the earlier cue's middle: its end stays, the later cue starts at its fade-out", 200, 25, 250,
         {500, 1500, 3500, 5000}, {3500, 5000, 6000, 8000}},
        {"the earlier cue's fade-out start: the later cue's start follows", 297, 25, 400,
         {0, 1000, 4030, 5000}, {4030, 5000, 6000, 8000}},
    };
    for (const Case& c : cases) {
        TDiaPanelModel probe;
        fill(probe);
        dragFromTo(probe, c.pressX, c.pressY, c.toX, c.pressY);
        EXPECT_EQ(timesOf(probe, 0), c.first) << c.what;
        EXPECT_EQ(timesOf(probe, 1), c.second) << c.what;
    }
}

TEST_F(SlideMouseTest, AFreeCueStopsAtItsNeighbourAndKeepsTwentyTwoPixels) {
    dragFromTo(lane, 1200, 25, 0, 25); // the middle of cue 2, far left
    EXPECT_EQ(times(2), (Times{8000, 9000, 11000, 12000}));
    dragFromTo(lane, 1195, 45, 0, 45); // its end handle, far left
    EXPECT_EQ(times(2), (Times{8000, 9000, 11000, 11000})) << "down to its fade-out start";

    TDiaPanelModel probe; // a start handle whose fade-in ends near the cue's end
    probe.SetSize(1201, 50);
    probe.SetDisplayRange(0, 12000);
    ASSERT_TRUE(probe.AddCue(cueAt(1000, 3900, 3950, 4000)));
    dragFromTo(probe, 105, 45, 1000, 45);
    EXPECT_EQ(timesOf(probe, 0), (Times{3780, 3900, 3950, 4000})) << "22 columns stay";
}

TEST_F(SlideMouseTest, ASnapInCueMovesItsStartAndFadeInTogether) {
    lane.GetCue(2)->SetSnapIn(true); // fade-in end := start
    dragFromTo(lane, 1005, 45, 950, 45);
    EXPECT_EQ(times(2), (Times{9450, 9450, 13000, 14000}));
}

TEST_F(SlideMouseTest, SelectedCuesMoveTogetherOnAllLanes) {
    TDiaPanelModel other;
    other.SetSize(1201, 50);
    other.SetDisplayRange(0, 12000);
    ASSERT_TRUE(other.AddCue(cueAt(9000, 9500, 9600, 9900)));
    lanetest::LaneGroup arranger{{&lane, &other}};
    arranger.wire();
    lane.SetSelected(0, true);
    lane.SetSelected(2, true);
    other.SetSelected(0, true);
    dragFromTo(lane, 200, 25, 500, 25); // 3000 ms right: the dissolve lets 2000
    EXPECT_EQ(times(0), (Times{2000, 3000, 5000, 5000}));
    EXPECT_EQ(times(1), (Times{5000, 5000, 6000, 8000}));
    EXPECT_EQ(times(2).s, 12000);
    EXPECT_EQ(other.CueStart(0), 11000);

    other.SetFreezed(0, true); // a frozen selected cue blocks every lane
    lane.SetDisplayRange(0, 24000); // 20 ms a column: cue 2 in columns 600..800
    dragFromTo(lane, 700, 25, 600, 25);
    EXPECT_EQ(times(2).s, 12000);
}

TEST_F(SlideMouseTest, AFrozenCueIsNotDraggedAndAReleaseMarksTheCueChanged) {
    lane.SetFreezed(2, true);
    dragFromTo(lane, 1200, 25, 1100, 25);
    EXPECT_EQ(times(2).s, 10000);
    lane.SetFreezed(2, false);
    lane.GetCue(2)->Changed = false;
    int32_t finals = 0;
    lane.OnFinalChange = [&](TMediaPanelModel&) { ++finals; };
    dragFromTo(lane, 1200, 25, 1150, 25);
    EXPECT_EQ(times(2).s, 9500);
    EXPECT_TRUE(lane.GetCue(2)->Changed);
    EXPECT_EQ(finals, 1);
}

TEST(AuxMouse, ACueMovesByItsBoxUpToItsNeighbours) {
    TAuxPanelModel lane;
    lane.SetSize(1201, 50);
    lane.SetDisplayRange(0, 12000); // a box of 50 columns is 500 ms
    lane.AddCue(lanetest::auxAt(1000));
    lane.AddCue(lanetest::auxAt(3000));
    std::vector<int32_t> info;
    lane.OnTimeInfo = [&](TMediaPanelModel&, int32_t t) { info.push_back(t); };
    dragFromTo(lane, 110, 25, 300, 25);
    EXPECT_EQ(lane.CueTime(0), 2500) << "its box ends where the next begins";
    EXPECT_EQ(info.front(), 1000);
    EXPECT_EQ(info.back(), -1);

    lane.SelectAll(true, -1);
    dragFromTo(lane, 260, 25, 0, 25);
    EXPECT_EQ(lane.CueTime(0), 0) << "the selection stops at the time line's start";
    EXPECT_EQ(lane.CueTime(1), 500);
}

TEST(AuxMouse, RelayLettersSkipEveryFourthBitAndShrinkToDots) {
    EXPECT_EQ(AuxRelayLetters(0x0008), "") << "bit 3 alone gives no letter";
    EXPECT_EQ(AuxRelayLetters(0x8888), "");
    EXPECT_EQ(AuxRelayLetters(0x0013), "ABE");
    EXPECT_EQ(AuxRelayLetters(0x7777), "ABCEFGIJKMNO");
    const auto sixEach = [](const std::string& s) { return int32_t(s.size()) * 6; };
    EXPECT_EQ(AuxRelayCaption(0x0013, 48, sixEach), "ABE");
    EXPECT_EQ(AuxRelayCaption(0x7777, 48, sixEach), "...");
}

} // namespace
} // namespace arranger

namespace arranger {
namespace {

// Elements from other people's projects: times at the ends of the time line
// and fades out of order, pressed and dragged at zooms from the whole
// time line to a few milliseconds.
TEST(LaneExtremes, PressesAndDragsOnExtremeElementsNeitherFailNorWrap) {
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 120000}, {2147480000, 2147483647}, {-2147483647 - 1, 2147483647}, {2147483000, 2147483010}};
    for (const auto& [from, to] : ranges) {
        TDiaPanelModel slides;
        slides.SetSize(1201, 50);
        slides.SetDisplayRange(from, to);
        show::TCue wild = cueAt(2147480000, 2147483000, 2147483647, 2147482000); // fade-out past the end
        slides.AddCue(cueAt(0, 10, 20, 30));
        slides.AddCue(wild);
        TAuxPanelModel aux;
        aux.SetSize(1201, 50);
        aux.SetDisplayRange(from, to);
        aux.AddCue(lanetest::auxAt(2147483640));
        for (TLanePanelModel* lane : std::initializer_list<TLanePanelModel*>{&slides, &aux}) {
            lane->SelectAll(true, -1);
            for (const int32_t x : {0, 5, 600, 1195, 1200}) {
                for (const int32_t y : {3, 25, 45}) {
                    lanetest::press(*lane, x, y);
                    lanetest::moveTo(*lane, x + 700, y);
                    lanetest::moveTo(*lane, x - 900, y);
                    lanetest::release(*lane, x - 900, y);
                }
            }
        }
        for (int32_t i = 0; i < slides.GetCount(); ++i)
            EXPECT_GE(slides.CueStart(i), 0) << from;
    }
}

} // namespace
} // namespace arranger
