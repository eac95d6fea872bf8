/*
 * Checks the cue list's projector timing in two layers. Table-driven tests call TransportTime,
 * TransportStart and DissolveWindow directly on a fresh list whose projector settings each case
 * sets, so every rule is pinned by worked numbers. The fixture then builds lists of real cues. It
 * runs the steps an arranger runs after an edit: sort by start, time each cue in order, then
 * record the last end. It samples ProjectorStateAt for the slot, snap flag and brightness at
 * chosen milliseconds. A cue's timing depends on the cue sorted before it, so build must run again
 * after any change to the cues.
 */
#include "show/cue_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace show;

namespace {

// Sets only the four tray fields these cases vary; every other field keeps its default.
TProjectorSettings tray(bool carousel, bool randomAccess, int32_t diaMax, int32_t cyclus) {
    TProjectorSettings settings;
    settings.Carousel = carousel;
    settings.RandomAccess = randomAccess;
    settings.DiaMax = diaMax;
    settings.CyclusTime = cyclus;
    return settings;
}

// With DiaMax 80 a section holds 81 positions. A circular tray moving 2 → 79 therefore goes back
// 81 − 77 = 4 steps, 4 × 1500 = 6000 ms, while a straight magazine runs all 77 steps, 115500 ms.
// Slots 86 and 141 lie in the second section, at positions 5 and 60. Reaching the same position
// there still costs 10000 ms. The move 5 → 141 is 55 steps straight (82500 ms) or 81 − 55 = 26
// steps circular (39000 ms).
TEST(CueListTransportTest, TransportTimeFollowsTheTrayRules) {
    struct Case {
        const char* what;
        TProjectorSettings settings;
        int32_t from, to, expected;
    };
    const TProjectorSettings circular = tray(true, false, 80, 1500);
    const TProjectorSettings straight = tray(false, false, 80, 1500);
    const Case cases[] = {
        {"same slot", circular, 7, 7, 0},
        {"circular, 77 apart: 4 steps the other way", circular, 2, 79, 6000},
        {"circular, 40 apart is not beyond half", circular, 10, 50, 60000},
        {"circular, 41 apart goes the other way", circular, 10, 51, 60000},
        {"circular, backwards", circular, 79, 2, 6000},
        {"straight magazine never goes round", straight, 2, 79, 115500},
        {"random access from 1 to 11", tray(false, true, 80, 1500), 1, 11, 2400},
        {"random access the short way round", tray(true, true, 80, 1500), 2, 79, 1800},
        {"same position in another section", circular, 5, 86, 10000},
        {"another section, short move: at least 10 s", circular, 5, 87, 10000},
        {"another section, long move", straight, 5, 141, 82500},
        {"another section, circular", circular, 5, 141, 39000},
        {"one-slot tray", tray(true, false, 1, 1500), 0, 1, 1500},
        {"DiaMax 0 is read as 1", tray(true, false, 0, 1500), 0, 1, 1500},
        {"DiaMax -1 is read as 1", tray(true, false, -1, 1500), 0, 1, 1500},
        {"a slot beyond DiaMax takes no negative time", tray(true, false, 40, 1500), 0, 70, 0},
        {"beyond DiaMax with random access", tray(true, true, 40, 50), 0, 70, 0},
        {"negative cycle time is read as 0", tray(false, true, 80, -500), 1, 11, 900},
    };
    // A fresh list per case keeps one row's settings from leaking into the next; the second check
    // must hold for every row, including the damaged DiaMax and cycle values.
    for (const Case& c : cases) {
        TCueList list;
        list.ProjSettings = c.settings;
        EXPECT_EQ(list.TransportTime(c.from, c.to), c.expected) << c.what;
        EXPECT_GE(list.TransportTime(c.from, c.to), 0) << c.what;
    }
}

// Take a 3000 ms transport from slot 3 to 5, after an end at 10000 and before a start at 17000.
// Early leaves 1500 ms after the end (11500). Late arrives just in time (17000 − 3000 = 14000).
// Optimal takes their midpoint, 12750. When the spare time (start − end − transport) is below the
// step delay, the transport starts at end + step delay, but never after the cue's own start. For
// the same slot the expected start is start − 2000 when the gap exceeds 4000, and the truncated
// midpoint otherwise.
TEST(CueListTransportTest, TransportStartFollowsTheTrayModeRules) {
    struct Case {
        const char* what;
        int32_t trayMode, stepDelay;
        int32_t prevEnd, start, prevSlot, slot, expected;
    };
    // Slots 1 -> 2 take 1500 ms, 3 -> 5 3000 ms, 5 -> 90 10000 ms; 0 -> 3 4500 ms.
    const Case cases[] = {
        {"no gap", 1, 700, 5000, 5000, 1, 2, 5000},
        {"overlap", 1, 700, 6000, 5000, 1, 2, 5000},
        {"same slot, 6000 apart", 1, 700, 10000, 16000, 3, 3, 14000},
        {"same slot, 4001 apart", 1, 700, 10000, 14001, 3, 3, 12001},
        {"same slot, 4000 apart: the middle", 1, 700, 10000, 14000, 3, 3, 12000},
        {"same slot, 3000 apart: the middle", 1, 700, 10000, 13000, 3, 3, 11500},
        {"same slot, odd gap truncates", 1, 700, 0, 3001, 3, 3, 1500},
        {"spare below the step delay", 1, 700, 10000, 12000, 1, 2, 10700},
        {"step delay past the cue start", 1, 700, 10000, 10500, 1, 2, 10500},
        {"spare exactly the step delay", 1, 700, 10000, 12200, 1, 2, 10700},
        {"spare 1500", 1, 700, 10000, 13000, 1, 2, 11500},
        {"spare 1501, optimal", 1, 700, 10000, 13001, 1, 2, 11500},
        {"early", 0, 700, 10000, 17000, 3, 5, 11500},
        {"optimal", 1, 700, 10000, 17000, 3, 5, 12750},
        {"optimal, odd spare truncates", 1, 700, 10000, 17001, 3, 5, 12750},
        {"late", 2, 700, 10000, 17000, 3, 5, 14000},
        {"early but another section: late", 0, 700, 10000, 30000, 5, 90, 20000},
        {"first cue of a list", 1, 700, 0, 20000, 0, 3, 8500},
        {"tray mode 7 is read as late", 7, 700, 10000, 17000, 3, 5, 14000},
        {"negative step delay is read as 0", 1, -300, 10000, 13300, 3, 5, 10300},
    };
    // The first-cue row treats the list start as slot 0 ended at time 0. Slots 0 → 3 take 4500 ms,
    // so early is 1500, late 20000 − 4500 = 15500 and optimal 8500. A move into another section
    // gives the late start even in early mode: 30000 − 10000 = 20000.
    for (const Case& c : cases) {
        TCueList list;
        list.ProjSettings.TrayMode = uint8_t(c.trayMode);
        list.ProjSettings.StepDelay = c.stepDelay;
        EXPECT_EQ(list.TransportStart(c.prevEnd, c.start, c.prevSlot, c.slot), c.expected)
            << c.what;
    }
}

// With CyclusTime 1000, slots 10 → 12 take 2000 ms. Early is 10000 + 1500 = 11500, late is 17000 −
// 2000 = 15000, and optimal is their midpoint, 13250; the array is indexed by tray mode.
TEST(CueListTransportTest, TransportStartExampleForTheThreeTrayModes) {
    // Two slots of one section, previous end 10000, cue start 17000, 2000 ms transport.
    TCueList list;
    list.ProjSettings.CyclusTime = 1000;
    // Guards the premise, so a change in transport time fails here rather than in the start
    // expectations below.
    ASSERT_EQ(list.TransportTime(10, 12), 2000);
    const int32_t expected[] = {11500, 13250, 15000};
    for (int32_t mode = 0; mode <= 2; ++mode) {
        list.ProjSettings.TrayMode = uint8_t(mode);
        EXPECT_EQ(list.TransportStart(10000, 17000, 10, 12), expected[mode]) << mode;
    }
}

// With both snaps the dissolve is centred in the gap and lasts gap − 2000 ms, at most 2000. Gap
// 5000 centres 2000 ms on 12500, starting at 11500; gap 3000 gives 1000 ms from 11000; at gap 2000
// nothing is left and the window collapses to the transport start. With room, snap in alone ends
// 1000 ms before the start and begins no earlier than transport + 500, at most 2500 ms. Snap out
// alone begins 500 ms after the end and stops 1000 ms before the transport, also at most 2500 ms.
// Neither snap gives DissolveTime −1.
TEST(CueListTransportTest, DissolveWindowFollowsTheSnapRules) {
    struct Case {
        const char* what;
        bool snapOut, snapIn;
        int32_t prevEnd, transportStart, start;
        TDissolveWindow expected;
    };
    const Case cases[] = {
        {"both, gap 5000: 2000 centred", true, true, 10000, 10700, 15000, {11500, 2000}},
        {"both, gap 4001", true, true, 10000, 10700, 14001, {11000, 2000}},
        {"both, gap 4000", true, true, 10000, 10700, 14000, {11000, 2000}},
        {"both, gap 3000: 1000 centred", true, true, 10000, 10700, 13000, {11000, 1000}},
        {"both, gap 2001", true, true, 10000, 10700, 12001, {11000, 1}},
        {"both, gap 2000: none", true, true, 10000, 10700, 12000, {10700, 0}},
        {"snap in, 5000 after the transport", false, true, 0, 10000, 15000, {11500, 2500}},
        {"snap in, 4001", false, true, 0, 10000, 14001, {10501, 2500}},
        {"snap in, 4000", false, true, 0, 10000, 14000, {10500, 2500}},
        {"snap in, 1501", false, true, 0, 10000, 11501, {10500, 1}},
        {"snap in, 1500", false, true, 0, 10000, 11500, {10500, 0}},
        {"snap in, 1001", false, true, 0, 10000, 11001, {10001, 0}},
        {"snap in, 1000", false, true, 0, 10000, 11000, {10000, 0}},
        {"snap in, no time", false, true, 0, 10000, 10000, {10000, 0}},
        {"snap out, transport 5000 after", true, false, 10000, 15000, 20000, {10500, 2500}},
        {"snap out, 4001", true, false, 10000, 14001, 20000, {10500, 2500}},
        {"snap out, 4000", true, false, 10000, 14000, 20000, {10500, 2500}},
        {"snap out, 1501", true, false, 10000, 11501, 20000, {10500, 1}},
        {"snap out, 1500", true, false, 10000, 11500, 20000, {10500, 0}},
        {"snap out, 1001", true, false, 10000, 11001, 20000, {10001, 0}},
        {"snap out, 1000", true, false, 10000, 11000, 20000, {11000, 0}},
        {"neither", false, false, 10000, 12000, 20000, {-1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            TCueList::DissolveWindow(c.prevEnd, c.transportStart, c.start, c.snapOut, c.snapIn),
            c.expected)
            << c.what;
}

/// A list over cues it keeps, each showing a slide of its own at a slot.
class CueListTest : public ::testing::Test {
protected:
    // Each call makes a slide numbered by creation order in tray 0, and a cue with no fades of its
    // own: fade-in ends at Start, fade-out starts at End. The list receives a raw pointer while
    // m_cues owns the cue. Because unique_ptr keeps the cue's address fixed as the vector grows,
    // the returned reference and the list's pointer stay valid for the fixture's life.
    TCue& cue(int32_t slot, int32_t start, int32_t end, int16_t brightness = 1000) {
        auto dia = std::make_shared<TDia>(uint32_t(m_cues.size() + 1));
        dia->Tray = 0;
        dia->Slot = slot;
        auto made = std::make_unique<TCue>();
        made->SetTimes(start, start, end, end);
        made->Brightness = brightness;
        made->Dia = dia;
        list.Add(made.get());
        m_cues.push_back(std::move(made));
        return *m_cues.back();
    }

    /// What the arranger does after an edit: sort, time every cue, set the ends.
    void build(int32_t showEnd = 0) {
        // Sorting must come first: each cue's transport is computed from the cue sorted before it,
        // as the tests of later cues show, so timing runs in ascending index order.
        list.SortByStart();
        for (int32_t i = 0; i < list.Count(); ++i)
            list.ComputeCueTiming(i);
        // LastEnd is the End of the cue sorted last by start, which need not be the largest End;
        // an empty list records 0. ShowEnd never falls below LastEnd.
        list.SetLastEnd(list.Count() ? list.GetCue(list.Count() - 1)->End : 0);
        list.ShowEnd = std::max(showEnd, list.LastEnd);
    }

    TProjectorState at(int32_t t) const { return list.ProjectorStateAt(t); }

    /// The brightness at each time of (time, level) pairs.
    void expectBrightness(std::initializer_list<std::pair<int32_t, int32_t>> levels) const {
        for (auto [t, level] : levels)
            EXPECT_EQ(at(t).Brightness, level) << "at " << t;
    }

    TCueList list;

private:
    // Owns every cue made by cue(). list.Clear() leaves them alive, so pointers from earlier
    // rounds of a looping test never dangle.
    std::vector<std::unique_ptr<TCue>> m_cues;
};

// An empty list gives −1. Otherwise the result is the count of cues whose start lies strictly
// below t: 200 gives 1 (only the cue at 100), and 201 gives 3, passing both cues at 200 at once.
TEST_F(CueListTest, IndexOfTimeCountsStartsStrictlyBelow) {
    EXPECT_EQ(list.IndexOfTime(0), -1);
    cue(1, 100, 150);
    cue(2, 200, 250);
    cue(3, 200, 250);
    cue(4, 300, 350);
    const std::pair<int32_t, int32_t> cases[] = {{50, 0},  {100, 0}, {101, 1}, {200, 1},
                                                 {201, 3}, {300, 3}, {301, 4}, {1000000, 4}};
    for (auto [t, expected] : cases)
        EXPECT_EQ(list.IndexOfTime(t), expected) << t;
}

// d (start 200) arrives after b (also 200) yet lands in front of it. An index past the end throws
// out_of_range rather than returning null.
TEST_F(CueListTest, AddSortedInsertsBeforeTheFirstEqualStart) {
    TCue a, b, c, d;
    a.Start = 100;
    b.Start = 200;
    c.Start = 300;
    d.Start = 200;
    list.AddSorted(&b);
    list.AddSorted(&c);
    list.AddSorted(&a);
    list.AddSorted(&d);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetCue(0), &a);
    EXPECT_EQ(list.GetCue(1), &d);
    EXPECT_EQ(list.GetCue(2), &b);
    EXPECT_EQ(list.GetCue(3), &c);
    EXPECT_THROW(list.GetCue(4), std::out_of_range);
}

TEST_F(CueListTest, EqualStartsComeOutInTheShellSortsOrderWhichPicksThePreviousCue) {
    // 18 cues: the first pass (gap 4) moves P behind R, which keeps that
    // order in the final pass; a stable sort would leave P first.
    TCue& p = cue(20, 10000, 12000);
    TCue& r = cue(30, 10000, 15000);
    cue(1, 20000, 20500);
    cue(1, 21000, 21500);
    TCue& q = cue(1, 5000, 8000);
    for (int32_t i = 0; i < 13; ++i)
        cue(40 + i, 1000000 + 1000 * i, 1000500 + 1000 * i);
    build();
    EXPECT_EQ(list.GetCue(0), &q);
    EXPECT_EQ(list.GetCue(1), &r);
    EXPECT_EQ(list.GetCue(2), &p);
    // So P, not R, is the cue before the one at 20000: its transport leaves
    // P's slot 700 ms after P's end.
    const TCue* afterP = list.GetCue(3);
    EXPECT_EQ(afterP->Start, 20000);
    EXPECT_EQ(afterP->TransportStart, 12700);
    // P's transport is computed as if R (ending 15000 at slot 30) came right before it, even
    // though R ends after P starts.
    EXPECT_EQ(p.TransportStart, list.TransportStart(r.End, 10000, 30, 20));
    EXPECT_EQ(list.ProjectorStateAt(12500).Slot, 20);
}

// Slots 0 → 3 take 4500 ms; early 1500 and late 15500 average to 8500, and the slide is ready 4500
// ms later. Snap in alone gives a full 2500 ms dissolve ending 1000 ms before the start at 20000.
TEST_F(CueListTest, TimingOfTheFirstCueStartsFromSlotZeroAtTimeZero) {
    TCue& first = cue(3, 20000, 30000);
    first.SetSnapIn(true);
    build();
    EXPECT_EQ(first.TransportStart, 8500);
    EXPECT_EQ(first.ReadyTime, 8500 + 4500);
    EXPECT_EQ(first.DissolveTime, 20000 - 3500);
    EXPECT_EQ(first.DissolveLength, 2500);
}

// Slot 3 ending at 10000 to slot 5 starting at 17000 takes 3000 ms, so the optimal start is 12750.
// Snap out alone begins at 10500 and stops 1000 ms before the transport, which leaves 1250 ms. The
// last check pins that the slide is ready no later than its cue's start.
TEST_F(CueListTest, TimingOfALaterCueStartsFromItsPredecessor) {
    TCue& a = cue(3, 1000, 10000);
    TCue& b = cue(5, 17000, 30000);
    a.SetSnapOut(true);
    build();
    EXPECT_EQ(b.TransportStart, 12750);
    EXPECT_EQ(b.ReadyTime, 12750 + 3000);
    EXPECT_EQ(b.DissolveTime, 10500);
    EXPECT_EQ(b.DissolveLength, 1250);
    EXPECT_FALSE(b.ReadyTime > b.Start);
}

// With one cue, indexes −1 and 1 are both outside; the sentinel 77 shows that neither call wrote
// anything.
TEST_F(CueListTest, ComputeCueTimingIgnoresIndexesOutsideTheList) {
    TCue& a = cue(3, 1000, 10000);
    a.TransportStart = 77;
    list.ComputeCueTiming(-1);
    list.ComputeCueTiming(1);
    EXPECT_EQ(a.TransportStart, 77);
}

// Switching to late moves b's transport to 17000 − 3000 = 14000, arriving exactly at its start.
// SetProjectorSettings must retime the cues without a separate build.
TEST_F(CueListTest, NewProjectorSettingsRetimeEveryCue) {
    cue(3, 1000, 10000);
    TCue& b = cue(5, 17000, 30000);
    build();
    ASSERT_EQ(b.TransportStart, 12750);
    TProjectorSettings late = list.ProjSettings;
    late.TrayMode = 2;
    list.SetProjectorSettings(late);
    EXPECT_EQ(list.ProjSettings, late);
    EXPECT_EQ(b.TransportStart, 14000);
    EXPECT_EQ(b.ReadyTime, 17000);
}

// OnChange must fire exactly once per SetLastEnd, with the list itself as sender.
TEST_F(CueListTest, SetLastEndTellsTheArranger) {
    int calls = 0;
    list.OnChange = [&](engine::TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++calls;
    };
    list.SetLastEnd(1234);
    EXPECT_EQ(list.LastEnd, 1234);
    EXPECT_EQ(calls, 1);
}

// Without cues, every end mode at every time gives the default state, down to negative times and
// times near the int32 limit.
TEST_F(CueListTest, EmptyListIsHomeAndDarkAtEveryTime) {
    for (uint8_t mode : {HomeNone, HomeAfterOwnLastCue, HomeAfterShow})
        for (int32_t t : {-5000, 0, 1, 100000, 2000000000}) {
            list.EndMode = mode;
            EXPECT_EQ(at(t), TProjectorState{}) << t;
        }
}

// LastEnd is 10000, so the projector homes after 15000; the boundary millisecond 15000 still shows
// the slot.
TEST_F(CueListTest, ProjectorHomesFiveSecondsAfterItsOwnLastCue) {
    cue(7, 1000, 10000);
    build(20000);
    list.EndMode = HomeAfterOwnLastCue;
    EXPECT_EQ(at(15000).Slot, 7);
    EXPECT_EQ(at(15001), TProjectorState{});
}

// HomeAfterShow counts from ShowEnd, 20000 as passed to build, so home comes only after 25000;
// HomeNone keeps the last slot indefinitely.
TEST_F(CueListTest, ProjectorHomesFiveSecondsAfterTheShowsLastCue) {
    cue(7, 1000, 10000);
    build(20000);
    list.EndMode = HomeAfterShow;
    EXPECT_EQ(at(15001).Slot, 7);
    EXPECT_EQ(at(25000).Slot, 7);
    EXPECT_EQ(at(25001), TProjectorState{});
    list.EndMode = HomeNone;
    EXPECT_EQ(at(2000000000).Slot, 7);
}

// Slots 0 → 5 take 7500 ms; early 1500 and late 12500 give the optimal start 7000. The slot
// changes when the transport starts, not when it ends.
TEST_F(CueListTest, TrayStaysHomeUntilTheFirstTransportAndKeepsTheLastSlot) {
    TCue& a = cue(5, 20000, 30000);
    build();
    ASSERT_EQ(a.TransportStart, 7000);
    EXPECT_EQ(at(6999).Slot, 0);
    EXPECT_EQ(at(7000).Slot, 5);
    EXPECT_EQ(at(20000).Slot, 5);
    EXPECT_EQ(at(1000000).Slot, 5);
}

// For a next cue in another section, the gap shows that section's first slot from 1500 ms after
// the previous end until the transport begins. That slot is 81 with DiaMax 80 and 41 with DiaMax
// 40.
TEST_F(CueListTest, GapShowsThePreviousSlotOrTheNextSectionsStartUntilTheTransport) {
    struct Case {
        const char* what;
        int32_t diaMax, nextSlot, nextStart, transportStart;
        std::vector<std::pair<int32_t, int32_t>> slotAt; // time, slot
    };
    // The previous cue shows slot 5 until 10000.
    const Case cases[] = {
        {"same section", 80, 9, 20000, 12750, {{10001, 5}, {12749, 5}, {12750, 9}}},
        {"another section: its first slot 1.5 s after the end",
         80,
         90,
         40000,
         30000,
         {{11499, 5}, {11500, 81}, {29999, 81}, {30000, 90}}},
        {"sections of DiaMax + 1 slots",
         40,
         45,
         20000,
         15000,
         {{11499, 5}, {11500, 41}, {15000, 45}}},
    };
    for (const Case& c : cases) {
        list.Clear();
        list.ProjSettings.DiaMax = c.diaMax;
        cue(5, 1000, 10000);
        TCue& next = cue(c.nextSlot, c.nextStart, c.nextStart + 10000);
        build();
        ASSERT_EQ(next.TransportStart, c.transportStart) << c.what;
        for (auto [t, slot] : c.slotAt)
            EXPECT_EQ(at(t).Slot, slot) << c.what << " at " << t;
    }
}

// DiaMax −1, 0 and 500 must still give a gap slot of 5, 8 or 81 at 20000.
TEST_F(CueListTest, DamagedDiaMaxDoesNotBreakTheGapSlot) {
    for (int32_t diaMax : {-1, 0, 500}) {
        list.ProjSettings.DiaMax = diaMax;
        list.Clear();
        cue(5, 1000, 10000);
        cue(9, 40000, 50000);
        build();
        const int32_t slot = at(20000).Slot;
        EXPECT_TRUE(slot == 5 || slot == 8 || slot == 81) << diaMax << ": " << slot;
    }
}

// The snap flag holds from the last cue's end at 10000 through 13000, both ends inclusive.
TEST_F(CueListTest, SnapAfterTheLastCueHoldsThreeSecondsInclusive) {
    cue(5, 1000, 10000).SetSnapOut(true);
    build();
    EXPECT_FALSE(at(9999).Snap);
    EXPECT_TRUE(at(10000).Snap);
    EXPECT_TRUE(at(13000).Snap);
    EXPECT_FALSE(at(13001).Snap);
}

// The snap runs from the transport at 8500 through the start at 20000, both inclusive.
TEST_F(CueListTest, SnapBeforeTheFirstCueRunsFromItsTransportToItsStartInclusive) {
    TCue& a = cue(3, 20000, 30000);
    a.SetSnapIn(true);
    build();
    ASSERT_EQ(a.TransportStart, 8500);
    EXPECT_FALSE(at(8499).Snap);
    EXPECT_TRUE(at(8500).Snap);
    EXPECT_TRUE(at(20000).Snap);
    EXPECT_FALSE(at(20001).Snap);
}

// Snap out covers the gap from just after the end through the transport start. Snap in covers the
// transport start through the next start. Together they cover everything after the end.
TEST_F(CueListTest, SnapBetweenCuesCoversTheGapFromEitherSideInclusive) {
    struct Case {
        bool snapOut, snapIn;
        int32_t t;
        bool snap;
    };
    // Previous end 10000, transport 12750, next start 20000.
    const Case cases[] = {
        {true, false, 10000, false},  {true, false, 10001, true},  {true, false, 12750, true},
        {true, false, 12751, false},  {false, true, 12749, false}, {false, true, 12750, true},
        {false, true, 20000, true},   {true, true, 10001, true},   {true, true, 20000, true},
        {false, false, 15000, false},
    };
    for (const Case& c : cases) {
        list.Clear();
        TCue& a = cue(5, 1000, 10000);
        TCue& b = cue(9, 20000, 30000);
        a.SetSnapOut(c.snapOut);
        b.SetSnapIn(c.snapIn);
        build();
        ASSERT_EQ(b.TransportStart, 12750);
        EXPECT_EQ(at(c.t).Snap, c.snap) << c.snapOut << c.snapIn << " at " << c.t;
    }
}

// A gap of 5000 with both snaps gives a 2000 ms dissolve from 11500. Halfway, at 12500, the level
// is (1000 + 600) / 2 = 800; one millisecond before the end it reads 601.
TEST_F(CueListTest, DissolveBetweenSnappingCuesIsLinearThroughItsMidpoint) {
    TCue& a = cue(5, 1000, 10000, 1000);
    TCue& b = cue(6, 15000, 30000, 600);
    a.SetSnapOut(true);
    b.SetSnapIn(true);
    build();
    ASSERT_EQ(b.DissolveTime, 11500);
    ASSERT_EQ(b.DissolveLength, 2000);
    expectBrightness(
        {{11000, 1000}, {11500, 1000}, {12500, 800}, {13499, 601}, {13500, 600}, {15000, 600}});
}

// Without snaps the projector is dark from one millisecond after the end until the next cue.
TEST_F(CueListTest, GapIsDarkWithoutSnaps) {
    cue(5, 1000, 10000);
    cue(6, 15000, 30000);
    build();
    expectBrightness({{10000, 1000}, {10001, 0}, {15000, 0}});
}

// The dissolve from 10500 over 2500 ms reaches half of 1000 at 11750 and dark at 13000.
TEST_F(CueListTest, SnapOutAloneDissolvesToDarkInTheGap) {
    cue(5, 1000, 10000, 1000).SetSnapOut(true);
    TCue& b = cue(6, 20000, 30000);
    build();
    ASSERT_EQ(b.DissolveTime, 10500);
    ASSERT_EQ(b.DissolveLength, 2500);
    expectBrightness({{10500, 1000}, {11750, 500}, {13000, 0}});
}

// Slot 0 needs no move, and a gap of 10000 gives the same-slot start 10000 − 2000 = 8000. Snap in
// alone then allows 500 ms from 8500 to 9000, rising from dark to 600, so 8750 reads 300.
TEST_F(CueListTest, FirstCueSnappingInDissolvesFromDark) {
    TCue& a = cue(0, 10000, 20000, 600);
    a.SetSnapIn(true);
    build();
    ASSERT_EQ(a.TransportStart, 8000);
    ASSERT_EQ(a.DissolveTime, 8500);
    ASSERT_EQ(a.DissolveLength, 500);
    expectBrightness({{8500, 0}, {8750, 300}, {9000, 600}, {10000, 600}});
}

// With no following cue the level holds 500 ms to 10500, then falls to dark over 1000 ms, so 11000
// reads half of 800.
TEST_F(CueListTest, LastCueSnappingOutHoldsThenFadesOverOneSecond) {
    cue(5, 1000, 10000, 800).SetSnapOut(true);
    build();
    expectBrightness({{10499, 800}, {10500, 800}, {11000, 400}, {11499, 0}, {11500, 0}});
}

// Fade-in from 1000 to 2000 is dark exactly at the start and 1 a millisecond later; fade-out from
// 9000 reaches 0 at the end at 10000.
TEST_F(CueListTest, CueIsNotLitAtItsStartButFadesInRightAfter) {
    TCue& a = cue(5, 1000, 10000);
    a.SetTimes(1000, 2000, 10000, 9000);
    build();
    expectBrightness(
        {{1000, 0}, {1001, 1}, {1500, 500}, {5000, 1000}, {9000, 1000}, {9500, 500}, {10000, 0}});
}

// Set directly, the flags leave FadeInEnd at 2000 and FadeOutStart at 9000, yet the cue reads full
// level inside both fades.
TEST_F(CueListTest, SnapFlagsSkipTheCuesOwnFadesInsideIt) {
    TCue& a = cue(5, 1000, 10000);
    a.SetTimes(1000, 2000, 10000, 9000);
    a.SnapIn = true; // as read from a file, without moving FadeInEnd
    a.SnapOut = true;
    build();
    expectBrightness({{1001, 1000}, {9500, 1000}, {10000, 1000}});
}

// 50 ms lit plus 200 ms dark gives a 250 ms period counted from the start at 1000.
TEST_F(CueListTest, PulsedCueIsDarkInsideItsOffTime) {
    TCue& a = cue(5, 1000, 10000);
    a.Pulse = true;
    a.PulseOn = 0;
    a.PulseOff = 2;
    build();
    expectBrightness({{1050, 1000}, {1051, 0}, {1250, 1000}});
}

// The curved fade-out ends exactly on EndBrightness 200 at 10000; one millisecond after the end
// the cue is dark.
TEST_F(CueListTest, CurvedFadeOutAtTheCuesEndGivesItsEndLevel) {
    TCue& a = cue(5, 1000, 10000);
    a.SetTimes(1000, 1000, 10000, 9000);
    a.DownCurve = 1;
    a.EndBrightness = 200;
    build();
    expectBrightness({{10000, 200}, {10001, 0}});
}

} // namespace
