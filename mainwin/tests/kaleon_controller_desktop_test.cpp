// The show program with a dissolve controller of its own on the serial line,
// as a user meets it: `kaleon` on a private X server with a window manager,
// on the virtual sound device, COM1 mapped to a pseudo-terminal whose far
// end answers as a controller that keeps its own clock from run to run (a
// tick every 50 ms, its time every second). In cue-signal mode 0 the show is
// the master: whatever the link and the controller's clock do, the state
// the controller has received is the show's state at the play position.
//
// Every test reads from the commands the controller received that each run
// of the show sent a whole state of the moment the show was at, then every
// command of the show from there, in order, each once, at its time within
// the line's pacing, and on to the end of the show (or the stop). The tests
// wait for what the program shows (the SYNC button down, the feed's state
// beside it), never for a fixed time.

#include "mainwin/main_model.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "control/controller_events.h"
#include "control/show_file.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/followed_show.h"
#include "control/testing/pseudo_terminal.h"
#include "control/testing/windowless_show_document.h"
#include "show/aux_cue.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/settings.h"

#include "platform/ini_file.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;
using control::testing::ControllerSimulator;
using control::testing::ListedCommands;
using control::testing::PseudoTerminal;
using control::testing::SimulatedCommand;
using control::testing::TFollowedRun;

/// Dissolves between projectors A and B a second apart (seven unless
/// said), each on a slot and at a level of its own, relays switching every
/// 700 ms, and a cue of projector C that waits at its start: playing ends
/// there, half a second after the last dissolve.
struct TFollowShow {
    fs::path File;
    control::TKlx3List Events;
    int32_t StopMs = 0;
    /// The commands due up to here come in a run that plays to its end.
    int32_t DueUntilMs() const { return StopMs - 500; }
};

TFollowShow writeFollowShow(const fs::path& Folder, int32_t Dissolves = 7) {
    fs::create_directories(Folder);
    TFollowShow Show;
    Show.File = Folder / "dissolves.kl5";
    Show.StopMs = 1000 * Dissolves + 500;
    const show::TSettings Settings0 = show::Settings;
    control::testing::TWindowlessShowDocument Doc;
    const auto cue = [&](int32_t Projector, int32_t Slot, int32_t Start, int32_t End) -> show::TCue {
        auto Dia = std::make_shared<show::TDia>();
        Doc.SlideStore.SetDia(Projector, Slot, Dia);
        show::TCue Cue;
        Cue.SetTimes(Start, Start + 500, End, End - 500);
        Cue.Dia = Dia;
        return Cue;
    };
    for (int32_t i = 0; i < Dissolves; ++i) {
        const int32_t Start = 500 + 1000 * i;
        show::TCue Cue = cue(i % 2, i + 1, Start, Start + 1500);
        Cue.Brightness = int16_t(950 - 100 * (i / 2));
        if (!Doc.Arranger.SlideLane(i % 2).AddCue(Cue))
            throw std::runtime_error("a cue did not fit its lane");
    }
    show::TCue Stop = cue(2, 1, Show.StopMs, Show.StopMs + 1500);
    Stop.WaitUp = true;
    if (!Doc.Arranger.SlideLane(2).AddCue(Stop))
        throw std::runtime_error("the stop cue did not fit its lane");
    for (int32_t j = 0; j < Dissolves * 10 / 7; ++j) {
        show::TAuxCue Relays;
        Relays.SetTime(300 + 700 * j);
        Relays.RelayMask = 1 << (j % 3);
        Relays.RelayOn = (j / 3) % 2 == 0;
        Doc.Arranger.AuxLane(0).AddCue(Relays);
    }
    control::WriteShowFile(Doc, Show.File, true);
    show::Settings.CueSignalMode = 0;
    show::Settings.TcBit16 = false;
    show::Settings.ComPort = 0;
    show::Settings.IgnoreStop = false;
    show::WriteOptionsToCfg(Show.File);
    show::Settings = Settings0;
    // The arranger shows the first ten seconds, so a click on its ruler
    // names a moment of the show.
    platform::IniFile Cfg(show::CfgFileName(Show.File));
    Cfg.writeInteger("Arranger", "SliderMin", 0);
    Cfg.writeInteger("Arranger", "SliderMax", 10000);
    Cfg.writeInteger("Arranger", "Locator", 0);
    Cfg.updateFile();

    Doc.Arranger.BuildAllLists();
    std::array<const show::TCueList*, 16> Lists{};
    for (size_t P = 0; P < 16; ++P)
        Lists[P] = &Doc.Arranger.ProjectorCueLists()[P];
    Show.Events = control::TKlx3List(Lists, Doc.Arranger.AuxList(), &Doc.Arranger.ShowMarkers);
    return Show;
}

/// COM1 of the program started with KALEON_HOME Home is the line's far end.
void mapCom1(const fs::path& Home, const PseudoTerminal& Line) {
    fs::create_directories(Home / "config");
    platform::IniFile Ini(Home / "config" / "serial.ini");
    Ini.writeString("Ports", "COM1", Line.slavePath());
    Ini.updateFile();
}

bool red(uint32_t Rgb) {
    const uint32_t R = Rgb >> 16 & 0xFF, G = Rgb >> 8 & 0xFF, B = Rgb & 0xFF;
    return R >= 160 && G <= 100 && B <= 100;
}

bool green(uint32_t Rgb) {
    const uint32_t R = Rgb >> 16 & 0xFF, G = Rgb >> 8 & 0xFF, B = Rgb & 0xFF;
    return G >= 90 && R <= 80 && B <= 80;
}

/// The SYNC panel of the main window: the button and the feed state below
/// it stand right before the time display, the first wide black field of
/// the tool bar.
struct TSyncPanel {
    int32_t Left = 0, Right = 0, ButtonY = 0;
};
std::optional<TSyncPanel> findSyncPanel(const WindowPixels& Main) {
    std::optional<TSyncPanel> Found;
    for (int32_t Y = 0; Y < Main.height; ++Y)
        for (int32_t X = 200, Run = 0; X < Main.width; ++X) {
            Run = Main.at(X, Y) == 0x000000 ? Run + 1 : 0;
            if (Run == 60) {
                const int32_t Left = X - 59;
                if (!Found || Left < Found->Right)
                    Found = TSyncPanel{Left - 60, Left, Y - 2};
                break;
            }
        }
    return Found;
}

/// What the feed state beside the SYNC button shows: nothing, "online"
/// (green: the controllers follow) or a failure (red: "port closed").
enum class TFeedShown { Nothing, Following, Failed };
TFeedShown feedShown(const WindowPixels& Main, const TSyncPanel& Sync) {
    int32_t Red = 0, Green = 0;
    for (int32_t Y = 0; Y < Main.height; ++Y)
        for (int32_t X = Sync.Left; X < Sync.Right; ++X) {
            Red += red(Main.at(X, Y)) ? 1 : 0;
            Green += green(Main.at(X, Y)) ? 1 : 0;
        }
    return Red >= 3 ? TFeedShown::Failed : Green >= 3 ? TFeedShown::Following : TFeedShown::Nothing;
}

/// Whether the SYNC button is drawn down: the top edge of a raised button
/// is white highlight, that of a sunken one shadow.
bool syncDown(const WindowPixels& Main, const TSyncPanel& Sync) {
    for (int32_t Y = std::max(0, Sync.ButtonY - 30); Y < std::min(Main.height, Sync.ButtonY + 30); ++Y) {
        int32_t White = 0, Dark = 0;
        for (int32_t X = Sync.Right - 40; X < Sync.Right - 15; ++X) {
            const uint32_t Rgb = Main.at(X, Y);
            White += Rgb == 0xFFFFFF ? 1 : 0;
            Dark += (Rgb & 0xFF) <= 0x80 && (Rgb >> 8 & 0xFF) <= 0x80 && (Rgb >> 16) <= 0x80 ? 1 : 0;
        }
        if (White >= 20 || Dark >= 20)
            return Dark >= 20;
    }
    return false;
}

/// The window as a picture file, for a failure's message.
std::string savedPicture(const std::optional<WindowPixels>& Shown, const fs::path& File) {
    if (!Shown)
        return "(no picture)";
    std::FILE* Out = std::fopen(File.c_str(), "wb");
    if (!Out)
        return "(not saved)";
    std::fprintf(Out, "P6 %d %d 255\n", Shown->width, Shown->height);
    std::fwrite(Shown->rgb.data(), 1, Shown->rgb.size(), Out);
    std::fclose(Out);
    return File.string();
}

/// Whether the controller window shows projector indicators side by side
/// at 0, 72 and 144, each with a letter of its own, and nothing beside them.
bool showsProjectorsABC(const WindowPixels& Shown) {
    constexpr int32_t W = 72, H = 36;
    if (Shown.width < 4 * W || Shown.height < H)
        return false;
    const uint32_t Background = Shown.at(Shown.width - 1, Shown.height - 1);
    const auto ink = [&](int32_t Left) {
        int32_t N = 0;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = Left; X < Left + W; ++X)
                N += Shown.at(X, Y) != Background ? 1 : 0;
        return N;
    };
    const auto differ = [&](int32_t A, int32_t B) {
        int32_t N = 0;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                N += Shown.at(A + X, Y) != Shown.at(B + X, Y) ? 1 : 0;
        return N;
    };
    return ink(0) > W * H / 3 && ink(W) > W * H / 3 && ink(2 * W) > W * H / 3 && ink(3 * W) == 0 &&
           differ(0, W) > 5 && differ(W, 2 * W) > 5 && differ(0, 2 * W) > 5;
}

/// How far from its time (beyond the line's pacing) a command may come:
/// eight of these tests at once, under the sanitizers, keep the simulated
/// controller from reading the moment a byte arrives. The faults they
/// catch are seconds off, or commands missing or twice.
constexpr int32_t EarlyMs = 500;
constexpr int32_t LateMs = 1000;

/// The arranger's columns beside its time ruler, and the strips above it
/// (the scroll bar, the locator strip) and the ruler's middle.
constexpr int32_t ArrangerLeftColumn = 115;
constexpr int32_t ArrangerRightColumn = 40;
constexpr int32_t RulerMiddleY = 17 + 16 + 14;

/// The show on a desktop with the program and a controller on COM1.
class KaleonWithAController : public ManagedDesktopTest {
protected:
    void SetUp() override {
        ManagedDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Show = writeFollowShow(Home / "show");
        KaleonHome = Home / "kaleon";
        plugInAController();
    }

    /// A controller on a new line, COM1 mapped to it. A line pulled out
    /// stays held until the test ends: freed, its device could come back
    /// as another test's line, which the program looking for its
    /// controller would then find.
    void plugInAController() {
        auto NewLine = std::make_unique<PseudoTerminal>();
        auto NewController = std::make_unique<ControllerSimulator>(*NewLine);
        mapCom1(KaleonHome, *NewLine);
        Unplugged.push_back(std::move(Controller)); // before its line
        Unplugged.push_back(std::move(Line));
        Line = std::move(NewLine);
        Controller = std::move(NewController);
    }

    /// The program started on the show, its windows placed, the SYNC
    /// button found.
    void startProgram() {
        Kaleon.emplace(KALEON_PROGRAM_FILE, Desktop->Display(), KaleonHome,
                       std::vector<std::string>{Show.File.string()});
        ASSERT_TRUE(Kaleon->Started());
        ASSERT_TRUE(Kaleon->WaitForWindow(Show.File.filename().string(), WaitCapMs)) << Kaleon->LogText();
        ASSERT_TRUE(Kaleon->WaitForMainWindow(WaitCapMs)) << Kaleon->LogText();
        // A click while the windows still find their places may land beside
        // the button.
        ASSERT_TRUE(Kaleon->WaitForPlacedWindows(Show.File.filename().string())) << Kaleon->LogText();
        std::optional<WindowPixels> Shown;
        ASSERT_TRUE(untilDone([&] { return (Shown = grabMain()) && (Sync = findSyncPanel(*Shown)); },
                              shortPause))
            << "no SYNC button beside the time display";
    }

    std::optional<WindowPixels> grabMain() {
        Main = Kaleon->WaitForMainWindow(WaitCapMs);
        return Main ? grabWindow(Desktop->Display(), *Main) : std::nullopt;
    }
    /// Whether the main window shows the feed so and the SYNC button down
    /// (or up).
    bool shown(TFeedShown Feed, bool SyncDown) {
        const std::optional<WindowPixels> Shown = grabMain();
        return Shown && feedShown(*Shown, *Sync) == Feed && syncDown(*Shown, *Sync) == SyncDown;
    }
    /// Waits until the main window shows so; false (with the window saved
    /// for the message) when it never does.
    ::testing::AssertionResult waitUntilShown(TFeedShown Feed, bool SyncDown, const std::string& What) {
        if (untilDone([&] { return shown(Feed, SyncDown); }, shortPause))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << What << " is not shown: " << savedPicture(grabMain(), Home / "shown.ppm") << "\n"
               << ListedCommands(Controller->commands());
    }

    void clickSync() {
        ASSERT_TRUE(Main);
        ASSERT_TRUE(clickAt(Desktop->Display(), Main->left + (Sync->Left + Sync->Right) / 2,
                            Main->top + Sync->ButtonY));
    }
    void pressSpace() { ASSERT_TRUE(pressKeys(Desktop->Display(), *Main, {"space"})); }
    /// SYNC: the link goes online and the controller has answered.
    void goOnline() {
        clickSync();
        ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the SYNC button down"));
        ASSERT_TRUE(Controller->state().online);
    }
    /// The controller's clock standing at ClockMs, the program started and
    /// SYNC pressed: the link is online.
    void startOnlineWithTheClockAt(int32_t ClockMs) {
        Controller->startClock(ClockMs, false);
        startProgram();
        if (HasFatalFailure())
            return;
        goOnline();
    }
    /// Online with the controller's clock standing at ClockMs, then Space,
    /// and the clock runs as the show starts: the feed follows.
    void startFollowingWithTheClockAt(int32_t ClockMs) {
        startOnlineWithTheClockAt(ClockMs);
        if (HasFatalFailure())
            return;
        pressSpace();
        Controller->setClockRunning(true);
        ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller following"));
    }
    /// Plays from the locator until the show ends at its stop cue.
    void playToTheEnd() {
        pressSpace();
        ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller following"));
        ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
    }
    /// A click on the arranger's time ruler at Ms of the show.
    void clickRulerAt(int32_t Ms) {
        const std::optional<XWindow> Arranger =
            Kaleon->WaitForWindow(Show.File.filename().string(), WaitCapMs);
        ASSERT_TRUE(Arranger);
        const int32_t Left = Arranger->left + ArrangerLeftColumn;
        const int32_t Width = Arranger->width - ArrangerLeftColumn - ArrangerRightColumn;
        ASSERT_TRUE(clickAt(Desktop->Display(), Left + Width * Ms / 10000, Arranger->top + RulerMiddleY));
    }
    /// Waits until the controller has received a tray move or fade of the
    /// show due at Ms or later (the show has come that far).
    void waitUntilTheShowReached(int32_t Ms) {
        std::map<std::string, int32_t> Moments;
        control::TKlx3List List = Show.Events;
        for (int32_t i = 0; i < List.Count(); ++i) {
            const uint8_t Kind = List.GetEvent(i).Kind;
            const std::string Text = List.BuildCommand(i);
            if (Kind == control::ekPosition || Kind == control::ekLevel)
                Moments[Text] = List.GetEvent(i).Time * 50;
        }
        ASSERT_TRUE(untilDone(
            [&] {
                for (const SimulatedCommand& C : Controller->commands())
                    if (const auto Found = Moments.find(C.text); Found != Moments.end() && Found->second >= Ms)
                        return true;
                return false;
            },
            shortPause))
            << "the show never reached " << Ms << " ms\n"
            << ListedCommands(Controller->commands());
    }

    /// What is wrong with the runs of the show the controller received:
    /// Stopped says, run by run, whether it was stopped before the show's
    /// end (else it played to the end). Empty when nothing is.
    std::string wrongRuns(const std::vector<SimulatedCommand>& Commands, const std::vector<bool>& Stopped) {
        const std::vector<TFollowedRun> Runs = control::testing::FollowedRuns(Commands, Show.Events, Show.DueUntilMs(), EarlyMs, LateMs);
        std::string Wrong;
        if (Runs.size() != Stopped.size())
            Wrong += std::to_string(Runs.size()) + " runs of the show came where " +
                     std::to_string(Stopped.size()) + " were played; ";
        for (size_t r = 0; r < std::min(Runs.size(), Stopped.size()); ++r)
            Wrong += wrongRun(Runs[r], Stopped[r], "run " + std::to_string(r + 1), Show.DueUntilMs());
        const control::testing::SimulatedControllerState S = Controller->state();
        if (S.rejectedCommands + S.overlongCommands > 0)
            Wrong += std::to_string(S.rejectedCommands + S.overlongCommands) +
                     " malformed commands came (one cut short?); ";
        return Wrong.empty() ? Wrong : Wrong + "\n" + ListedCommands(Commands);
    }
    /// A run that played to the end followed the show up to DueUntilMs;
    /// one that was stopped, up to its stop.
    static std::string wrongRun(const TFollowedRun& Run, bool Stopped, const std::string& Name,
                                int32_t DueUntilMs) {
        std::string Wrong;
        if (!Run.Wrong.empty())
            Wrong += Name + ": " + Run.Wrong;
        if (Run.FirstMissingMs)
            Wrong += Name + ": the command of " + std::to_string(*Run.FirstMissingMs) + " ms never came; ";
        else if (!Stopped && Run.FirstNotFollowedMs && *Run.FirstNotFollowedMs <= DueUntilMs)
            Wrong += Name + ": the show was not followed from " + std::to_string(*Run.FirstNotFollowedMs) +
                     " ms on; ";
        if (Stopped && !Run.StoppedAtMs)
            Wrong += Name + ": no stop; ";
        return Wrong;
    }

    TFollowShow Show;
    fs::path KaleonHome;
    std::unique_ptr<PseudoTerminal> Line;
    std::unique_ptr<ControllerSimulator> Controller;
    std::vector<std::shared_ptr<void>> Unplugged;
    std::optional<TKaleonSession> Kaleon;
    std::optional<XWindow> Main;
    std::optional<TSyncPanel> Sync;
};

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
    Controller->startClock(0, false);
    startProgram();
    if (HasFatalFailure())
        return;
    clickSync();
    ASSERT_TRUE(pressKeys(Desktop->Display(), {"space"})); // into the main window, clicked just now
    ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller following"));
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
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
    ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller following"));
    Controller->setClockRunning(true);
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false, false}), "");
}

// The controller stands with the time of a run long ago (83.4 s) and its
// clock starts to run as the show starts.
TEST_F(KaleonWithAController, AControllerStandingWithAStaleTimeRunsAsTheShowStarts) {
    startFollowingWithTheClockAt(83400);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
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
    ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller following"));
    waitUntilTheShowReached(3500);
    if (HasFatalFailure())
        return;
    pressSpace();
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the stop"));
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
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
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
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the end of the show"));
    EXPECT_EQ(wrongRuns(Controller->commands(), {false}), "");
}

// The cable is pulled while the show plays: the program says so beside
// the show (a notice, red "port closed", the SYNC button up) and the show
// plays on; plugged in again, the controller is found, gets the state of
// the play position and follows. The notice takes no keys: Space stops the
// show with it open.
TEST_F(KaleonWithAController, ACablePulledAndPluggedBackMidShow) {
    // A long show: however long a busy machine takes to see the loss, the
    // show still plays when the controller is back.
    Show = writeFollowShow(Home / "longer", 40);
    startFollowingWithTheClockAt(0);
    if (HasFatalFailure())
        return;
    waitUntilTheShowReached(500);
    if (HasFatalFailure())
        return;
    Controller->unplug();
    const std::vector<SimulatedCommand> BeforeTheCable = Controller->commands();
    ASSERT_TRUE(untilDone([&] { return !findWindows(Desktop->Display(), mainwin::NoticeTitle).empty(); },
                          shortPause))
        << "no notice of the lost line";
    ASSERT_TRUE(waitUntilShown(TFeedShown::Failed, false, "the lost line beside SYNC"));

    plugInAController();
    Controller->startClock(0, true);
    ASSERT_TRUE(waitUntilShown(TFeedShown::Following, true, "the controller found again"));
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
    ASSERT_FALSE(findWindows(Desktop->Display(), mainwin::NoticeTitle).empty()) << "the notice closed";
    ASSERT_TRUE(pressKeys(Desktop->Display(), {"space"}));
    ASSERT_TRUE(waitUntilShown(TFeedShown::Nothing, true, "the stop"));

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
