// Live playback end to end, through the main window's own operations, on
// the real arranger and the virtual sound device: what the card plays is
// the offline render of the same range (mixer, trigger, wave file) with the
// same cue signal, byte for byte; SYNC output carries the state of the
// standing show; the controllers follow the show over a pseudo-terminal.

#include "mainwin/tests/live_show.h"

#include "control/cue_signal.h"
#include "control/testing/controller_model.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/followed_show.h"
#include "control/testing/message_log.h"
#include "control/testing/pseudo_terminal.h"
#include "control/testing/state_packets.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "show/show_snapshot.h"
#include "platform/testing/wait_cap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

namespace {

using namespace mainwin;
using namespace mainwin::testing;
namespace fs = std::filesystem;

class FixedLocalClock : public control::TLocalClock {
public:
    int64_t LocalMilliseconds() const override { return 45296789; }
};

struct CaptureCase {
    const char* Name;
    int32_t Mode;
    bool TimeCode;
};

class LivePlayback : public LiveWindow, public ::testing::WithParamInterface<CaptureCase> {
protected:
    /// Two lanes of noise, slide cues with a stop at 3600 ms, relays and a
    /// trigger marker: every writer has something to say.
    void buildShow() {
        const fs::path Waves = Home / "waves";
        addSample(0, noiseWave(Waves, 3000, 1), 200);
        addSample(3, noiseWave(Waves, 1500, 2), 1700);
        addCue(0, 1, 0, 2500);
        addCue(0, 2, 2500, 6000);
        addCue(1, 5, 800, 5000).WaitUp = false;
        addCue(2, 3, 3600, 8000).WaitUp = true;
        addRelays(1500, 0x0005, true);
        engine::TMMMarker Trigger;
        Trigger.ID = 1;
        Trigger.Offset = 2000;
        Trigger.Flags = engine::MarkerHasRemoteCode | control::MarkerTriggers;
        Trigger.RemoteCode = 1u << 24 | 7;
        arranger().ShowMarkers.AddMarker(Trigger);
        arranger().BuildAllLists();
    }

    /// What the trigger renders of the same lanes from Start to End with
    /// an encoder of its own, started as playback starts it.
    std::vector<uint8_t> offlineRender(int32_t Start, int32_t End, int32_t Mode, bool TimeCode,
                                       const FixedLocalClock& Local) {
        arranger::TMixer Mixer;
        for (arranger::TAudioPanelModel* Lane : arranger().LanesForMixer())
            Mixer.AddTrack(Lane);
        Mixer.SetStartTime(Start);
        Mixer.SetEndTime(End);
        Mixer.SetOffline(true);
        const fs::path Out = Home / "offline.wav";
        engine::TMMWaveFile File;
        File.Wave()->SetFileMustExist(false);
        File.Wave()->SetFileName(Out.string());
        engine::TMMTrigger Trigger;
        Trigger.SetInput(&Mixer);
        Trigger.SetOutput(&File);
        Trigger.SetBufferSize(OutputBufferSize);

        std::array<const show::TCueList*, 16> Lists{};
        for (int32_t P = 0; P < 16; ++P)
            Lists[size_t(P)] = &arranger().ProjectorCueLists()[size_t(P)];
        control::TKlx3List Events(Lists, arranger().AuxList(), &arranger().ShowMarkers);
        control::TCueSignalEncoder Encoder;
        control::TCueSignalSources Sources;
        Sources.Markers = &arranger().ShowMarkers;
        Sources.Events = Mode == 1 ? &Events : nullptr;
        Sources.LocalClock = &Local;
        Encoder.StartCueSignal(Start, control::CueSignalSlots(OutputBufferSize), Sources);
        Trigger.OnBufferFilled = [&](engine::TObject*, engine::PWaveHdr H) {
            if (H->dwBytesRecorded != uint32_t(OutputBufferSize))
                return;
            const std::span<uint8_t> B(reinterpret_cast<uint8_t*>(H->lpData), H->dwBytesRecorded);
            if (TimeCode)
                Encoder.EncodeLtcFrames(B);
            if (Mode == 1)
                Encoder.EncodeCueWords(B);
            else if (Mode == 2)
                Encoder.EncodeStatePackets(B);
        };
        bool Stopped = false;
        Trigger.OnStop = [&](engine::TObject*) { Stopped = true; };
        Trigger.StartDevice();
        EXPECT_TRUE(pumpUntil([&] { return Stopped; }));
        Trigger.CloseDevice();
        platform::processPostedTasks();
        Trigger.SetInput(nullptr);
        return wavetest::samplesOf(Out);
    }
};

TEST_P(LivePlayback, TheCardPlaysTheOfflineRenderWithItsCueSignal) {
    const CaptureCase C = GetParam();
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    FixedLocalClock Local;
    ASSERT_TRUE(create());
    Model->SetLocalClock(&Local);
    buildShow();
    show::Settings.CueSignalMode = uint8_t(C.Mode);
    show::Settings.TcBit16 = C.TimeCode;
    Model->ApplyOptions();
    if (C.Mode != 0) {
        Model->BtnSyncClick(); // the cue signal goes out while playing
    }
    ASSERT_EQ(Model->SyncMode(), C.Mode != 0);
    arranger().SetLocator(1000);
    const int64_t StartUs = Clock.microseconds();
    device().clearPlayed();
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    if (C.Mode == 1) {
        EXPECT_NE(Model->ControllerEvents(), nullptr) << "no event list for the cue words";
    }
    ASSERT_TRUE(advanceUntil(Clock, device(), [&] { return !Model->Playing(); }));
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsStarted() || Model->SyncOutput(); }));
    const std::vector<uint8_t> Played = device().played();
    if (Model->SyncOutput()) {
        Model->BtnSyncClick(); // back on after the stop: off again before the clock goes back
    }
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();

    // The offline render starts at the same clock reading: the header
    // packets carry the start's tick count.
    Clock.set(StartUs);
    const std::vector<uint8_t> Rendered = offlineRender(1000, 3600, C.Mode, C.TimeCode, Local);
    ASSERT_EQ(Rendered.size(), size_t(2600) * 441 / 10 * 4);
    ASSERT_EQ(Played.size(), Rendered.size());
    const auto Mismatch = std::mismatch(Played.begin(), Played.end(), Rendered.begin());
    EXPECT_TRUE(Mismatch.first == Played.end())
        << "first difference at byte " << (Mismatch.first - Played.begin());
    // The signal is there at all: bit 0 is not the audio's own everywhere.
    if (C.Mode == 2) {
        int32_t Packets = 0;
        for (size_t Slot = 0; Slot < Played.size() / 4 / 441; ++Slot) {
            const control::testing::TReceivedPacket P = control::testing::DecodeSlot(Played, Slot);
            EXPECT_EQ(P.Error, "");
            Packets += P.Idle ? 0 : 1;
        }
        EXPECT_GT(Packets, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LivePlayback,
                         ::testing::Values(CaptureCase{"SerialModeWithTimeCode", 0, true},
                                           CaptureCase{"CueWords", 1, false},
                                           CaptureCase{"StatePackets", 2, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LiveWindow, SyncOutputCarriesTheStateOfTheStandingShow) {
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    ASSERT_TRUE(create());
    addCue(0, 7, 0, 4000);
    addCue(1, 9, 2000, 6000);
    addRelays(1000, 0x0003, true);
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    arranger().LocateTo(2500);
    ASSERT_EQ(Model->StandPosition(), 2500);
    device().clearPlayed();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->SyncOutput());
    EXPECT_TRUE(View.SyncDown);
    for (int i = 0; i < 50; ++i) {
        Clock.advance(20'000);
        device().settle();
        platform::waitForPostedTasks(1);
    }
    const std::vector<uint8_t> Played = device().played();
    ASSERT_GE(Played.size(), size_t(44100 * 4 * 9 / 10));
    const std::shared_ptr<const show::TShowSnapshot> Show = show::ShowSnapshots.Current();
    int32_t Projector = 0, Position = 0, Aux = 0;
    for (size_t Slot = 0; Slot < Played.size() / 4 / 441; ++Slot) {
        const control::testing::TReceivedPacket P = control::testing::DecodeSlot(Played, Slot);
        ASSERT_EQ(P.Error, "");
        if (P.Idle)
            continue;
        if (P.Type == control::ptProjectors) {
            ++Projector;
            EXPECT_EQ(P.Body, control::testing::ProjectorBody(*Show, 2500)) << "slot " << Slot;
        } else if (P.Type == control::ptPosition) {
            ++Position;
            EXPECT_EQ(control::testing::Big32(P.Body, 0), 2500u);
        } else if (P.Type == control::ptAux) {
            ++Aux;
            EXPECT_EQ(P.Body, control::testing::AuxBody(*Show, 2500));
        }
    }
    EXPECT_GT(Projector, 10);
    EXPECT_GT(Position, 0);
    EXPECT_GT(Aux, 0);
    // The projector packets say something: slot 7 and slot 9 stand lit.
    EXPECT_NE(control::testing::ProjectorBody(*Show, 2500), control::testing::ProjectorBody(*Show, 7000));

    // Playing switches SYNC output off; the stop brings it back.
    Model->BtnStartClick();
    EXPECT_FALSE(Model->SyncOutput());
    EXPECT_TRUE(Model->Playing());
    Model->BtnStopClick();
    ASSERT_TRUE(pumpUntil([&] { return Model->SyncOutput(); }));
    Model->BtnSyncClick();
    EXPECT_FALSE(Model->SyncOutput());
    EXPECT_FALSE(View.SyncDown);
}

// A stop of the trigger that comes while the show plays live (a late one,
// or one told twice) is not the live run's: playback goes on.
TEST_F(LiveWindow, AStopOfTheTriggerWhilePlayingLeavesPlaybackAlone) {
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    ASSERT_TRUE(create());
    addSample(0, noiseWave(Home / "waves", 3000, 1), 200);
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    Model->MMTrigger1.OnStop(&Model->MMTrigger1);
    EXPECT_TRUE(Model->Playing());
    EXPECT_TRUE(Model->MMWaveOut1.IsStarted());
    EXPECT_TRUE(View.Locked);
    Model->BtnStopClick();
    ASSERT_TRUE(advanceUntil(Clock, device(),
                             [&] { return !Model->Playing() && !Model->MMWaveOut1.IsOpen(); }));
    EXPECT_FALSE(View.Locked);
}

// --- The controllers follow the show -------------------------------------------

int32_t countCommands(const control::testing::ControllerSimulator& Sim, const std::string& Text) {
    int32_t N = 0;
    for (const control::testing::SimulatedCommand& C : Sim.commands())
        N += C.text == Text ? 1 : 0;
    return N;
}

class ControllerFollows : public LiveWindow {
protected:
    void SetUp() override {
        LiveWindow::SetUp();
        control::testing::useSerialDevice(1, Pty.slavePath());
    }
    void TearDown() override {
        if (Model && Model->Hardware())
            Model->Hardware()->SetOnline(false);
        LiveWindow::TearDown();
    }
    /// The main window, in cue-signal mode 0: the controllers follow the
    /// show over the serial line.
    bool createInModeZero() {
        if (!create())
            return false;
        show::Settings.CueSignalMode = 0;
        Model->ApplyOptions();
        return true;
    }
    /// The runs of the show, as the arranger's lists stand, in the commands
    /// the controller got; every test show ends before 20 s.
    std::vector<control::testing::TFollowedRun>
    followedRuns(const std::vector<control::testing::SimulatedCommand>& Commands) {
        std::array<const show::TCueList*, 16> Lists{};
        for (int32_t P = 0; P < 16; ++P)
            Lists[size_t(P)] = &arranger().ProjectorCueLists()[size_t(P)];
        return control::testing::FollowedRuns(
            Commands, control::TKlx3List(Lists, arranger().AuxList(), &arranger().ShowMarkers),
            20000);
    }
    control::testing::MessageLog Messages;
    control::testing::PseudoTerminal Pty;
    control::testing::ControllerSimulator Sim{Pty};
};

TEST_F(ControllerFollows, TheSimulatedControllerHoldsTheShowsStateWhilePlaying) {
    ASSERT_TRUE(create());
    show::Settings.CueSignalMode = 0;
    show::Settings.ComPort = 0;
    Model->ApplyOptions();
    // Trays, lamps and relays change about once a second.
    addCue(0, 1, 0, 2000, 0);
    addCue(0, 2, 2000, 4000, 0);
    addCue(0, 3, 4000, 6500, 0);
    addCue(1, 4, 1000, 3000, 0);
    addCue(1, 6, 3000, 5500, 0);
    addCue(3, 2, 7000, 8000, 0).WaitUp = true;
    addRelays(1500, 0x0003, true);
    addRelays(3500, 0x0001, false);
    arranger().BuildAllLists();

    Model->BtnSyncClick(); // mode 0: the controller goes online
    ASSERT_TRUE(Model->Hardware()->Online()) << (Messages.texts.empty() ? "" : Messages.texts[0]);
    EXPECT_TRUE(View.SyncDown);
    std::array<const show::TCueList*, 16> Lists{};
    for (int32_t P = 0; P < 16; ++P)
        Lists[size_t(P)] = &arranger().ProjectorCueLists()[size_t(P)];
    const control::TKlx3List Events(Lists, arranger().AuxList(), &arranger().ShowMarkers);
    ASSERT_GT(Events.Count(), 10);

    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    ASSERT_NE(Model->ControllerEvents(), nullptr);
    // Sampled away from the events (the controller counts in 50 ms ticks
    // and a loaded machine delivers late): the controller holds what the
    // events before that time leave.
    int32_t Samples = 0;
    std::string Wrong;
    constexpr int32_t LateMs = 1000;
    const auto Guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
    while (Model->Playing() && std::chrono::steady_clock::now() < Guard) {
        platform::waitForPostedTasks(5);
        const int32_t T = Model->Hardware()->GetClock();
        bool Quiet = true;
        for (const control::TControllerEvent& E : Events.Events())
            Quiet = Quiet && std::abs(int64_t(E.Time) * 50 - T) > 250;
        if (!Quiet || T < 500)
            continue;
        // A busy machine delivers late: the controller may still hold a
        // state the show had up to LateMs before, but no other.
        const control::testing::SimulatedControllerState S = Sim.state();
        ++Samples;
        std::string Differs;
        for (int32_t Tick = T / 50 + 1; Tick >= std::max(0, (T - LateMs) / 50 + 1); --Tick) {
            const control::testing::ControllerModel Want = control::testing::replayEvents(Events, Tick);
            Differs.clear();
            for (size_t P = 0; P < 16; ++P)
                if (S.positions[P] != Want.Positions[P])
                    Differs += "position " + std::to_string(P) + " at " + std::to_string(T) + "; ";
            if (S.lampMask != Want.Lamps || S.snapMask != Want.Snaps || S.relayState != Want.Relays)
                Differs += "lamps, snaps or relays at " + std::to_string(T) + "; ";
            if (Differs.empty())
                break;
        }
        Wrong += Differs;
    }
    EXPECT_FALSE(Model->Playing()) << "playback did not stop at the stop cue";
    EXPECT_GT(Samples, 5);
    EXPECT_EQ(Wrong, "");
    EXPECT_EQ(Model->ControllerEvents(), nullptr);
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    // The window showed the feed following, and idle after the stop.
    EXPECT_NE(std::find(View.FeedStates.begin(), View.FeedStates.end(), control::TFeedState::Following),
              View.FeedStates.end());
    ASSERT_FALSE(View.FeedStates.empty());
    EXPECT_EQ(View.FeedStates.back(), control::TFeedState::Idle);
}

// The serial line goes while the show plays: the window shows that the
// controllers no longer follow, and says why in a notice (a message box
// would hold the play keys and Stop while the show plays on). A controller
// on the line again is found while the show plays: it gets the state of
// the play position once and follows.
TEST_F(ControllerFollows, ALostLineIsToldWithoutABoxAndTheControllerFoundAgainWhilePlaying) {
    ASSERT_TRUE(createInModeZero());
    addCue(0, 1, 0, 20000, 0);
    for (int32_t i = 0; i < 40; ++i)
        addRelays(500 + i * 250, 1 << (i % 8), i % 2 == 0);
    arranger().BuildAllLists();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->Hardware()->Online());
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    // The feed runs: its first relay cue (at 500 ms) came over the line.
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<control::testing::SimulatedCommand> Commands = Sim.commands();
        return std::any_of(Commands.begin(), Commands.end(),
                           [](const control::testing::SimulatedCommand& C) { return C.text == "M0001"; });
    }));
    Sim.unplug();
    ASSERT_TRUE(pumpUntil([&] {
        return !View.LinkStatuses.empty() && View.LinkStatuses.back() == TLinkStatus::PortClosed;
    })) << "the lost line was not shown";
    EXPECT_TRUE(Model->Playing());
    EXPECT_TRUE(View.SyncDown) << "the operator's SYNC choice was dropped";
    EXPECT_EQ(View.Notices.size(), 1u) << "the link did not say that the line is gone";
    EXPECT_NE(View.Notice, "");
    EXPECT_TRUE(Messages.texts.empty()) << "a message box: " << Messages.texts.front();

    control::testing::PseudoTerminal Back;
    control::testing::ControllerSimulator Found{Back};
    control::testing::useSerialDevice(1, Back.slavePath());
    const auto states = [&] { return countCommands(Found, "HFFFF7"); };
    ASSERT_TRUE(pumpUntil([&] { return Model->Hardware()->Online() && states() == 1; }))
        << "the controller was not found again";
    const int32_t FoundAt = Model->PlayPosition;
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= FoundAt + 1500; }));
    EXPECT_TRUE(View.SyncDown);
    EXPECT_EQ(View.FeedStates.back(), control::TFeedState::Following);
    EXPECT_EQ(View.LinkStatuses.back(), TLinkStatus::Online);
    EXPECT_EQ(View.Notice, "") << "the notice outlived the lost line";
    Model->BtnStopClick();
    EXPECT_EQ(states(), 1) << "the state went out more than once";
    const std::vector<control::testing::TFollowedRun> Runs = followedRuns(Found.commands());
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Wrong, "");
    EXPECT_GE(Runs[0].Followed, 5u) << control::testing::ListedCommands(Found.commands());
    EXPECT_EQ(View.Notices.size(), 1u);
    EXPECT_TRUE(Messages.texts.empty());
}

// The SYNC button says whether the link is online, whatever took it there
// or away (here the link itself, as the memory dialog takes it), and
// options applied (the options dialog, a project loaded) leave it so, the
// controller online or looked for.
TEST_F(ControllerFollows, TheSyncButtonFollowsTheLinkWhateverSwitchedIt) {
    ASSERT_TRUE(createInModeZero());
    Model->Hardware()->SetOnline(true);
    ASSERT_TRUE(Model->Hardware()->Online());
    Model->Timer100Timer();
    EXPECT_TRUE(View.SyncDown) << "the link is online, SYNC shows it released";
    Model->ApplyOptions();
    Model->Timer100Timer();
    EXPECT_TRUE(View.SyncDown) << "options applied while online released SYNC";
    Model->Hardware()->SetOnline(false);
    Model->Timer100Timer();
    EXPECT_FALSE(View.SyncDown);
    control::testing::useSerialDevice(1, (Home / "no-controller").string());
    Model->BtnSyncClick();
    ASSERT_EQ(Model->Hardware()->LinkState(), control::TLinkState::Looking);
    Model->ApplyOptions();
    Model->Timer100Timer();
    EXPECT_TRUE(View.SyncDown) << "options applied while the controller is looked for released SYNC";
}

// The line is lost while the show plays and a controller is on it again
// after the stop: it is found without a click, and once it has answered
// the closed port is no longer shown, nor the notice.
TEST_F(ControllerFollows, AControllerBackAfterTheStopIsFoundAndShownOnline) {
    ASSERT_TRUE(createInModeZero());
    addCue(0, 1, 0, 20000, 0);
    arranger().BuildAllLists();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->Hardware()->Online());
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    Sim.unplug();
    ASSERT_TRUE(pumpUntil([&] {
        return !View.LinkStatuses.empty() && View.LinkStatuses.back() == TLinkStatus::PortClosed;
    }));
    Model->BtnStopClick();
    EXPECT_EQ(View.LinkStatuses.back(), TLinkStatus::PortClosed);

    control::testing::PseudoTerminal Back;
    control::testing::ControllerSimulator Found{Back};
    control::testing::useSerialDevice(1, Back.slavePath());
    ASSERT_TRUE(pumpUntil([&] { return Model->Hardware()->Online(); }));
    EXPECT_EQ(View.LinkStatuses.back(), TLinkStatus::Online);
    EXPECT_EQ(View.Notice, "");
    EXPECT_TRUE(View.SyncDown);
    // The controller got the state of the stop.
    ASSERT_TRUE(Found.waitForCommands(1, 5000));
    EXPECT_TRUE(Messages.texts.empty());
    Model->Hardware()->SetOnline(false);
}

} // namespace

namespace {

using namespace mainwin;
using namespace mainwin::testing;

// The controller's clock says what it likes while the show plays from 6 s
// on, or said it before the start: time code ahead, back, a little ahead
// or of a run long ago, run ticks after a stand, noise. The show keeps its
// time: the state of the play position went out once at the start, and
// every command of the show after it, each once and at its time.
struct ClockChangeCase {
    const char* Name;
    std::string Before; // the controller's bytes before the start
    /// Its bytes at 7 s of the show, from the program's clock then.
    std::function<std::string(int32_t Clock)> While;
};

class ControllerClockChanges : public ControllerFollows,
                               public ::testing::WithParamInterface<ClockChangeCase> {};

std::string timeCode(int32_t Ms) {
    char Text[16];
    std::snprintf(Text, sizeof Text, "Z%03X\r", unsigned(std::max(Ms, 0) / 100));
    return Text;
}

TEST_P(ControllerClockChanges, NothingTheControllerSaysMovesTheShowsFeed) {
    const ClockChangeCase& C = GetParam();
    ASSERT_TRUE(createInModeZero());
    // A tray moves every 250 ms, each to a slot of its own.
    for (int32_t i = 0; i < 40; ++i)
        addCue(i % 4, i + 1, 5000 + 250 * i, 5000 + 250 * i + 900, 0);
    arranger().BuildAllLists();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->Hardware()->Online());
    // The controller ticks every 50 ms as a real one does, standing until
    // it has had its say: a controller that ticked and then fell quiet
    // would be silent, and the link would ask for it.
    Sim.startClock(0, false, false);
    if (!C.Before.empty()) {
        Sim.sendRaw(C.Before);
        ASSERT_TRUE(pumpUntil([&] { return Model->Hardware()->ReceivedTime() >= 799000; }));
    }
    arranger().LocateTo(6000);
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    ASSERT_TRUE(pumpUntil([&] { return countCommands(Sim, "HFFFF7") == 1; })) << "no initial state";
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= 7000; }));
    Sim.sendRaw(C.While(Model->Hardware()->GetClock()));
    Sim.setClockRunning(true);
    // The show plays on past the look-ahead: a state sent meanwhile has
    // come, even one queued behind the commands of the next three seconds.
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= 11000; }));
    Model->BtnStopClick();
    // The stop's state goes out behind what the program had sent of the
    // run: once it has come, so has all that went before it.
    ASSERT_TRUE(pumpUntil([&] { return countCommands(Sim, "LFFFF") >= 2; }))
        << "the stop's state never came\n" << control::testing::ListedCommands(Sim.commands());
    const std::vector<control::testing::SimulatedCommand> Commands = Sim.commands();
    const std::string Listed = control::testing::ListedCommands(Commands);
    EXPECT_EQ(countCommands(Sim, "HFFFF7"), 1) << Listed;
    const std::vector<control::testing::TFollowedRun> Runs = followedRuns(Commands);
    ASSERT_EQ(Runs.size(), 1u) << Listed;
    EXPECT_EQ(Runs[0].Wrong, "") << Listed;
    EXPECT_GE(Runs[0].StateTickTo * 50, 6000) << "the state was not of the play position";
    EXPECT_GE(Runs[0].Followed, 20u) << "the show's commands did not follow";
    EXPECT_TRUE(Runs[0].StoppedAtMs) << Listed;
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ControllerClockChanges,
    ::testing::Values(
        ClockChangeCase{"RunTickAfterAStand", "", [](int32_t) { return std::string(",."); }},
        ClockChangeCase{"TimeCodeAhead", "", [](int32_t T) { return timeCode(T + 2000); }},
        ClockChangeCase{"TimeCodeFarAhead", "", [](int32_t) { return timeCode(40000); }},
        ClockChangeCase{"TimeCodeBack", "", [](int32_t T) { return timeCode(T - 5000); }},
        ClockChangeCase{"TimeCode300msAhead", "",
                        [](int32_t T) { return timeCode(T) + "." + timeCode(T + 300); }},
        ClockChangeCase{"Noise", "",
                        [](int32_t) { return std::string(",.,,.G7x\rZ1\x82\r.,G\x93\r..,."); }},
        // The controller stands with the time of a run long before, and
        // its clock runs as the show starts.
        ClockChangeCase{"AStaleTimeThatRunsOn", "Z031F\r,,,", [](int32_t) { return std::string(".....,.."); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// SYNC, and the show is started before the controller has answered (the
// link waits for it, and the user's Space comes meanwhile). Once it has
// answered, the controller gets the state of the play position and follows.
TEST_F(ControllerFollows, AShowStartedWhileTheLinkGoesOnlineIsFollowedOnceTheControllerAnswers) {
    ASSERT_TRUE(createInModeZero());
    for (int32_t i = 0; i < 20; ++i)
        addCue(i % 2, i + 1, 500 + 400 * i, 500 + 400 * i + 700, 0);
    arranger().BuildAllLists();
    bool StartedWhileGoingOnline = false;
    platform::postToMainThread([&] {
        StartedWhileGoingOnline = !Model->Hardware()->Online();
        Model->BtnStartClick();
    });
    Model->BtnSyncClick();
    ASSERT_TRUE(StartedWhileGoingOnline) << "the start did not come while the link went online";
    ASSERT_TRUE(Model->Hardware()->Online());
    ASSERT_TRUE(Model->Playing());
    EXPECT_TRUE(View.SyncDown);
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= 6000; }));
    const std::vector<control::testing::SimulatedCommand> Commands = Sim.commands();
    Model->BtnStopClick();
    EXPECT_EQ(countCommands(Sim, "HFFFF7"), 1);
    const std::vector<control::testing::TFollowedRun> Runs = followedRuns(Commands);
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].Wrong, "");
    EXPECT_GE(Runs[0].Followed, 10u);
    EXPECT_NE(std::find(View.FeedStates.begin(), View.FeedStates.end(), control::TFeedState::Following),
              View.FeedStates.end());
}

// A stop in the middle and a start elsewhere: the second run starts from
// its own play position, whatever the controller's clock kept from the
// first (a run tick every 50 ms).
TEST_F(ControllerFollows, AStartAfterAStopSendsNothingBeforeItsTime) {
    ASSERT_TRUE(createInModeZero());
    for (int32_t i = 0; i < 30; ++i)
        addCue(i % 2, i + 1, 500 + 400 * i, 500 + 400 * i + 700, 0);
    arranger().BuildAllLists();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->Hardware()->Online());
    Sim.startClock(0, true);
    arranger().LocateTo(6000);
    Model->BtnStartClick();
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= 9000; }));
    Model->BtnStopClick();
    arranger().LocateTo(1000);
    Model->BtnStartClick();
    ASSERT_TRUE(pumpUntil([&] { return Model->PlayPosition >= 4000; }));
    const std::vector<control::testing::SimulatedCommand> Commands = Sim.commands();
    Model->BtnStopClick();
    const std::vector<control::testing::TFollowedRun> Runs = followedRuns(Commands);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Wrong, "");
    EXPECT_FALSE(Runs[0].FirstMissingMs);
    EXPECT_EQ(Runs[1].Wrong, "") << control::testing::ListedCommands(Commands);
    EXPECT_LE(Runs[1].StateTickFrom * 50, 1000);
    EXPECT_GE(Runs[1].Followed, 10u);
    EXPECT_EQ(Sim.state().rejectedCommands, 0) << "a command was cut short";
}

// Playing from the locator, the controllers take the state there and then
// every event from the locator on, those of the locator's own 50 ms too: a
// tray or lamp that changes right where playback starts. A relay cue shortly
// after the start tells when they have all come over the line.
struct StartCue {
    int32_t Projector, Slot, Start;
};
struct StartCase {
    const char* Name;
    std::vector<StartCue> Cues;
    int32_t Locator;
};

class ControllerStarts : public ControllerFollows,
                         public ::testing::WithParamInterface<StartCase> {};

TEST_P(ControllerStarts, TheControllerTakesWhatFallsDueAtTheLocator) {
    const StartCase& C = GetParam();
    ASSERT_TRUE(createInModeZero());
    for (const StartCue& Cue : C.Cues)
        addCue(Cue.Projector, Cue.Slot, Cue.Start, 30000, 0);
    const int32_t Done = C.Locator + 500;
    addRelays(Done, 0x0001, true);
    arranger().BuildAllLists();
    std::array<const show::TCueList*, 16> Lists{};
    for (int32_t P = 0; P < 16; ++P)
        Lists[size_t(P)] = &arranger().ProjectorCueLists()[size_t(P)];
    const control::TKlx3List Events(Lists, arranger().AuxList(), &arranger().ShowMarkers);
    const control::testing::ControllerModel Want =
        control::testing::replayEvents(Events, Done / 50 + 1);
    for (const StartCue& Cue : C.Cues)
        ASSERT_EQ(Want.Positions[size_t(Cue.Projector)], Cue.Slot) << "projector " << Cue.Projector;

    Model->BtnSyncClick();
    ASSERT_TRUE(Model->Hardware()->Online());
    arranger().LocateTo(C.Locator);
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    ASSERT_TRUE(pumpUntil([&] { return countCommands(Sim, "M0001") == 1; }))
        << "the relay cue never came";
    const control::testing::SimulatedControllerState S = Sim.state();
    Model->BtnStopClick();
    for (size_t P = 0; P < 16; ++P)
        EXPECT_EQ(S.positions[P], Want.Positions[P]) << "projector " << P;
    EXPECT_EQ(S.lampMask, Want.Lamps);
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Shows, ControllerStarts,
    ::testing::Values(StartCase{"OneProjectorFromZero", {{0, 1, 0}}, 0},
                      StartCase{"ThreeProjectorsFromZero", {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}, 0},
                      // The tray stands on slot 0 already: the lamp is the first event.
                      StartCase{"SlotZeroFromZero", {{0, 0, 0}}, 0},
                      StartCase{"FromTheStartOfALaterCue", {{0, 1, 0}, {1, 2, 2000}}, 2000},
                      StartCase{"FromInsideACue", {{0, 1, 0}, {1, 2, 0}}, 1000}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A project whose wave has moved: the sample is missing until the wave
// folders name its new place; then only that sample is read again.
TEST_F(LiveWindow, ChangedWaveFoldersBringBackTheSamplesNotFound) {
    control::testing::MessageLog Messages;
    ASSERT_TRUE(create());
    const fs::path Old = Home / "old";
    const fs::path Wave = noiseWave(Old, 500, 4);
    addSample(2, Wave, 1000);
    addCue(0, 1, 0, 3000);
    const fs::path Project = Home / "shows" / "moved.kl5";
    fs::create_directories(Project.parent_path());
    ASSERT_TRUE(Model->SaveProject(Project));
    const fs::path New = Home / "new";
    fs::create_directories(New);
    fs::rename(Wave, New / Wave.filename());

    Model->LoadProject(Project);
    EXPECT_EQ(Model->ProjectFileName, Project);
    EXPECT_EQ(arranger().AudioLane(2).GetCount(), 0);
    EXPECT_EQ(arranger().SlideLane(0).GetCount(), 1);
    ASSERT_FALSE(Messages.texts.empty()) << "the missing wave was not reported";
    show::Settings.WavPath = New.string();
    Model->ApplyOptions();
    ASSERT_EQ(arranger().AudioLane(2).GetCount(), 1);
    EXPECT_EQ(arranger().AudioLane(2).GetSample(0)->Start(), 1000);
    EXPECT_EQ(arranger().SlideLane(0).GetCount(), 1) << "the whole project was read again";
}

// The options reach the lanes: the audio lanes draw waveforms unless the
// fast display is chosen, and the lanes' grid follows.
TEST_F(LiveWindow, TheOptionsReachTheLanes) {
    ASSERT_TRUE(create());
    EXPECT_TRUE(arranger().AudioLane(0).WaveForm());
    show::Settings.WaveFastDisplay = true;
    show::Settings.DisplaySpikes = false;
    show::Settings.Alpin = true;
    Model->ApplyOptions();
    for (int32_t Lane = 0; Lane < 8; ++Lane) {
        EXPECT_FALSE(arranger().AudioLane(Lane).WaveForm()) << Lane;
        EXPECT_FALSE(arranger().AudioLane(Lane).DisplaySpikes()) << Lane;
        EXPECT_TRUE(arranger().AudioLane(Lane).Alpin()) << Lane;
    }
    EXPECT_TRUE(arranger().SlideLane(15).Alpin());
}

} // namespace
