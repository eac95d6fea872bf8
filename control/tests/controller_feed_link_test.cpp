// The live feed end to end: the controller link on a pseudo-terminal paced
// at 9600 baud, the simulated controller on the far end, the real clock.
// Commands must arrive in order, each within the look-ahead and not after
// its time, and the controller must hold the show's state between events:
// the event list's, and the projector cue lists' and the aux list's own.

#include "control/controller_events.h"
#include "control/hardware.h"
#include "control/testing/compiled_show.h"
#include "control/testing/controller_model.h"
#include "control/testing/controller_on_line.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/pump.h"
#include "platform/clock.h"
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace control;
using control::testing::ControllerModel;
using control::testing::event;
using control::testing::pumpUntil;
using control::testing::SimulatedCommand;
using control::testing::SimulatedControllerState;

namespace {

// How late a command may arrive: the line is paced by a thread of the
// port and read by the simulator's, and a loaded machine (sanitizer builds
// in parallel) wakes them late. Most commands must still be early: the
// pauses aim them at their time, and a systematic error shows there.
constexpr int64_t kLateToleranceMs = 500;

// A few seconds of show with every kind the controller gets, commands that
// share a tick, speeds that need an "N" first and one beyond its field.
std::vector<TControllerEvent> shortShow() {
    return {
        event(1000, ekPosition, 0x0001, 5),    event(1000, ekPosition, 0x0002, 12),
        event(1600, ekSnap, 0x0003),           event(1600, ekRelays, 0x0005),
        event(1600, ekDimmerRate, 0x0003, 20), event(2200, ekLamp, 0x0001, 2),
        event(2200, ekLevel, 0x0002, 12, 7),   event(2800, ekPulseOn, 0x0004, 1, 2),
        event(2800, ekCdTrigger, 3, 205, 12),  event(2800, ekDimmerLevel, 0x0003, 50),
        event(3400, ekSnap, 0x0001),           event(3400, ekPulseOff, 0x0004),
        event(4000, ekLamp, 0x0003, 12),       event(4000, ekRelays, 0x0001),
        event(4000, ekLevel, 0x0008, 300, 10), event(4600, ekPosition, 0x0001, 6),
        event(4600, ekPosition, 0x8000, 80),   event(4600, ekLevel, 0x0001, 4, 3),
    };
}

// What the simulated controller holds that the events before some tick did
// not leave it holding.
std::string differences(const SimulatedControllerState& S, const ControllerModel& M) {
    std::string Text;
    const auto check = [&](const char* What, int Got, int Want) {
        if (Got != Want)
            Text += std::string(What) + " " + std::to_string(Got) + " instead of " +
                    std::to_string(Want) + "; ";
    };
    for (size_t p = 0; p < 16; ++p)
        check(("position " + std::to_string(p)).c_str(), S.positions[p], M.Positions[p]);
    check("lamps", S.lampMask, M.Lamps);
    check("snaps", S.snapMask, M.Snaps);
    check("relays", S.relayState, M.Relays);
    check("pulses", S.pulseMask, M.Pulses);
    return Text;
}

// A command the feed must send, and when it falls due; negative for an "N",
// which only has to come before its event (due at -DueMs).
struct Expected {
    std::string Text;
    int64_t DueMs;
};

// What the feed sends from StartMs on, in order, built on a copy of the list.
std::vector<Expected> expectedCommands(const TKlx3List& List, int32_t StartMs) {
    TKlx3List Copy = List;
    Copy.Locate(StartMs);
    std::vector<Expected> Out;
    for (int32_t i = std::max(Copy.NextIndex, 0); i < Copy.Count(); ++i) {
        const int64_t Due = int64_t(Copy.GetEvent(i).Time) * 50;
        const std::string Speed = Copy.BuildSpeedCommand(i);
        if (!Speed.empty())
            Out.push_back({Speed, -Due});
        const std::string Command = Copy.BuildCommand(i);
        if (!Command.empty())
            Out.push_back({Command, Due});
    }
    return Out;
}

// Splits the commands of the state sent whole at their line ends, as the
// controller reads them.
std::vector<std::string> initialStateLines(TKlx3List List, int32_t StartMs) {
    struct Collect : TControllerPort {
        void SendCommand(std::string_view Text) override {
            for (std::string& Line : control::testing::commandLines(Text))
                Lines.push_back(std::move(Line));
        }
        void SendPause(int32_t) override {}
        int32_t GetSendQueueLength() override { return 0; }
        void ClearSendQueue() override {}
        std::vector<std::string> Lines;
    } Port;
    List.Locate(StartMs);
    List.SendInitialState(Port);
    return Port.Lines;
}

class FeedOnLine : public control::testing::ControllerOnLine {
protected:
    void SetUp() override {
        ControllerOnLine::SetUp();
        hw.SetOnline(true);
        ASSERT_TRUE(hw.Online()) << (messages.texts.empty() ? "" : messages.texts[0]);
        // What going online sent (ending with "LFFFF") has arrived before
        // the show starts.
        ASSERT_TRUE(pumpUntil(
            [&] {
                const std::vector<SimulatedCommand> C = sim.commands();
                return !C.empty() && C.back().text == "LFFFF";
            },
            5000));
    }
    /// Starts playing at StartMs as the main window does: queue cleared,
    /// locate, clock, the state whole.
    void start(int32_t StartMs) {
        initial = initialStateLines(list, StartMs);
        want = expectedCommands(list, StartMs);
        hw.ClearSendQueue();
        // Commands that left before the clearing may still be on their way
        // (and the clearing may have cut one in two, which the state's first
        // CR ends): the run begins where the state arrives, here or later.
        searchFrom = sim.commands().size();
        located = false;
        hw.SetClock(StartMs);
        hw.RunClock(true);
        showZeroMs = platform::currentClock().milliseconds() - hw.GetClock();
        list.Locate(StartMs);
        list.SendInitialState(hw);
    }

    /// Feeds every 100 ms, as the main window's timer does, until the show
    /// time reaches EndMs; compares the controller with the show whenever
    /// it has received exactly the commands of the events due so far.
    void playUntil(int32_t EndMs) {
        int64_t NextFeed = 0;
        for (int64_t t = hw.GetClock(); t < EndMs; t = hw.GetClock()) {
            if (t >= NextFeed) {
                list.SendAhead(hw, int32_t(t));
                NextFeed = t + 100;
            }
            platform::processPostedTasks();
            sample(hw.GetClock());
            platform::waitForPostedTasks(5);
        }
    }

    /// True once the state sent whole has arrived in C, whole and in
    /// order; `first` is then where it begins.
    bool stateArrived(const std::vector<SimulatedCommand>& C) {
        const auto same = [](const std::string& Line, const SimulatedCommand& Got) {
            return Line == Got.text;
        };
        for (size_t i = searchFrom; !located && i + initial.size() <= C.size(); ++i)
            if (std::equal(initial.begin(), initial.end(), C.begin() + long(i), same)) {
                first = i;
                located = true;
            }
        return located;
    }

    /// Waits (real time) until the controller has read the state sent
    /// whole and Count commands behind it; the port's queue running empty
    /// says only that the bytes are on the line.
    bool waitForRun(size_t Count, int TimeoutMs) {
        return pumpUntil(
            [&] {
                const std::vector<SimulatedCommand> C = sim.commands();
                return stateArrived(C) && C.size() >= first + initial.size() + Count;
            },
            TimeoutMs);
    }

    void sample(int64_t t) {
        if (HasFailure())
            return; // one report of a wrong state is enough
        const std::vector<SimulatedCommand> C = sim.commands();
        const SimulatedControllerState S = sim.state();
        if (sim.commands().size() != C.size())
            return; // a command arrived in between
        if (!stateArrived(C))
            return; // the state sent whole is on its way
        size_t Due = first + initial.size();
        for (const Expected& W : want)
            Due += std::abs(W.DueMs) <= t;
        if (C.size() != Due)
            return; // a command is on its way, or came early
        std::string Wrong =
            differences(S, control::testing::replayEvents(list, int32_t(t / 50) + 1));
        // The list counts in ticks: its relays at t are the aux cues' up to
        // the end of t's tick.
        if (aux && S.relayState != (aux->RelayMaskAt(int32_t(t / 50 + 1) * 50) & 0xFFFF))
            Wrong += "relays differ from the aux list's";
        if (cues)
            Wrong += differencesFromCues(S, t);
        EXPECT_EQ(Wrong, "") << "at show time " << t;
        ++samples;
    }

    /// The controller against the projector cue lists themselves, away from
    /// the events (which count in ticks where the cues count milliseconds):
    /// tray positions and snap shutters always; lamps where the brightness
    /// stands still for a while, at 0 or at a level of at least one step,
    /// and the projector does not pulse.
    std::string differencesFromCues(const SimulatedControllerState& S, int64_t t) const {
        for (const TControllerEvent& E : list.Events())
            if (std::abs(int64_t(E.Time) * 50 - t) < 100)
                return {};
        std::string Text;
        for (int32_t p = 0; p < 16; ++p) {
            const show::TCueList& Cues = cues->Lists[size_t(p)];
            const show::TProjectorState Now = Cues.ProjectorStateAt(int32_t(t));
            const auto bit = [&](uint16_t Mask) { return ((Mask >> p) & 1) != 0; };
            const std::string Which = " of projector " + std::to_string(p) + "; ";
            if (S.positions[size_t(p)] != Now.Slot % list.SectionSize(p))
                Text += "position" + Which;
            if (bit(S.snapMask) != Now.Snap)
                Text += "snap" + Which;
            const bool Steady =
                Cues.ProjectorStateAt(int32_t(t - 200)).Brightness == Now.Brightness &&
                Cues.ProjectorStateAt(int32_t(t + 200)).Brightness == Now.Brightness &&
                (Now.Brightness == 0 || Now.Brightness >= 100) && !bit(S.pulseMask);
            if (Steady && bit(S.lampMask) != (Now.Brightness > 0))
                Text += "lamp" + Which;
        }
        return Text;
    }

    /// The commands sent since the start: in order, each within the
    /// look-ahead, none much later than its time and most before it.
    /// Commands due at EndMs or later are not checked.
    void expectOnTime(int64_t EndMs = INT64_MAX) {
        std::vector<Expected> Want = want;
        std::erase_if(Want, [&](const Expected& W) { return std::abs(W.DueMs) >= EndMs; });
        const std::vector<SimulatedCommand> Got = sim.commands();
        ASSERT_TRUE(stateArrived(Got)) << "the state sent whole did not arrive whole and in order";
        ASSERT_GE(Got.size(), first + initial.size() + Want.size());
        std::vector<int64_t> Lateness;
        for (size_t i = 0; i < Want.size(); ++i) {
            const SimulatedCommand& C = Got[first + initial.size() + i];
            const Expected& W = Want[i];
            const int64_t Due = std::abs(W.DueMs);
            EXPECT_EQ(C.text, W.Text) << "command " << i;
            EXPECT_LE(showTime(C.completeUs), Due + kLateToleranceMs)
                << W.Text << " due at " << Due;
            // Never sent before the look-ahead reached it.
            EXPECT_GE(showTime(C.firstByteUs), Due - 3000) << W.Text << " due at " << Due;
            Lateness.push_back(showTime(C.completeUs) - Due);
        }
        ASSERT_FALSE(Lateness.empty());
        std::nth_element(Lateness.begin(), Lateness.begin() + Lateness.size() / 2, Lateness.end());
        EXPECT_LE(Lateness[Lateness.size() / 2], 0) << "the median command arrives late";
    }

    int64_t showTime(int64_t ClockUs) const { return ClockUs / 1000 - showZeroMs; }

    TKlx3List list = TKlx3List::FromEvents(shortShow());
    // The show's own lists, where the list was compiled from them.
    const show::testing::TGeneratedShow* cues = nullptr;
    const show::TAuxList* aux = nullptr;

    // The current run: what the feed must send, and from which command on
    // (known once the state sent whole has arrived).
    std::vector<std::string> initial;
    std::vector<Expected> want;
    size_t searchFrom = 0;
    bool located = false;
    size_t first = 0;
    int64_t showZeroMs = 0;
    int samples = 0;
};

TEST_F(FeedOnLine, CommandsArriveInOrderOnTimeAndTheControllerFollowsTheShow) {
    start(0);
    playUntil(5200);
    EXPECT_EQ(list.FeedState, TFeedState::Finished);
    ASSERT_TRUE(waitForRun(want.size(), 5000));
    EXPECT_EQ(sim.commands().size(), first + initial.size() + want.size());
    expectOnTime();
    EXPECT_GT(samples, 0);
    EXPECT_EQ(differences(sim.state(), control::testing::replayEvents(list, INT32_MAX)), "");
    EXPECT_EQ(sim.state().rejectedCommands, 0);
    EXPECT_EQ(sim.state().voltageCommands, std::vector<std::string>{"Y3cd0c"});
    EXPECT_EQ(sim.state().speedCode, 0xFF); // 300 does not fit: the slowest instead
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(FeedOnLine, ACompiledShowArrivesOnTimeAndTheControllerFollowsIt) {
    // Sixteen slide cues over 6 s with aux cues and trigger markers, played
    // from after its first burst of cues for about 5 s.
    const control::testing::TCompiledShow Show({{1, 16, 6000, false}, 6, 2});
    list = Show.List;
    cues = &Show.Show;
    aux = &Show.Aux;
    const int32_t EndMs = 6800;
    start(1600);
    ASSERT_GT(want.size(), 15u);
    playUntil(EndMs);
    EXPECT_EQ(list.FeedState, TFeedState::Following);
    // Events up to 3 s past the end were queued too; they need not arrive.
    ASSERT_TRUE(pumpUntil([&] { return hw.GetSendQueueLength() == 0; }, 10000));
    expectOnTime(EndMs);
    EXPECT_GT(samples, 0);
    EXPECT_EQ(sim.state().rejectedCommands, 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(FeedOnLine, AJumpLeavesTheControllerInTheStateOfTheNewPlace) {
    start(0);
    playUntil(3000);
    // Back to before the pulse and the second snap: the controller must
    // drop what the later events had set.
    const int32_t Jump = 2500;
    start(Jump);
    ASSERT_TRUE(waitForRun(0, 5000));
    EXPECT_EQ(differences(sim.state(), control::testing::replayEvents(list, Jump / 50)), "");
    samples = 0;
    playUntil(5200);
    EXPECT_EQ(list.FeedState, TFeedState::Finished);
    ASSERT_TRUE(waitForRun(want.size(), 5000));
    EXPECT_GT(samples, 0);
    EXPECT_EQ(differences(sim.state(), control::testing::replayEvents(list, INT32_MAX)), "");
    // At most the command the clearing cut in two.
    EXPECT_LE(sim.state().rejectedCommands, 1);
}

TEST_F(FeedOnLine, AnUnpluggedControllerStopsTheFeedWithAClearState) {
    start(0);
    playUntil(1200);
    EXPECT_EQ(list.FeedState, TFeedState::Following);
    sim.unplug();
    playUntil(3000);
    EXPECT_EQ(list.FeedState, TFeedState::PortClosed);
    EXPECT_FALSE(hw.Online());
    // The link tells the user in its notice, never in a box.
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_TRUE(messages.texts.empty());
}

// --------------------------------------------- the link on a fake line

// The link's port on a line in memory under a manual clock: bytes leave
// only as the test moves the clock, and the line can stop taking them.
class FeedOnFakeLine : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMainThread();
        platform::processPostedTasks();
        hw.Serial().SetActive(true);
        ASSERT_TRUE(hw.Serial().Active());
    }
    void TearDown() override { hw.Serial().SetActive(false); }

    /// Moves the clock in 20 ms steps with the port's thread keeping up: a
    /// byte's line time runs from when the thread takes it, and a late take
    /// would shift the bytes behind it past where the clock stops.
    void advance(int32_t Ms) {
        EXPECT_TRUE(control::testing::advanceWithPort(clock, *line, hw.Serial(), Ms, 20));
    }

    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    std::shared_ptr<control::testing::FakeSerialLine> line =
        std::make_shared<control::testing::FakeSerialLine>();
    THardware hw{std::make_unique<control::testing::FakeSerialBackend>(line)};
};

TEST_F(FeedOnFakeLine, AnEventTwoSecondsAheadWaitsBehind1872NulBytes) {
    TKlx3List List = TKlx3List::FromEvents({event(2000, ekRelays, 0x0003)});
    List.Locate(0);
    List.SendAhead(hw, 0);
    // A pause of 1950 ms at 9600 baud, then the command padded to 50 bytes.
    EXPECT_EQ(hw.GetSendQueueLength(), 1872 + 50);
    std::string Want(1872, '\0');
    Want += "M0003\r";
    Want.resize(1872 + 50, '\0');
    advance(2100);
    ASSERT_TRUE(line->waitForWritten(Want.size(), 5000));
    const std::vector<uint8_t> Written = line->written();
    EXPECT_EQ(std::string(Written.begin(), Written.end()), Want);
}

TEST_F(FeedOnFakeLine, ALineThatTakesNothingStopsTheFeed) {
    TKlx3List List = TKlx3List::FromEvents(control::testing::everyTenthOfASecond(100));
    List.Locate(0);
    List.SendInitialState(hw);
    int32_t t = 0;
    for (; t < 1000; t += 100) {
        List.SendAhead(hw, t);
        advance(100);
    }
    EXPECT_EQ(List.FeedState, TFeedState::Following);
    const size_t Before = line->written().size();
    EXPECT_GT(Before, 0u);

    line->blockWrites(true); // the device stops taking bytes
    for (; t < 5000 && List.FeedState == TFeedState::Following; t += 100) {
        List.SendAhead(hw, t);
        advance(100);
    }
    EXPECT_EQ(List.FeedState, TFeedState::Stalled);
    EXPECT_GE(t, 3800); // not before the line has stood for about the look-ahead
    EXPECT_LE(t, 4500);
    EXPECT_TRUE(hw.Serial().Active());
}

} // namespace
