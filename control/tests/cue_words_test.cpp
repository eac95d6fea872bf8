#include "control/controller_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using control::TControllerEvent;
using control::TKlx3List;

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
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", Word >> 24, (Word >> 16) & 0xFF,
                  (Word >> 8) & 0xFF, Word & 0xFF);
    return text;
}

/// Count words from From on, 50 ms apart, as the running writer asks.
std::vector<std::string> words(TKlx3List& List, int32_t From, int32_t Count) {
    std::vector<std::string> out;
    for (int32_t n = 0; n < Count; ++n)
        out.push_back(bytes(List.CueWordAt(From + 50 * n)));
    return out;
}

const std::vector<std::string> IdleCycleOfEmptyState = {
    "E2 01 01 00", "E3 01 01 00", "E4 01 01 00", "E5 01 01 00", "E6 01 01 00", "E7 01 01 00",
    "E0 01 01 00", "E1 01 01 00", "C0 E0 C0 00", "F0 00 00 00", "90 00 A0 00", "DF DF DF 0F"};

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

TEST(CueWords, EmptyListRepeatsTheIdleCycleInOrder) {
    TKlx3List list;
    const std::vector<std::string> got = words(list, 0, 24);
    for (std::size_t n = 0; n < got.size(); ++n)
        EXPECT_EQ(got[n], IdleCycleOfEmptyState[n % 12]) << "word " << n;
}

TEST(CueWords, AfterTheLastEventOnlyTheIdleCycleCarriesTheState) {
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
    EXPECT_EQ(list.NextIndex, int32_t(std::size(steps)));
}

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
    const Case cases[] = {
        {event(0, control::ekLevel, 0x0001, 34, 200), "31 F0 D0 00"},
        {event(0, control::ekLevel, 0x0001, 60000, 15), "31 F0 D0 00"},
        {event(0, control::ekPulseOn, 0x0001, 11, 11), "41 F0 F0 00"},
        {event(0, control::ekPulseOn, 0x0001, 300, 255), "41 F0 F0 00"},
        {event(0, control::ekCdTrigger, 0x0012, 205, 0xFF), "BF CD FF 00"},
    };
    for (const Case& c : cases) {
        TKlx3List list = TKlx3List::FromEvents({c.Event});
        list.CurrentSpeed = c.Event.Param; // no speed word first
        EXPECT_EQ(bytes(list.CueWordAt(0)), c.Word) << "kind " << int(c.Event.Kind);
    }
}

TEST(CueWords, KindsWithoutWordFormTakeAnIdleWordAndChangeNoState) {
    for (const uint8_t kind : {uint8_t(0), uint8_t(2), uint8_t(9), uint8_t(control::ekDimmerLevel),
                               uint8_t(control::ekDimmerRate), uint8_t(200)}) {
        TKlx3List list = TKlx3List::FromEvents(
            {event(0, kind, 0xFFFF, 12, 9), event(0, control::ekPosition, 1 << 2, 4)});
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
    EXPECT_EQ(got[99], "E2 08 01 00");
    EXPECT_EQ(got[100], "11 00 90 00");
}

TEST(CueWords, ExtremeWordTimesDoNotOverflow) {
    TKlx3List list = TKlx3List::FromEvents({event(0, control::ekPosition, 1, 3)});
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    list.CueWordAt(max);
    EXPECT_EQ(list.NextIndex, 1);
    list.CueWordAt(min);
    EXPECT_EQ(list.NextIndex, 0);
    EXPECT_EQ(list.LastWordTime, min);
}

} // namespace
