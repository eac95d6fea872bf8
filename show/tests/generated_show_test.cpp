/*
 * Property tests over generated shows. For each of five option sets (seed, cue count, duration,
 * and whether the show is Damaged), a TGeneratedShow builds one cue list per projector. The tests
 * check the timing invariants of every cue, sample projector brightness and slot across the whole
 * show, and confirm that Rebuild reproduces the same timing. The global CurveTable is saved in
 * SetUp and restored in TearDown because one test replaces it with the show's curves.
 */
#include "show/cue_list.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

using namespace show;
using show::testing::TGeneratedShow;
using show::testing::TGeneratedShowOptions;

namespace {

class GeneratedShowTest : public ::testing::TestWithParam<TGeneratedShowOptions> {
protected:
    void SetUp() override { m_savedCurves = CurveTable; }
    void TearDown() override { CurveTable = m_savedCurves; }

private:
    TCurveTable m_savedCurves;
};

TEST_P(GeneratedShowTest, EveryCueIsReadyOneTransportAfterItsTransportStarts) {
    TGeneratedShow show(GetParam());
    for (const TCueList& list : show.Lists) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TCue& cue = *list.GetCue(i);
            const TCue* prev = i > 0 ? list.GetCue(i - 1) : nullptr;
            // The first cue is timed as if the previous one ended at 0 in slot 0.
            const int32_t prevEnd = prev ? prev->End : 0;
            const int32_t prevSlot = prev ? prev->DiaSlot() : 0;
            const int32_t transport = list.TransportTime(prevSlot, cue.DiaSlot());
            ASSERT_GE(transport, 0);
            ASSERT_EQ(cue.ReadyTime, cue.TransportStart + transport) << "cue " << i;
            // When there is time before the cue starts, transport begins between the previous end
            // and Start. Otherwise it begins exactly at Start.
            if (prevEnd < cue.Start) {
                ASSERT_GE(cue.TransportStart, prevEnd) << "cue " << i;
                ASSERT_LE(cue.TransportStart, cue.Start) << "cue " << i;
            } else {
                ASSERT_EQ(cue.TransportStart, cue.Start) << "cue " << i;
            }
            ASSERT_GE(cue.DissolveLength, 0);
            ASSERT_LE(cue.DissolveLength, 2500);
            // DissolveTime is -1 exactly when the cue does not snap in and the previous cue does
            // not snap out.
            ASSERT_EQ(cue.DissolveTime == -1, !cue.SnapIn && !(prev && prev->SnapOut))
                << "cue " << i;
        }
    }
}

TEST_P(GeneratedShowTest, ProjectorsStayInsideTheirBrightnessAndSlotRangesThroughoutTheShow) {
    TGeneratedShow show(GetParam());
    // ProjectorStateAt reads the global CurveTable, so the show's own curves are installed first.
    CurveTable = show.Curves;
    const int32_t showEnd = show.Lists[0].ShowEnd;
    for (int32_t p = 0; p < ProjectorCount; ++p) {
        const TCueList& list = show.Lists[std::size_t(p)];
        // Sampling starts before time 0 and runs 12000 past the end of list 0, so the states
        // outside the show are checked too.
        for (int32_t t = -40; t <= showEnd + 12000; t += 29) {
            const TProjectorState state = list.ProjectorStateAt(t);
            ASSERT_GE(state.Brightness, 0) << "projector " << p << " at " << t;
            ASSERT_LE(state.Brightness, MaxBrightness) << "projector " << p << " at " << t;
            ASSERT_GE(state.Slot, 0) << "projector " << p << " at " << t;
            ASSERT_LE(state.Slot, 250) << "projector " << p << " at " << t;
        }
    }
}

TEST_P(GeneratedShowTest, RebuildingAnUnchangedShowGivesTheSameTiming) {
    TGeneratedShow show(GetParam());
    std::vector<TCueData> before;
    // Cue data is copied by value so the old timing survives Rebuild.
    for (const auto& cue : show.Cues)
        before.push_back(*cue);
    show.Rebuild();
    for (std::size_t i = 0; i < show.Cues.size(); ++i) {
        const TCueData& now = *show.Cues[i];
        ASSERT_EQ(now.TransportStart, before[i].TransportStart) << i;
        ASSERT_EQ(now.ReadyTime, before[i].ReadyTime) << i;
        ASSERT_EQ(now.DissolveTime, before[i].DissolveTime) << i;
        ASSERT_EQ(now.DissolveLength, before[i].DissolveLength) << i;
    }
}

std::string showName(const ::testing::TestParamInfo<TGeneratedShowOptions>& info) {
    // Names each instance after its options, for example "Sound1" or "Damaged4".
    return (info.param.Damaged ? "Damaged" : "Sound") + std::to_string(info.param.Seed);
}

INSTANTIATE_TEST_SUITE_P(
    Shows, GeneratedShowTest,
    ::testing::Values(
        TGeneratedShowOptions{.Seed = 1, .CueCount = 1000, .Duration = 600000},
        TGeneratedShowOptions{.Seed = 2, .CueCount = 160, .Duration = 120000},
        TGeneratedShowOptions{.Seed = 3, .CueCount = 2000, .Duration = 300000},
        TGeneratedShowOptions{.Seed = 4, .CueCount = 1000, .Duration = 600000, .Damaged = true},
        TGeneratedShowOptions{.Seed = 5, .CueCount = 2000, .Duration = 120000, .Damaged = true}),
    showName);

} // namespace
