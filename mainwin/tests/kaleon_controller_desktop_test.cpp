// The show program with a dissolve controller of its own on the serial line,
// as a user meets it (controller_desktop.h). In cue-signal mode 0 the show
// is the master: whatever the link and the controller's clock do, the
// state the controller has received is the show's state at the play
// position.
//
// Every test reads from the commands the controller received that each run
// of the show sent a whole state of the moment the show was at, then every
// command of the show from there, in order, each once, at its time within
// the line's pacing, and on to the end of the show (or the stop). The tests
// wait for what the program shows (the status under SYNC, the SYNC and
// start buttons), never for a fixed time.

#include "mainwin/tests/controller_desktop.h"

namespace {

using namespace mainwin::testing::controller_desktop;
using KaleonWithAController = ControllerDesktopTest;

TEST_F(KaleonWithAController, AFirstStartShowsProjectorsABCInTheControllerWindow) {
    TKaleonSession First(KALEON_PROGRAM_FILE, Desktop->Display(), Home / "first", {});
    ASSERT_TRUE(First.Started());
    ASSERT_TRUE(First.WaitForMainWindow(WaitCapMs)) << First.LogText();
    ASSERT_TRUE(First.WaitForWindow(" KALEON  Controller", WaitCapMs)) << "no controller window";
    EXPECT_TRUE(untilDone(
        [&] {
            const std::vector<XWindow> Found = findWindows(Desktop->Display(), " KALEON  Controller");
            std::optional<WindowPixels> Shown;
            return !Found.empty() && (Shown = grabWindow(Desktop->Display(), Found.front())) &&
                   showsProjectorsABC(*Shown);
        },
        shortPause))
        << "the controller window does not show projectors A, B and C";
}

// Space at once after SYNC: the show starts while the link still waits for
// the controller's answer. Once it has answered, the controller gets the
// state of the play position and follows to the end.
TEST_F(KaleonWithAController, SpaceAtOnceAfterSyncIsFollowedOnceTheControllerAnswers) {
    syncAndSpaceAtOnce();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// A whole show, then "| <---" and the show again from its start: the
// controller stands with the time of the first run and runs on from there
// as the second starts.
TEST_F(KaleonWithAController, ASecondPlayFromTheStartFollowsWhateverTimeTheFirstLeft) {
    startOnlineWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    Controller->setClockRunning(true);
    playToTheEnd();
    if (HasFatalFailure())
        return;
    Controller->setClockRunning(false);
    clickRulerAt(0);
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
    Controller->setClockRunning(true);
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false, false}), "");
}

// The controller stands with the time of a run long ago (83.4 s) and its
// clock starts to run as the show starts.
TEST_F(KaleonWithAController, AControllerStandingWithAStaleTimeRunsAsTheShowStarts) {
    startFollowingWithTheClockAt(83400);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// Space stops the show in the middle, a click on the ruler puts the
// locator elsewhere, Space plays from there: nothing of the first run
// comes after the stop, no command is cut short, and the second run is
// the show's from its new place.
TEST_F(KaleonWithAController, SpaceStopsAndSpaceStartsAgainAtAnotherPlace) {
    startOnlineWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    Controller->setClockRunning(true);
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
    waitUntilTheShowReached(3500);
    if (HasFatalFailure())
        return;
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the stop"));
    clickRulerAt(1500);
    playToTheEnd();
    EXPECT_EQ(wrongRuns(Controller->commands(), {true, false}), "");
}

// While the show plays the controller's time code jumps ahead, back and by
// a little, and noise comes down the line: the show keeps its time.
TEST_F(KaleonWithAController, TimeCodeAheadBackAndALittleAndNoiseLeaveTheShowItsTime) {
    startFollowingWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    waitUntilTheShowReached(1500);
    Controller->moveClock(2500);
    waitUntilTheShowReached(3500);
    Controller->moveClock(-5000);
    waitUntilTheShowReached(4500);
    Controller->moveClock(300);
    static const char Noise[] = ",.,,.G7x\rZ1\x82\r.,G\x93\r..\xff,.";
    Controller->sendRaw(std::string(Noise, sizeof Noise - 1));
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// A click on the time ruler while the show plays: the arranger is locked,
// the ruler with it, and the controller gets nothing of the clicked moment.
TEST_F(KaleonWithAController, ARulerClickWhilePlayingMovesNothing) {
    startFollowingWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    waitUntilTheShowReached(2500);
    clickRulerAt(6000);
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// The cable is pulled while the show plays: the program says so beside
// the show (a notice, red "port closed", SYNC still down: the operator
// still wants the controller) and the show plays on; plugged in again, the
// controller is found, gets the state of the play position and follows,
// and the notice goes.
TEST_F(KaleonWithAController, ACablePulledAndPluggedBackMidShow) {
    followALongShowTo(500);
    if (HasFatalFailure())
        return;
    takeAwayTheController();
    const std::vector<SimulatedCommand> BeforeTheCable = Controller->commands();
    ASSERT_TRUE(untilDone([&] { return !findWindows(Desktop->Display(), mainwin::NoticeTitle).empty(); },
                          shortPause))
        << "no notice of the lost line";
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, true, "the lost line beside SYNC"));

    plugInAController();
    Controller->startClock(0, true);
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller found again"));
    // It follows a few of the show's moments; then Space, the notice open.
    ASSERT_TRUE(untilDone(
        [&] {
            const std::vector<SimulatedCommand> Got = Controller->commands();
            const auto State = std::find_if(Got.begin(), Got.end(),
                                            [](const SimulatedCommand& C) { return C.text == "HFFFF7"; });
            return State != Got.end() && Got.end() - State > 10;
        },
        shortPause))
        << ListedCommands(Controller->commands());
    EXPECT_TRUE(waitForNotice(false)) << "the notice outlived the lost line";
    ASSERT_TRUE(pressKeys(Desktop->Display(), {"space"}));
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the stop"));

    const std::vector<TFollowedRun> Before =
        control::testing::FollowedRuns(BeforeTheCable, Show.Events, Show.DueUntilMs(), EarlyMs, LateMs);
    ASSERT_EQ(Before.size(), 1u) << ListedCommands(BeforeTheCable);
    EXPECT_EQ(Before[0].Wrong, "") << ListedCommands(BeforeTheCable);
    const std::vector<SimulatedCommand> After = Controller->commands();
    const std::vector<TFollowedRun> Back =
        control::testing::FollowedRuns(After, Show.Events, Show.DueUntilMs(), EarlyMs, LateMs);
    ASSERT_EQ(Back.size(), 1u) << ListedCommands(After);
    EXPECT_EQ(wrongRun(Back[0], true, "after the cable", Show.DueUntilMs()), "")
        << ListedCommands(After);
    // Both are one play of the show: the state after the cable was of
    // the play position.
    EXPECT_NEAR(double(Back[0].OffsetMs), double(Before[0].OffsetMs), double(EarlyMs))
        << ListedCommands(BeforeTheCable) << "\n"
        << ListedCommands(After);
}

} // namespace
