// The controller link's life outside the one path of a show followed to
// its end, as the operator meets it in `kaleon` (controller_desktop.h): a
// controller that does not answer, answers late, falls silent, is taken
// away and brought back under the same name, while the show stands or
// plays; the program closed while online or playing; a wave and an AVI
// mixdown while online. Each test reads what the program shows (the status
// under SYNC, the SYNC and start buttons, the notice, no message box),
// presses Space in each state, and reads from the commands received that
// the controller got the state of the moment once it was back, then the
// show.

#include "mainwin/tests/controller_desktop.h"

#include "show/language_texts.h"

#include <csignal>
#include <fstream>

namespace {

using namespace mainwin::testing::controller_desktop;

class KaleonControllerLinkStates : public ControllerDesktopTest {
protected:
    /// Waits until the controller has had a state of the show (its
    /// "HFFFF7") and more than ten commands after it: it follows.
    void waitUntilFollowedAfterTheState() {
        ASSERT_TRUE(untilDone(
            [&] {
                const std::vector<SimulatedCommand> Got = Controller->commands();
                const auto State = std::find_if(Got.rbegin(), Got.rend(),
                                                [](const SimulatedCommand& C) { return C.text == "HFFFF7"; });
                return State != Got.rend() && State - Got.rbegin() > 10;
            },
            shortPause))
            << ListedCommands(Controller->commands());
    }
    /// The controller answering (or back) while the show plays: shown
    /// online, the notice gone, the state of the play position once (States
    /// of them came before) and the show after it; Space stops the show,
    /// and the runs this controller received are Runs.
    void followedOnceThenStopped(const std::string& What, const std::vector<std::optional<bool>>& Runs,
                                 int32_t States = 0) {
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, What));
        EXPECT_TRUE(waitForNotice(false)) << "the notice outlived its cause";
        waitUntilFollowedAfterTheState();
        if (HasFatalFailure())
            return;
        pressSpace();
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the stop"));
        EXPECT_EQ(received("HFFFF7"), States + 1) << "the state of the play position went out other than once";
        EXPECT_EQ(wrongRuns(Controller->commands(), Runs), "");
        EXPECT_TRUE(noModalWindow());
    }
    /// Waits until the controller has received a state of the link's own
    /// (the locator's: its snap shutters, then "LFFFF") since command From.
    ::testing::AssertionResult waitForTheLocatorsState(size_t From) {
        if (untilDone(
                [&] {
                    const std::vector<SimulatedCommand> Got = Controller->commands();
                    return Got.size() > From &&
                           std::any_of(Got.begin() + long(From), Got.end(),
                                       [](const SimulatedCommand& C) { return C.text == "LFFFF"; });
                },
                shortPause))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no state of the locator came\n"
                                             << ListedCommands(Controller->commands());
    }
    /// A controller plugged in again, its clock standing at 0, while the
    /// show stands: shown online, the notice gone, and it got the
    /// locator's state.
    void foundWhileStanding(const std::string& What) {
        plugInAController();
        Controller->startClock(0, false);
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, What));
        EXPECT_TRUE(waitForNotice(false)) << "the notice outlived its cause";
        EXPECT_TRUE(waitForTheLocatorsState(0));
    }
    /// How many identification requests (Requests) or other commands (the
    /// show's) came on the line from the From'th on while the controller
    /// was switched off.
    int32_t unheardSince(size_t From, bool Requests) {
        const std::vector<std::string> Got = Controller->unheardCommands();
        return int32_t(std::count_if(Got.begin() + long(std::min(From, Got.size())), Got.end(),
                                     [&](const std::string& C) {
                                         return (C.size() == 4 && C.rfind("G0", 0) == 0) == Requests;
                                     }));
    }
    /// The controller switched off, the program asks for it a dozen times
    /// (some 15 s of silence with the 3 s before the first: the port is
    /// opened anew meanwhile), and each time a request came the status says
    /// "silent", with the notice and no box, the show playing or standing.
    ::testing::AssertionResult staysSilentWhileAskedFor(bool Playing) {
        constexpr int32_t Asks = 12;
        const size_t From = Controller->unheardCommands().size();
        for (int32_t Seen = 0; Seen < Asks;) {
            if (!untilDone([&] { return unheardSince(From, true) > Seen; }, shortPause))
                return ::testing::AssertionFailure() << "the program asked " << Seen << " times, then no more";
            Seen = unheardSince(From, true);
            const std::string Step = "the silence after request " + std::to_string(Seen);
            if (const ::testing::AssertionResult Shown = waitUntilShown(TLinkShown::Silent, Playing, Step); !Shown)
                return Shown;
            if (!noticeOpen() || !noModalWindow())
                return ::testing::AssertionFailure()
                       << Step << ": " << (noticeOpen() ? "a message box stands over the show" : "no notice");
        }
        return ::testing::AssertionSuccess();
    }
    /// The program ends on SIGTERM (as on its close button: no project
    /// change, so no question) within the wait cap.
    void closeTheProgram() {
        Kaleon->Process().signal(SIGTERM);
        ASSERT_TRUE(Kaleon->Process().wait(WaitCapMs).has_value()) << "the program did not end";
        Kaleon.reset();
    }
    /// What the controller received from command From on ends with the
    /// link's state of the stop, then "Q", each whole: nothing after it,
    /// nothing cut.
    std::string wrongOfflineEnd(size_t From) {
        const std::vector<SimulatedCommand> Got = Controller->commands();
        const std::string Listed = "\n" + ListedCommands(Got);
        if (Got.size() <= From || Got.back().text != "Q")
            return "the last command is not \"Q\"" + Listed;
        const auto Lamps = std::find_if(Got.begin() + long(From), Got.end(),
                                        [](const SimulatedCommand& C) { return C.text == "LFFFF"; });
        if (Lamps == Got.end())
            return "no state of the stop before \"Q\"" + Listed;
        const control::testing::SimulatedControllerState S = Controller->state();
        if (S.online)
            return "the controller is still online" + Listed;
        if (S.rejectedCommands + S.overlongCommands > 0)
            return "a command was cut" + Listed;
        return "";
    }
};

// SYNC and Space at once, the controller on the line not answering: the
// show plays, the status says it (calling, then red) with the notice, no
// box stands over the show; once the controller answers it is online, the
// notice goes, and it gets the state of the play position once and the
// show. Space stops the show.
TEST_F(KaleonControllerLinkStates, AControllerThatDoesNotAnswerAtSyncAndSpaceIsLookedForUntilItAnswers) {
    useALongShow();
    Controller->setSilent(true);
    syncAndSpaceAtOnce();
    if (HasFatalFailure())
        return;
    Controller->setClockRunning(true);
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, true, "no answer while the show plays"));
    EXPECT_TRUE(waitForNotice(true));
    EXPECT_EQ(coveredByTheNotice(), "");
    EXPECT_TRUE(noModalWindow()) << "a message box stands over the show";
    EXPECT_EQ(received("HFFFF7"), 0);

    Controller->setSilent(false);
    followedOnceThenStopped("the controller answering", {true});
}

// The line is lost while the show stands: the status and the notice say
// so, Space plays and stops without it; the controller back while the
// show stands is found and gets the locator's state. Lost again, Space
// plays, and the controller back while it plays (answering only 2.5 s
// after each request) gets the state of the play position once, then the
// show.
TEST_F(KaleonControllerLinkStates, ALineLostWhileStoppedIsFoundStandingAndPlaying) {
    useALongShow();
    startOnlineWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    takeAwayTheController();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, false, "the lost line"));
    EXPECT_TRUE(waitForNotice(true));
    EXPECT_EQ(coveredByTheNotice(), "");
    EXPECT_TRUE(noModalWindow()) << "a message box takes the operator's next key";
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, true, "the show playing without its controller"));
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, false, "the stop without the controller"));

    foundWhileStanding("the controller found while the show stands");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(received("HFFFF7"), 0);

    takeAwayTheController();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, false, "the line lost again"));
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, true, "the show playing without its controller"));
    plugInAController();
    Controller->setAnswerDelay(2500);
    Controller->startClock(0, true);
    followedOnceThenStopped("the controller found while the show plays", {true});
}

// The line is lost while the show plays and the controller (another one,
// switched on meanwhile) is back after the stop: it is found, shown
// online, gets the state of the stop, and the next run goes to it whole.
TEST_F(KaleonControllerLinkStates, ALineLostWhilePlayingIsFoundAfterTheStopAndTheNextRunFollows) {
    followALongShowTo(1500);
    if (HasFatalFailure())
        return;
    takeAwayTheController();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, true, "the lost line while playing"));
    EXPECT_TRUE(waitForNotice(true));
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Failed, false, "the stop, the line still lost"));

    foundWhileStanding("the controller found after the stop");
    if (HasFatalFailure())
        return;

    pressSpace();
    Controller->setClockRunning(true);
    followedOnceThenStopped("the next run followed", {true});
}

// The controller is switched off on a line that gives no hang-up, while the
// show plays and while it stands: no tick, no answer. The status says
// "silent" with the notice, and stays so while the program asks for the
// controller again and again; Space stops and plays, and a stop sends
// nothing more of the show. Switched on again (it has forgotten
// everything), the controller is found, online, and gets the state of the
// play position once and the show (playing) or the locator's (standing).
TEST_F(KaleonControllerLinkStates, AControllerSilentWhilePlayingAndStandingIsFoundWhenItTicksAgain) {
    followALongShowTo(1000);
    if (HasFatalFailure())
        return;
    Controller->switchOff();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, true, "the silent controller while playing"));
    EXPECT_TRUE(waitForNotice(true));
    EXPECT_TRUE(noModalWindow());
    // Stopped at once, while the feed's look-ahead still waits on the line.
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, false, "the stop, the controller silent"));
    const size_t Stopped = Controller->unheardCommands().size();
    ASSERT_TRUE(untilDone([&] { return unheardSince(Stopped, true) > 0; }, shortPause))
        << "the silent controller was not asked for after the stop";
    EXPECT_LE(unheardSince(Stopped, false), 1) << "the show went on on the line after the stop: "
                                             << ::testing::PrintToString(Controller->unheardCommands());
    EXPECT_EQ(coveredByTheNotice(), "");
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, true, "the show playing, the controller silent"));
    EXPECT_TRUE(staysSilentWhileAskedFor(true));
    const int32_t States = received("HFFFF7");
    Controller->switchOn();
    followedOnceThenStopped("the controller back while playing", {std::nullopt, true}, States);
    if (HasFatalFailure())
        return;

    Controller->switchOff();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, false, "the silent controller while the show stands"));
    EXPECT_TRUE(waitForNotice(true));
    EXPECT_TRUE(staysSilentWhileAskedFor(false));
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, true, "the show playing, the controller silent"));
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Silent, false, "the stop, the controller silent"));
    const size_t Before = Controller->commands().size();
    Controller->switchOn();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the controller back while the show stands"));
    EXPECT_TRUE(waitForNotice(false));
    EXPECT_TRUE(waitForTheLocatorsState(Before));
    EXPECT_EQ(received("HFFFF7"), States + 1);
    EXPECT_TRUE(noModalWindow());
}

// The controller answers its identification 2.5 s after each request:
// SYNC shows it being called, then online, never "does not answer"; the
// show played then goes to it.
TEST_F(KaleonControllerLinkStates, AnIdentificationAnsweredAfterTwoAndAHalfSecondsComesOnline) {
    Controller->setAnswerDelay(2500);
    Controller->startClock(0, false);
    startProgram();
    if (HasFatalFailure())
        return;
    clickSync();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Calling, false, "the controller being called"));
    bool Noticed = false;
    ASSERT_TRUE(untilDone(
        [&] {
            Noticed = Noticed || noticeOpen();
            return shown(TLinkShown::Online, false);
        },
        shortPause))
        << "the controller answering late never came online";
    EXPECT_FALSE(Noticed) << "a controller that answers within seconds was said not to answer";
    EXPECT_TRUE(Controller->state().online);
    Controller->setClockRunning(true);
    playToTheEnd();
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// Closing the program while online, then (started again) while playing:
// the show stops first, and the controller gets the state of the stop and
// "Q", each whole, before the program ends.
TEST_F(KaleonControllerLinkStates, ClosingWhileOnlineAndWhilePlayingTakesTheControllerOffline) {
    startOnlineWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    size_t From = Controller->commands().size();
    closeTheProgram();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(wrongOfflineEnd(From), "") << "closed while online";

    startProgram();
    if (HasFatalFailure())
        return;
    goOnline();
    if (HasFatalFailure())
        return;
    pressSpace();
    Controller->setClockRunning(true);
    ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
    waitUntilTheShowReached(1500);
    if (HasFatalFailure())
        return;
    From = Controller->commands().size();
    closeTheProgram();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(wrongOfflineEnd(From), "") << "closed while playing";
}

/// Whether File holds a whole RIFF file (a wave, an AVI): its RIFF size is
/// the file's less the RIFF header, and there is something in it.
bool wholeRiff(const fs::path& File) {
    std::error_code Ec;
    const uintmax_t Size = fs::file_size(File, Ec);
    if (Ec || Size < 1000)
        return false;
    std::ifstream In(File, std::ios::binary);
    char Head[8] = {};
    In.read(Head, 8);
    const uint32_t Riff = uint32_t(uint8_t(Head[4])) | uint32_t(uint8_t(Head[5])) << 8 |
                          uint32_t(uint8_t(Head[6])) << 16 | uint32_t(uint8_t(Head[7])) << 24;
    return In && std::string(Head, 4) == "RIFF" && Riff == Size - 8;
}

// A mixdown of the whole show to a wave, then to an AVI file, while the
// link is online makes its file and sends nothing on the line: afterwards
// SYNC off sends "Q" and nothing came before it.
TEST_F(KaleonControllerLinkStates, AWaveAndAnAviMixdownWhileOnlineSendNothingOnTheLine) {
    startOnlineWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    const size_t Before = Controller->commands().size();
    const struct {
        std::vector<std::string> Item; // in File > Mixdown
        std::string SaveTitle;
        fs::path File;
        const char* OptionsTitle; // the dialog after the file name, if any
    } Mixdowns[] = {
        {{"Return"}, show::LLStr(116), Home / "mixdown.wav", nullptr},          // the whole show
        {{"Up", "Return"}, "Save AVI File", Home / "mixdown.avi", "Compression Options"}, // the last item
    };
    for (const auto& M : Mixdowns) {
        SCOPED_TRACE(M.File.filename().string());
        ASSERT_TRUE(untilDone([&] { return Kaleon->ChooseMenuItem(0, 14); }, shortPause));
        ASSERT_TRUE(pressKeys(Desktop->Display(), M.Item));
        const std::optional<XWindow> Dialog = WaitForFocusedWindow(Desktop->Display(), M.SaveTitle);
        ASSERT_TRUE(Dialog) << "no save dialog";
        ASSERT_TRUE(pressKeys(Desktop->Display(), *Dialog, {"ctrl+a"}));
        ASSERT_TRUE(typeText(Desktop->Display(), M.File.string()));
        ASSERT_TRUE(pressKeys(Desktop->Display(), *Dialog, {"Return"}));
        if (M.OptionsTitle) {
            const std::optional<XWindow> Options = WaitForFocusedWindow(Desktop->Display(), M.OptionsTitle);
            ASSERT_TRUE(Options) << "no options dialog";
            ASSERT_TRUE(pressKeys(Desktop->Display(), *Options, {"Return"}));
        }
        ASSERT_TRUE(untilDone([&] { return wholeRiff(M.File); }, shortPause)) << "the mixdown made no file";
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "online after the mixdown"));
    }
    clickSync();
    ASSERT_TRUE(waitUntilShown(TLinkShown::Offline, false, "SYNC off"));
    ASSERT_TRUE(untilDone([&] { return !Controller->state().online; }, shortPause));
    const std::vector<SimulatedCommand> Got = Controller->commands();
    std::vector<std::string> After;
    for (size_t i = Before; i < Got.size(); ++i)
        After.push_back(Got[i].text);
    EXPECT_EQ(After, std::vector<std::string>{"Q"}) << ListedCommands(Got);
}

} // namespace
