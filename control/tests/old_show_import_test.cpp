// Importing old show files: CD triggers, relays, the event limit, the count
// of dropped events, files that are no show files, the cue forms a
// projector's lamp, fade, snap and position events give, hostile records,
// and a generated show exported and imported again.

#include "control/old_show_import.h"
#include "control/testing/compiled_show.h"
#include "control/testing/old_show_collector.h"
#include "control/testing/old_show_records.h"
#include "engine/mm_marker_list.h"
#include "platform/paths.h"
#include "show/language_texts.h"
#include "show/text_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

using namespace control;
using control::testing::OldShowCollector;
namespace fs = std::filesystem;

namespace {

using Rec = control::testing::TOldShowRec;

// Imports old show files into slide lanes, aux lanes and markers and checks what comes out. CD
// trigger records become markers with a remote code, and relay records become aux cues. Only the
// first 2000 records are read, and dropped records are counted in one message. A file without the
// magic changes nothing. The replay cases trace projector records into cue shapes on slide lane 0,
// hostile times and levels included. The fixture writes the bytes to a test file and imports them
// into its own slide trays and an OldShowCollector sink. nothingAdded checks every lane, every
// tray slot of 16 projectors and the marker list.
std::vector<uint8_t> fileOf(const std::vector<Rec>& records) {
    return control::testing::OldShowFileOf(records);
}

class OldShowImport : public ::testing::Test {
protected:
    static fs::path write(const std::vector<uint8_t>& bytes) {
        return control::testing::WriteFileBytes(control::testing::TestShowFile("import.klx"),
                                                bytes);
    }
    bool import(const std::vector<uint8_t>& bytes) {
        // Every import writes the same file, so each call replaces the previous bytes.
        return ImportOldShowFile(write(bytes), slides, sink);
    }
    bool import(const std::vector<Rec>& records) { return import(fileOf(records)); }

    bool nothingAdded() const {
        for (const auto& lane : sink.slideLanes)
            if (!lane.empty())
                return false;
        for (const auto& lane : sink.auxLanes)
            if (!lane.empty())
                return false;
        for (int32_t p = 0; p < 16; ++p)
            for (int32_t s = 0; s < show::TDias::TraySlots; ++s)
                if (!slides.IsFree(p, s))
                    return false;
        return sink.markers.empty();
    }

    show::TDias slides;
    OldShowCollector sink;
};

TEST_F(OldShowImport, CdTriggerRecordsBecomeMarkersWithTheirRemoteCode) {
    struct Case {
        uint16_t mask;
        uint8_t param, value;
        bool marker;
        uint32_t mode, type, track;
    };
    // Records are {kind, time, mask, param, value}. Mask 3 gives mode 1 and mask 2 gives mode 2;
    // mask 1, or param 7, gives no marker. With param 205, value 0x23 gives type 0 track 23, and
    // values 10, 11 and 12 give types 3, 2 and 1 with track 1. Param 20 gives type 4 with the
    // value as the track.
    const Case cases[] = {
        {3, 205, 0x23, true, 1, 0, 23}, {2, 205, 0x23, true, 2, 0, 23},
        {3, 205, 10, true, 1, 3, 1},    {3, 205, 11, true, 1, 2, 1},
        {3, 205, 12, true, 1, 1, 1},    {2, 20, 42, true, 2, 4, 42},
        {3, 7, 42, false, 0, 0, 0},     {1, 205, 0x23, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        OldShowCollector collector;
        ASSERT_TRUE(ImportOldShowFile(write(fileOf({{10, 200, c.mask, c.param, c.value}})), slides,
                                      collector));
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " param " << int(c.param)
                                        << " value " << int(c.value));
        ASSERT_EQ(collector.markers.size(), c.marker ? 1u : 0u);
        if (!c.marker)
            continue;
        const engine::TMMMarker& m = collector.markers[0];
        // Time 200 becomes 10000 ms, because file times count in 50 ms steps.
        EXPECT_EQ(m.Offset, 10000);
        EXPECT_EQ(m.Color, 0xFFFFFFu);
        EXPECT_EQ(m.Flags, engine::MarkerHasRemoteCode);
        EXPECT_TRUE(m.Visible);
        // The remote code holds the mode in its top byte, the type in the next byte and the track
        // in the low 16 bits.
        EXPECT_EQ(m.RemoteCode, c.mode << 24 | c.type << 16 | c.track);
        EXPECT_EQ(m.ID, 0);
    }
}

TEST_F(OldShowImport, RelayTogglesSwitchOnOnTheFirstAuxLaneAndOffOnTheSecond) {
    // Relay records toggle bits. Mask 3 switches 1 and 2 on at 1000 ms. Mask 6 then switches 4 on
    // and 2 off at 2000. Mask 0 changes nothing. Mask 5 switches 1 and 4 off at 4000. Bits newly
    // set go to aux lane 0, bits cleared to lane 1.
    ASSERT_TRUE(import(std::vector<Rec>{
        {8, 20, 0x0003}, {8, 40, 0x0006}, {8, 60, 0}, {8, 80, 0x0005}}));
    auto cues = [](const std::vector<show::TAuxCue>& lane) {
        std::vector<std::tuple<int32_t, bool, int32_t>> out;
        for (const show::TAuxCue& c : lane)
            out.emplace_back(c.Time, c.RelayOn, c.RelayMask);
        return out;
    };
    using T = std::vector<std::tuple<int32_t, bool, int32_t>>;
    EXPECT_EQ(cues(sink.auxLanes[0]), (T{{1000, true, 3}, {2000, true, 4}}));
    EXPECT_EQ(cues(sink.auxLanes[1]), (T{{2000, false, 2}, {4000, false, 5}}));
    EXPECT_TRUE(sink.auxLanes[2].empty());
    // Relay masks are no projector bits: no slide cues come of them.
    for (const auto& lane : sink.slideLanes)
        EXPECT_TRUE(lane.empty());
}

TEST_F(OldShowImport, OnlyTheFirst2000EventsAreRead) {
    std::vector<Rec> records;
    for (int32_t i = 0; i < 3000; ++i)
        records.push_back({8, i, 1});
    ASSERT_TRUE(import(records));
    EXPECT_EQ(sink.auxLanes[0].size() + sink.auxLanes[1].size(), 2000u);
    // Records are 50 ms apart, so the last one kept, index 1999, is at 99950 ms.
    EXPECT_EQ(sink.auxLanes[1].back().Time, 1999 * 50);
}

TEST_F(OldShowImport, DroppedPulseAndDimmerEventsAreCountedInOneMessage) {
    ASSERT_TRUE(import(std::vector<Rec>{{4, 10, 1, 2, 3}, {5, 20, 1}, {13, 30, 4, 50}, {31, 30, 4, 7},
                                        {8, 40, 1}}));
    // All dropped records share one message, which starts with their count.
    EXPECT_EQ(sink.messages, std::vector<std::string>{show::FormatText(
                                 "%d %s%s%s", {3, show::LLStr(271), "\n", show::LLStr(272)})});
    // The sink is reset, so only the second import's messages are checked.
    sink = {};
    ASSERT_TRUE(import(std::vector<Rec>{{8, 40, 1}}));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(OldShowImport, AFileWithoutTheMagicChangesNothing) {
    const std::vector<uint8_t> good = fileOf({{1, 20, 1}, {1, 40, 1}, {8, 20, 1}, {10, 5, 3, 20, 4}});
    // A missing file fails too, but its message is not checked.
    EXPECT_FALSE(ImportOldShowFile(platform::userDataDir() / "missing.klx", slides, sink));
    std::vector<std::vector<uint8_t>> bad;
    // Flipping letter case at bytes 0, 11, 15, 16 and 31 breaks the magic record at its start,
    // inside it and at its end. Bytes 16 and 31 lie past the 16 visible magic bytes, so the whole
    // 32-byte record must match.
    for (size_t at : {0u, 11u, 15u, 16u, 31u}) {
        bad.push_back(good);
        bad.back()[at] ^= 0x20;
    }
    bad.emplace_back(good.begin(), good.begin() + 31); // shorter than one record
    bad.emplace_back();
    for (size_t i = 0; i < bad.size(); ++i) {
        sink = {};
        EXPECT_FALSE(import(bad[i])) << i;
        EXPECT_EQ(sink.messages, std::vector<std::string>{"No KALEON file."}) << i;
        EXPECT_TRUE(nothingAdded()) << i;
    }
}

// The cue times and levels a replay compares; full level is 1000.
struct CueShape {
    int32_t start, fadeInEnd, fadeOutStart, end;
    int16_t startLevel, level, endLevel;
    bool snapIn = false, snapOut = false;
    bool operator==(const CueShape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CueShape& c) {
    return out << "{" << c.start << ", " << c.fadeInEnd << ", " << c.fadeOutStart << ", " << c.end
               << ", " << c.startLevel << ", " << c.level << ", " << c.endLevel
               << (c.snapIn ? ", in" : "") << (c.snapOut ? ", out" : "") << "}";
}

std::vector<CueShape> shapes(const std::vector<std::unique_ptr<show::TCue>>& lane) {
    std::vector<CueShape> out;
    for (const auto& c : lane)
        out.push_back({c->Start, c->FadeInEnd, c->FadeOutStart, c->End, c->StartBrightness,
                       c->Brightness, c->EndBrightness, c->SnapIn, c->SnapOut});
    return out;
}

struct ReplayCase {
    const char* name;
    std::vector<Rec> records;
    std::vector<CueShape> cues; // on slide lane 0
};

class OldShowReplay : public OldShowImport, public ::testing::WithParamInterface<ReplayCase> {};

// Parameter names may hold only letters, digits and underscores, so every other character becomes
// _.
std::string caseName(const ::testing::TestParamInfo<ReplayCase>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// An open cue ends 100000 ms after the time of the file's last record, so 101000 after a last
// record at 1000. That end is capped at 10800000, three hours. Records past it (216001 * 50 =
// 10800050) or before zero are ignored, and a last time of INT32_MIN ends nothing early. Level
// value 5 gives 500, and 200 is capped at 1000.
TEST_P(OldShowReplay, ProjectorEventsGiveTheseCues) {
    ASSERT_TRUE(import(GetParam().records));
    EXPECT_EQ(shapes(sink.slideLanes[0]), GetParam().cues);
    for (const auto& cue : sink.slideLanes[0]) {
        ASSERT_TRUE(cue->Dia);
        EXPECT_EQ(cue->Dia->Tray, 0);
    }
}

// Kind 1 records with param 0 switch at once; param 2 fades over 1000 ms and param 200 over 200
// ms. A kind 3 fade to value 5 reaches level 500. Kind 6 records close and reopen the shutter,
// which splits the cue with SnapOut and SnapIn. Records for other projectors, or of other kinds,
// leave lane 0 empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, OldShowReplay,
    ::testing::Values(
        ReplayCase{"switched on and off at once",
                   {{1, 20, 1, 0}, {1, 100, 1, 0}},
                   {{1000, 1000, 5000, 5000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"fading in and out, joined into one cue",
                   {{1, 20, 1, 2}, {1, 100, 1, 2}},
                   {{1000, 2000, 5000, 6000, 0, 1000, 0, false, false}}},
        ReplayCase{"speed 200 takes 200 ms",
                   {{1, 20, 1, 200}, {1, 100, 1, 200}},
                   {{1000, 1200, 5000, 5200, 0, 1000, 0, false, false}}},
        ReplayCase{"a fade to a level",
                   {{1, 20, 1, 0}, {3, 40, 1, 4, 5}, {1, 100, 1, 0}},
                   {{1000, 1000, 2000, 3000, 1000, 1000, 500, false, false}, {3000, 3000, 5000, 5000, 500, 500, 500, false, false}}},
        ReplayCase{"a fade taken over on its way",
                   {{1, 0, 1, 10}, {3, 20, 1, 10, 2}},
                   {{0, 1000, 101000, 101000, 0, 200, 200, false, false}}},
        ReplayCase{"a repeated fade changes nothing",
                   {{1, 0, 1, 10}, {3, 20, 1, 10, 10}, {3, 40, 1, 10, 10}},
                   {{0, 5000, 102000, 102000, 0, 1000, 1000, false, false}}},
        ReplayCase{"frozen and resumed",
                   {{1, 0, 1, 10}, {3, 40, 1, 0, 0}, {3, 80, 1, 0, 0}, {1, 200, 1, 0}},
                   {{0, 2000, 4000, 4000, 0, 400, 400, false, false}, {4000, 7000, 10000, 10000, 400, 1000, 1000, false, false}}},
        ReplayCase{"snap shutters",
                   {{1, 20, 1, 0}, {6, 60, 1}, {6, 80, 1}, {1, 120, 1, 0}},
                   {{1000, 1000, 3000, 3000, 1000, 1000, 1000, false, true},
                    {4000, 4000, 6000, 6000, 1000, 1000, 1000, true, false}}},
        ReplayCase{"other projectors and kinds leave the lane alone",
                   {{1, 20, 2, 0}, {8, 30, 1}, {10, 35, 3, 20, 4}, {4, 40, 1, 1, 1}, {31, 45, 1, 9},
                    {13, 50, 1, 5}},
                   {}}),
    caseName);

// Records a foreign or damaged file may carry.
INSTANTIATE_TEST_SUITE_P(
    Hostile, OldShowReplay,
    ::testing::Values(
        ReplayCase{"negative times are ignored",
                   {{1, -20, 1, 0}, {1, 20, 1, 0}, {1, 40, 1, 0}},
                   {{1000, 1000, 2000, 2000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"events after three hours are ignored",
                   {{1, 20, 1, 0}, {1, 216001, 1, 0}},
                   {{1000, 1000, 10800000, 10800000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"the largest time ends the show at three hours",
                   {{1, 20, 1, 0}, {5, INT32_MAX, 2}},
                   {{1000, 1000, 10800000, 10800000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"a last time far below zero",
                   {{1, 20, 1, 0}, {1, 40, 1, 0}, {5, INT32_MIN, 2}},
                   {{1000, 1000, 2000, 2000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"levels past full are full",
                   {{3, 20, 1, 0, 200}, {1, 40, 1, 0}},
                   {{1000, 1000, 2000, 2000, 1000, 1000, 1000, false, false}}},
        ReplayCase{"fades of no time and records out of order",
                   {{3, 20, 1, 0, 5}, {3, 10, 1, 0, 8}},
                   {{500, 500, 100500, 100500, 800, 800, 800, false, false}}},
        ReplayCase{"a fade running backwards in time",
                   {{1, 100, 1, 2}, {3, 20, 1, 2, 5}},
                   {{1000, 1500, 101000, 101000, 0, 500, 500, false, false}}}),
    caseName);

TEST_F(OldShowImport, CuesShowTheSlidesAtTheirPositionsMadeWhereASlotIsEmpty) {
    auto mine = std::make_shared<show::TDia>();
    mine->Title = "Mine";
    // Slot 17 already holds a slide, so the import must use that slide instead of making one.
    slides.SetDia(0, 17, mine);
    ASSERT_TRUE(import(std::vector<Rec>{
        {7, 0, 1, 12},  {1, 20, 1, 0},  {1, 40, 1, 0},   // 1000..2000 at 12
        {12, 50, 1, 5}, {1, 60, 1, 0},  {1, 80, 1, 0},   // 3000..4000 at 17
        {11, 90, 1, 20}, {1, 100, 1, 0}, {1, 120, 1, 0}, // 5000..6000 at 78
        {7, 130, 1, 251}, {1, 140, 1, 0}, {1, 160, 1, 0}, // past the tray: still 78
        {2, 180, 1, 0}, {2, 200, 1, 0},                   // 9000..10000 at 78, then dark
        {1, 220, 1, 0}, {1, 240, 1, 0},                   // lit again: one further, 79
        {11, 250, 1, 200}, {1, 260, 1, 0}, {1, 280, 1, 0}, // far back stays in the tray
    }));
    const auto& lane = sink.slideLanes[0];
    std::vector<int32_t> slots;
    for (const auto& cue : lane) {
        slots.push_back(cue->Dia->Slot);
        EXPECT_EQ(cue->Dia, slides.GetDia(0, cue->Dia->Slot));
    }
    // Slides are made where a slot was empty and reused on later visits, as the two cues at 78
    // sharing one slide show.
    EXPECT_EQ(slots, (std::vector<int32_t>{12, 17, 78, 78, 78, 79, 41}));
    EXPECT_EQ(lane[1]->Dia, mine);
    EXPECT_EQ(mine->Title, "Mine");
    EXPECT_EQ(lane[0]->Dia->Title, "A-12");
    EXPECT_NE(lane[0]->Dia->ID, 0u);
    EXPECT_EQ(lane[2]->Dia, lane[3]->Dia);
}

// A cue already on the lane takes an imported cue only when it ends where
// the imported one starts; TryJoin alone would also take one it overlaps
// and move its end back over the new cue.
TEST_F(OldShowImport, TheLanesLastCueTakesOnlyACueThatStartsAtItsEnd) {
    const show::TDiaRef dia = std::make_shared<show::TDia>();
    slides.SetDia(0, 0, dia);
    const std::vector<Rec> lit5To10s = {{1, 100, 1, 0}, {1, 200, 1, 0}}; // slot 0
    // Replaces the sink with one holding a single full-level cue on lane 0; SetTimes takes start,
    // fade-in end, end and fade-out start, in that order.
    const auto lastCue = [&](int32_t Start, int32_t FadeInEnd, int32_t End, int32_t FadeOutStart) {
        auto cue = std::make_unique<show::TCue>();
        cue->SetTimes(Start, FadeInEnd, End, FadeOutStart);
        cue->Brightness = cue->EndBrightness = 1000;
        cue->Dia = dia;
        sink = {};
        sink.slideLanes[0].push_back(std::move(cue));
    };

    lastCue(5000, 5000, 20000, 15000); // overlaps the imported cue and would shrink to it
    ASSERT_TRUE(import(lit5To10s));
    ASSERT_EQ(sink.slideLanes[0].size(), 2u);
    // The existing cue keeps its end at 20000 rather than shrinking to 10000.
    EXPECT_EQ(sink.slideLanes[0][0]->End, 20000);
    EXPECT_TRUE(sink.joins.empty());

    lastCue(2000, 5000, 5000, 5000); // fades in up to the imported cue's start: one cue
    ASSERT_TRUE(import(lit5To10s));
    ASSERT_EQ(sink.slideLanes[0].size(), 1u);
    // Joined: the cue now fades out from 10000, where the imported cue ended, and the join is
    // recorded once.
    EXPECT_EQ(sink.slideLanes[0][0]->FadeOutStart, 10000);
    EXPECT_EQ(sink.joins, (std::vector<OldShowCollector::Join>{{0, 2000, 10000}}));
}

// A generated show exported and imported again: on each projector, at times
// when no fade runs, the imported cues show the level that the file's lamp
// and fade events leave (dark behind a closed snap shutter), on the slot of
// its position events.
TEST_F(OldShowImport, GeneratedShowComesBackWithItsLevelsAndSlots) {
    control::testing::TCompiledShowOptions options;
    options.Show.Seed = 5;
    options.Show.CueCount = 160;
    options.Show.Duration = 30 * 60 * 1000;
    options.AuxCueCount = 20;
    options.MarkerCount = 5;
    const control::testing::TCompiledShow show(options);
    // With fewer than 2000 events, the import's limit cuts nothing.
    ASSERT_LT(show.List.Count(), 2000);
    const fs::path file = control::testing::TestShowFile("generated.klx");
    show.List.WriteOldShowFile(file);
    ASSERT_TRUE(ImportOldShowFile(file, slides, sink));

    const std::vector<uint8_t> bytes = control::testing::FileBytes(file);
    int checked = 0;
    for (int p = 0; p < 16; ++p) {
        const std::vector<control::testing::TSteadyLevel> expects =
            control::testing::SteadyLevels(bytes, p);
        const auto& lane = sink.slideLanes[size_t(p)];
        for (const control::testing::TSteadyLevel& e : expects) {
            // Points just inside each end and at the middle, away from the instants where fades
            // start or stop.
            for (int64_t t : {e.From + 1, (e.From + e.To) / 2, e.To - 1}) {
                const show::TCue* covering = nullptr;
                for (const auto& cue : lane)
                    if (cue->Start <= t && t < cue->End)
                        covering = cue.get();
                // A time no cue covers counts as dark.
                const int64_t shown = covering ? covering->BrightnessAt(int32_t(t)) : 0;
                EXPECT_EQ(shown, e.Level) << "projector " << p << " at " << t;
                // The slot matters only while the projector is lit.
                if (covering && e.Level != 0) {
                    EXPECT_EQ(covering->Dia->Slot, e.Slot) << "projector " << p << " at " << t;
                }
                ++checked;
            }
        }
    }
    // This makes sure enough points were compared for the test to mean something.
    EXPECT_GT(checked, 300);
}

} // namespace
