// The live feed against a recording port whose queue the test controls, on
// a manual clock: timing pauses, the look-ahead and the queue limit, the
// command texts and their field limits, the state sent after a jump, and
// the feed's own failure states.

#include "control/controller_events.h"
#include "control/controller_port.h"
#include "control/testing/compiled_show.h"
#include "control/testing/controller_model.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace control;
using control::testing::ControllerModel;
using control::testing::event;
using control::testing::everyTenthOfASecond;

namespace {

// What went to the port: a command text, or a pause in ms.
struct Sent {
    // Holds a command text, or, when the text is empty, a pause of PauseMs. The defaulted equality
    // compares both fields, so a whole log can be checked against an expected sequence with
    // EXPECT_EQ.
    std::optional<std::string> Command;
    int32_t PauseMs = 0;
    bool operator==(const Sent&) const = default;
};
Sent command(std::string Text) {
    return {std::move(Text), 0};
}
Sent pause(int32_t Ms) {
    return {std::nullopt, Ms};
}

// Lets gtest print a Sent when a comparison fails: texts in quotes, pauses as "pause N".
std::ostream& operator<<(std::ostream& Out, const Sent& S) {
    if (S.Command)
        return Out << '"' << *S.Command << '"';
    return Out << "pause " << S.PauseMs;
}

// Queues bytes as the link does at 9600 baud (a command at least 50 bytes,
// a pause 0.96 bytes per ms); the line takes bytes only when the test says so.
class RecordingPort : public TControllerPort {
public:
    void SendCommand(std::string_view Text) override {
        if (Text.empty())
            return;
        Log.push_back(command(std::string(Text)));
        // Counts one byte more than the text for its line end, and never fewer than 50. For
        // example, "M0001" counts 50 bytes.
        Queued += std::max<int32_t>(int32_t(Text.size()) + 1, 50);
    }
    void SendPause(int32_t Ms) override {
        Log.push_back(pause(Ms));
        // Counts 0.96 bytes per ms, truncated, and a negative pause counts nothing. A 1950 ms
        // pause adds 1872 bytes, the same number of NUL bytes the link writes on the fake line.
        Queued += std::max(Ms, 0) * 9600 / 10000;
    }
    int32_t GetSendQueueLength() override { return Queued; }
    // The clearing is logged as the text "<clear>", so it also shows up in Commands().
    void ClearSendQueue() override {
        Log.push_back(command("<clear>"));
        Queued = 0;
    }
    // The feed reads the line's state through these two overrides. Tests set Open to false to
    // stand for the port going away.
    bool LineOpen() override { return Open; }
    int32_t LineBaudrate() override { return Baudrate; }

    // Returns only the texts, in the order they were sent, with pauses dropped.
    std::vector<std::string> Commands() const {
        std::vector<std::string> Texts;
        for (const Sent& S : Log)
            if (S.Command)
                Texts.push_back(*S.Command);
        return Texts;
    }

    std::vector<Sent> Log;
    // The bytes the feed sees waiting. Nothing drains them on its own: tests set or lower Queued
    // by hand to stand for the line taking bytes.
    int32_t Queued = 0;
    bool Open = true;
    int32_t Baudrate = 9600;
};

// Each test gets a manual clock made current by the scope, so the feed's stall check sees time
// move only through Clock.advance; the tests advance it by 100'000 for each 100 ms of show time.
class Feed : public ::testing::Test {
protected:
    platform::ManualClock Clock;
    platform::ScopedClock Scope{Clock};
    RecordingPort Port;
};

// --------------------------------------------------------------- timing

TEST_F(Feed, LocatedAtTheEndSendsNothing) {
    // Both events lie before 5000 ms, so NextIndex points past the end. No call, however late, has
    // anything to send, and the feed reports Finished.
    TKlx3List List = TKlx3List::FromEvents({event(0, ekSnap, 1), event(1000, ekRelays, 2)});
    List.Locate(5000);
    EXPECT_EQ(List.NextIndex, 2);
    List.SendAhead(Port, 5000);
    List.SendAhead(Port, 100000);
    EXPECT_TRUE(Port.Log.empty());
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
}

TEST_F(Feed, AListNotLocatedSendsNothingAndClaimsNothing) {
    TKlx3List List = TKlx3List::FromEvents({event(0, ekSnap, 1)});
    // A negative NextIndex with no Locate leaves SendAhead sending nothing and FeedState at Idle.
    List.NextIndex = -1; // as a compiled list stands before its first Locate
    List.SendAhead(Port, 0);
    EXPECT_TRUE(Port.Log.empty());
    EXPECT_EQ(List.FeedState, TFeedState::Idle);
}

TEST_F(Feed, EmptyListSendsNothingAndIsFinished) {
    TKlx3List List;
    List.Locate(0);
    // An empty list also locates to -1, yet after Locate the feed ends Finished, not Idle. It is
    // the Locate call, not the index alone, that decides this.
    EXPECT_EQ(List.NextIndex, -1);
    List.SendAhead(Port, 0);
    EXPECT_TRUE(Port.Log.empty());
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
}

TEST_F(Feed, EachCommandWaitsBehindAPauseThatEndsWhenItFallsDue) {
    struct Case {
        const char* what;
        int32_t eventMs;
        int32_t nowMs;
        std::optional<int32_t> pauseMs; // nothing: not sent yet
    } Cases[] = {
        {"2000 ms ahead", 2000, 0, 1950},
        {"5000 ms ahead is not sent yet", 5000, 0, std::nullopt},
        {"exactly 3000 ms ahead is not sent yet", 3000, 0, std::nullopt},
        {"just inside the look-ahead", 2950, 0, 2900},
        {"the clock is not at a tick", 2000, 30, 1920},
        {"due in less than a command's length", 2000, 1980, 0},
        {"already late", 1000, 2000, 0},
    };
    // Each case uses its own port so the logs do not mix. From the table, 2950 ms ahead is sent
    // and 3000 is not, so the look-ahead is strictly under 3000 ms. An event less than a command's
    // 50 ms away, or already late, gets a pause of 0, never a negative one.
    for (const Case& C : Cases) {
        RecordingPort P;
        TKlx3List List = TKlx3List::FromEvents({event(C.eventMs, ekRelays, 1)});
        List.Locate(0);
        List.SendAhead(P, C.nowMs);
        if (C.pauseMs)
            EXPECT_EQ(P.Log, (std::vector<Sent>{pause(*C.pauseMs), command("M0001")})) << C.what;
        else
            EXPECT_TRUE(P.Log.empty()) << C.what;
    }
}

TEST_F(Feed, WaitingBytesCountAtTheirLineTime) {
    // Counted as a millisecond each, bytes at 9600 baud (1.04 ms) would make
    // every command behind them late.
    struct Case {
        int32_t baudrate;
        int32_t waiting;
        int32_t pauseMs;
    } Cases[] = {{9600, 0, 1950},  {9600, 1, 1948},    {9600, 100, 1845},
                 {9600, 960, 950}, {19200, 100, 1897}, {4800, 100, 1741}};
    // The expected pauses match a line time of 10 bits per byte, rounded up. At 9600 baud, 100
    // bytes take 104.2 ms, rounded to 105, so 1950 − 105 = 1845. At 19200 baud they take 52.1 → 53
    // ms, giving 1897. At 4800 baud, 208.3 → 209 ms, giving 1741. At 9600 baud, 960 bytes take
    // exactly 1000 ms, giving 950.
    for (const Case& C : Cases) {
        RecordingPort P;
        P.Baudrate = C.baudrate;
        P.Queued = C.waiting;
        TKlx3List List = TKlx3List::FromEvents({event(2000, ekRelays, 1)});
        List.Locate(0);
        List.SendAhead(P, 0);
        EXPECT_EQ(P.Log, (std::vector<Sent>{pause(C.pauseMs), command("M0001")}))
            << C.waiting << " bytes at " << C.baudrate << " baud";
    }
}

TEST_F(Feed, ATickWithSeveralCommandsStartsEarlyEnoughForAllOfThem) {
    // Four commands at 2000 ms (the level needs its speed first) take about
    // 200 ms of line: the first pause leaves room for all of them.
    TKlx3List List = TKlx3List::FromEvents({event(2000, ekSnap, 1), event(2000, ekLevel, 2, 12, 5),
                                            event(2000, ekRelays, 4), event(2500, ekSnap, 8)});
    // Four 50-byte texts at 2000 ms give a first pause of 2000 − 200 = 1800. The rest of the tick
    // follows with pauses of 0, and the N goes directly before its level with no pause of its own.
    // The queue then holds 1728 + 200 = 1928 bytes, about 2008.3 ms, rounded to 2009, so 2500 −
    // 2009 − 50 = 441. The last snap toggles 8 onto 1, giving S0009.
    List.Locate(0);
    List.SendAhead(Port, 0);
    EXPECT_EQ(Port.Log, (std::vector<Sent>{pause(1800), command("S0001"), command("N0C"), pause(0),
                                           command("J000205"), pause(0), command("M0004"),
                                           pause(441), command("S0009")}));
}

TEST_F(Feed, WaitingBytesShortenThePause) {
    // 100 bytes wait (105 ms); two events share a tick, so the first pause
    // leaves room for two commands and the second needs none.
    TKlx3List List = TKlx3List::FromEvents(
        {event(2000, ekRelays, 1), event(2000, ekSnap, 2), event(2500, ekSnap, 4)});
    // Waiting bytes cost 105 ms and two texts share the tick, so the pause is 2000 − 105 − 100 =
    // 1795. The queue then holds 100 + 1723 + 100 = 1923 bytes, about 2003.1 ms, rounded to 2004,
    // so 2500 − 2004 − 50 = 446. S0006 is the mask 2 toggled with 4.
    List.Locate(0);
    Port.Queued = 100;
    List.SendAhead(Port, 0);
    EXPECT_EQ(Port.Log, (std::vector<Sent>{pause(1795), command("M0001"), pause(0),
                                           command("S0002"), pause(446), command("S0006")}));
}

TEST_F(Feed, NothingMoreIsQueuedWhileTheLineHolds3000Bytes) {
    std::vector<TControllerEvent> Events;
    for (int i = 0; i < 10; ++i)
        Events.push_back(event(100 * i, ekRelays, uint16_t(1u << i)));
    TKlx3List List = TKlx3List::FromEvents(Events);
    List.Locate(0);
    Port.Queued = 3000;
    // While the queue is full, NextIndex stays put: the events are held back, not skipped.
    List.SendAhead(Port, 0);
    EXPECT_TRUE(Port.Log.empty());
    EXPECT_EQ(List.NextIndex, 0);

    Port.Queued = 2999; // below the limit: one event goes, then the queue is full
    // The limit is checked before each event. At 2999 bytes one 50-byte command goes through, and
    // that puts the queue over the limit.
    List.SendAhead(Port, 0);
    EXPECT_EQ(Port.Commands(), std::vector<std::string>{"M0001"});

    Port.Queued = 0; // drained: the rest goes
    List.SendAhead(Port, 0);
    EXPECT_EQ(Port.Commands().size(), 10u);
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
}

TEST_F(Feed, SpeedWithoutALetterIsSetOnceBeforeTheCommand) {
    TKlx3List List = TKlx3List::FromEvents({event(2000, ekLevel, 0x0001, 12, 5),
                                            event(2100, ekLevel, 0x0002, 12, 7),
                                            event(2200, ekLamp, 0x0004, 4)});
    List.Locate(0);
    // The N goes out before the first pause, so its 50 bytes (53 ms) come off the pause: 2000 − 53
    // − 50 = 1897. The fade at 2100 ms has the same speed and gets no N. The queue then holds 50 +
    // 1821 + 50 = 1921 bytes, 2002 ms, so 2100 − 2002 − 50 = 48. The lamp event at speed 4 needs
    // no N either.
    List.SendAhead(Port, 0);
    // The "N" command's 50 bytes count against the pause.
    EXPECT_EQ(Port.Log,
              (std::vector<Sent>{command("N0C"), pause(1897), command("J000105"), pause(48),
                                 command("J000207"), pause(48), command("H00043")}));
    // The remembered speed stays 12, because the speed-4 lamp event did not change it.
    EXPECT_EQ(List.LastSpeed, 12);
}

TEST_F(Feed, DimmerEventsSendNothing) {
    TKlx3List List = TKlx3List::FromEvents(
        {event(1000, ekDimmerLevel, 0x0003, 50), event(1000, ekDimmerRate, 0x0003, 40),
         event(1000, 2, 0x0001, 12), event(1000, 99, 0x0001, 12)});
    List.Locate(0);
    List.SendAhead(Port, 0);
    EXPECT_TRUE(Port.Log.empty());
    // All four events are used up without producing any text, including the raw kinds 2 and 99.
    EXPECT_EQ(List.NextIndex, 4);
    EXPECT_EQ(List.LampMask, 0); // a dimmer rate switches no projector lamp
    EXPECT_EQ(List.LastSpeed, 0);
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
}

// ------------------------------------------------------------- commands

TEST_F(Feed, CommandTextsAndTheStateTheyLeave) {
    // The lamps, pulses, snaps and relays fields are the list's masks after BuildCommand has run
    // on the single event.
    struct Case {
        const char* what;
        TControllerEvent e;
        const char* text;
        uint16_t lamps, pulses, snaps, relays;
    } Cases[] = {
        {"lamp toggle, letter of speed 2", event(0, ekLamp, 0x0011, 2), "H00112", 0x0011, 0, 0, 0},
        {"lamp toggle, speed 33", event(0, ekLamp, 0x8000, 33), "H80007", 0x8000, 0, 0, 0},
        {"lamp toggle, no letter", event(0, ekLamp, 0x0001, 12), "H00010", 0x0001, 0, 0, 0},
        {"fade to a level", event(0, ekLevel, 0x0300, 9, 7), "J030057", 0x0300, 0, 0, 0},
        {"a level beyond one digit", event(0, ekLevel, 0x0001, 0, 200), "J00011F", 0x0001, 0, 0, 0},
        {"pulse on", event(0, ekPulseOn, 0x0006, 10, 3), "K0006A3", 0, 0x0006, 0, 0},
        {"pulse codes beyond one digit", event(0, ekPulseOn, 0x0001, 300, 16), "K0001FF", 0, 0x0001,
         0, 0},
        {"pulse off", event(0, ekPulseOff, 0x0006), "L0006", 0, 0, 0, 0},
        {"snap toggle sends the new mask", event(0, ekSnap, 0x0005), "S0005", 0, 0, 0x0005, 0},
        {"relay toggle sends the new mask", event(0, ekRelays, 0x0A00), "M0A00", 0, 0, 0, 0x0A00},
        {"CD trigger in lower case", event(0, ekCdTrigger, 3, 205, 12), "Y3cd0c", 0, 0, 0, 0},
        {"CD trigger fields held", event(0, ekCdTrigger, 0x1234, 0x1FF, 0xAB), "Yfffab", 0, 0, 0,
         0},
        {"position", event(0, ekPosition, 0x0400, 0x2A), "PA2A", 0, 0, 0, 0},
        {"position beyond the section", event(0, ekPosition, 0x0002, 85), "P104", 0, 0, 0, 0},
        {"position of a mask with two bits", event(0, ekPosition, 0x0003, 7), "P007", 0, 0, 0, 0},
        {"dimmer level", event(0, ekDimmerLevel, 0x0001, 100), "", 0, 0, 0, 0},
        {"dimmer rate", event(0, ekDimmerRate, 0x0001, 100), "", 0, 0, 0, 0},
        {"an unknown kind", event(0, 200, 0x0001, 100), "", 0, 0, 0, 0},
    };
    // Each case builds a fresh one-event list, so the masks show what that one command leaves
    // behind.
    for (const Case& C : Cases) {
        TKlx3List List = TKlx3List::FromEvents({C.e});
        EXPECT_EQ(List.BuildCommand(0), C.text) << C.what;
        EXPECT_EQ(List.LampMask, C.lamps) << C.what;
        EXPECT_EQ(List.PulseMask, C.pulses) << C.what;
        EXPECT_EQ(List.SnapState, C.snaps) << C.what;
        EXPECT_EQ(List.RelayState, C.relays) << C.what;
    }
}

TEST_F(Feed, TogglesAndLevelsBuildOnTheStateBefore) {
    TKlx3List List = TKlx3List::FromEvents(
        {event(0, ekSnap, 0x0003), event(0, ekSnap, 0x0001), event(0, ekRelays, 0x0101),
         event(0, ekRelays, 0x0100), event(0, ekLamp, 0x0003, 0), event(0, ekLevel, 0x0006, 0, 4),
         event(0, ekLamp, 0x0001, 0), event(0, ekPulseOn, 0x000F, 1, 2),
         event(0, ekPulseOff, 0x0005)});
    std::vector<std::string> Texts;
    for (int32_t i = 0; i < List.Count(); ++i)
        Texts.push_back(List.BuildCommand(i));
    // Snaps and relays toggle, and each command sends the whole new mask: 0003 then 0001 sends
    // S0002. A level switches its lamps on, so lamps 0003 plus the level's 0006 give 0007, and
    // toggling 0001 then leaves 0006. Pulses on 000F, then off 0005, leave 000A.
    EXPECT_EQ(Texts, (std::vector<std::string>{"S0003", "S0002", "M0101", "M0001", "H00031",
                                               "J000614", "H00011", "K000F12", "L0005"}));
    EXPECT_EQ(List.SnapState, 0x0002);
    EXPECT_EQ(List.RelayState, 0x0001);
    EXPECT_EQ(List.LampMask, 0x0006);
    EXPECT_EQ(List.PulseMask, 0x000A);
}

TEST_F(Feed, PositionsAreHeldToTheTraySectionAndTheField) {
    std::array<int32_t, 16> Sections = TKlx3List::DefaultSectionSizes();
    Sections[2] = 51;
    Sections[3] = 400;
    TKlx3List List =
        TKlx3List::FromEvents({event(0, ekPosition, 0x0004, 60), event(0, ekPosition, 0x0008, 300),
                               event(0, ekPosition, 0x0008, 255), event(0, ekPosition, 0x0001, 80)},
                              Sections);
    // Positions wrap at the projector's section size: 60 in a 51-slot section sends 09, and
    // LivePositions keeps 9. Values beyond the two hex digits of the field are clipped to FF, so
    // both 300 and 255 send FF. The value 80 in a default section goes out as 50 hex.
    EXPECT_EQ(List.BuildCommand(0), "P209");
    EXPECT_EQ(List.LivePositions[2], 9);
    EXPECT_EQ(List.BuildCommand(1), "P3FF"); // 300 does not fit two digits
    EXPECT_EQ(List.BuildCommand(2), "P3FF");
    EXPECT_EQ(List.BuildCommand(3), "P050");
    // Indexes outside 0..Count()−1, such as 4 or −1, give an empty text.
    EXPECT_EQ(List.BuildCommand(4), ""); // out of range
    EXPECT_EQ(List.BuildCommand(-1), "");
}

TEST_F(Feed, SpeedCommandOnlyForLampEventsWithoutALetterAndOnlyOnChange) {
    TKlx3List List = TKlx3List::FromEvents(
        {event(0, ekLevel, 1, 12, 5), event(0, ekLevel, 1, 12, 5), event(0, ekLamp, 1, 10),
         event(0, ekLamp, 1, 8), event(0, ekLevel, 1, 10, 3), event(0, ekRelays, 1, 12),
         event(0, ekLevel, 1, 300, 3), event(0, ekLevel, 1, 400, 3), event(0, ekLevel, 1, 255, 3),
         event(0, ekLevel, 1, 254, 3)});
    // Walked in order: speed 12 sends N0C once and nothing for the repeat, and lamp speed 10 sends
    // N0A. Speed 8 sends nothing and leaves 10 as the remembered speed, so the level at 10 needs
    // nothing. The relay event's param is ignored. 300 sends NFF and is remembered as FF, so 400
    // and 255 need nothing, while 254 differs and goes out as NFE.
    std::vector<std::string> Speeds;
    for (int32_t i = 0; i < List.Count(); ++i)
        Speeds.push_back(List.BuildSpeedCommand(i));
    // Speed codes beyond two digits are sent as FF: the controller then has
    // FF, and neither 400 nor 255 needs it again.
    EXPECT_EQ(Speeds,
              (std::vector<std::string>{"N0C", "", "N0A", "", "", "", "NFF", "", "", "NFE"}));
    EXPECT_EQ(List.BuildSpeedCommand(List.Count()), "");
}

// ---------------------------------------------------------- initial state

TEST_F(Feed, LocateAtZeroSendsEveryProjectorToPositionZero) {
    TKlx3List List = TKlx3List::FromEvents(
        {event(0, ekPosition, 0x0001, 5), event(1000, ekPosition, 0x0002, 7)});
    List.LivePositions.fill(33); // whatever the feed had before
    // Locating at 0 leaves the event at 0 ms still ahead, so every projector, projector 0
    // included, is sent to 00, replacing the 33s.
    List.Locate(0);
    List.SendInitialState(Port);
    std::string Lines;
    for (int p = 0; p < 16; ++p)
        Lines += "O" + std::string(1, "0123456789ABCDEF"[p]) + "00\r";
    EXPECT_EQ(Port.Commands(), (std::vector<std::string>{Lines, "S0000", "M0000", "R0000", "HFFFF7",
                                                         "R0000", "LFFFF"}));
    EXPECT_EQ(List.FeedState, TFeedState::Following);
}

TEST_F(Feed, InitialStateCarriesTheReplayedStateAndRunningPulses) {
    TKlx3List List = TKlx3List::FromEvents({
        event(0, ekPosition, 0x0002, 17),
        event(0, ekPosition, 0x8000, 80),
        event(100, ekSnap, 0x0006),
        event(100, ekRelays, 0x0801),
        event(200, ekLamp, 0x0003, 2),
        event(200, ekLevel, 0x0010, 12, 4),
        event(300, ekPulseOn, 0x0013, 1, 2),
        event(300, ekPulseOn, 0x0100, 3, 4),
        event(400, ekPulseOff, 0x0002),
        event(500, ekPulseOn, 0x0001, 5, 6),
        event(1000, ekSnap, 0x0006),
    });
    List.Locate(1000);
    // Locating at 1000 leaves the snap event at 1000 ms (index 10) ahead, so the state is the one
    // left by the first ten events.
    EXPECT_EQ(List.NextIndex, 10);
    List.SendInitialState(Port);
    std::vector<std::string> Sent = Port.Commands();
    ASSERT_EQ(Sent.size(), 10u);
    // 17 is 0x11 for projector 1, and 80 is 0x50 for projector F. Only their presence in the one
    // position text is checked.
    EXPECT_NE(Sent[0].find("O111\r"), std::string::npos);
    EXPECT_NE(Sent[0].find("OF50\r"), std::string::npos);
    // Snaps 0006 and relays 0801 are sent as last set, and R carries the lamps 0003 together with
    // the level's 0010. The running pulses are 0013 | 0100 minus 0002 = 0111. Each one is re-sent
    // on its own, in projector order, with the codes of the latest pulse-on that covered it: 5,6
    // for 0001, 1,2 for 0010 and 3,4 for 0100.
    EXPECT_EQ(std::vector<std::string>(Sent.begin() + 1, Sent.end()),
              (std::vector<std::string>{"S0006", "M0801", "R0013", "HFFFF7", "R0013", "LFFFF",
                                        "K000156", "K001012", "K010034"}));
    EXPECT_EQ(List.PulseMask, 0x0111);
}

TEST_F(Feed, InitialStateStopsPulsesOfTheTimeBeforeTheJump) {
    TKlx3List List = TKlx3List::FromEvents(
        {event(1000, ekPulseOn, 0x0001, 1, 1), event(5000, ekPulseOff, 0x0001)});
    List.Locate(2000);
    List.SendInitialState(Port);
    EXPECT_EQ(List.PulseMask, 0x0001);
    Port.Log.clear();
    // Going back to before the pulse-on, the state ends with LFFFF and no K, so the pulse running
    // at 2000 ms stops and PulseMask clears.
    List.Locate(0); // back before the pulse
    List.SendInitialState(Port);
    EXPECT_EQ(Port.Commands().back(), "LFFFF");
    EXPECT_EQ(List.PulseMask, 0);
}

// ------------------------------------------- jump equals play from the start

// The controller as the commands leave it.
ControllerModel interpret(const RecordingPort& Port) {
    ControllerModel Model;
    // A text may hold several lines, as the position block does. Each line is applied on its own,
    // and any line the model rejects fails the test.
    for (const std::string& Text : Port.Commands())
        for (const std::string& C : control::testing::commandLines(Text))
            EXPECT_TRUE(control::testing::applyCommand(Model, C)) << "malformed command \"" << C << '"';
    return Model;
}

struct RandomList {
    std::vector<TControllerEvent> Events;
    std::array<int32_t, 16> Sections{};
};

RandomList randomList(std::mt19937& Random) {
    static constexpr uint8_t Kinds[] = {ekLamp,        ekLevel,      ekPulseOn, ekPulseOff,
                                        ekSnap,        ekPosition,   ekRelays,  ekCdTrigger,
                                        ekDimmerLevel, ekDimmerRate, 2,         99};
    const auto pick = [&](uint32_t n) { return uint32_t(Random() % n); };
    RandomList L;
    // One projector in four gets a random section of 1 to 400 slots; the others get 81.
    for (int32_t& s : L.Sections)
        s = pick(4) == 0 ? int32_t(1 + pick(400)) : 81;
    int32_t Tick = 0;
    const uint32_t Count = pick(60);
    for (uint32_t i = 0; i < Count; ++i) {
        // About a third of the events share the previous tick; the rest step forward by 0 to 39
        // ticks.
        Tick += pick(3) == 0 ? 0 : int32_t(pick(40));
        TControllerEvent E;
        E.Time = Tick;
        E.Kind = Kinds[pick(sizeof Kinds)];
        // Positions mostly name a single projector. Mask, Param and Value are sometimes fully
        // random, so the field limits get exercised.
        E.Mask =
            E.Kind == ekPosition && pick(5) != 0 ? uint16_t(1u << pick(16)) : uint16_t(Random());
        E.Param = pick(3) == 0 ? uint16_t(Random()) : uint16_t(pick(40));
        E.Value = pick(3) == 0 ? uint8_t(Random()) : uint8_t(pick(11));
        E.Order = int32_t(i);
        L.Events.push_back(E);
    }
    return L;
}

// Jumping to t and playing from 0 up to t leave the controller, and the
// feed, in the state of the events before t.
void expectJumpEqualsPlay(const TKlx3List& List, int32_t t) {
    // Show time is truncated to its tick. For example, t = 2549 gives tick 50, so events at tick
    // 50 and later still count as ahead.
    const int32_t Tick = t / 50;

    // Jump: the located state, sent whole.
    TKlx3List Jumped = List;
    RecordingPort JumpPort;
    Jumped.Locate(t);
    Jumped.SendInitialState(JumpPort);

    // Play: the state at 0, then every event before t through the feed.
    TKlx3List Played = List;
    RecordingPort PlayPort;
    Played.Locate(0);
    Played.SendInitialState(PlayPort);
    // SendAhead stops at the queue limit, so the loop empties the queue and calls again until
    // NextIndex stops moving. Calling at Tick*50 − 3000 lets the look-ahead, which is under 3000
    // ms, take exactly the events before Tick*50.
    for (int32_t Before = -1; Played.NextIndex != Before;) {
        Before = Played.NextIndex;
        PlayPort.Queued = 0;
        Played.SendAhead(PlayPort, Tick * 50 - 3000);
    }
    // Both routes must stop at the same event before their results are compared.
    ASSERT_EQ(Played.NextIndex, Jumped.NextIndex);

    const ControllerModel Expected = control::testing::replayEvents(List, Tick);
    EXPECT_EQ(interpret(JumpPort), Expected);
    EXPECT_EQ(interpret(PlayPort), Expected);
    // The feed's own masks and positions must match too, since the toggles and wrapping that
    // follow build on them.
    EXPECT_EQ(Jumped.LampMask, Played.LampMask);
    EXPECT_EQ(Jumped.SnapState, Played.SnapState);
    EXPECT_EQ(Jumped.RelayState, Played.RelayState);
    EXPECT_EQ(Jumped.PulseMask, Played.PulseMask);
    EXPECT_EQ(Jumped.LivePositions, Played.LivePositions);
}

TEST_F(Feed, AJumpSendsTheStateThatPlayingFromTheStartLeaves) {
    // The fixed seed makes a failing round repeat, and SCOPED_TRACE names the round and the jump.
    std::mt19937 Random(20261214);
    for (int Round = 0; Round < 300; ++Round) {
        const RandomList L = randomList(Random);
        const TKlx3List List = TKlx3List::FromEvents(L.Events, L.Sections);
        const int32_t LastMs = L.Events.empty() ? 0 : L.Events.back().Time * 50;
        for (int k = 0; k < 4; ++k) {
            // Jumps reach up to 200 ms past the last event, so the end of the list is covered.
            const int32_t t = int32_t(Random() % uint32_t(LastMs + 200));
            SCOPED_TRACE(::testing::Message() << "round " << Round << ", jump to " << t << " ms");
            expectJumpEqualsPlay(List, t);
            if (HasFailure())
                return;
        }
    }
}

TEST_F(Feed, AJumpInACompiledShowSendsTheStateThatPlayingFromTheStartLeaves) {
    // Each seed is compiled both whole and damaged.
    for (uint32_t Seed : {3u, 11u, 29u}) {
        for (bool Damaged : {false, true}) {
            const control::testing::TCompiledShow Show(
                {{Seed, 400, 10 * 60 * 1000, Damaged}, 120, 20});
            const TKlx3List& List = Show.List;
            ASSERT_GT(List.Count(), 500);
            std::mt19937 Random(Seed);
            const int32_t LastMs = List.Events().back().Time * 50;
            // These times sit on tick edges: 49 is still tick 0 and 50 starts tick 1. The last
            // event's time and one tick past it are included as well.
            std::vector<int32_t> Times = {0, 49, 50, LastMs, LastMs + 50};
            for (int k = 0; k < 20; ++k)
                Times.push_back(int32_t(Random() % uint32_t(LastMs)));
            for (int32_t t : Times) {
                SCOPED_TRACE(::testing::Message() << "seed " << Seed << (Damaged ? " damaged" : "")
                                                  << ", jump to " << t << " ms");
                expectJumpEqualsPlay(List, t);
                if (HasFailure())
                    return;
            }
        }
    }
}

// ---------------------------------------------------------------- failure

TEST_F(Feed, AClosedPortStopsTheFeedUntilItIsStartedAgain) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(100));
    List.Locate(0);
    List.SendInitialState(Port);
    List.SendAhead(Port, 0);
    EXPECT_EQ(List.FeedState, TFeedState::Following);

    Port.Open = false;
    Port.Log.clear();
    const int32_t Next = List.NextIndex;
    // Once the port is closed, the next call queues nothing and the feed reports PortClosed.
    List.SendAhead(Port, 100);
    EXPECT_EQ(List.FeedState, TFeedState::PortClosed);
    EXPECT_TRUE(Port.Log.empty());

    Port.Open = true; // the port is back, but the controller missed commands
    Port.Queued = 0;
    List.SendAhead(Port, 200);
    EXPECT_EQ(List.FeedState, TFeedState::PortClosed);
    EXPECT_TRUE(Port.Log.empty());
    // The state is sticky: NextIndex has not moved while the port was closed, and reopening alone
    // sends nothing.
    EXPECT_EQ(List.NextIndex, Next);

    // Only locating again and sending the state whole brings the feed back to Following.
    List.Locate(200);
    List.SendInitialState(Port);
    List.SendAhead(Port, 200);
    EXPECT_EQ(List.FeedState, TFeedState::Following);
    EXPECT_FALSE(Port.Log.empty());
}

TEST_F(Feed, AFeedStartedAgainSetsItsFadeSpeedAgain) {
    // The "N" that went out before the feed stopped may never have reached
    // the controller (the queue went with the port, or was cleared after a
    // stall), and a controller plugged in again has lost it: the next fade
    // at that speed must set it again.
    for (const bool Stall : {false, true}) {
        RecordingPort P;
        TKlx3List List = TKlx3List::FromEvents(
            {event(2000, ekLevel, 0x0001, 12, 5), event(6000, ekLevel, 0x0002, 12, 7)});
        List.Locate(0);
        List.SendInitialState(P);
        List.SendAhead(P, 0);
        ASSERT_EQ(P.Commands().back(), "J000105");
        if (Stall) {
            // 3.1 s with a queue that never drains makes the next call report Stalled.
            Clock.advance(3'100'000);
            List.SendAhead(P, 100);
            ASSERT_EQ(List.FeedState, TFeedState::Stalled);
        } else {
            P.Open = false;
            List.SendAhead(P, 100);
            ASSERT_EQ(List.FeedState, TFeedState::PortClosed);
            P.Open = true;
        }
        // The queue is emptied and the log cleared, so only what the restart sends is checked.
        P.Queued = 0;
        P.Log.clear();
        List.Locate(4000);
        List.SendInitialState(P);
        List.SendAhead(P, 4000);
        const std::vector<std::string> Sent = P.Commands();
        ASSERT_GE(Sent.size(), 2u) << (Stall ? "stalled" : "port closed");
        // The event at 6000 ms is within the look-ahead from 4000. It gets N0C again although the
        // last N this feed sent before stopping was also 12.
        EXPECT_EQ(std::vector<std::string>(Sent.end() - 2, Sent.end()),
                  (std::vector<std::string>{"N0C", "J000207"}))
            << (Stall ? "stalled" : "port closed");
        EXPECT_EQ(List.LastSpeed, 12);
    }
}

TEST_F(Feed, InitialStateOnAClosedPortSendsNothing) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(5));
    Port.Open = false;
    List.Locate(0);
    List.SendInitialState(Port);
    EXPECT_TRUE(Port.Log.empty());
    EXPECT_EQ(List.FeedState, TFeedState::PortClosed);
}

TEST_F(Feed, ALineThatTakesNothingStopsTheFeedAfterTheLookAhead) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(200));
    List.Locate(0);
    List.SendInitialState(Port);
    int32_t t = 0;
    // The line takes nothing (a controller holding the handshake): the
    // queue fills to its limit and stays there.
    for (; t <= 3000; t += 100) {
        List.SendAhead(Port, t);
        EXPECT_EQ(List.FeedState, TFeedState::Following) << t;
        Clock.advance(100'000);
    }
    // One more 100 ms with the queue standing and the feed reports Stalled.
    List.SendAhead(Port, t);
    EXPECT_EQ(List.FeedState, TFeedState::Stalled);

    // Stopped: nothing more goes out, even once the line moves again.
    const size_t Logged = Port.Log.size();
    Port.Queued = 0;
    Clock.advance(100'000);
    List.SendAhead(Port, t + 100);
    // Still nothing is logged: a stall holds until the feed is started again.
    EXPECT_EQ(Port.Log.size(), Logged);
    EXPECT_EQ(List.FeedState, TFeedState::Stalled);

    // Locating and sending the state whole restart the feed, as after a closed port.
    List.Locate(t + 100);
    List.SendInitialState(Port);
    List.SendAhead(Port, t + 100);
    EXPECT_EQ(List.FeedState, TFeedState::Following);
    EXPECT_GT(Port.Log.size(), Logged);
}

TEST_F(Feed, ASlowButMovingLineKeepsTheFeedFollowing) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(200));
    List.Locate(0);
    List.SendInitialState(Port);
    for (int32_t t = 0; t <= 15000; t += 100) {
        List.SendAhead(Port, t);
        ASSERT_EQ(List.FeedState, TFeedState::Following) << t;
        Clock.advance(100'000);
        // Three bytes per 100 ms is very slow, but the queue keeps moving, so 15 s pass without a
        // stall.
        Port.Queued = std::max(Port.Queued - 3, 0); // 300 baud
    }
}

TEST_F(Feed, AFeedThatKeepsUpEndsFinished) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(50));
    List.Locate(0);
    List.SendInitialState(Port);
    for (int32_t t = 0; t <= 8000; t += 100) {
        List.SendAhead(Port, t);
        ASSERT_NE(List.FeedState, TFeedState::Stalled) << t;
        Clock.advance(100'000);
        // 96 bytes per 100 ms is the 9600-baud rate, well ahead of one event every 100 ms.
        Port.Queued = std::max(Port.Queued - 96, 0); // 9600 baud
    }
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
    // Seven texts of the initial state (the position block counts as one) plus one text for each
    // of the 50 events.
    EXPECT_EQ(Port.Commands().size(), 7u + 50u);
}

TEST_F(Feed, AStallAfterTheLastEventIsStillSeen) {
    TKlx3List List = TKlx3List::FromEvents(everyTenthOfASecond(3));
    List.Locate(0);
    List.SendInitialState(Port);
    // All three events fall inside the look-ahead at once, so the feed is Finished right away.
    List.SendAhead(Port, 0);
    EXPECT_EQ(List.FeedState, TFeedState::Finished);
    // The last commands still wait, and the line takes nothing.
    Clock.advance(3'100'000);
    // Finished does not stop the stall check: the queue has stood for 3.1 s, so the feed now
    // reports Stalled.
    List.SendAhead(Port, 3100);
    EXPECT_EQ(List.FeedState, TFeedState::Stalled);
}

} // namespace
