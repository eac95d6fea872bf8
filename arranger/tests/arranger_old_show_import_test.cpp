// Old show files imported into the arranger: a generated show exported and
// imported again plays back, through the published lists, the levels,
// slots and relays its events say; cues go onto the lanes by their rules,
// markers get IDs of the list, and the lists are rebuilt once.

#include "arranger/arranger_old_show_sink.h"
#include "arranger/tests/arranger_fixture.h"
#include "control/testing/compiled_show.h"
#include "control/testing/old_show_records.h"
#include "show/dias.h"
#include "show/show_snapshot.h"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using arrangertest::ArrangerTest;
using control::testing::OldShowFileOf;
using control::testing::TOldShowRec;

class ArrangerOldShowImport : public ArrangerTest {
protected:
    static fs::path write(const std::vector<uint8_t>& Bytes) {
        return control::testing::WriteFileBytes(control::testing::TestShowFile("import.klx"),
                                                Bytes);
    }
    std::string import(const std::vector<TOldShowRec>& Records) {
        return arranger::ImportOldShowIntoArranger(write(OldShowFileOf(Records)), *model, dias);
    }

    show::TDias dias;
};

// The show as the players see it: on each projector, wherever the file's
// events leave a steady level, the published state shows that level (none
// behind a closed shutter) on the slot of the file's position events, and
// the published aux list switches the relays the file's relay events do.
TEST_F(ArrangerOldShowImport, GeneratedShowPlaysBackItsLevelsSlotsAndRelays) {
    control::testing::TCompiledShowOptions options;
    options.Show.Seed = 11;
    options.Show.CueCount = 160;
    options.Show.Duration = 30 * 60 * 1000;
    options.AuxCueCount = 30;
    options.MarkerCount = 6;
    const control::testing::TCompiledShow show(options);
    ASSERT_LT(show.List.Count(), 2000);
    const fs::path file = control::testing::TestShowFile("generated.klx");
    show.List.WriteOldShowFile(file);

    const int32_t sendsBefore = controller.sends;
    const std::string message = arranger::ImportOldShowIntoArranger(file, *model, dias);
    EXPECT_EQ(controller.sends, sendsBefore + 1) << "the cue lists are rebuilt once";
    EXPECT_EQ(message.find("left out."), std::string::npos) << message;
    EXPECT_GT(main.modifiedCount, 0);
    EXPECT_GT(model->SlideCueCount(), 0);

    const std::vector<uint8_t> bytes = control::testing::FileBytes(file);
    int32_t cdTriggers = 0;
    for (std::size_t at = 256; at + 32 <= bytes.size(); at += 32)
        cdTriggers += bytes[at] == 10 && (bytes[at + 5] == 2 || bytes[at + 5] == 3) &&
                      bytes[at + 6] == 0 && (bytes[at + 7] == 205 || bytes[at + 7] == 20);
    EXPECT_GT(cdTriggers, 0);
    EXPECT_EQ(model->ShowMarkers.Count(), cdTriggers);
    const show::TShowSnapshotReader published(store);
    int checked = 0;
    for (int32_t p = 0; p < show::ProjectorCount; ++p) {
        for (const control::testing::TSteadyLevel& e : control::testing::SteadyLevels(bytes, p)) {
            for (int64_t t : {e.From + 1, (e.From + e.To) / 2, e.To - 1}) {
                const show::TProjectorState state = published->ProjectorStateAt(p, int32_t(t));
                EXPECT_EQ(state.Snap ? 0 : state.Brightness, e.Level)
                    << "projector " << p << " at " << t;
                if (e.Level != 0) {
                    EXPECT_EQ(state.Slot, e.Slot) << "projector " << p << " at " << t;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
    int relaysChecked = 0;
    for (const control::testing::TRelaySpan& span : control::testing::RelaySpans(bytes)) {
        if (span.To <= span.From + 2)
            continue;
        const auto t = int32_t((span.From + span.To) / 2);
        EXPECT_EQ(published->Aux.RelayMaskAt(t), span.Relays) << "at " << t;
        ++relaysChecked;
    }
    EXPECT_GT(relaysChecked, 5);
}

// Into a show that has cues: a cue that continues a lane's last cue joins
// it (its range redrawn), one that overlaps a cue of the show is left out
// and reported, relays go to the first two aux lanes, CD triggers become
// visible markers with IDs of their own, and the lists are rebuilt once.
TEST_F(ArrangerOldShowImport, CuesFollowTheLanesRulesInAShowThatHasCues) {
    const show::TDiaRef a = slide(0, 0);
    const show::TDiaRef b = slide(1, 0);
    dias.SetDia(0, 0, a);
    dias.SetDia(1, 0, b);
    // Lane 0 fades slide A in up to 5 s; lane 1 shows slide B over 4..20 s.
    show::TCue rising = lanetest::cueAt(2000, 5000, 5000, 5000);
    rising.Dia = a;
    rising.Brightness = rising.EndBrightness = 1000;
    ASSERT_TRUE(model->SlideLane(0).AddCue(rising));
    ASSERT_TRUE(addCue(1, 4000, 20000, b));
    engine::TMMMarker own;
    own.ID = 7;
    own.Offset = 1000;
    model->ShowMarkers.AddMarker(own);
    std::vector<std::pair<int32_t, int32_t>> redrawn;
    model->SlideLane(0).OnSpanChanged = [&](arranger::TMediaPanelModel&, int32_t From,
                                            int32_t To) { redrawn.emplace_back(From, To); };
    const int32_t sendsBefore = controller.sends;
    main.modifiedCount = 0;

    const std::string message = import({
        {1, 100, 0x0003, 0}, {1, 200, 0x0003, 0}, // A and B lit 5..10 s
        {8, 120, 0x0005}, {8, 140, 0x0001},         // relays A and C on, A off
        {10, 60, 3, 205, 0x23}, {10, 80, 2, 20, 4}, // two CD triggers
    });

    EXPECT_EQ(controller.sends, sendsBefore + 1);
    EXPECT_GT(main.modifiedCount, 0);
    EXPECT_EQ(message, "1 slide cues overlapped cues of the show and were left out.");
    // Lane 0: one cue from 2 s to 10 s, redrawn over that range.
    ASSERT_EQ(model->SlideLane(0).GetCount(), 1);
    EXPECT_EQ(model->SlideLane(0).CueEnd(0), 10000);
    EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), std::pair{2000, 10000}), redrawn.end());
    // Lane 1: its own cue, untouched.
    ASSERT_EQ(model->SlideLane(1).GetCount(), 1);
    EXPECT_EQ(model->SlideLane(1).CueEnd(0), 20000);
    // The published list has the joined cue.
    {
        const show::TShowSnapshotReader published(store);
        EXPECT_EQ(published->ProjectorStateAt(0, 8000).Brightness, 1000);
        EXPECT_EQ(published->ProjectorStateAt(0, 12000).Brightness, 0);
        EXPECT_EQ(published->Aux.RelayMaskAt(6500), 0x0005);
        EXPECT_EQ(published->Aux.RelayMaskAt(7500), 0x0004);
    }
    ASSERT_EQ(model->AuxLane(0).GetCount(), 1);
    EXPECT_EQ(model->AuxLane(0).GetRelayMask(0), 0x0005);
    EXPECT_TRUE(model->AuxLane(0).GetRelayOn(0));
    ASSERT_EQ(model->AuxLane(1).GetCount(), 1);
    EXPECT_EQ(model->AuxLane(1).GetRelayMask(0), 0x0001);
    EXPECT_FALSE(model->AuxLane(1).GetRelayOn(0));
    EXPECT_EQ(model->AuxLane(2).GetCount(), 0);
    // The markers: the show's own and two new ones with IDs of their own.
    ASSERT_EQ(model->ShowMarkers.Count(), 3);
    std::set<int32_t> ids;
    for (int32_t i = 0; i < model->ShowMarkers.Count(); ++i) {
        const engine::TMMMarker& m = model->ShowMarkers.Markers(i);
        EXPECT_GT(m.ID, 0);
        ids.insert(m.ID);
        if (m.ID != 7) {
            EXPECT_TRUE(m.Visible);
            EXPECT_EQ(m.Flags, engine::MarkerHasRemoteCode);
        }
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(model->ShowMarkers.Markers(1).Offset, 3000);
    EXPECT_EQ(model->ShowMarkers.Markers(1).RemoteCode, 1u << 24 | 23u);
    EXPECT_EQ(model->ShowMarkers.Markers(2).RemoteCode, 2u << 24 | 4u << 16 | 4u);
}

// A join alone adds nothing to any lane, yet the lists must show it.
TEST_F(ArrangerOldShowImport, AJoinAloneRebuildsTheCueLists) {
    const show::TDiaRef a = slide(0, 0);
    dias.SetDia(0, 0, a);
    show::TCue rising = lanetest::cueAt(2000, 5000, 5000, 5000);
    rising.Dia = a;
    rising.Brightness = rising.EndBrightness = 1000;
    ASSERT_TRUE(model->SlideLane(0).AddCue(rising));
    main.modifiedCount = 0;
    EXPECT_EQ(import({{1, 100, 1, 0}, {1, 200, 1, 0}}), "");
    ASSERT_EQ(model->SlideLane(0).GetCount(), 1);
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Projectors[0].Cue(0).End, 10000);
    EXPECT_EQ(published->ProjectorStateAt(0, 8000).Brightness, 1000);
    EXPECT_GT(main.modifiedCount, 0);
}

// A file that is no old show file is reported and changes nothing: no
// slide, cue, marker or rebuild, and the project stays unmodified.
TEST_F(ArrangerOldShowImport, AFileThatIsNoShowFileChangesNothing) {
    std::vector<uint8_t> bytes = OldShowFileOf(std::vector<TOldShowRec>{{1, 20, 1}, {8, 20, 1}});
    bytes[3] ^= 0x20;
    const int32_t sendsBefore = controller.sends;
    EXPECT_EQ(arranger::ImportOldShowIntoArranger(write(bytes), *model, dias), "No KALEON file.");
    EXPECT_EQ(controller.sends, sendsBefore);
    EXPECT_EQ(main.modifiedCount, 0);
    EXPECT_EQ(model->SlideCueCount() + model->AuxCueCount() + model->ShowMarkers.Count(), 0);
    EXPECT_TRUE(dias.IsFree(0, 0));
}

} // namespace
