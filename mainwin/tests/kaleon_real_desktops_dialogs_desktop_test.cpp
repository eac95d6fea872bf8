// The show program's dialogs and questions on the desktops its users have:
// under icewm, which keeps a window kept on top in its top layer whatever
// the program asks, and under openbox and xfwm4, on a screen of 1280 x 720
// (icewm's task bar takes its foot). Every modal dialog and question (the
// options, the save question, Open, the CD copy window, the recorder and
// its file dialog, the marker list's delete question) opens above every
// window of the program, the windows kept on top (the controller window,
// the virtual screen, the marker list) among them, with its frame (title
// bar and border) in the work area; and stays above them when the user
// clicks one of those windows while it is open.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// The work area the window manager states: the screen less its panels.
std::optional<XWindow> workArea(const std::string& Display) {
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 694, ..." (one per desktop).
    const ProgramResult Root =
        runProgram({"xprop", "-display", Display, "-root", "_NET_WORKAREA"});
    std::istringstream Values(Root.out.substr(std::min(Root.out.find('='), Root.out.size() - 1) + 1));
    XWindow Area;
    Area.title = "the work area";
    char Comma = 0;
    if (Root.exitCode != 0 || !(Values >> Area.left >> Comma >> Area.top >> Comma >> Area.width >>
                                Comma >> Area.height))
        return std::nullopt;
    return Area;
}

bool inside(const XWindow& Frame, const XWindow& Area) {
    return Frame.left >= Area.left && Frame.top >= Area.top &&
           Frame.left + Frame.width <= Area.left + Area.width &&
           Frame.top + Frame.height <= Area.top + Area.height;
}

/// What is amiss with Dialog: a window of the program (its titles hold
/// Program) standing above it, its frame leaving Area; empty when nothing.
std::string amiss(const std::string& Display, const XWindow& Dialog, const std::string& Program,
                  const XWindow& Area) {
    std::string Text = standingAbove(Display, Dialog, {Program});
    if (const std::optional<XWindow> Frame = frameOf(Display, Dialog); !Frame)
        Text += "\n  " + placeText(Dialog) + " is not framed";
    else if (!inside(*Frame, Area))
        Text += "\n  the frame " + placeText(*Frame) + " leaves " + placeText(Area);
    return Text;
}

/// Once Dialog stands still, framed, with nothing amiss: empty; what was
/// amiss when that did not come within the wait cap.
std::string amissOnceStill(const std::string& Display, const XWindow& Dialog,
                           const std::string& Program, const XWindow& Area) {
    std::optional<XWindow> Last;
    std::string Amiss;
    untilDone(
        [&] {
            const std::optional<XWindow> Frame = frameOf(Display, Dialog);
            const bool Still = Frame && Frame == Last;
            Last = Frame;
            Amiss = amiss(Display, Dialog, Program, Area);
            return Still && Amiss.empty();
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); });
    return Amiss;
}

/// A point of Window's inside that Dialog's frame does not cover; none
/// when the dialog covers it whole.
std::optional<std::pair<int32_t, int32_t>> uncovered(const XWindow& Window, const XWindow& Dialog) {
    for (int32_t Y = Window.top + 8; Y < Window.top + Window.height - 4; Y += 12)
        for (int32_t X = Window.left + 8; X < Window.left + Window.width - 4; X += 12)
            if (X < Dialog.left || X >= Dialog.left + Dialog.width || Y < Dialog.top ||
                Y >= Dialog.top + Dialog.height)
                return std::pair(X, Y);
    return std::nullopt;
}

/// The program on a desktop of 1280 x 720 under Manager, with the windows
/// kept on top shown: every dialog and question opens above the program's
/// windows with its frame in the work area, and a click on a window kept
/// on top beside it leaves it so.
void everyDialogOpensAboveAndOnScreen(TWindowManager Manager) {
    const fs::path Home = useFreshHome();
    TManagedDesktop Desktop(Home, 1280, 720, Manager);
    ASSERT_TRUE(Desktop.Running()) << NameOf(Manager);
    const std::string& Display = Desktop.Display();
    // Stated a moment after the window manager starts.
    std::optional<XWindow> Area;
    ASSERT_TRUE(untilDone([&] { return (Area = workArea(Display)).has_value(); }, shortPause))
        << "no work area under " << NameOf(Manager);
    const TDemoProject Project = WriteDemoProject(Home / "show", DemoPicture());
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Display, Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    // A first start: layout V, the controller window and the virtual
    // screen kept on top; the marker list too once it is open.
    std::vector<std::string> Titles{Project.File.filename().string()};
    Titles.insert(Titles.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    ASSERT_FALSE(stillFrames(Kaleon, Titles).empty())
        << shownWindows(Display, Titles) << Kaleon.LogText();
    const std::optional<TMarkerListShown> List = OpenMarkerList(Kaleon);
    ASSERT_TRUE(List) << "no marker list\n" << Kaleon.LogText();
    const std::vector<std::string> KeptOnTop{"Controller", "Virtual screen", "Marker list"};
    // Every window of the program bears its title.
    const std::optional<XWindow> Main = Kaleon.WaitForMainWindow(0);
    ASSERT_TRUE(Main);
    const std::string Program = Main->title;

    // Opens a dialog by Open (again until it shows), checks it, clicks the
    // windows kept on top where the dialog leaves them free and checks it
    // again, and lets Answer close it (again until it closes: keys a busy
    // program did not take, a name the file dialog replaced as it read its
    // folder, are given again).
    using TAnswer = std::function<void(const XWindow& Dialog)>;
    const auto check = [&](const std::string& What, const std::function<void(bool Again)>& Open,
                           const std::function<std::optional<XWindow>()>& Shown,
                           const TAnswer& Answer) {
        // A dialog amiss is waited for the whole wait cap: the first one
        // ends the test, under this window manager and the next.
        if (::testing::Test::HasFailure())
            return;
        SCOPED_TRACE(What + " under " + NameOf(Manager));
        std::optional<XWindow> Dialog;
        ASSERT_TRUE(
            untilDoneAsking([&] { return (Dialog = Shown()).has_value(); }, Open))
            << "it did not open\n"
            << Kaleon.LogText();
        ASSERT_EQ(amissOnceStill(Display, *Dialog, Program, *Area), "");
        const std::optional<XWindow> Frame = frameOf(Display, *Dialog);
        ASSERT_TRUE(Frame);
        for (const std::string& Title : KeptOnTop)
            for (const XWindow& Window : findWindows(Display, Title))
                if (const auto Point = uncovered(Window, *Frame)) {
                    ASSERT_TRUE(clickAt(Display, Point->first, Point->second));
                    ASSERT_EQ(amissOnceStill(Display, *Dialog, Program, *Area), "")
                        << "after a click on " << placeText(Window);
                }
        const auto closed = [&] {
            const std::vector<XWindow> Now = findWindows(Display, Dialog->title);
            return std::none_of(Now.begin(), Now.end(), [&](const XWindow& W) { return W.id == Dialog->id; });
        };
        ASSERT_TRUE(untilDoneAsking(closed, [&](bool) { Answer(*Dialog); })) << "it did not close";
    };
    const auto titled = [&](const std::string& Title) {
        return [&, Title] { return FramedWindow(Display, Title); };
    };
    const auto question = [&] { return MessageBoxShown(Display); };
    const auto keys = [&](const std::vector<std::string>& Keys) -> TAnswer {
        return [&, Keys](const XWindow& Dialog) { pressKeys(Display, Dialog, Keys); };
    };
    const auto button = [&](int Panel, int Index) {
        return [&, Panel, Index](bool) { clickToolButton(Kaleon, Panel, Index); };
    };
    // Opened by the answer to the dialog before.
    const auto opened = [](bool) {};

    // The options (the fourth speed button); OK changes the project.
    check("the options", button(0, 3), titled("Options"), keys({"Return"}));
    // New (the second) asks first; Cancel.
    check("the save question", button(0, 1), question, keys({"Escape"}));
    // Open (the first) asks too; No goes on to the file dialog.
    check("the save question before Open", button(0, 0), question, keys({"alt+n"}));
    check("Open's file dialog", opened, titled("Open"), keys({"Escape"}));
    // The CD copy window (the audio controls' third button).
    check("the CD copy window", button(1, 2), titled("CD audio copy"), keys({"Escape"}));
    // The recorder (the audio controls' fourth) asks for its file first:
    // one in this home.
    const fs::path Take = Home / "take.wav";
    check("the recorder's file dialog", button(1, 3), titled("Wave Datei-Namen angeben"),
          [&](const XWindow& Dialog) {
              pressKeys(Display, Dialog, {"ctrl+a"});
              typeText(Display, Take.string());
              pressKeys(Display, {"Return"});
          });
    check("the recorder", opened, titled("Recorder"), keys({"Escape"}));
    // The marker list's popup on its first marker: Delete asks.
    check("the marker list's delete question",
          [&](bool Again) {
              // A menu a try before left open is closed first.
              if (Again)
                  pressKeys(Display, {"Escape"});
              clickAt(Display, List->Window.left + 40, List->Window.top + List->FirstRowY, 3);
              if (untilDone([&] { return Kaleon.MenuOpen(); }, shortPause))
                  pressKeys(Display, {"Down", "Down", "Return"});
          },
          question, keys({"Escape"}));
}

TEST(KaleonOnRealDesktops, EveryDialogAndQuestionOpensAboveTheWindowsKeptOnTopWithItsFrameInTheWorkArea) {
    std::string Missing;
    for (const TWindowManager Manager :
         {TWindowManager::Icewm, TWindowManager::Openbox, TWindowManager::Xfwm4}) {
        if (!WindowManagerInstalled(Manager)) {
            Missing += std::string("\n  ") + NameOf(Manager) + ": " + WindowManagerMissing(Manager);
            continue;
        }
        everyDialogOpensAboveAndOnScreen(Manager);
        if (::testing::Test::HasFailure())
            return;
    }
    if (!Missing.empty())
        GTEST_SKIP() << "not under every window manager:" << Missing;
}

} // namespace
