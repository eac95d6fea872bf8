// The list rules of the destructive edits: markers carried, deleted and
// pasted (regions as pairs, fresh IDs), fade points joined across a
// deletion or around pasted audio, and cuts kept so that no skipped audio
// becomes audible.
#include "cutter/edit_rules.h"

#include "cutter/tests/cutter_fixtures.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;

// The fill overloads add literals through each list's own add call, so tests start from what
// AddMarker, Add and AddCut make of them.
void fill(TMMMarkerList& List, std::initializer_list<TMMMarker> Markers) {
    for (const TMMMarker& m : Markers)
        List.AddMarker(m);
}

void fill(TMMFadeList& List, std::initializer_list<PosLevel> Points) {
    for (const PosLevel& p : Points)
        List.Add(fade(p.Position, p.Level));
}

void fill(TMMCutList& List, std::initializer_list<StartLength> Cuts) {
    for (const StartLength& c : Cuts)
        List.AddCut(cut(c.Start, c.Length));
}

// A marker reduced to its ID, offset and partner ID, compared as one value with the defaulted ==.
struct IdOffset {
    int32_t ID;
    int32_t Offset;
    int32_t NextID;
    bool operator==(const IdOffset&) const = default;
};

std::vector<IdOffset> markers(const TMMMarkerList& List) {
    std::vector<IdOffset> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back({List.Markers(i).ID, List.Markers(i).Offset, List.Markers(i).NextID});
    return out;
}

// Carrying 100-300 takes markers 2 to 5 but not 1 at 50 or 6 at 301. Marker 2's partner 3 lies
// outside at 400, so marker 2 keeps offset 0 with no partner and plain colour. The pair 4 and 5
// lies wholly inside and keeps its partners and colour 255, with offsets made relative to 100.
TEST(CarryMarkers, KeepsTheRangeAndMakesAHalfRegionAPlainYellowMarker) {
    TMMMarkerList src, dst;
    fill(src, {marker(1, 50), marker(2, 100, 3), marker(3, 400, 2), marker(4, 200, 5), marker(5, 300, 4),
               marker(6, 301)});
    CarryMarkers(src, 100, 300, dst);
    EXPECT_EQ(markers(dst), (std::vector<IdOffset>{{2, 0, 0}, {4, 100, 5}, {5, 200, 4}}));
    EXPECT_EQ(dst.Markers(0).Color, PlainMarkerColor);
    EXPECT_EQ(dst.Markers(1).Color, 255u) << "a whole region keeps its colour";
}

TEST(DeleteMarkers, AMarkerInsideTakesItsPartnerAlongAndLaterOnesMoveBack) {
    TMMMarkerList list;
    fill(list, {marker(1, 10), marker(2, 150, 3), marker(3, 900, 2), marker(4, 200), marker(5, 260)});
    // Deleting 100-200 removes marker 2 at 150 together with its partner 3 at 900, and marker 4 at
    // 200 as well. Marker 5 at 260 moves back by 100 to 160; marker 1 before the range stays.
    DeleteMarkers(list, 100, 200);
    EXPECT_EQ(markers(list), (std::vector<IdOffset>{{1, 10, 0}, {5, 160, 0}}));
}

TEST(PasteMarkers, AtZeroEveryMarkerAfterZeroMovesAndTheOneAtZeroStays) {
    TMMMarkerList list, clip;
    fill(list, {marker(1, 0), marker(2, 1)});
    fill(clip, {marker(9, 5)});
    // Pasting 1000 samples at 0 keeps marker 1 at 0 and moves marker 2 from 1 to 1001. The clip
    // marker at 5 lands at 5 with no partner and plain colour.
    PasteMarkers(list, clip, 0, 1000);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Markers(0).Offset, 0);
    EXPECT_EQ(list.Markers(0).ID, 1);
    EXPECT_EQ(list.Markers(1).Offset, 5);
    EXPECT_EQ(list.Markers(1).NextID, 0);
    EXPECT_EQ(list.Markers(1).Color, PlainMarkerColor);
    EXPECT_EQ(list.Markers(2).Offset, 1001);
}

TEST(PasteMarkers, ARegionPairGetsTwoDifferentFreshIDsEvenInOneMillisecond) {
    // The ID source reseeds from the clock: with the clock standing, every
    // draw gives the same number.
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    TMMMarkerList list, clip;
    fill(list, {marker(1, 10)});
    fill(clip, {marker(40, 0, 41), marker(41, 50, 40)});
    // A clip of 60 samples pasted at 100 puts the clip's pair at 100 and 150. Both get IDs unlike
    // each other and unlike 1, and each NextID names the other, so PartnerIndex links indexes 1
    // and 2.
    PasteMarkers(list, clip, 100, 60);
    ASSERT_EQ(list.Count(), 3);
    const TMMMarker& a = list.Markers(1);
    const TMMMarker& b = list.Markers(2);
    EXPECT_EQ(a.Offset, 100);
    EXPECT_EQ(b.Offset, 150);
    EXPECT_NE(a.ID, b.ID);
    EXPECT_NE(a.ID, 1);
    EXPECT_NE(b.ID, 1);
    EXPECT_EQ(a.NextID, b.ID);
    EXPECT_EQ(b.NextID, a.ID);
    EXPECT_EQ(list.PartnerIndex(1), 2);
}

TEST(CarryFades, StartsAndEndsAtTheLevelsOfTheRange) {
    TMMFadeList src, dst;
    fill(src, {{0, 0}, {100, 1000}, {200, 1000}, {1000, 0}});
    // The range 50-300 becomes 0-250. The start level is halfway up the 0 to 1000 rise between 0
    // and 100, so 500. The end level is 300 on the fall from 1000 at 200 to 0 at 1000: 1000 -
    // 1000·100/800 = 875.
    CarryFades(src, 50, 300, 250, dst);
    EXPECT_EQ(points(dst), (std::vector<PosLevel>{{0, 500}, {50, 1000}, {150, 1000}, {250, 875}}));
}

TEST(DeleteFades, JoinsTheCurveWithPointsOnlyWhereItWouldBend) {
    struct Case {
        const char* name;
        std::initializer_list<PosLevel> before;
        int32_t s, e;
        std::vector<PosLevel> after;
    };
    // Each case is deleted over s..e with a length of 1000. In the ramp case, the point before the
    // gap sits at 99 with the level 100 found at s. The point after sits at 101 with the level 300
    // found at e, and later points move back by e-s = 200, so 1000 becomes 800.
    const Case cases[] = {
        {"a ramp keeps both levels", {{0, 0}, {1000, 1000}}, 100, 300, {{0, 0}, {99, 100}, {101, 300}, {800, 1000}}},
        {"flat and straight across: no points", {{0, 500}, {1000, 500}}, 100, 300, {{0, 500}, {800, 500}}},
        {"equal levels on a bend keep the point after",
         {{0, 500}, {50, 900}, {100, 500}, {300, 500}, {350, 900}, {1000, 500}}, 100, 300,
         {{0, 500}, {50, 900}, {101, 500}, {150, 900}, {800, 500}}},
        {"from the start: no point before", {{0, 500}, {1000, 500}}, 0, 300, {{1, 500}, {700, 500}}},
        {"to the end: no point after", {{0, 500}, {1000, 500}}, 600, 1000, {{0, 500}, {599, 500}}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each failure with its case name.
        SCOPED_TRACE(c.name);
        TMMFadeList list;
        fill(list, c.before);
        DeleteFades(list, c.s, c.e, 1000);
        EXPECT_EQ(points(list), c.after);
    }
}

TEST(PasteFades, BoundaryPointsJoinTheClipAndVanishOnAFlatCurve) {
    TMMFadeList flat, level;
    fill(flat, {{0, 16384}, {1000, 16384}});
    fill(level, {{0, 16384}, {100, 16384}});
    // A flat clip pasted into a flat curve of the same level leaves no boundary points, and the
    // old end moves 100 later, to 1100.
    PasteFades(flat, level, 400, 100);
    EXPECT_EQ(points(flat), (std::vector<PosLevel>{{0, 16384}, {1100, 16384}}));

    TMMFadeList dip, clip;
    fill(dip, {{0, 16384}, {1000, 16384}});
    fill(clip, {{0, 16384}, {50, 8000}, {100, 16384}});
    PasteFades(dip, clip, 400, 100);
    EXPECT_EQ(points(dip), (std::vector<PosLevel>{{0, 16384}, {400, 16384}, {450, 8000}, {501, 16384},
                                                  {1100, 16384}}));

    TMMFadeList ramp, loud;
    fill(ramp, {{0, 0}, {1000, 1000}});
    fill(loud, {{0, 2000}, {100, 3000}});
    // A loud clip pasted into a ramp gets points on both sides. The curve's level 400 is at 400,
    // the clip runs 2000 at 401 to 3000 at 500, and the curve resumes at 400 at 501.
    PasteFades(ramp, loud, 400, 100);
    EXPECT_EQ(points(ramp), (std::vector<PosLevel>{{0, 0}, {400, 400}, {401, 2000}, {500, 3000}, {501, 400},
                                                   {1100, 1000}}));
}

TEST(Cuts, DeleteKeepsWhatLiesOutsideAndPasteSplitsACutAroundThePoint) {
    TMMCutList list;
    fill(list, {{10, 20}, {90, 20}, {120, 10}, {190, 30}, {300, 5}});
    // Deleting 100-200 keeps {10,20}. It trims {90,20} to 90-99 and drops {120,10}. Of {190,30} it
    // keeps 200-219, moved back to 100, and {300,5} moves to 200.
    DeleteCuts(list, 100, 200);
    EXPECT_EQ(cuts(list), (std::vector<StartLength>{{10, 20}, {90, 10}, {100, 20}, {200, 5}}));

    TMMCutList around;
    fill(around, {{50, 100}});
    // A cut over 50-149 that contains the deleted 100-120 shrinks by 20 to length 80.
    DeleteCuts(around, 100, 120);
    EXPECT_EQ(cuts(around), (std::vector<StartLength>{{50, 80}}));

    TMMCutList paste;
    fill(paste, {{10, 5}, {100, 50}, {300, 10}});
    // Pasting 1000 samples at 120 splits {100,50} into 100-119 and its remaining 30 samples at
    // 1120. {300,10} moves to 1300, and {10,5} before the point stays.
    PasteCuts(paste, 120, 1000);
    EXPECT_EQ(cuts(paste), (std::vector<StartLength>{{10, 5}, {100, 20}, {1120, 30}, {1300, 10}}));
}

} // namespace
