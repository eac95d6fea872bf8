// The slide lane's model: placement in gaps and into dissolves, the
// connection invariant kept by connecting, disconnecting, deleting and
// moving, the move limits of joined cues, and the lane's titles and flags.
#include "arranger/dia_panel_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/language_texts.h"
#include "show/text_format.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::cueAt;

/// Start, fade-in end, fade-out start, end and the connected flag of a cue.
struct Times {
    int32_t s, fi, fo, e;
    bool connected = false;
    bool operator==(const Times&) const = default;
};

void PrintTo(const Times& t, std::ostream* os) {
    *os << "{" << t.s << ", " << t.fi << ", " << t.fo << ", " << t.e << (t.connected ? ", C}" : "}");
}

class SlideLaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        lane.Tag = 8 + 3;
        lane.SetSize(1201, 50);
    }
    /// Cues 0..4000 and 3000..8000 joined by a dissolve 3000..5000, and a
    /// free cue 10000..14000.
    void addDissolveAndFreeCue() {
        ASSERT_TRUE(lane.AddCue(cueAt(0, 1000, 3000, 5000)));
        ASSERT_TRUE(lane.AddCue(cueAt(5000, 5000, 6000, 8000)));
        lane.SetConnected(1, true);
        ASSERT_TRUE(lane.AddCue(cueAt(10000, 11000, 13000, 14000)));
        recorder.attach(lane);
    }
    std::vector<Times> times() const {
        std::vector<Times> out;
        for (int32_t i = 0; i < lane.GetCount(); ++i) {
            const show::TCue& c = *lane.GetCue(i);
            out.push_back({c.Start, c.FadeInEnd, c.FadeOutStart, c.End, c.Connect});
        }
        return out;
    }

    TDiaPanelModel lane;
    lanetest::SpanRecorder recorder;
};

TEST_F(SlideLaneTest, ConnectingJoinsTheNeighboursIntoADissolve) {
    addDissolveAndFreeCue();
    EXPECT_EQ(times(), (std::vector<Times>{{0, 1000, 3000, 5000},
                                           {3000, 5000, 6000, 8000, true},
                                           {10000, 11000, 13000, 14000}}));
    EXPECT_TRUE(lane.IsConnected(1));
    EXPECT_FALSE(lane.IsConnected(0));
    EXPECT_FALSE(lane.IsConnected(3));
}

TEST_F(SlideLaneTest, DisconnectingSplitsTheDissolveAtItsMiddle) {
    addDissolveAndFreeCue();
    lane.SetConnected(1, false);
    EXPECT_EQ(times()[0], (Times{0, 1000, 3000, 4000}));
    EXPECT_EQ(times()[1], (Times{4000, 5000, 6000, 8000}));
    EXPECT_EQ(recorder.spans.back(), (std::pair<int32_t, int32_t>{3000, 5000}));
    recorder.clear();
    lane.SetConnected(1, false); // clearing a clear flag does nothing
    lane.SetConnected(0, true);  // the first cue cannot be connected
    EXPECT_TRUE(recorder.spans.empty());
    EXPECT_FALSE(lane.IsConnected(0));
}

TEST_F(SlideLaneTest, PlacementIsFreeInGapsTwoInsideADissolveAndRefusedElse) {
    addDissolveAndFreeCue();
    struct Case {
        Times cue;
        TCuePlacement expected;
    };
    const Case cases[] = {
        {{8000, 8500, 9000, 10000}, cpFree},
        {{-10, 100, 200, 300}, cpRefused},            // before the show
        {{7000, 8500, 9000, 9500}, cpRefused},        // starts inside a cue
        {{8000, 8500, 9000, 10500}, cpRefused},       // reaches into the next
        {{3500, 3800, 4500, 4800}, cpDissolve},       // fades inside the dissolve 3000..5000
        {{2000, 3200, 4800, 6000}, cpDissolve},       // its own span may be wider
        {{3500, 3800, 5500, 6000}, cpRefused},        // fade-out start past the dissolve
        {{12000, 12100, 12500, 12600}, cpRefused},    // inside a cue without a dissolve
    };
    for (const Case& c : cases)
        EXPECT_EQ(lane.CanPlaceCue(cueAt(c.cue.s, c.cue.fi, c.cue.fo, c.cue.e)), c.expected)
            << c.cue.s;
}

TEST_F(SlideLaneTest, ACueDroppedIntoADissolveIsJoinedOnBothSides) {
    addDissolveAndFreeCue();
    show::TCue dropped = cueAt(3500, 3800, 4500, 4800);
    dropped.Selected = true;
    ASSERT_TRUE(lane.AddCue(dropped));
    EXPECT_EQ(times(), (std::vector<Times>{{0, 1000, 3000, 3800},
                                           {3000, 3800, 4500, 5000, true},
                                           {4500, 5000, 6000, 8000, true},
                                           {10000, 11000, 13000, 14000}}));
    EXPECT_EQ(lane.GetSelectedCount(), 1);
    EXPECT_EQ(lane.GetCue(1)->Lane, static_cast<show::TCueLane*>(&lane));
    EXPECT_EQ(recorder.countChanges, 1);
}

TEST_F(SlideLaneTest, ARefusedCueChangesNothing) {
    addDissolveAndFreeCue();
    const auto before = times();
    EXPECT_FALSE(lane.AddCue(cueAt(7000, 8500, 9000, 9500)));
    EXPECT_EQ(times(), before);
    EXPECT_EQ(recorder.countChanges, 0);
}

TEST_F(SlideLaneTest, AConnectedCueJoinsTheCueAfterItAndAtIndexZeroNotTheOneBefore) {
    ASSERT_TRUE(lane.AddCue(cueAt(5000, 6000, 7000, 8000)));
    ASSERT_TRUE(lane.AddCue(cueAt(1000, 2000, 3000, 4000, true)));
    EXPECT_EQ(times(), (std::vector<Times>{{1000, 2000, 3000, 6000},
                                           {3000, 6000, 7000, 8000, true}}));
}

TEST_F(SlideLaneTest, DeletingADoublyConnectedCueJoinsItsNeighbours) {
    addDissolveAndFreeCue();
    ASSERT_TRUE(lane.AddCue(cueAt(3500, 3800, 4500, 4800)));
    lane.DeleteCue(1);
    EXPECT_EQ(times(), (std::vector<Times>{{0, 1000, 3000, 5000},
                                           {3000, 5000, 6000, 8000, true},
                                           {10000, 11000, 13000, 14000}}));
}

TEST_F(SlideLaneTest, DeletingTheFirstCueLeavesTheNewFirstUnconnected) {
    addDissolveAndFreeCue();
    lane.DeleteCue(0);
    EXPECT_EQ(times(), (std::vector<Times>{{4000, 5000, 6000, 8000},
                                           {10000, 11000, 13000, 14000}}));
    lane.DeleteCue(1);
    EXPECT_EQ(lane.GetCount(), 1);
    EXPECT_EQ(recorder.countChanges, 2);
}

TEST_F(SlideLaneTest, AMovedCueKeepsItsDissolveWithAnUnselectedNeighbour) {
    addDissolveAndFreeCue();
    // The earlier cue moves right: its end stays at the later cue's fade-in
    // end, and the later cue starts at its new fade-out start.
    lane.SetSelected(0, true);
    lane.MoveSelected(500, true);
    lane.MoveSelected(0, false);
    EXPECT_EQ(times()[0], (Times{500, 1500, 3500, 5000}));
    EXPECT_EQ(times()[1], (Times{3500, 5000, 6000, 8000, true}));
    // The later cue moves right: it starts at the earlier cue's fade-out
    // start, whose end follows its fade-in end.
    lane.SelectAll(false, -1);
    lane.SetSelected(1, true);
    lane.MoveSelected(1000, true);
    EXPECT_EQ(times()[0], (Times{500, 1500, 3500, 6000}));
    EXPECT_EQ(times()[1], (Times{3500, 6000, 7000, 9000, true}));
    // Both selected: the dissolve moves whole.
    lane.SetSelected(0, true);
    lane.MoveSelected(-500, true);
    EXPECT_EQ(times()[0], (Times{0, 1000, 3000, 5500}));
    EXPECT_EQ(times()[1], (Times{3000, 5500, 6500, 8500, true}));
}

TEST_F(SlideLaneTest, MoveLimitsKeepDissolvesOpenAndCuesOffTheirNeighbours) {
    addDissolveAndFreeCue();
    struct Case {
        int32_t selected;
        int32_t min, max;
    };
    const Case cases[] = {
        {0, 0, 2000},     // first cue: not before 0; its fade-out start up to the next fade-in end
        {1, -2000, 2000}, // fade-in end down to the previous fade-out start; end up to the free cue
        {2, -2000, MoveLimitMax}, // the last cue: no neighbour to the right
    };
    for (const Case& c : cases) {
        lane.SelectAll(false, -1);
        lane.SetSelected(c.selected, true);
        int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
        lane.GetMoveLimits(count, min, max);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(min, c.min) << c.selected;
        EXPECT_EQ(max, c.max) << c.selected;
    }
}

// The cue editor names each time it changes; the lane keeps the others.
TEST_F(SlideLaneTest, CueTimesChangeByName) {
    ASSERT_TRUE(lane.AddCue(cueAt(1000, 2000, 3000, 4000)));
    const auto applyEditor = [&](int32_t index, int32_t newEnd, int32_t newFadeInEnd) {
        lane.SetCueTimes(index, {.End = newEnd, .FadeInEnd = newFadeInEnd});
    };
    applyEditor(0, 6000, 1500);
    EXPECT_EQ(times()[0], (Times{1000, 1500, 3000, 6000}));
    lane.SetCueTimes(0, {.Start = 900, .FadeOutStart = 5000});
    EXPECT_EQ(times()[0], (Times{900, 1500, 5000, 6000}));
}

TEST_F(SlideLaneTest, SwitchingCuesOrTheLaneOffMakesTheirSlidesReadyAtTheStart) {
    addDissolveAndFreeCue();
    for (int32_t i = 0; i < lane.GetCount(); ++i)
        lane.GetCue(i)->SetReadyTime(lane.CueStart(i) + 4000);
    lane.SetCueActive(2, false);
    EXPECT_FALSE(lane.GetCueActive(2));
    EXPECT_EQ(lane.GetCue(2)->ReadyTime, 10000);
    EXPECT_EQ(lane.GetCue(2)->TransportStart, 10000);
    EXPECT_EQ(lane.GetCue(0)->ReadyTime, 4000);
    lane.SetInActive(true);
    EXPECT_TRUE(lane.InActive());
    EXPECT_EQ(lane.GetCue(0)->ReadyTime, 0);
    EXPECT_EQ(lane.GetCue(1)->ReadyTime, 3000);
}

TEST_F(SlideLaneTest, ClearDeletesEveryCueAndNamesTheLaneAfterItsProjector) {
    addDissolveAndFreeCue();
    lane.SetSelected(1, true);
    lane.SetTitle("Left");
    lane.Clear();
    EXPECT_EQ(lane.GetCount(), 0);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_EQ(recorder.countChanges, 3 + 1) << "one per cue and one for the lane";
    EXPECT_EQ(lane.Title(), show::FormatText("%s %d", {show::LLStr(267), 3}));
}

TEST_F(SlideLaneTest, AssignCopiesValuesAndKeepsTheSelectionCount) {
    addDissolveAndFreeCue();
    show::TCue edited = cueAt(10000, 10500, 13500, 14000);
    edited.Selected = true;
    edited.Brightness = 600;
    lane.AssignCue(2, edited);
    EXPECT_EQ(lane.GetCue(2)->Brightness, 600);
    EXPECT_EQ(lane.GetCue(2)->Lane, static_cast<show::TCueLane*>(&lane));
    EXPECT_EQ(lane.GetSelectedCount(), 1);
}

} // namespace
} // namespace arranger
