#include "control/controller_events.h"

#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/aux_list.h"
#include "show/cue.h"
#include "show/cue_list.h"
#include "show/dia.h"
#include "show/projector_state.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace control {

// Readable records in failure messages.
void PrintTo(const TControllerEvent& e, std::ostream* os) {
    *os << "{Time " << e.Time << ", Kind " << int(e.Kind) << ", Mask 0x" << std::hex << e.Mask
        << std::dec << ", Param " << e.Param << ", Value " << int(e.Value) << ", Order " << e.Order
        << ", Flag " << int(e.Flag) << "}";
}

} // namespace control

namespace {

using control::TControllerEvent;
using control::TKlx3List;

/// An expected record: Time (ticks), Kind, Mask, Param, Value, Order, Flag.
TControllerEvent rec(int32_t Time, uint8_t Kind, uint16_t Mask, uint16_t Param, uint8_t Value,
                     int32_t Order, uint8_t Flag = 0) {
    TControllerEvent e;
    e.Time = Time;
    e.Kind = Kind;
    e.Mask = Mask;
    e.Param = Param;
    e.Value = Value;
    e.Order = Order;
    e.Flag = Flag;
    return e;
}

/// A small show, gathered into cue lists and the aux list the way the
/// arranger builds them (sorted, timed in list order, last and show end set).
/// Cues are put into the list of their tray whatever their flags, so the
/// compiler's own skipping is what is tested; light-table cues go to list 0.
struct SmallShow {
    std::array<show::TCueList, 16> Lists;
    std::vector<std::unique_ptr<show::TCue>> Cues;
    std::vector<std::unique_ptr<show::TAuxCue>> AuxCues;
    show::TAuxList Aux;
    engine::TMMMarkerList Markers;
    uint8_t HomeMode = show::HomeNone;

    /// A cue of the slide at Slot of Tray from Start to End, fading in until
    /// FadeInEnd and out from FadeOutStart, standing at Brightness.
    show::TCue& cue(int32_t Tray, int32_t Slot, int32_t Start, int32_t FadeInEnd,
                    int32_t FadeOutStart, int32_t End, int16_t Brightness) {
        auto dia = std::make_shared<show::TDia>(uint32_t(Cues.size() + 1));
        dia->Tray = Tray;
        dia->Slot = Slot;
        auto c = std::make_unique<show::TCue>();
        c->SetTimes(Start, FadeInEnd, End, FadeOutStart);
        c->Brightness = Brightness;
        c->Dia = dia;
        Cues.push_back(std::move(c));
        return *Cues.back();
    }

    show::TAuxCue& aux(int32_t Time, int32_t RelayMask, bool RelayOn, int32_t DimmerMask = 0,
                       int16_t Level = 0, int32_t Rate = 0) {
        auto c = std::make_unique<show::TAuxCue>();
        c->SetTime(Time);
        c->RelayMask = RelayMask;
        c->RelayOn = RelayOn;
        c->DimmerMask = DimmerMask;
        c->Level = Level;
        c->Rate = Rate;
        AuxCues.push_back(std::move(c));
        return *AuxCues.back();
    }

    /// A trigger marker at Offset ms with the remote code of mode, code type
    /// and track.
    void marker(int32_t Offset, uint32_t Mode, uint32_t CodeType, uint32_t Track,
                bool HasCode = true) {
        engine::TMMMarker m;
        m.ID = Markers.Count() + 1;
        m.Offset = Offset;
        m.RemoteCode = Mode << 24 | CodeType << 16 | Track;
        m.Flags = HasCode ? engine::MarkerHasRemoteCode : 0;
        Markers.AddMarker(m);
    }

    void build() {
        for (show::TCueList& list : Lists)
            list.Clear();
        for (const auto& c : Cues)
            Lists[std::size_t(std::clamp(c->Dia->Tray, 0, 15))].Add(c.get());
        int32_t showEnd = 0;
        for (show::TCueList& list : Lists) {
            list.SortByStart();
            for (int32_t i = 0; i < list.Count(); ++i)
                list.ComputeCueTiming(i);
            list.SetLastEnd(list.Count() > 0 ? list.GetCue(list.Count() - 1)->End : 0);
            list.EndMode = HomeMode;
            showEnd = std::max(showEnd, list.LastEnd);
        }
        for (show::TCueList& list : Lists)
            list.ShowEnd = showEnd;
        Aux.Clear();
        for (const auto& c : AuxCues)
            Aux.Add(c.get());
        Aux.SortByTime();
        Aux.FillChannelArrays();
    }

    TKlx3List compile(bool WithMarkers = true) {
        build();
        std::array<const show::TCueList*, 16> lists{};
        for (std::size_t p = 0; p < lists.size(); ++p)
            lists[p] = &Lists[p];
        return TKlx3List(lists, Aux, WithMarkers ? &Markers : nullptr);
    }
};

using Records = std::vector<TControllerEvent>;

// --- Compile rules, one small show each -----------------------------------

TEST(ControllerEventCompiler, AnEmptyShowGivesAnEmptyList) {
    for (const uint8_t homeMode :
         {show::HomeNone, show::HomeAfterOwnLastCue, show::HomeAfterShow}) {
        SmallShow s;
        s.HomeMode = homeMode; // homing to slot 0 where the trays already stand
        TKlx3List list = s.compile();
        EXPECT_EQ(list.Count(), 0) << "HomeMode " << int(homeMode);
        EXPECT_EQ(list.NextIndex, -1);
    }
    const std::array<const show::TCueList*, 16> none{};
    show::TAuxList emptyAux;
    EXPECT_EQ(TKlx3List(none, emptyAux, nullptr).Count(), 0);
}

TEST(ControllerEventCompiler, FadeInAndOutWithoutSnaps) {
    SmallShow s;
    s.cue(2, 3, 10000, 11000, 15000, 16000, 800);
    TKlx3List list = s.compile();
    ASSERT_EQ(s.Cues[0]->TransportStart, 3500);
    // The fade-in's start level (dark) and the end's switch-off change
    // nothing; the fade-out to dark is a lamp switch at the fade's speed.
    EXPECT_EQ(list.Events(), (Records{rec(70, 7, 0x0004, 3, 0, 0), rec(200, 3, 0x0004, 2, 8, 2),
                                      rec(300, 1, 0x0004, 2, 0, 3)}));
    EXPECT_EQ(list.NextIndex, 0);
}

TEST(ControllerEventCompiler, FadeInFromAStartLevelToAStandingLevel) {
    SmallShow s;
    show::TCue& c = s.cue(0, 2, 10000, 12000, 14000, 14000, 900);
    c.StartBrightness = 300;
    c.EndBrightness = 900;
    TKlx3List list = s.compile();
    ASSERT_EQ(c.TransportStart, 4250);
    // Speed 2 x (2000 + 49) div 600 = 6. The standing level needs no
    // fade-out (equal levels); the end's dark level is a switch.
    EXPECT_EQ(list.Events(), (Records{rec(85, 7, 0x0001, 2, 0, 0), rec(200, 3, 0x0001, 0, 3, 1),
                                      rec(200, 3, 0x0001, 6, 9, 2), rec(280, 1, 0x0001, 0, 0, 4)}));
}

TEST(ControllerEventCompiler, FullBrightnessWithoutFadeSwitchesAndKeepsTheWaitFlags) {
    SmallShow s;
    show::TCue& c = s.cue(0, 1, 2000, 2000, 5000, 5000, 1000);
    c.WaitUp = true;
    c.WaitDown = true;
    TKlx3List list = s.compile();
    ASSERT_EQ(c.TransportStart, 700);
    // Switched on (kind 1, not a fade) at the start with the stop there;
    // the fade-out event coincides with the switch-off and goes, leaving its
    // stop in the list as a kind-0 event.
    EXPECT_EQ(list.Events(),
              (Records{rec(14, 7, 0x0001, 1, 0, 0), rec(40, 1, 0x0001, 0, 10, 1, 1),
                       rec(100, 0, 0x0000, 0, 0, 2, 1), rec(100, 1, 0x0001, 0, 0, 3)}));
}

TEST(ControllerEventCompiler, WaitFlagsWithoutBrightnessStillCompileTheFades) {
    SmallShow s;
    show::TCue& c = s.cue(1, 0, 2000, 2000, 5000, 5000, 0);
    c.WaitUp = true;
    TKlx3List list = s.compile();
    // Dark throughout: the lamp events change nothing; only the stops stay.
    EXPECT_EQ(list.Events(), (Records{rec(40, 0, 0x0002, 0, 0, 1, 1)}));
}

TEST(ControllerEventCompiler, SnapInAndOutOfTheFirstAndLastCue) {
    SmallShow s;
    show::TCue& c = s.cue(3, 4, 6000, 6000, 9000, 9000, 500);
    c.SetSnapIn(true);
    c.SetSnapOut(true);
    c.WaitUp = true;
    c.WaitDown = true;
    TKlx3List list = s.compile();
    ASSERT_EQ(c.TransportStart, 700);
    ASSERT_EQ(c.DissolveTime, 2500);
    ASSERT_EQ(c.DissolveLength, 2500);
    // Shutter closed for the transport and opened at the start (stop there),
    // lamp up in the dissolve window at speed 2500 div 500; at the end the
    // shutter closes (stop there), the lamp goes out 500 ms later at speed 2
    // and the shutter opens 3000 ms after the end.
    EXPECT_EQ(list.Events(), (Records{rec(14, 7, 0x0008, 4, 0, 0), rec(14, 6, 0x0008, 0, 1, 1),
                                      rec(50, 3, 0x0008, 5, 5, 5), rec(120, 6, 0x0008, 0, 0, 2, 1),
                                      rec(180, 6, 0x0008, 0, 1, 3, 1), rec(190, 1, 0x0008, 2, 0, 6),
                                      rec(240, 6, 0x0008, 0, 0, 4)}));
}

TEST(ControllerEventCompiler, ADissolveBetweenTwoCuesOfOneProjector) {
    SmallShow s;
    show::TCue& first = s.cue(1, 1, 4000, 4000, 8000, 8000, 1000);
    first.SetSnapOut(true);
    show::TCue& second = s.cue(1, 2, 13000, 13000, 15000, 16000, 1000);
    second.SetSnapIn(true);
    TKlx3List list = s.compile();
    ASSERT_EQ(first.TransportStart, 2000);
    ASSERT_EQ(second.TransportStart, 10500);
    ASSERT_EQ(second.DissolveTime, 9500);
    ASSERT_EQ(second.DissolveLength, 2000);
    // The first cue's fade-out and the second's fade-in share the dissolve
    // tick and speed: only the fade-in stays. The shutter that the first cue
    // opens when the transport starts closes again in the same tick for the
    // second cue: both toggles go.
    EXPECT_EQ(list.Events(), (Records{rec(40, 7, 0x0002, 1, 0, 0), rec(80, 1, 0x0002, 0, 10, 3),
                                      rec(160, 6, 0x0002, 0, 1, 1), rec(190, 3, 0x0002, 4, 10, 8),
                                      rec(210, 7, 0x0002, 2, 0, 5), rec(260, 6, 0x0002, 0, 0, 7),
                                      rec(300, 1, 0x0002, 2, 0, 9)}));
}

TEST(ControllerEventCompiler, HomingAfterTheOwnLastCueOrAfterTheShow) {
    struct Case {
        uint8_t HomeMode;
        Records Expected;
    };
    const Case cases[] = {
        {show::HomeNone, {rec(14, 7, 0x0001, 1, 0, 0), rec(14, 7, 0x0002, 2, 0, 1)}},
        {show::HomeAfterOwnLastCue,
         {rec(14, 7, 0x0001, 1, 0, 0), rec(14, 7, 0x0002, 2, 0, 2), rec(200, 7, 0x0001, 0, 0, 1),
          rec(280, 7, 0x0002, 0, 0, 3)}},
        {show::HomeAfterShow,
         {rec(14, 7, 0x0001, 1, 0, 0), rec(14, 7, 0x0002, 2, 0, 2), rec(280, 7, 0x0001, 0, 0, 1),
          rec(280, 7, 0x0002, 0, 0, 3)}},
        {4, {rec(14, 7, 0x0001, 1, 0, 0), rec(14, 7, 0x0002, 2, 0, 1)}}, // no such mode
    };
    for (const Case& c : cases) {
        SmallShow s;
        s.HomeMode = c.HomeMode;
        s.cue(0, 1, 2000, 2000, 5000, 5000, 0);
        s.cue(1, 2, 2000, 2000, 9000, 9000, 0);
        EXPECT_EQ(s.compile().Events(), c.Expected) << "HomeMode " << int(c.HomeMode);
    }
}

TEST(ControllerEventCompiler, PulsesOfOneCodeMergeAcrossProjectors) {
    SmallShow s;
    for (const int32_t tray : {4, 5}) {
        show::TCue& c = s.cue(tray, 0, 1000, 1000, 3000, 3000, 0);
        c.Pulse = true;
        c.PulseOn = 0;  // 50 ms: code 10
        c.PulseOff = 9; // 900 ms: code 8
    }
    show::TCue& other = s.cue(6, 0, 1000, 1000, 3000, 3000, 0);
    other.Pulse = true;
    other.PulseOn = 1;
    other.PulseOff = 1;
    // Index out of the table: held to its last code.
    show::TCue& wide = s.cue(7, 0, 5000, 5000, 6000, 6000, 0);
    wide.Pulse = true;
    wide.PulseOn = 42;
    wide.PulseOff = -3;
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(20, 4, 0x0030, 8, 10, 4), rec(20, 4, 0x0040, 0, 0, 7),
                                      rec(60, 5, 0x0070, 0, 0, 8), rec(100, 4, 0x0080, 10, 8, 10),
                                      rec(120, 5, 0x0080, 0, 0, 11)}));
}

TEST(ControllerEventCompiler, RelaysToggleOnlyWhatReallyChanges) {
    SmallShow s;
    s.aux(1000, 0x0003, true);
    s.aux(2000, 0x0002, false);
    s.aux(3000, 0x0001, true); // already on: mask 0, kept alone
    s.aux(4000, 0x0004, true); // on and off in one tick: nothing
    s.aux(4010, 0x0004, false);
    s.aux(5000, 0x0010000, true);             // no relay of the controllers
    s.aux(6000, 0x0020, true).Active = false; // inactive
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(20, 8, 0x0003, 0, 0, 0), rec(40, 8, 0x0002, 0, 0, 1),
                                      rec(60, 8, 0x0000, 0, 0, 2)}));
}

TEST(ControllerEventCompiler, ARelayEventWithoutChangeGoesWhenItMeetsANeighbour) {
    for (const bool zeroFirst : {true, false}) {
        SmallShow s;
        s.aux(500, 0x0001, true);
        if (zeroFirst)
            s.aux(1000, 0x0001, true); // mask 0 after mapping
        s.aux(1010, 0x0008, true);
        if (!zeroFirst)
            s.aux(1020, 0x0001, true);
        const Records events = s.compile().Events();
        ASSERT_EQ(events.size(), 2u) << "zero first " << zeroFirst;
        EXPECT_EQ(events[1].Time, 20);
        EXPECT_EQ(events[1].Kind, 8);
        EXPECT_EQ(events[1].Mask, 0x0008);
    }
}

TEST(ControllerEventCompiler, DimmersCompileToTheirOwnKindsAndNeverToALampSwitch) {
    SmallShow s;
    s.aux(1000, 0, true, 0x0005, 555, 40);
    s.aux(1020, 0, true, 0x0002, 1000, 40); // same tick, same kind: both stay
    s.aux(2000, 0, true, 0x10008, 1200, int32_t(uint16_t(40000))); // level held, rate unsigned
    s.aux(3000, 0, true, 0x0001, -5, 0x12345);                     // low 16 bits of the rate
    s.aux(4000, 0, true, 0x0001, 100, 0).Active = false;
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(),
              (Records{rec(20, 13, 0x0005, 55, 0, 1), rec(20, 13, 0x0002, 100, 0, 3),
                       rec(20, 31, 0x0005, 80, 0, 0), rec(20, 31, 0x0002, 80, 0, 2),
                       rec(40, 13, 0x0008, 100, 0, 5), rec(40, 31, 0x0008, 65535, 0, 4),
                       rec(60, 13, 0x0001, 0, 0, 7), rec(60, 31, 0x0001, 18058, 0, 6)}));
}

TEST(ControllerEventCompiler, ADimmerCueAtALampSwitchLeavesTheLampAlone) {
    // A dimmer rate read as a lamp toggle would switch the projector's lamp
    // off again in the tick it is switched on.
    SmallShow s;
    s.cue(0, 1, 2000, 2000, 5000, 5000, 1000);
    s.aux(2000, 0, true, 0x0001, 500, 0);
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(14, 7, 0x0001, 1, 0, 0), rec(40, 13, 0x0001, 50, 0, 5),
                                      rec(40, 1, 0x0001, 0, 10, 1), rec(40, 31, 0x0001, 0, 0, 4),
                                      rec(100, 1, 0x0001, 0, 0, 3)}));
    list.Locate(2100);
    EXPECT_EQ(list.LampMask, 0x0001);
    list.Locate(5000);
    EXPECT_EQ(list.LampMask, 0x0001); // the switch-off is due at 5000, not before
    list.Locate(5050);
    EXPECT_EQ(list.LampMask, 0x0000);
}

TEST(ControllerEventCompiler, TriggerMarkersByModeAndCodeType) {
    SmallShow s;
    s.marker(1000, 2, 0, 12); // ESI, track as BCD
    s.marker(2000, 1, 1, 3);  // RC5
    s.marker(3000, 0, 2, 3);  // no mode: RC5's mask
    s.marker(4000, 2, 3, 3);
    s.marker(5000, 1, 4, 7);        // track unchanged, command 20
    s.marker(5010, 2, 0, 123);      // more tracks than a CD has: held at 99
    s.marker(6000, 2, 0, 5, false); // no remote code
    s.marker(7000, 2, 9, 5);        // a code type the editor does not offer
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(20, 10, 2, 205, 0x12, 0), rec(40, 10, 3, 205, 12, 1),
                                      rec(60, 10, 3, 205, 11, 2), rec(80, 10, 2, 205, 10, 3),
                                      rec(100, 10, 3, 20, 7, 4), rec(100, 10, 2, 205, 0x99, 5)}));
    EXPECT_EQ(s.compile(false).Count(), 0); // without the marker list
}

TEST(ControllerEventCompiler, EventsOfOneTickSortByCompileKindThenOrder) {
    // The sort sees the compile kinds: relays (18) after the dimmer level
    // (13) and the CD trigger (10), the dimmer rate (31) last.
    SmallShow s;
    s.aux(1000, 0x0001, true, 0x0001, 500, 1);
    s.marker(1000, 2, 1, 0);
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(20, 10, 2, 205, 12, 3), rec(20, 13, 0x0001, 50, 0, 2),
                                      rec(20, 8, 0x0001, 0, 0, 0), rec(20, 31, 0x0001, 2, 0, 1)}));
}

// --- Edge cases ------------------------------------------------------------

TEST(ControllerEventCompiler, CuesThatTakeNoPartProduceNothing) {
    SmallShow s;
    s.cue(show::LightTableTray, 3, 1000, 1000, 4000, 4000, 1000).WaitUp = true;
    s.cue(2, 3, 1000, 1000, 4000, 4000, 1000).Active = false;
    show::TCue& noSlide = s.cue(3, 3, 1000, 1000, 4000, 4000, 1000);
    s.build();
    noSlide.Dia.reset();
    std::array<const show::TCueList*, 16> lists{};
    for (std::size_t p = 0; p < lists.size(); ++p)
        lists[p] = &s.Lists[p];
    EXPECT_EQ(TKlx3List(lists, s.Aux, nullptr).Count(), 0);
}

TEST(ControllerEventCompiler, PositionsThatDoNotMoveTheTrayAreDropped) {
    SmallShow s;
    s.cue(0, 0, 1000, 1000, 2000, 2000, 0); // slot 0: the tray starts there
    s.cue(1, 6, 1000, 1000, 2000, 2000, 0);
    s.cue(1, 6, 9000, 9000, 10000, 10000, 0); // the same slot again
    s.cue(2, 84, 1000, 1000, 2000, 2000, 0);  // slot 84 is position 3 of section 1
    TKlx3List list = s.compile();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetEvent(0).Mask, 0x0002);
    EXPECT_EQ(list.GetEvent(0).Param, 6);
    EXPECT_EQ(list.GetEvent(1).Mask, 0x0004);
    EXPECT_EQ(list.GetEvent(1).Param, 3);
}

TEST(ControllerEventCompiler, PositionsAreTakenInTheProjectorsSectionSize) {
    SmallShow s;
    s.cue(5, 45, 60000, 60000, 61000, 61000, 0);
    s.cue(6, 45, 60000, 60000, 61000, 61000, 0);
    s.Lists[5].ProjSettings.DiaMax = 39;  // 40 positions: 45 is position 5
    s.Lists[6].ProjSettings.DiaMax = 500; // damaged: held at 80
    TKlx3List list = s.compile();
    ASSERT_EQ(list.Count(), 2);
    for (const TControllerEvent& e : list.Events())
        EXPECT_EQ(e.Param, e.Mask == 1 << 5 ? 5 : 45) << ::testing::PrintToString(e);
    EXPECT_EQ(list.SectionSize(5), 40);
    EXPECT_EQ(list.SectionSize(6), 81);
    EXPECT_EQ(list.SectionSize(0), 81);
}

TEST(ControllerEventCompiler, SnapInOfTwoProjectorsInOneTickIsOneToggle) {
    SmallShow s;
    show::TCue& a = s.cue(0, 0, 1000, 1000, 3000, 3000, 0);
    show::TCue& b = s.cue(9, 0, 1020, 1020, 3000, 3000, 0);
    a.SetSnapIn(true);
    b.SetSnapIn(true);
    b.WaitUp = true;
    TKlx3List list = s.compile();
    // Transport (and shutter close) mid-way before the start on both: ticks
    // 10; the shutters open at ticks 20; b's stop is kept in the merge.
    EXPECT_EQ(list.Events(),
              (Records{rec(10, 6, 0x0201, 0, 1, 4), rec(20, 6, 0x0201, 0, 0, 5, 1)}));
}

TEST(ControllerEventCompiler, LampEventsOfOneTickAndSpeedMerge) {
    SmallShow s;
    for (const int32_t tray : {0, 1, 2}) // switched on at full: kind 1, speed 0
        s.cue(tray, 0, 1000, 1000, 4000, 4000, 1000);
    s.cue(3, 0, 1000, 1000, 4000, 4000, 700); // a fade to level 7 stays apart
    for (const int32_t tray : {4, 5})         // the same fade: merged
        s.cue(tray, 0, 1000, 2000, 4000, 4000, 600);
    s.cue(6, 0, 1000, 2000, 4000, 4000, 500); // same tick, other level
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(20, 1, 0x0007, 0, 10, 9), rec(20, 3, 0x0008, 0, 7, 13),
                                      rec(20, 3, 0x0030, 3, 6, 23), rec(20, 3, 0x0040, 4, 5, 28),
                                      rec(80, 1, 0x007F, 0, 0, 30)}));
}

TEST(ControllerEventCompiler, MillisecondsBecomeTicksByTruncation) {
    SmallShow s;
    s.aux(123, 0x0001, true);
    s.aux(149, 0x0002, true);
    s.aux(150, 0x0004, true);
    TKlx3List list = s.compile();
    EXPECT_EQ(list.Events(), (Records{rec(2, 8, 0x0003, 0, 0, 1), rec(3, 8, 0x0004, 0, 0, 2)}));
}

TEST(ControllerEventCompiler, SlowFadesKeepTheSlowestSpeedInsteadOfWrapping) {
    SmallShow s;
    // 2 x (40000 + 49) div 1 = 80098 does not fit the 16-bit code.
    show::TCue& c = s.cue(0, 0, 0, 40000, 50000, 50000, 1000);
    c.StartBrightness = 999;
    c.EndBrightness = 1000;
    TKlx3List list = s.compile();
    ASSERT_GE(list.Count(), 2);
    EXPECT_EQ(list.GetEvent(1).Kind, 3);
    EXPECT_EQ(list.GetEvent(1).Param, 65534);
}

// --- Generated shows --------------------------------------------------------

/// Aux cues spread over Duration ms: relays (some above the controllers'
/// 16) switched on and off, dimmer channels with levels and rates. All are
/// active, as the arranger gathers only active cues into the aux list.
void addGeneratedAux(SmallShow& s, uint32_t Seed, int32_t Count, int32_t Duration) {
    std::mt19937 rng(Seed);
    auto between = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int32_t n = 0; n < Count; ++n) {
        const int32_t time = between(0, Duration);
        const int32_t relays = between(0, 3) == 0 ? 0 : between(0, 0x3FFFF);
        const bool on = between(0, 1) == 1;
        const int32_t dimmers = between(0, 2) == 0 ? 0 : between(1, 0xFFFF);
        const auto level = int16_t(between(-100, 1100));
        const int32_t rate = between(0, 200);
        s.aux(time, relays, on, dimmers, level, rate);
    }
}

std::array<const show::TCueList*, 16> listsOf(const show::testing::TGeneratedShow& g) {
    return g.ListPointers();
}

struct ReplayState {
    std::array<int32_t, 16> Positions{};
    uint16_t Relays = 0;
    uint16_t Lamps = 0;
};

/// The events of tick Tick applied, starting at index Next.
void applyTick(const Records& Events, std::size_t& Next, int32_t Tick, ReplayState& State) {
    for (; Next < Events.size() && Events[Next].Time <= Tick; ++Next) {
        const TControllerEvent& e = Events[Next];
        switch (e.Kind) {
        case control::ekPosition:
            State.Positions[std::size_t(control::BitIndex(e.Mask))] = e.Param;
            break;
        case control::ekRelays:
            State.Relays ^= e.Mask;
            break;
        case control::ekLamp:
            State.Lamps ^= e.Mask;
            break;
        case control::ekLevel:
            State.Lamps |= e.Mask;
            break;
        default:
            break;
        }
    }
}

/// True where the model shows a tray parked at the first position of the
/// next cue's section while it waits for the transport: the events know no
/// such move, so these times are not compared.
bool waitsAtSectionStart(const show::TCueList& List, int32_t t) {
    const int32_t n = List.IndexOfTime(t);
    if (n < 1 || n >= List.Count())
        return false;
    const show::TCue& prev = *List.GetCue(n - 1);
    const show::TCue& next = *List.GetCue(n);
    const int32_t d = List.SectionSize();
    return t < next.TransportStart && prev.DiaSlot() / d != next.DiaSlot() / d &&
           int64_t{t} >= int64_t{prev.End} + 1500;
}

/// The tick of the projector's homing, -1 without one.
int32_t homingTick(const show::TCueList& List) {
    if (List.EndMode == show::HomeAfterOwnLastCue)
        return int32_t((int64_t{List.LastEnd} + show::HomeDelay) / 50);
    if (List.EndMode == show::HomeAfterShow)
        return int32_t((int64_t{List.ShowEnd} + show::HomeDelay) / 50);
    return -1;
}

/// True where tick Tick lies in the standing time of the projector's cue
/// (between fade-in and fade-out, t = 50 Tick + 49) and nothing but that cue
/// acts on the lamp: the cue does not pulse, the cue before it ended before
/// it started, the next one starts in a later tick, and the projector is
/// not homed.
bool standsSettled(const show::TCueList& List, int32_t Tick) {
    const int32_t t = 50 * Tick + 49;
    const int32_t n = List.IndexOfTime(t);
    if (n < 1 || show::detail::IsHomed(t, List.EndMode, List.LastEnd, List.ShowEnd))
        return false;
    const show::TCue& cue = *List.GetCue(n - 1);
    if (cue.Pulse || cue.FadeInEnd > 50 * Tick || t >= cue.FadeOutStart)
        return false;
    if (n >= 2 && List.GetCue(n - 2)->End > cue.Start)
        return false;
    return n >= List.Count() || List.GetCue(n)->Start / 50 > Tick;
}

TEST(ControllerEventCompiler, ReplayedPositionsLampsAndRelaysFollowTheModelOfGeneratedShows) {
    // Positions are compared at the last millisecond of each tick (a tray
    // moves to the next slide at its transport start, t >= TransportStart,
    // and the event's tick holds that time), relays at the first millisecond
    // of the next tick (a relay cue counts only after its time, t > Time).
    // Not compared: ticks where the model parks a tray at a section's first
    // position, and a projector's homing tick (the model homes strictly
    // after the homing time, the event is due within its tick). Lamps are
    // compared where a cue stands settled: lit when it stands at a tenth of
    // full or more (a lower level compiles to a dark lamp).
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        show::testing::TGeneratedShow g({seed, 600, 20 * 60 * 1000, false});
        SmallShow aux;
        addGeneratedAux(aux, seed, 300, 20 * 60 * 1000);
        aux.build();
        TKlx3List list(listsOf(g), aux.Aux, nullptr);
        const Records& events = list.Events();
        ASSERT_GT(events.size(), 1000u);

        int32_t lastTick = 0;
        for (const show::TCueList& l : g.Lists)
            lastTick = std::max(lastTick, homingTick(l) + 10);
        lastTick = std::max(lastTick, events.back().Time + 10);

        ReplayState state;
        std::size_t next = 0;
        int32_t compared = 0;
        int32_t lampsCompared = 0;
        for (int32_t k = 0; k <= lastTick; ++k) {
            applyTick(events, next, k, state);
            for (int32_t p = 0; p < 16; ++p) {
                const show::TCueList& l = g.Lists[std::size_t(p)];
                const int32_t t = 50 * k + 49;
                if (k == homingTick(l) || waitsAtSectionStart(l, t))
                    continue;
                const int32_t model = l.ProjectorStateAt(t).Slot % l.SectionSize();
                ASSERT_EQ(state.Positions[std::size_t(p)], model)
                    << "seed " << seed << " projector " << p << " tick " << k;
                ++compared;
                if (standsSettled(l, k)) {
                    ASSERT_EQ((state.Lamps >> p & 1) != 0, l.ProjectorStateAt(t).Brightness >= 100)
                        << "seed " << seed << " projector " << p << " tick " << k;
                    ++lampsCompared;
                }
            }
            ASSERT_EQ(state.Relays, uint16_t(aux.Aux.RelayMaskAt(50 * k + 50)))
                << "seed " << seed << " tick " << k;
        }
        EXPECT_GT(compared, 16 * lastTick * 9 / 10) << "most ticks are comparable";
        EXPECT_GT(lampsCompared, 16 * lastTick / 10);
    }
}

TEST(ControllerEventCompiler, DimmerCuesChangeNoLampEventOfGeneratedShows) {
    for (const uint32_t seed : {5u, 6u}) {
        show::testing::TGeneratedShow g({seed, 600, 20 * 60 * 1000, false});
        SmallShow withoutAux;
        withoutAux.build();
        SmallShow aux;
        addGeneratedAux(aux, seed, 400, 20 * 60 * 1000);
        aux.build();
        const TKlx3List bare(listsOf(g), withoutAux.Aux, nullptr);
        const TKlx3List full(listsOf(g), aux.Aux, nullptr);
        // Aux events are compiled after the cues, so the cues' events keep
        // their Order and must come out identical.
        auto lampEvents = [](const TKlx3List& l) {
            Records out;
            for (const TControllerEvent& e : l.Events())
                if (e.Kind == control::ekLamp || e.Kind == control::ekLevel)
                    out.push_back(e);
            return out;
        };
        EXPECT_EQ(lampEvents(full), lampEvents(bare)) << "seed " << seed;
        EXPECT_GT(full.Count(), bare.Count());
    }
}

/// What every compiled list holds, whatever the show.
void expectWellFormed(const TKlx3List& List) {
    const Records& events = List.Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TControllerEvent& e = events[i];
        SCOPED_TRACE(::testing::PrintToString(e));
        ASSERT_TRUE(e.Kind == 0 || e.Kind == 1 || e.Kind == 3 || e.Kind == 4 || e.Kind == 5 ||
                    e.Kind == 6 || e.Kind == 7 || e.Kind == 8 || e.Kind == 10 || e.Kind == 13 ||
                    e.Kind == 31);
        if (e.Kind == 0) {
            ASSERT_EQ(e.Flag, 1);
        }
        if (e.Kind == control::ekPosition) {
            ASSERT_EQ(std::popcount(e.Mask), 1);
            ASSERT_LT(e.Param, List.SectionSize(control::BitIndex(e.Mask)));
        }
        if (e.Kind == control::ekLevel) {
            ASSERT_LE(e.Value, 10);
        }
        if (i > 0) {
            ASSERT_LE(events[i - 1].Time, e.Time);
            ASSERT_NE(events[i - 1].Order, e.Order);
        }
    }
}

TEST(ControllerEventCompiler, DamagedShowsCompileToWellFormedLists) {
    for (const uint32_t seed : {11u, 12u, 13u}) {
        show::testing::TGeneratedShow g({seed, 1500, 30 * 60 * 1000, true});
        SmallShow aux;
        addGeneratedAux(aux, seed, 200, 30 * 60 * 1000);
        aux.build();
        TKlx3List list(listsOf(g), aux.Aux, nullptr);
        SCOPED_TRACE(seed);
        expectWellFormed(list);
    }
    for (const uint32_t seed : {21u, 22u}) {
        show::testing::TGeneratedShow g({seed, 1500, 30 * 60 * 1000, false});
        SmallShow aux;
        aux.build();
        SCOPED_TRACE(seed);
        expectWellFormed(TKlx3List(listsOf(g), aux.Aux, nullptr));
    }
}

} // namespace
