// Seeded random edits: whatever the user adds, deletes, connects,
// disconnects and moves within the limits the lanes give, a slide lane stays
// sorted and keeps its connection invariant, and audio samples never overlap.
#include "arranger/audio_panel_model.h"
#include "arranger/dia_panel_model.h"

#include "arranger/tests/lane_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace arranger {
namespace {

/// Selects a random subset, asks the lane how far it may move and moves it
/// by a random delta within that, as a drag of the selection does.
template <class Lane> void moveRandomSelection(Lane& lane, std::mt19937& rng) {
    // Every call clears the old selection and draws a fresh subset; each element joins it with a
    // one-in-three chance, so some calls select nothing.
    lane.SelectAll(false, -1);
    for (int32_t i = 0; i < lane.GetCount(); ++i)
        if (rng() % 3 == 0)
            lane.SetSelected(i, true);
    // The limits start at the lane's widest values and GetMoveLimits narrows them to what the
    // selection allows; a count of zero leaves nothing to move, so the step changes nothing.
    int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
    lane.GetMoveLimits(count, min, max);
    if (count == 0)
        return;
    // Deltas within a few minutes: the limits' far ends are the time line's.
    const int32_t lo = std::max(min, -300000);
    const int32_t hi = std::min(max, 300000);
    // The span is taken in 64 bits so that hi - lo + 1 cannot overflow; with lo -300000 and hi
    // 300000 there are 600001 choices and the delta lies in [-300000, 300000].
    const int32_t delta = lo + int32_t(rng() % uint32_t(int64_t{hi} - lo + 1));
    // These two calls follow a drag: first the move by delta, then a zero move with the flag
    // cleared.
    lane.MoveSelected(delta, true);
    lane.MoveSelected(0, false);
}

::testing::AssertionResult slideLaneIsSound(const TDiaPanelModel& lane) {
    // A cue's four times must be in order, and the cues must be sorted by start. The first cue
    // must be unconnected. A connected cue must be joined to the one before it, and an unconnected
    // cue must not overlap it.
    for (int32_t i = 0; i < lane.GetCount(); ++i) {
        const show::TCue& c = *lane.GetCue(i);
        if (!(c.Start <= c.FadeInEnd && c.FadeInEnd <= c.FadeOutStart && c.FadeOutStart <= c.End))
            return ::testing::AssertionFailure() << "cue " << i << " has its times out of order";
        if (i == 0) {
            if (c.Connect)
                return ::testing::AssertionFailure() << "the first cue is connected";
            continue;
        }
        const show::TCue& p = *lane.GetCue(i - 1);
        if (p.Start > c.Start)
            return ::testing::AssertionFailure() << "cue " << i << " starts before cue " << i - 1;
        // Joined means the fade-in exactly covers the previous cue's fade-out: if the previous cue
        // fades out from 4000 to 5000, this cue must start at 4000 and end its fade-in at 5000.
        if (c.Connect && (c.Start != p.FadeOutStart || p.End != c.FadeInEnd))
            return ::testing::AssertionFailure() << "cue " << i << " is connected but not joined";
        if (!c.Connect && p.End > c.Start)
            return ::testing::AssertionFailure() << "cue " << i << " overlaps cue " << i - 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(LaneProperties, RandomEditsKeepTheSlideLaneSortedAndJoined) {
    // This sums the connected cues seen after every step of every seed, so the 1000 below shows
    // that connections occur often and not just once.
    int32_t joinedSeen = 0; // the edits must reach dissolves, not only gaps
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        TDiaPanelModel lane;
        lane.SetSize(1201, 50);
        for (int step = 0; step < 300; ++step) {
            // Ops 0 and 1 add a cue, making adds twice as likely as any other op. Op 2 deletes, 3
            // connects and 4 disconnects. Op 5, and any op the lane is too small for, falls
            // through to a move.
            const uint32_t op = rng() % 6;
            const int32_t n = lane.GetCount();
            if (op <= 1) {
                // The four times rise step by step from a start below 200000, so every added cue
                // has its times in order; one in four asks to be connected.
                const int32_t s = int32_t(rng() % 200000);
                const int32_t fi = s + int32_t(rng() % 3000);
                const int32_t fo = fi + int32_t(rng() % 5000);
                const int32_t e = fo + int32_t(rng() % 3000);
                lane.AddCue(lanetest::cueAt(s, fi, fo, e, rng() % 4 == 0));
            } else if (op == 2 && n > 0) {
                lane.DeleteCue(int32_t(rng() % uint32_t(n)));
            } else if (op == 3 && n > 1) {
                // Indices run from 1 to n - 1, never 0, because the first cue may not be
                // connected.
                lane.SetConnected(1 + int32_t(rng() % uint32_t(n - 1)), true);
            } else if (op == 4 && n > 1) {
                lane.SetConnected(1 + int32_t(rng() % uint32_t(n - 1)), false);
            } else {
                moveRandomSelection(lane, rng);
            }
            // The check runs after every step, so a failure names the seed, step and op that
            // reproduce it.
            ASSERT_TRUE(slideLaneIsSound(lane)) << "seed " << seed << " step " << step << " op " << op;
            for (int32_t i = 0; i < lane.GetCount(); ++i)
                joinedSeen += lane.IsConnected(i) ? 1 : 0;
        }
    }
    EXPECT_GT(joinedSeen, 1000);
}

TEST(LaneProperties, RandomEditsNeverLetSamplesOverlap) {
    const int32_t lengths[] = {300, 1000, 2500};
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        std::mt19937 rng(seed);
        TAudioPanelModel lane;
        lane.SetSize(1201, 50);
        for (int step = 0; step < 150; ++step) {
            const uint32_t op = rng() % 4;
            if (op <= 1) {
                show::TSample s;
                lanetest::placeSample(s, int32_t(rng() % 30000), lengths[rng() % 3]);
                lane.AddSample(s);
            } else if (op == 2 && lane.GetCount() > 0) {
                lane.DeleteElement(int32_t(rng() % uint32_t(lane.GetCount())));
            } else {
                moveRandomSelection(lane, rng);
            }
            // Each sample must end at or before the next one starts; touching ends pass.
            for (int32_t i = 1; i < lane.GetCount(); ++i)
                ASSERT_LE(lane.SampleEnd(i - 1), lane.SampleStart(i))
                    << "seed " << seed << " step " << step << " op " << op;
            for (int32_t i = 0; i < lane.GetCount(); ++i)
                ASSERT_GE(lane.SampleStart(i), 0);
        }
    }
}

} // namespace
} // namespace arranger
