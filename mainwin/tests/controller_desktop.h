#pragma once
// The show program with a dissolve controller of its own on the serial line,
// as a user meets it, for the desktop tests of the controller: `kaleon` on a
// private X server with a window manager, on the virtual sound device, COM1
// mapped to a name that leads to a pseudo-terminal whose far end answers as
// a controller that keeps its own clock from run to run (a tick every 50 ms,
// its time every second). The name can be taken away and brought back with
// another controller behind it, as a device node goes and comes back when
// a controller is unplugged and plugged in again.
//
// The tests read what the program shows: the status under SYNC by its
// colour, the SYNC and start buttons drawn down or up, the notice and
// message boxes as windows; and the commands the controller received.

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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mainwin::testing::controller_desktop {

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

inline TFollowShow writeFollowShow(const fs::path& Folder, int32_t Dissolves = 7) {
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

/// COM1 of the program started with KALEON_HOME Home is Path (a name the
/// test points at a line, takes away and brings back).
inline void mapCom1(const fs::path& Home, const fs::path& Path) {
    fs::create_directories(Home / "config");
    platform::IniFile Ini(Home / "config" / "serial.ini");
    Ini.writeString("Ports", "COM1", Path.string());
    Ini.updateFile();
}

inline bool red(uint32_t Rgb) {
    const uint32_t R = Rgb >> 16 & 0xFF, G = Rgb >> 8 & 0xFF, B = Rgb & 0xFF;
    return R >= 160 && G <= 100 && B <= 100;
}

inline bool green(uint32_t Rgb) {
    const uint32_t R = Rgb >> 16 & 0xFF, G = Rgb >> 8 & 0xFF, B = Rgb & 0xFF;
    return G >= 90 && R <= 80 && B <= 80;
}

/// The SYNC panel of the main window: the button and the status below it
/// stand right before the time display, the first wide black field of the
/// tool bar; Left and Right bound the panel, ButtonY is about the
/// button's top.
struct TSyncPanel {
    int32_t Left = 0, Right = 0, ButtonY = 0;
};
inline std::optional<TSyncPanel> findSyncPanel(const WindowPixels& Main) {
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

inline bool edgeLight(uint32_t Rgb) { return Rgb == 0xFFFFFF; }
inline bool edgeDark(uint32_t Rgb) {
    return (Rgb & 0xFF) <= 0x80 && (Rgb >> 8 & 0xFF) <= 0x80 && (Rgb >> 16) <= 0x80;
}

/// The top edge of a button over X0..X1 near Y: its row, and whether it is
/// drawn down (the top edge of a raised button is white highlight, that of
/// a sunken one shadow).
struct TButtonEdge {
    int32_t Y = 0;
    bool Down = false;
};
inline std::optional<TButtonEdge> buttonEdge(const WindowPixels& Main, int32_t X0, int32_t X1, int32_t Y0,
                                             int32_t Y1) {
    for (int32_t Y = std::max(0, Y0); Y < std::min(Main.height, Y1); ++Y) {
        int32_t White = 0, Dark = 0;
        for (int32_t X = std::max(0, X0); X < std::min(Main.width, X1); ++X) {
            White += edgeLight(Main.at(X, Y)) ? 1 : 0;
            Dark += edgeDark(Main.at(X, Y)) ? 1 : 0;
        }
        const int32_t Need = (X1 - X0) * 4 / 5;
        if (White >= Need || Dark >= Need)
            return TButtonEdge{Y, Dark >= Need};
    }
    return std::nullopt;
}

/// The SYNC button's top edge.
inline std::optional<TButtonEdge> syncEdge(const WindowPixels& Main, const TSyncPanel& Sync) {
    return buttonEdge(Main, Sync.Right - 40, Sync.Right - 15, Sync.ButtonY - 30, Sync.ButtonY + 30);
}

/// Whether the SYNC button is drawn down.
inline bool syncDown(const WindowPixels& Main, const TSyncPanel& Sync) {
    const std::optional<TButtonEdge> Edge = syncEdge(Main, Sync);
    return Edge && Edge->Down;
}

/// The SYNC button's left edge: where its top edge ends going left.
inline int32_t syncButtonLeft(const WindowPixels& Main, const TSyncPanel& Sync, const TButtonEdge& Edge) {
    int32_t X = Sync.Right - 20;
    const auto same = [&](uint32_t Rgb) { return Edge.Down ? edgeDark(Rgb) : edgeLight(Rgb); };
    while (X > 0 && same(Main.at(X - 1, Edge.Y)))
        --X;
    return X;
}

/// Whether the start button (two buttons of 36 pixels and their gaps left
/// of the record button, which stands left of SYNC) is drawn down: the
/// show plays.
inline std::optional<bool> startDown(const WindowPixels& Main, const TSyncPanel& Sync) {
    const std::optional<TButtonEdge> Edge = syncEdge(Main, Sync);
    if (!Edge)
        return std::nullopt;
    const int32_t SyncLeft = syncButtonLeft(Main, Sync, *Edge);
    const int32_t StartRight = SyncLeft - 2 * 37;
    const std::optional<TButtonEdge> Start =
        buttonEdge(Main, StartRight - 30, StartRight - 8, Edge->Y - 4, Edge->Y + 5);
    if (!Start)
        return std::nullopt;
    return Start->Down;
}

/// What the status under SYNC shows, by its colour: nothing (a cue-signal
/// mode), "offline" (grey), calling (blue), "online" (green), "silent"
/// (orange), or the line not carrying (red: "port closed", "no answer",
/// "line stalled").
enum class TLinkShown { Nothing, Offline, Calling, Online, Silent, Failed };
inline const char* NameOf(TLinkShown Shown) {
    switch (Shown) {
    case TLinkShown::Nothing: return "nothing";
    case TLinkShown::Offline: return "offline";
    case TLinkShown::Calling: return "calling";
    case TLinkShown::Online: return "online";
    case TLinkShown::Silent: return "silent";
    case TLinkShown::Failed: return "failed";
    }
    return "";
}
inline std::optional<TLinkShown> linkShown(const WindowPixels& Main, const TSyncPanel& Sync) {
    const std::optional<TButtonEdge> Edge = syncEdge(Main, Sync);
    if (!Edge)
        return std::nullopt;
    const int32_t Left = syncButtonLeft(Main, Sync, *Edge);
    // The status: the rows below the button (24 pixels high).
    std::array<int32_t, 6> Count{};
    for (int32_t Y = Edge->Y + 24; Y < std::min(Main.height, Edge->Y + 40); ++Y)
        for (int32_t X = Left; X < Left + 48 && X < Main.width; ++X) {
            const uint32_t Rgb = Main.at(X, Y);
            const int32_t R = Rgb >> 16 & 0xFF, G = Rgb >> 8 & 0xFF, B = Rgb & 0xFF;
            // By the hue that dominates: small text is mostly blended
            // with the panel's grey.
            if (R - std::max(G, B) >= 100 && G <= 0x70)
                ++Count[size_t(TLinkShown::Failed)];
            else if (R >= 170 && G >= 70 && G <= 170 && R - B >= 120 && G - B >= 40)
                ++Count[size_t(TLinkShown::Silent)];
            else if (G - std::max(R, B) >= 50)
                ++Count[size_t(TLinkShown::Online)];
            else if (B - std::max(R, G) >= 70)
                ++Count[size_t(TLinkShown::Calling)];
            else if (std::abs(R - G) <= 10 && std::abs(G - B) <= 10 && R >= 0x40 && R <= 0x98)
                ++Count[size_t(TLinkShown::Offline)];
        }
    const auto Most = std::max_element(Count.begin() + 1, Count.end());
    return *Most >= 3 ? TLinkShown(Most - Count.begin()) : TLinkShown::Nothing;
}

/// The window as a picture file, for a failure's message.
inline std::string savedPicture(const std::optional<WindowPixels>& Shown, const fs::path& File) {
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
inline bool showsProjectorsABC(const WindowPixels& Shown) {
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
inline constexpr int32_t EarlyMs = 500;
inline constexpr int32_t LateMs = 1000;

/// The arranger's columns beside its time ruler, and the strips above it
/// (the scroll bar, the locator strip) and the ruler's middle.
inline constexpr int32_t ArrangerLeftColumn = 115;
inline constexpr int32_t ArrangerRightColumn = 40;
inline constexpr int32_t RulerMiddleY = 17 + 16 + 14;

/// The show on a desktop with the program and a controller on COM1.
class ControllerDesktopTest : public ManagedDesktopTest {
protected:
    void SetUp() override {
        ManagedDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Show = writeFollowShow(Home / "show");
        KaleonHome = Home / "kaleon";
        plugInAController();
    }

    /// A controller on a new line behind the name COM1 is mapped to (a
    /// link to the line's device, as a device node comes back under its
    /// name when a controller is plugged in). A line pulled out stays held
    /// until the test ends: freed, its device could come back as another
    /// test's line.
    void plugInAController() {
        auto NewLine = std::make_unique<PseudoTerminal>();
        auto NewController = std::make_unique<ControllerSimulator>(*NewLine);
        std::error_code Ec;
        fs::create_directories(KaleonHome);
        fs::remove(LinePath(), Ec);
        fs::create_symlink(NewLine->slavePath(), LinePath());
        mapCom1(KaleonHome, LinePath());
        Unplugged.push_back(std::move(Controller)); // before its line
        Unplugged.push_back(std::move(Line));
        Line = std::move(NewLine);
        Controller = std::move(NewController);
    }
    /// The controller is taken away: its line hangs up and its name goes.
    void takeAwayTheController() {
        Controller->unplug();
        std::error_code Ec;
        fs::remove(LinePath(), Ec);
    }
    fs::path LinePath() const { return KaleonHome / "controller-line"; }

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
    /// Whether the main window shows the link so (the status under SYNC,
    /// the SYNC button down while the link is not offline) and the show
    /// playing or standing (the start button), when said.
    bool shown(TLinkShown Link, std::optional<bool> Playing) {
        const std::optional<WindowPixels> Shown = grabMain();
        if (!Shown)
            return false;
        const std::optional<TLinkShown> Status = linkShown(*Shown, *Sync);
        const std::optional<bool> Plays = startDown(*Shown, *Sync);
        const bool Wanted = Link != TLinkShown::Offline && Link != TLinkShown::Nothing;
        return Status == Link && syncDown(*Shown, *Sync) == Wanted && (!Playing || Plays == Playing);
    }
    /// Waits until the main window shows so; false (with the window saved
    /// for the message) when it never does.
    ::testing::AssertionResult waitUntilShown(TLinkShown Link, std::optional<bool> Playing, const std::string& What) {
        if (untilDone([&] { return shown(Link, Playing); }, shortPause))
            return ::testing::AssertionSuccess();
        const std::optional<WindowPixels> Shown = grabMain();
        const std::optional<TLinkShown> Status = Shown ? linkShown(*Shown, *Sync) : std::nullopt;
        const std::optional<bool> Plays = Shown ? startDown(*Shown, *Sync) : std::nullopt;
        return ::testing::AssertionFailure()
               << What << " is not shown (" << NameOf(Link) << "): the status shows "
               << (Status ? NameOf(*Status) : "no status") << ", the show "
               << (!Plays ? "(no start button)" : *Plays ? "plays" : "stands") << "; "
               << savedPicture(Shown, Home / "shown.ppm") << "\n"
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
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the controller online"));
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
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
    }
    /// The controller's clock standing at 0, the program started, SYNC
    /// clicked and Space pressed at once (into the main window, clicked
    /// just now): the show starts while the link waits for the answer.
    void syncAndSpaceAtOnce() {
        Controller->startClock(0, false);
        startProgram();
        if (HasFatalFailure())
            return;
        clickSync();
        ASSERT_TRUE(pressKeys(Desktop->Display(), {"space"}));
    }
    /// A show of 40 dissolves: whatever a busy machine takes to see a loss
    /// or a silence, the show still plays when the controller is back.
    void useALongShow() { Show = writeFollowShow(Home / "longer", 40); }
    /// The long show followed online from its start until the controller
    /// has had its commands up to Ms.
    void followALongShowTo(int32_t Ms) {
        useALongShow();
        startFollowingWithTheClockAt(0);
        if (HasFatalFailure())
            return;
        waitUntilTheShowReached(Ms);
    }
    /// Plays from the locator until the show ends at its stop cue.
    void playToTheEnd() {
        pressSpace();
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, true, "the controller following"));
        ASSERT_TRUE(waitUntilShown(TLinkShown::Online, false, "the end of the show"));
    }
    /// Whether the notice of the controller line is open.
    bool noticeOpen() { return !findWindows(Desktop->Display(), mainwin::NoticeTitle).empty(); }
    ::testing::AssertionResult waitForNotice(bool Open) {
        if (untilDone([&] { return noticeOpen() == Open; }, shortPause))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the notice is " << (Open ? "not open" : "still open");
    }
    /// What the notice covers that it must not (another window's title bar,
    /// the main window's bars), once the program has placed it; empty when
    /// nothing does.
    std::string coveredByTheNotice() {
        std::vector<std::string> Titles = ToolWindowTitles;
        Titles.push_back(Show.File.filename().string());
        const auto covered = [&] {
            std::string Text;
            for (const XWindow& Notice : findWindows(Desktop->Display(), mainwin::NoticeTitle)) {
                const std::optional<XWindow> Over = frameOf(Desktop->Display(), Notice);
                if (!Over)
                    return std::string("the notice has no frame");
                for (const std::string& Title : Titles)
                    for (const XWindow& W : findWindows(Desktop->Display(), Title))
                        if (const std::optional<XWindow> Frame = frameOf(Desktop->Display(), W);
                            Frame && W.title.find(mainwin::NoticeTitle) == std::string::npos) {
                            XWindow Strip = *Frame;
                            Strip.height = W.top - Frame->top;
                            if (overlaps(*Over, Strip))
                                Text += placeText(*Over) + " covers the title bar of " + placeText(*Frame) + "; ";
                        }
                if (const std::optional<XWindow> Bars = Main ? frameOf(Desktop->Display(), *Main) : std::nullopt;
                    Bars && overlaps(*Over, *Bars))
                    Text += placeText(*Over) + " covers the main window's bars; ";
            }
            return Text;
        };
        std::string Text;
        // The window manager places a new window first; the program moves
        // it to its place once it is framed.
        untilDone([&] { return (Text = covered()).empty(); }, shortPause);
        return Text;
    }
    /// No message box or question stands over the show.
    bool noModalWindow() { return !MessageBoxShown(Desktop->Display()); }
    /// How often the controller received the command.
    int32_t received(const std::string& Text) {
        int32_t N = 0;
        for (const SimulatedCommand& C : Controller->commands())
            N += C.text == Text ? 1 : 0;
        return N;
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
    /// end (else it played to the end); nothing for a run cut short (the
    /// controller switched off), which is not judged. Empty when nothing is.
    std::string wrongRuns(const std::vector<SimulatedCommand>& Commands,
                          const std::vector<std::optional<bool>>& Stopped) {
        const std::vector<TFollowedRun> Runs = control::testing::FollowedRuns(Commands, Show.Events, Show.DueUntilMs(), EarlyMs, LateMs);
        std::string Wrong;
        if (Runs.size() != Stopped.size())
            Wrong += std::to_string(Runs.size()) + " runs of the show came where " +
                     std::to_string(Stopped.size()) + " were played; ";
        for (size_t r = 0; r < std::min(Runs.size(), Stopped.size()); ++r)
            if (Stopped[r])
                Wrong += wrongRun(Runs[r], *Stopped[r], "run " + std::to_string(r + 1), Show.DueUntilMs());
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


} // namespace mainwin::testing::controller_desktop
