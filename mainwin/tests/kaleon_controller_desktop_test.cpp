// The show program with a dissolve controller of its own on the serial line,
// as a user meets it: `kaleon` on a private X server with a window manager,
// on the virtual sound device, COM1 mapped to a pseudo-terminal whose far
// end answers as a controller (identification, run ticks, time code). The
// SYNC button takes the link online, Space plays a show of dissolves, and
// while it plays the controller's clock runs, jumps ahead and back, and
// noise comes down the line; then the cable is pulled, and the controller
// comes back on another line.
//
// From the commands that reached the controller: no state or command for an
// earlier moment comes after one for a later moment, and no dissolve or tray
// move comes twice. Beside the SYNC button, "port closed" shows (red) while
// the port is closed and only then. And a start without a project shows
// projectors A, B and C in the controller window.

#include "mainwin/main_model.h"
#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "control/controller_events.h"
#include "control/show_file.h"
#include "control/testing/controller_model.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/pseudo_terminal.h"
#include "control/testing/windowless_show_document.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/settings.h"

#include "platform/ini_file.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;
using control::testing::ControllerSimulator;
using control::testing::PseudoTerminal;
using control::testing::SimulatedCommand;

/// Ten cues of a second and a half, a second apart, on projectors A and B
/// in turn: each one dissolves into the next. Every cue has a slot and a
/// level of its own, so every tray move and every fade the controller gets
/// says which moment of the show it belongs to.
struct TDissolveShow {
    fs::path File;
    control::TKlx3List Events;
};

TDissolveShow writeDissolveShow(const fs::path& Folder) {
    fs::create_directories(Folder);
    TDissolveShow Show;
    Show.File = Folder / "dissolves.kl5";
    const show::TSettings Settings0 = show::Settings;
    control::testing::TWindowlessShowDocument Doc;
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t Projector = i % 2;
        auto Dia = std::make_shared<show::TDia>();
        Doc.SlideStore.SetDia(Projector, i + 1, Dia);
        show::TCue Cue;
        const int32_t Start = 1000 + 1000 * i;
        Cue.SetTimes(Start, Start + 500, Start + 1500, Start + 1000);
        Cue.Brightness = int16_t(950 - 100 * (i / 2));
        Cue.Dia = Dia;
        if (!Doc.Arranger.SlideLane(Projector).AddCue(Cue))
            throw std::runtime_error("a cue did not fit its lane");
    }
    control::WriteShowFile(Doc, Show.File, true);
    show::Settings.CueSignalMode = 0;
    show::Settings.TcBit16 = false;
    show::Settings.ComPort = 0;
    show::Settings.IgnoreStop = true;
    show::WriteOptionsToCfg(Show.File);
    show::Settings = Settings0;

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

/// Whether the feed state beside the SYNC button shows red: "port closed"
/// (or "line stalled").
bool feedStateRed(const WindowPixels& Main, const TSyncPanel& Sync) {
    int32_t Count = 0;
    for (int32_t Y = 0; Y < Main.height; ++Y)
        for (int32_t X = Sync.Left; X < Sync.Right; ++X)
            Count += red(Main.at(X, Y)) ? 1 : 0;
    return Count >= 3;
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

/// The moment (ms) each tray move and fade of the show belongs to, by its
/// command's text.
std::map<std::string, int32_t> momentsByCommand(control::TKlx3List List) {
    std::map<std::string, int32_t> Moments;
    for (int32_t i = 0; i < List.Count(); ++i) {
        const std::string Text = List.BuildCommand(i);
        const uint8_t Kind = List.GetEvent(i).Kind;
        if (Kind == control::ekPosition || Kind == control::ekLevel)
            Moments[Text] = List.GetEvent(i).Time * 50;
    }
    return Moments;
}

/// What the controller got from the state sent at the start of playback
/// on: a state (a run of "O" position lines) or a move or fade coming for
/// a moment before one already there, and a move or fade that came twice.
std::string wrongOrder(const std::vector<SimulatedCommand>& Commands,
                       const control::TKlx3List& Events) {
    const std::map<std::string, int32_t> Moments = momentsByCommand(Events);
    const int32_t LastTick = Events.Events().back().Time + 1;
    std::map<std::string, int> Seen;
    std::string Wrong;
    int32_t Latest = 0; // the latest moment the controller has had
    for (size_t i = 0; i < Commands.size(); ++i) {
        const std::string& Text = Commands[i].text;
        if (Text.size() == 4 && Text[0] == 'O') {
            std::array<int, 16> Positions{};
            for (;
                 i < Commands.size() && Commands[i].text.size() == 4 && Commands[i].text[0] == 'O';
                 ++i)
                Positions[size_t(std::stoi(Commands[i].text.substr(1, 1), nullptr, 16))] =
                    std::stoi(Commands[i].text.substr(2), nullptr, 16);
            --i;
            // The earliest moment from the latest one on whose trays the
            // state holds.
            std::optional<int32_t> Moment;
            for (int32_t Tick = Latest / 50; Tick <= LastTick && !Moment; ++Tick)
                if (control::testing::replayEvents(Events, Tick).Positions == Positions)
                    Moment = Tick * 50;
            if (!Moment)
                Wrong += "a state of trays from before " + std::to_string(Latest) +
                         " ms came after it; ";
            else
                Latest = *Moment;
            continue;
        }
        const auto Found = Moments.find(Text);
        if (Found == Moments.end())
            continue;
        if (++Seen[Text] > 1)
            Wrong += "\"" + Text + "\" came twice; ";
        if (Found->second < Latest)
            Wrong += "\"" + Text + "\" of " + std::to_string(Found->second) + " ms came after " +
                     std::to_string(Latest) + " ms; ";
        Latest = std::max(Latest, Found->second);
    }
    return Wrong;
}

/// The commands from the state that playback starts with on: the last run
/// of position lines before the first "HFFFF7".
std::vector<SimulatedCommand> fromPlaybackStart(const std::vector<SimulatedCommand>& Commands) {
    const auto State = std::find_if(Commands.begin(), Commands.end(),
                                    [](const SimulatedCommand& C) { return C.text == "HFFFF7"; });
    if (State == Commands.end())
        return {};
    auto From = State;
    while (From != Commands.begin() && !(From->text.size() == 4 && From->text[0] == 'O'))
        --From;
    while (From != Commands.begin() && std::prev(From)->text.size() == 4 &&
           std::prev(From)->text[0] == 'O')
        --From;
    return {From, Commands.end()};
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

using KaleonWithAController = ManagedDesktopTest;

TEST_F(KaleonWithAController, AShowPlaysOnThroughClockJumpsNoiseAndAHangUp) {
    XServer& X = Desktop->X;

    {
        SCOPED_TRACE("a first start without a project");
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "first", {});
        ASSERT_TRUE(Kaleon.Started());
        ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
        const std::optional<XWindow> Status =
            Kaleon.WaitForWindow(" KALEON  Controller", WaitCapMs);
        ASSERT_TRUE(Status) << "no controller window";
        EXPECT_TRUE(untilDone(
            [&] {
                const std::vector<XWindow> Found = findWindows(X.display(), " KALEON  Controller");
                std::optional<WindowPixels> Shown;
                return !Found.empty() && (Shown = grabWindow(X.display(), Found.front())) &&
                       showsProjectorsABC(*Shown);
            },
            shortPause))
            << "the controller window does not show projectors A, B and C";
    }

    const TDissolveShow Show = writeDissolveShow(Home / "show");
    ASSERT_GT(Show.Events.Count(), 20);
    const fs::path KaleonHome = Home / "kaleon";
    auto Line = std::make_unique<PseudoTerminal>();
    auto Controller = std::make_unique<ControllerSimulator>(*Line);
    mapCom1(KaleonHome, *Line);

    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), KaleonHome, {Show.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    ASSERT_TRUE(Kaleon.WaitForWindow(Show.File.filename().string(), WaitCapMs)) << Kaleon.LogText();
    std::optional<XWindow> Main = Kaleon.WaitForMainWindow(WaitCapMs);
    ASSERT_TRUE(Main) << Kaleon.LogText();
    std::optional<TSyncPanel> Sync;
    const auto grabMain = [&]() -> std::optional<WindowPixels> {
        Main = Kaleon.WaitForMainWindow(WaitCapMs);
        return Main ? grabWindow(X.display(), *Main) : std::nullopt;
    };
    const auto portClosedShown = [&] {
        const std::optional<WindowPixels> Shown = grabMain();
        return Shown && feedStateRed(*Shown, *Sync);
    };
    const auto clickSync = [&] {
        // The main window finds its place after the others: the panel is
        // looked for where the window stands now.
        std::optional<WindowPixels> Shown;
        ASSERT_TRUE(untilDone(
            [&] { return (Shown = grabMain()) && (Sync = findSyncPanel(*Shown)); }, shortPause))
            << "no SYNC button beside the time display";
        ASSERT_TRUE(clickAt(X.display(), Main->left + (Sync->Left + Sync->Right) / 2,
                            Main->top + Sync->ButtonY));
    };

    // A click while the windows still find their places may land beside
    // the button.
    ASSERT_TRUE(Kaleon.WaitForPlacedWindows(Show.File.filename().string())) << Kaleon.LogText();
    clickSync();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Controller->waitForState([](const auto& S) { return S.online; }, WaitCapMs))
        << "SYNC did not take the link online\n"
        << Kaleon.LogText();
    EXPECT_FALSE(portClosedShown()) << "a closed port shown while the link is online";

    ASSERT_TRUE(pressKeys(X.display(), *Main, {"space"}));
    ASSERT_TRUE(Controller->waitForState([](const auto& S) { return S.lampMask != 0; }, WaitCapMs))
        << "the show did not reach the controller";

    // The controller stood and now runs with the show: a run tick every
    // 50 ms. Its time code jumps 1.5 s ahead, later 4 s back, and noise
    // comes between.
    const auto Begin = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - Begin)
            .count();
    };
    int64_t ControllerMs = 0;
    bool JumpedAhead = false, JumpedBack = false, Noise = false;
    Controller->sendTick(false);
    while (since() < 8500) {
        Controller->sendTick(true);
        ControllerMs += 50;
        if (!JumpedAhead && since() >= 2000) {
            JumpedAhead = true;
            ControllerMs += 2500;
            Controller->sendTimeCode(ControllerMs);
        } else if (!JumpedBack && since() >= 4500) {
            JumpedBack = true;
            ControllerMs -= 5000;
            Controller->sendTimeCode(ControllerMs);
        } else if (!Noise && since() >= 6000) {
            Noise = true;
            static const char Bytes[] = ",.,,.G7x\rZ1\x82\r.,G\x93\r..\xff,.";
            Controller->sendRaw(std::string(Bytes, sizeof Bytes - 1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(portClosedShown()) << "a closed port shown while the show follows";

    // The cable is pulled while the show plays. The link says so in a
    // message box, which Enter closes; then the closed port is in sight.
    const std::vector<SimulatedCommand> Played = Controller->commands();
    Controller->unplug();
    const auto titledAsTheProgram = [&] {
        const std::vector<XWindow> Found = findWindows(X.display(), mainwin::ApplicationTitle);
        return std::count_if(Found.begin(), Found.end(), [&](const XWindow& W) {
            return W.title == mainwin::ApplicationTitle && !isOverrideRedirect(X.display(), W);
        });
    };
    ASSERT_TRUE(untilDone([&] { return titledAsTheProgram() >= 2; }, shortPause))
        << "no message box";
    ASSERT_TRUE(pressKeys(X.display(), {"Return"}));
    EXPECT_TRUE(untilDone([&] { return titledAsTheProgram() == 1; }, shortPause))
        << "the message box stays";
    EXPECT_TRUE(untilDone(portClosedShown, shortPause))
        << "the closed port is not shown: " << savedPicture(grabMain(), Home / "unplugged.ppm");
    Main = Kaleon.WaitForMainWindow(WaitCapMs);
    ASSERT_TRUE(Main);
    ASSERT_TRUE(pressKeys(X.display(), *Main, {"space"})); // stop
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(portClosedShown()) << "the closed port is no longer shown while it is closed";

    // The controller comes back on another line.
    Controller.reset();
    Line = std::make_unique<PseudoTerminal>();
    Controller = std::make_unique<ControllerSimulator>(*Line);
    mapCom1(KaleonHome, *Line);
    clickSync();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Controller->waitForState([](const auto& S) { return S.online; }, WaitCapMs))
        << "the controller was not found again";
    EXPECT_TRUE(untilDone([&] { return !portClosedShown(); }, shortPause))
        << "\"port closed\" stays with the controller back online";

    const std::string Wrong = wrongOrder(fromPlaybackStart(Played), Show.Events);
    EXPECT_EQ(Wrong, "");
    size_t Fades = 0;
    for (const SimulatedCommand& C : Played)
        Fades += C.text.starts_with('J') ? 1 : 0;
    EXPECT_GE(Fades, 5u) << "the show's dissolves did not reach the controller";
}

} // namespace
