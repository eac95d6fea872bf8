/*
 * Tests for how TKlx3List turns a list of TControllerEvent into 32-bit cue words, as a writer
 * reads them every 50 ms through CueWordAt. The list is built with FromEvents or from a generated
 * show, and its public state fields (NextIndex, IdleIndex, CurrentSpeed, LampMask and others) are
 * read or set directly between calls. Event-only words (lamp change, level, pulse on, trigger) go
 * out once per event when its tick is due. Between them a fixed twelve-word idle cycle repeats the
 * current state. The last test decodes every word of a generated show back into a state and checks
 * it against the event list applied in order.
 */
#include "control/controller_events.h"

#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/aux_list.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using control::TControllerEvent;
using control::TKlx3List;

// Time is in ticks: the tests expect an event at tick k at k × 50 ms, so tick 100 is due at 5000
// ms.
TControllerEvent event(int32_t Tick, uint8_t Kind, uint16_t Mask, uint16_t Param = 0,
                       uint8_t Value = 0) {
    TControllerEvent e;
    e.Time = Tick;
    e.Kind = Kind;
    e.Mask = Mask;
    e.Param = Param;
    e.Value = Value;
    return e;
}

/// A word as its four bytes, most significant first: "E4 01 01 00".
std::string bytes(uint32_t Word) {
    // Eleven characters and the terminating NUL fit in 16.
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", Word >> 24, (Word >> 16) & 0xFF,
                  (Word >> 8) & 0xFF, Word & 0xFF);
    return text;
}

/// Count words from From on, 50 ms apart, as the running writer asks.
std::vector<std::string> words(TKlx3List& List, int32_t From, int32_t Count) {
    std::vector<std::string> out;
    // Word n is asked for at From + 50·n, so after the first call each call is one 50 ms step
    // after the last.
    for (int32_t n = 0; n < Count; ++n)
        out.push_back(bytes(List.CueWordAt(From + 50 * n)));
    return out;
}

// The twelve words an empty list cycles through: position-pair words E2 to E7 then E0 and E1, then
// snap (C), relay-speed (F), lamp (9) and pulse (D). With no state, each position byte is 01 (slot
// 0 + 1) and the pulse word's low nibbles are all set.
const std::vector<std::string> IdleCycleOfEmptyState = {
    "E2 01 01 00", "E3 01 01 00", "E4 01 01 00", "E5 01 01 00", "E6 01 01 00", "E7 01 01 00",
    "E0 01 01 00", "E1 01 01 00", "C0 E0 C0 00", "F0 00 00 00", "90 00 A0 00", "DF DF DF 0F"};

// MaskWord puts mask bits 0–3 in the low nibble of the most significant byte, bits 4–7 in the
// next, and so on: 0x8421 gives 01 02 04 08. RelayWord reverses the three low bits of each nibble
// (bit 0 → 4, bit 1 → 2, bit 2 → 1) under type nibble F: 0x0600 has nibble 2 = 6, which becomes
// 2|1 = 3 in byte 2.
TEST(CueWords, MaskSpreadings) {
    struct Case {
        uint16_t Mask;
        const char* MaskWord;
        const char* RelayWord;
    };
    const Case cases[] = {
        {0x0000, "00 00 00 00", "F0 00 00 00"},
        {0x0001, "01 00 00 00", "F4 00 00 00"},
        {0x0002, "02 00 00 00", "F2 00 00 00"},
        {0x0004, "04 00 00 00", "F1 00 00 00"},
        // The fourth relay of each nibble is not sent.
        {0x0008, "08 00 00 00", "F0 00 00 00"},
        {0x0010, "00 01 00 00", "F0 04 00 00"},
        {0x0600, "00 00 06 00", "F0 00 03 00"},
        {0x8421, "01 02 04 08", "F4 02 01 00"},
        {0x7000, "00 00 00 07", "F0 00 00 07"},
        {0xFFFF, "0F 0F 0F 0F", "F7 07 07 07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes(TKlx3List::MaskWord(c.Mask)), c.MaskWord) << std::hex << c.Mask;
        EXPECT_EQ(bytes(TKlx3List::RelayWord(c.Mask)), c.RelayWord) << std::hex << c.Mask;
    }
}

// Twenty-four words, 0 to 1150 ms, are two full idle cycles; word n must equal cycle entry n % 12.
TEST(CueWords, EmptyListRepeatsTheIdleCycleInOrder) {
    TKlx3List list;
    const std::vector<std::string> got = words(list, 0, 24);
    for (std::size_t n = 0; n < got.size(); ++n)
        EXPECT_EQ(got[n], IdleCycleOfEmptyState[n % 12]) << "word " << n;
}

TEST(CueWords, AfterTheLastEventOnlyTheIdleCycleCarriesTheState) {
    // Projector 3 to slot 9, snap bit 4, relays 0x0003 and a lamp toggle of bit 15. In the cycle
    // below, projector 3 is the odd one of pair E3 and sends 9 + 1 = 0A; snap bit 4 shows as C0
    // E1. Relays 0x0003 become 4|2 = F6, and lamp bit 15 is the low nibble 8 of byte 3.
    TKlx3List list = TKlx3List::FromEvents(
        {event(0, control::ekPosition, 1 << 3, 9), event(1, control::ekSnap, 1 << 4),
         event(2, control::ekRelays, 0x0003), event(3, control::ekLamp, 1 << 15, 2)});
    // Jumping past the events rebuilds the state they leave.
    const std::vector<std::string> got = words(list, 10000, 24);
    const std::vector<std::string> cycle = {
        "E2 01 01 00", "E3 01 0A 00", "E4 01 01 00", "E5 01 01 00", "E6 01 01 00", "E7 01 01 00",
        "E0 01 01 00", "E1 01 01 00", "C0 E1 C0 00", "F6 00 00 00", "90 00 A0 08", "DF DF DF 0F"};
    for (std::size_t n = 0; n < got.size(); ++n)
        EXPECT_EQ(got[n], cycle[n % 12]) << "word " << n;
}

// Trace: the first lamp toggle of 0x0003 with speed 2 gives 13 00 A0 00 (speed 2 → A in byte 2).
// The level event then lights bit 4, making the mask 0x0013. The last toggle of bit 0 leaves
// 0x0012, sent as 12 01 with speed 0 → 9. The pulse-off word sends the inverted pulse mask: DF DD
// DF 0F leaves only 0x0020.
TEST(CueWords, EveryEventKindHasItsWordForm) {
    // All due at once: one event per word, in list order, each word showing
    // the state after its event.
    struct Step {
        TControllerEvent Event;
        const char* Word;
    };
    const Step steps[] = {
        {event(0, control::ekLamp, 0x0003, 2), "13 00 A0 00"},
        {event(0, control::ekLevel, 0x0010, 4, 7), "30 71 20 00"},
        {event(0, control::ekPulseOn, 0x1000, 2, 10), "40 00 30 01"},
        {event(0, control::ekPulseOn, 0x0020, 0, 0), "40 12 10 01"},
        {event(0, control::ekPulseOff, 0x1000), "DF DD DF 0F"},
        {event(0, control::ekSnap, 0x0100), "C0 E0 C1 00"},
        {event(0, control::ekSnap, 0x0101), "C1 E0 C0 00"},
        {event(0, control::ekRelays, 0x0011), "F4 04 00 00"},
        {event(0, control::ekPosition, 1 << 14, 80), "E1 51 01 00"},
        {event(0, control::ekCdTrigger, 2, 205, 0x12), "B2 CD 12 00"},
        {event(0, control::ekCdTrigger, 3, 20, 7), "B3 14 07 00"},
        // The lamp change word carries the whole lamp mask after the toggle
        // (the level event above lit projector 4).
        {event(0, control::ekLamp, 0x0001, 0), "12 01 90 00"},
    };
    std::vector<TControllerEvent> events;
    for (const Step& s : steps)
        events.push_back(s.Event);
    TKlx3List list = TKlx3List::FromEvents(events);
    for (std::size_t n = 0; n < std::size(steps); ++n)
        EXPECT_EQ(bytes(list.CueWordAt(int32_t(50 * n))), steps[n].Word) << "event " << n;
    // Every event went out in its own word, so the list's cursor has passed all of them.
    EXPECT_EQ(list.NextIndex, int32_t(std::size(steps)));
}

// A position word's low type nibble names the pair; the even projector's slot + 1 goes in byte 1
// and the odd one's in byte 2. Projector 13 is the odd projector of pair 6 (nibble 0), so slot 7
// gives E0 01 08. Slot 162 is 0 mod 81 and goes out as 01.
TEST(CueWords, PositionPairsNameTheirPairAndSendSlotPlusOne) {
    struct Case {
        int32_t Projector;
        uint16_t Slot;
        const char* Word;
    };
    const Case cases[] = {
        {5, 0, "E4 01 01 00"},  {5, 81, "E4 01 01 00"}, // 81 goes out as 1, like 0
        {5, 3, "E4 01 04 00"},  {4, 80, "E4 51 01 00"},   {0, 1, "E2 02 01 00"},
        {13, 7, "E0 01 08 00"}, {15, 162, "E1 01 01 00"},
    };
    for (const Case& c : cases) {
        TKlx3List list = TKlx3List::FromEvents(
            {event(0, control::ekPosition, uint16_t(1 << c.Projector), c.Slot)});
        EXPECT_EQ(bytes(list.CueWordAt(0)), c.Word) << "projector " << c.Projector;
    }
}

// Trace: at 0 ms the level event is next, so the speed word F0 00 60 00 goes out, since (12 + 1) /
// 2 = 6. Idle words 0 to 8 fill 50 to 450 ms, the events go out at ticks 10 and 11 (500 and 550
// ms), and idle word 9 at 600 ms is the relay-speed word.
TEST(CueWords, AFadeSpeedWithoutLetterGoesOutOnceBeforeTheFade) {
    // Speed 12 has no letter: its relay-speed word goes out as soon as the
    // level event is next, the idle cycle fills the time until the event is
    // due, and the second fade at the same speed needs no second speed word.
    TKlx3List list = TKlx3List::FromEvents(
        {event(10, control::ekLevel, 0x0001, 12, 5), event(11, control::ekLevel, 0x0002, 12, 6)});
    std::vector<std::string> expected = {"F0 00 60 00"};
    for (int32_t n = 0; n < 9; ++n)
        expected.push_back(IdleCycleOfEmptyState[std::size_t(n)]);
    expected.push_back("31 50 C0 00");
    expected.push_back("32 60 C0 00");
    expected.push_back("F0 00 60 00"); // the idle cycle's word carries the speed too
    EXPECT_EQ(words(list, 0, 13), expected);
    EXPECT_EQ(list.CurrentSpeed, 12);
}

// A speed word is expected for lamp speed 5 from speed 0 and for level speed 1000. None is
// expected for the other speeds listed, for the current speed again, or for the dimmer kinds.
TEST(CueWords, FadeSpeedsWithALetterOrTheCurrentSpeedNeedNoSpeedWord) {
    struct Case {
        uint8_t Kind;
        uint16_t Param;
        uint16_t CurrentSpeed;
        bool SpeedWord;
    };
    const Case cases[] = {
        {control::ekLevel, 2, 0, false},        {control::ekLevel, 9, 0, false},
        {control::ekLevel, 33, 0, false},       {control::ekLamp, 16, 0, false},
        {control::ekLamp, 5, 0, true},          {control::ekLamp, 5, 5, false},
        {control::ekLevel, 1000, 0, true},      {control::ekLevel, 0, 12, false},
        {control::ekDimmerRate, 12, 0, false}, // never a lamp fade
        {control::ekDimmerLevel, 12, 0, false},
    };
    for (const Case& c : cases) {
        TKlx3List list = TKlx3List::FromEvents({event(5, c.Kind, 1, c.Param, 3)});
        // Set after FromEvents, so the test decides which speed counts as already sent.
        list.CurrentSpeed = c.CurrentSpeed;
        // The event is not due yet: the first word is the speed word or idle.
        const uint32_t first = list.CueWordAt(0);
        if (c.SpeedWord) {
            EXPECT_EQ(first >> 24, 0xF0u) << "kind " << int(c.Kind) << " speed " << c.Param;
            EXPECT_EQ(list.CurrentSpeed, c.Param);
        } else {
            EXPECT_EQ(bytes(first), IdleCycleOfEmptyState[0])
                << "kind " << int(c.Kind) << " speed " << c.Param;
            EXPECT_EQ(list.CurrentSpeed, c.CurrentSpeed);
        }
    }
}

// Trace through speedNibbles: speeds below 16 send (s + 1) / 2 in byte 2, so 15 gives 8. From 16
// up, v = (s + 2) / 2 is split over bytes 1 and 2: 30 gives v = 16, sent as 10 00. For 540, v =
// 271 would need 16 in byte 1 and is held at F, with F in byte 2. For 65535, v = 32768 gives F0
// 00.
TEST(CueWords, SpeedPartOfTheRelaySpeedWord) {
    struct Case {
        uint16_t Speed;
        const char* Word;
    };
    const Case cases[] = {
        {0, "F0 00 00 00"},     {1, "F0 00 10 00"},   {2, "F0 00 10 00"},  {15, "F0 00 80 00"},
        {16, "F0 00 90 00"},    {17, "F0 00 90 00"},  {30, "F0 10 00 00"}, {33, "F0 10 10 00"},
        {34, "F0 10 20 00"},    {540, "F0 F0 F0 00"}, // the high part held at its nibble
        {65535, "F0 F0 00 00"},
    };
    for (const Case& c : cases) {
        TKlx3List list;
        list.CurrentSpeed = c.Speed;
        // Entry 9 of the idle cycle is the relay-speed word, so the word at 0 is that word and
        // IdleIndex moves to 10.
        list.IdleIndex = 9;
        list.Locate(0);
        list.LastWordTime = -50; // the word at 0 follows on without relocating
        EXPECT_EQ(bytes(list.CueWordAt(0)), c.Word) << "speed " << c.Speed;
        EXPECT_EQ(list.IdleIndex, 10);
    }
}

TEST(CueWords, ValuesWiderThanTheirNibbleDoNotChangeTheWordType) {
    // Codes that only a foreign file can hold: held at 15 instead of
    // carrying into byte 3.
    struct Case {
        TControllerEvent Event;
        const char* Word;
    };
    // Values above 15 and speeds past the table are held at F: speed 34 and speed 60000 both send
    // D, and mask 0x0012 on a trigger still shows as type B with nibble F.
    const Case cases[] = {
        {event(0, control::ekLevel, 0x0001, 34, 200), "31 F0 D0 00"},
        {event(0, control::ekLevel, 0x0001, 60000, 15), "31 F0 D0 00"},
        {event(0, control::ekPulseOn, 0x0001, 11, 11), "41 F0 F0 00"},
        {event(0, control::ekPulseOn, 0x0001, 300, 255), "41 F0 F0 00"},
        {event(0, control::ekCdTrigger, 0x0012, 205, 0xFF), "BF CD FF 00"},
    };
    for (const Case& c : cases) {
        TKlx3List list = TKlx3List::FromEvents({c.Event});
        // Matching the current speed keeps the fade's own word first.
        list.CurrentSpeed = c.Event.Param; // no speed word first
        EXPECT_EQ(bytes(list.CueWordAt(0)), c.Word) << "kind " << int(c.Event.Kind);
    }
}

TEST(CueWords, KindsWithoutWordFormTakeAnIdleWordAndChangeNoState) {
    // Each of these kinds carries mask 0xFFFF, yet lamps, pulses, snap, relays and speed all stay
    // 0.
    for (const uint8_t kind : {uint8_t(0), uint8_t(2), uint8_t(9), uint8_t(control::ekDimmerLevel),
                               uint8_t(control::ekDimmerRate), uint8_t(200)}) {
        TKlx3List list = TKlx3List::FromEvents(
            {event(0, kind, 0xFFFF, 12, 9), event(0, control::ekPosition, 1 << 2, 4)});
        // Trace: the first word is idle entry 0. The position event sets projector 2, the even one
        // of pair E3, to 4 + 1 = 05. The third word is idle entry 1, the E3 word again, so the
        // idle cycle moved on only once.
        EXPECT_EQ(words(list, 0, 3), (std::vector<std::string>{IdleCycleOfEmptyState[0],
                                                               "E3 05 01 00", "E3 05 01 00"}))
            << "kind " << int(kind);
        EXPECT_EQ(list.LampMask, 0);
        EXPECT_EQ(list.PulseMask, 0);
        EXPECT_EQ(list.SnapState, 0);
        EXPECT_EQ(list.RelayState, 0);
        EXPECT_EQ(list.CurrentSpeed, 0);
    }
}

TEST(CueWords, EventsDueTogetherGoOutInConsecutiveWordsAtTheirTick) {
    // Tick 2 is due at 100 ms. The idle words E2 and E3 come at 0 and 50 ms, the three events at
    // 100, 150 and 200 ms, and the idle cycle resumes with E4 at 250 ms.
    TKlx3List list = TKlx3List::FromEvents({event(2, control::ekPosition, 1 << 0, 1),
                                            event(2, control::ekPosition, 1 << 1, 2),
                                            event(2, control::ekPosition, 1 << 2, 3)});
    EXPECT_EQ(words(list, 0, 6),
              (std::vector<std::string>{"E2 01 01 00", "E3 01 01 00", "E2 02 01 00", "E2 02 03 00",
                                        "E3 04 01 00", "E4 01 01 00"}));
}

TEST(CueWords, ATimeJumpRelocatesTheList) {
    TKlx3List list = TKlx3List::FromEvents(
        {event(0, control::ekPosition, 1, 3), event(100, control::ekPosition, 1, 7),
         event(100, control::ekLamp, 1, 0), event(200, control::ekPosition, 1, 9)});
    EXPECT_EQ(bytes(list.CueWordAt(0)), "E2 04 01 00");
    EXPECT_EQ(list.NextIndex, 1);

    // Forward past the second tick: the state of the events before 6000 ms
    // is rebuilt and the next event is the one at tick 200.
    EXPECT_EQ(bytes(list.CueWordAt(6000)), "E2 08 01 00");
    EXPECT_EQ(list.NextIndex, 3);
    EXPECT_EQ(list.LivePositions[0], 7);
    EXPECT_EQ(list.LampMask, 1);

    // Back to the start: the first event goes out again.
    EXPECT_EQ(bytes(list.CueWordAt(0)), "E2 04 01 00");
    EXPECT_EQ(list.LampMask, 0);

    // The same time twice is a jump too.
    EXPECT_EQ(bytes(list.CueWordAt(0)), "E2 04 01 00");

    // Steps of 50 ms do not relocate; they reach the tick-100 events
    // exactly when due.
    std::vector<std::string> got = words(list, 50, 101);
    EXPECT_EQ(got[11], "E2 04 01 00");
    EXPECT_EQ(got[98], "E5 01 01 00");
    // got[99] is at 50 + 50 × 99 = 5000 ms, tick 100: the position event, and then the lamp toggle
    // with speed 0 as 11 00 90 00.
    EXPECT_EQ(got[99], "E2 08 01 00");
    EXPECT_EQ(got[100], "11 00 90 00");
}

TEST(CueWords, ExtremeWordTimesDoNotOverflow) {
    // Both extreme times are jumps from the last word time: the maximum passes the single event
    // and the minimum comes before it.
    TKlx3List list = TKlx3List::FromEvents({event(0, control::ekPosition, 1, 3)});
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    list.CueWordAt(max);
    EXPECT_EQ(list.NextIndex, 1);
    list.CueWordAt(min);
    EXPECT_EQ(list.NextIndex, 0);
    EXPECT_EQ(list.LastWordTime, min);
}

// --- A generated show read back from its words -----------------------------

/// The state a receiver of cue words keeps, decoded from the words alone.
struct TWordState {
    // Decoded as the position byte minus one, so 01 on the line means slot 0.
    std::array<int32_t, 16> Positions{}; // 0..80
    uint16_t Snap = 0;
    // Only mask bits of 0x7777, as RelayWord drops the fourth relay of each nibble.
    uint16_t Relays = 0; // the three relays of each nibble that words carry
    uint16_t Lamps = 0;
    uint16_t Pulses = 0;

    bool operator==(const TWordState&) const = default;
};

uint16_t lowNibbles(uint32_t w) {
    // Inverse of MaskWord: 01 02 04 08 gives 0x8421; the high nibbles, where the type sits, are
    // ignored.
    return uint16_t((w >> 24 & 0xF) | (w >> 16 & 0xF) << 4 | (w >> 8 & 0xF) << 8 | (w & 0xF) << 12);
}

uint16_t relaysOf(uint32_t w) {
    uint16_t mask = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t b = w >> (24 - 8 * k);
        // Inverse of RelayWord: bits 2, 1 and 0 of each byte become relays 0, 1 and 2 of its
        // nibble, so F6 00 00 00 gives 0x0003.
        mask |= uint16_t(((b >> 2 & 1) | (b >> 1 & 1) << 1 | (b & 1) << 2) << (4 * k));
    }
    return mask;
}

// Indexed by the fade speed clamped at 34. The entry is the nibble expected at bits 12–15 of
// lamp-change and level words; speed 4 gives 2, speed 12 gives 12, and 34 or more gives 13.
constexpr uint8_t SpeedTable[35] = {9,  13, 10, 13, 2,  13, 11, 13, 3,  3,  13, 13,
                                    12, 12, 13, 13, 4,  4,  13, 13, 13, 13, 13, 13,
                                    13, 13, 13, 13, 13, 13, 13, 13, 5,  5,  13};

/// The high nibbles of bytes 2 and 1 a relay-speed word carries for a speed.
uint32_t speedNibbles(uint16_t s) {
    if (s < 16)
        return (uint32_t(s) + 1) / 2;
    // 540 gives v = 271: 271 / 16 = 16 is held at 15, and 271 % 16 = 15, so 0xFF.
    const uint32_t v = (uint32_t(s) + 2) / 2;
    return std::min<uint32_t>(v / 16, 15) << 4 | (v % 16);
}

/// Applies an event of the list to the expected state, as the controller
/// would.
void apply(TWordState& s, const TControllerEvent& e) {
    // Lamp toggles, level only lights, pulse on and off set and clear bits, snap toggles, and
    // relays toggle. Other kinds change nothing the words carry.
    switch (e.Kind) {
    case control::ekLamp:
        s.Lamps ^= e.Mask;
        break;
    case control::ekLevel:
        s.Lamps |= e.Mask;
        break;
    case control::ekPulseOn:
        s.Pulses |= e.Mask;
        break;
    case control::ekPulseOff:
        s.Pulses &= uint16_t(~e.Mask);
        break;
    case control::ekSnap:
        s.Snap ^= e.Mask;
        break;
    case control::ekPosition:
        // Slot 81 lands at 0, as the position words send it.
        s.Positions[std::size_t(control::BitIndex(e.Mask))] = e.Param % 81;
        break;
    case control::ekRelays:
        s.Relays ^= uint16_t(e.Mask & 0x7777);
        break;
    default:
        break;
    }
}

TEST(CueWords, AGeneratedShowDecodesBackToItsEventList) {
    // Fixed seed 7: the random aux cues and markers are the same on each run.
    show::testing::TGeneratedShow g({7, 600, 10 * 60 * 1000, false});
    std::vector<std::unique_ptr<show::TAuxCue>> auxCues;
    show::TAuxList aux;
    std::mt19937 rng(7);
    auto between = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int32_t n = 0; n < 150; ++n) {
        auto c = std::make_unique<show::TAuxCue>();
        c->SetTime(between(0, 10 * 60 * 1000));
        c->RelayMask = between(0, 0xFFFF);
        c->RelayOn = between(0, 1) == 1;
        c->DimmerMask = between(0, 1) == 1 ? between(1, 0xFFFF) : 0;
        c->Level = int16_t(between(0, 1000));
        aux.Add(c.get());
        auxCues.push_back(std::move(c));
    }
    aux.SortByTime();
    aux.FillChannelArrays();
    engine::TMMMarkerList markers;
    for (int32_t n = 0; n < 20; ++n) {
        engine::TMMMarker m;
        m.ID = n + 1;
        m.Offset = between(0, 10 * 60 * 1000);
        m.RemoteCode = uint32_t(between(1, 2)) << 24 | uint32_t(between(0, 4)) << 16 |
                       uint32_t(between(1, 99));
        m.Flags = engine::MarkerHasRemoteCode;
        markers.AddMarker(m);
    }
    TKlx3List list(g.ListPointers(), aux, &markers);
    const std::vector<TControllerEvent> events = list.Events();
    // Enough events that every word type occurs many times.
    ASSERT_GT(events.size(), 2000u);

    TWordState received; // from the words
    TWordState expected; // from the list's first `consumed` events
    std::size_t consumed = 0;
    // Counted so that, at the end, each event-only event is shown to have had exactly one word.
    std::size_t eventWords = 0; // words only an event sends: lamp change, level, pulse on, trigger
    uint32_t speed = 0;         // the speed nibbles last received
    int32_t t = 0;
    // Ends 24 words (two idle cycles) after the list's cursor has passed its last event, so every
    // idle word shows the final state.
    for (int32_t trailing = 0; trailing < 24; t += 50) {
        const uint32_t w = list.CueWordAt(t);
        ASSERT_EQ(w & 0xF0, 0u) << "the check nibble is left to the writer";
        const uint32_t type = w >> 28;
        const TControllerEvent* due = nullptr; // the event only this word can carry
        switch (type) {
        case 0xE: {
            // Type nibbles E2–E7 are pairs 0–5 and E0, E1 pairs 6 and 7: (2 + 6) % 8 = 0.
            const int32_t pair = int32_t(((w >> 24 & 0xF) + 6) % 8);
            received.Positions[std::size_t(2 * pair)] = int32_t(w >> 16 & 0xFF) - 1;
            received.Positions[std::size_t(2 * pair + 1)] = int32_t(w >> 8 & 0xFF) - 1;
            break;
        }
        case 0xC:
            received.Snap = lowNibbles(w);
            break;
        case 0xF:
            received.Relays = relaysOf(w);
            // The speed nibbles of bytes 1 and 2, joined as speedNibbles builds them.
            speed = (w >> 20 & 0xF) << 4 | (w >> 12 & 0xF);
            break;
        case 0x9:
            received.Lamps = lowNibbles(w);
            break;
        case 0xD:
            // The pulse word sends the inverted pulse mask.
            received.Pulses = uint16_t(~lowNibbles(w));
            break;
        case 0x1:
        case 0x3:
        case 0x4:
        case 0xB: {
            // The next event of these kinds in the list, after those seen.
            while (consumed < events.size() && !(events[consumed].Kind == control::ekLamp ||
                                                 events[consumed].Kind == control::ekLevel ||
                                                 events[consumed].Kind == control::ekPulseOn ||
                                                 events[consumed].Kind == control::ekCdTrigger))
                apply(expected, events[consumed++]);
            ASSERT_LT(consumed, events.size()) << "a word of no event at " << t;
            due = &events[consumed];
            const uint8_t kindOfWord = type == 0x1   ? control::ekLamp
                                       : type == 0x3 ? control::ekLevel
                                       : type == 0x4 ? control::ekPulseOn
                                                     : control::ekCdTrigger;
            ASSERT_EQ(due->Kind, kindOfWord) << "at " << t;
            if (type == 0x1) {
                received.Lamps = lowNibbles(w);
                // A lamp-change word carries the whole lamp mask, so it replaces the received
                // lamps; a level word only ORs in its own mask.
                EXPECT_EQ(w >> 12 & 0xF, SpeedTable[std::min<uint16_t>(due->Param, 34)]);
            } else if (type == 0x3) {
                received.Lamps |= lowNibbles(w);
                EXPECT_EQ(lowNibbles(w), due->Mask);
                EXPECT_EQ(w >> 20 & 0xF, due->Value);
                EXPECT_EQ(w >> 12 & 0xF, SpeedTable[std::min<uint16_t>(due->Param, 34)]);
            } else if (type == 0x4) {
                received.Pulses = lowNibbles(w);
            } else {
                EXPECT_EQ(w >> 24 & 0xF, due->Mask);
                EXPECT_EQ(w >> 16 & 0xFF, due->Param == 205 ? 0xCDu : 0x14u);
                EXPECT_EQ(w >> 8 & 0xFF, due->Value);
            }
            // A fade whose speed has no letter must have had its relay-speed word sent before it.
            if ((type == 0x1 || type == 0x3) && control::SpeedLetter(due->Param) == '0') {
                EXPECT_EQ(speed, speedNibbles(due->Param)) << "the fade's speed went out first";
            }
            apply(expected, events[consumed++]);
            ++eventWords;
            break;
        }
        default:
            FAIL() << "no word type " << type << " at " << t;
        }
        // The state words carry: the list's state after some further events,
        // each of them due by now.
        while (!(received == expected) && consumed < events.size() &&
               events[consumed].Kind != control::ekLamp &&
               events[consumed].Kind != control::ekLevel &&
               events[consumed].Kind != control::ekPulseOn &&
               events[consumed].Kind != control::ekCdTrigger) {
            ASSERT_LE(events[consumed].Time, t / 50) << "event " << consumed << " sent early";
            apply(expected, events[consumed++]);
        }
        ASSERT_EQ(received, expected) << "at " << t << " after event " << consumed;
        if (due) {
            ASSERT_LE(due->Time, t / 50) << "sent early";
        }
        // Counts only words after the last event was taken, so 24 of them end the loop.
        if (list.NextIndex >= list.Count())
            ++trailing;
    }
    // Whatever is left changes no state the words show.
    while (consumed < events.size())
        apply(expected, events[consumed++]);
    EXPECT_EQ(received, expected);
    std::size_t eventOnly = 0;
    // Every lamp, level, pulse-on and trigger event must have matched one word.
    for (const TControllerEvent& e : events)
        eventOnly += e.Kind == control::ekLamp || e.Kind == control::ekLevel ||
                     e.Kind == control::ekPulseOn || e.Kind == control::ekCdTrigger;
    EXPECT_EQ(eventWords, eventOnly);
}

} // namespace
