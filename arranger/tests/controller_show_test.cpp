// The arranger's show exported as an old show file and imported into a new
// project: the file, read by the tests' own reader, says what the arranger
// plays (levels, slots, relays, the CD trigger), and the new project plays
// the same at every steady time.

#include "arranger/arranger_old_show_sink.h"
#include "arranger/controller_show.h"
#include "arranger/tests/arranger_fixture.h"
#include "control/old_show_file.h"
#include "control/testing/old_show_records.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/show_snapshot.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using arrangertest::ArrangerTest;
using control::testing::FileBytes;

/// What projector p shows at t: its level (none behind a closed shutter)
/// and, when lit, its slot.
std::pair<int32_t, int32_t> shown(const show::TShowSnapshot& Show, int32_t P, int64_t T) {
    const show::TProjectorState state = Show.ProjectorStateAt(P, int32_t(T));
    const int32_t level = state.Snap ? 0 : state.Brightness;
    return {level, level != 0 ? state.Slot : -1};
}

class ControllerShow : public ArrangerTest {
protected:
    void SetUp() override {
        ArrangerTest::SetUp();
        file = control::testing::TestShowFile("show.klx");
    }

    /// A cue of Dia on slide lane N: fades of 500 ms steps and levels of
    /// 100 steps, so the controller's events carry them exactly.
    void place(int32_t N, int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart, int32_t End,
               show::TDiaRef Dia, int16_t Level = 1000) {
        show::TCue cue = lanetest::cueAt(Start, FadeInEnd, FadeOutStart, End);
        cue.Dia = std::move(Dia);
        cue.Brightness = Level;
        ASSERT_TRUE(model->SlideLane(N).AddCue(cue));
    }

    fs::path file;
};

TEST_F(ControllerShow, ExportedShowSaysWhatTheArrangerPlaysAndImportsBackTheSame) {
    // Lane 0: two slides of tray 0 in turn, the second dimmed to 600.
    place(0, 1000, 1500, 4500, 5000, slide(0, 3));
    place(0, 8000, 9000, 11000, 12000, slide(0, 7), 600);
    // Lane 1: a dissolve from a slide of tray 1 to one of tray 2.
    place(1, 2000, 2500, 7000, 9000, slide(1, 0));
    place(1, 9000, 9000, 13000, 14000, slide(2, 1));
    model->SlideLane(1).SetConnected(1, true);
    ASSERT_EQ(model->SlideLane(1).CueStart(1), 7000);
    addAux(0, 3000, 0x0005, true);
    addAux(0, 6000, 0x0001, false);
    addAux(2, 10000, 0x0002, true, 0x0003, 500, 20); // with a dimmer fade
    engine::TMMMarker trigger;
    trigger.ID = 1;
    trigger.Offset = 4000;
    trigger.Flags = engine::MarkerHasRemoteCode;
    trigger.RemoteCode = 1u << 24 | 23u; // track 23
    model->ShowMarkers.AddMarker(trigger);

    arranger::ExportOldShowFile(file, *model);
    const std::vector<uint8_t> bytes = FileBytes(file);
    EXPECT_EQ(bytes, control::OldShowFileBytes(arranger::CompileControllerEvents(*model)));

    // What the file says, against what the arranger plays.
    struct Steady {
        int32_t p;
        int64_t t;
        int32_t level, slot;
    };
    std::vector<Steady> steady;
    const show::TShowSnapshotReader played(store);
    for (int32_t p = 0; p < show::ProjectorCount; ++p)
        for (const control::testing::TSteadyLevel& e : control::testing::SteadyLevels(bytes, p)) {
            const int64_t t = (e.From + e.To) / 2;
            const auto [level, slot] = shown(*played, p, t);
            EXPECT_EQ(level, e.Level) << "projector " << p << " at " << t;
            if (e.Level != 0) {
                EXPECT_EQ(slot, e.Slot) << "projector " << p << " at " << t;
            }
            steady.push_back({p, t, level, slot});
        }
    for (const Steady& want :
         {Steady{0, 3000, 1000, 3}, {0, 10000, 600, 7}, {1, 5000, 1000, 0}, {2, 11000, 1000, 1}})
        EXPECT_NE(std::find_if(steady.begin(), steady.end(),
                               [&](const Steady& s) {
                                   return s.p == want.p && s.level == want.level &&
                                          s.slot == want.slot && std::abs(s.t - want.t) < 2000;
                               }),
                  steady.end())
            << "projector " << want.p << " lit at " << want.t;
    const std::vector<control::testing::TRelaySpan> relays = control::testing::RelaySpans(bytes);
    ASSERT_EQ(relays.size(), 3u);
    for (const control::testing::TRelaySpan& span : relays)
        EXPECT_EQ(played->Aux.RelayMaskAt(int32_t(span.From + 100)), span.Relays) << span.From;
    int32_t triggers = 0;
    for (std::size_t at = 256; at + 32 <= bytes.size(); at += 32)
        triggers += bytes[at] == 10 && bytes[at + 1] == 80 && bytes[at + 5] == 3 &&
                    bytes[at + 7] == 205 && bytes[at + 8] == 0x23;
    EXPECT_EQ(triggers, 1);

    // A new project importing the file plays the same at each steady time.
    arranger::TWindowlessParts parts2;
    arrangertest::RecordingMainWindow main2;
    arrangertest::RecordingController controller2;
    show::TShowSnapshotStore store2;
    arranger::TArrangerModel imported(parts2.Parts(), main2, controller2, store2);
    imported.ArrangerPanelResize(1000, 10 * arranger::LaneHeight);
    show::TDias dias;
    // The dimmer level has no form there: the import says so.
    EXPECT_EQ(arranger::ImportOldShowIntoArranger(file, imported, dias),
              "1 " + show::LLStr(271) + "\n" + show::LLStr(272));
    const show::TShowSnapshotReader replayed(store2);
    for (const auto& [p, t, level, slot] : steady)
        EXPECT_EQ(shown(*replayed, p, t), std::pair(level, slot))
            << "projector " << p << " at " << t;
    for (const control::testing::TRelaySpan& span : relays)
        EXPECT_EQ(replayed->Aux.RelayMaskAt(int32_t(span.From + 100)), span.Relays) << span.From;
    ASSERT_EQ(imported.ShowMarkers.Count(), 1);
    EXPECT_EQ(imported.ShowMarkers.Markers(0).Offset, 4000);
    EXPECT_EQ(imported.ShowMarkers.Markers(0).RemoteCode, trigger.RemoteCode);
}

// During playback the main window hands over the list it plays from: the
// file holds that list, not one compiled again from the lanes.
TEST_F(ControllerShow, ExportWritesTheRunningListWhenThereIsOne) {
    place(0, 1000, 1500, 4500, 5000, slide(0, 3));
    const control::TKlx3List running;
    arranger::ExportOldShowFile(file, *model, &running);
    EXPECT_EQ(FileBytes(file), control::OldShowFileBytes(running));
    EXPECT_EQ(fs::file_size(file), 256u);
}

} // namespace
