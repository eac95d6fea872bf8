// The show program's dialogs and the stacking of its windows under a window
// manager (openbox): every dialog, question and message, and the notice of
// the controller line, stands above the windows kept on top (the controller
// window, the virtual screen), also
// after the CD window and the options' "AV hardware" page were open; and
// closing a dialog, or a click on the main window's menu, leaves the
// windows stacked as they were, the arranger above the tray window and the
// light table it overlaps.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"
#include "mainwin/ui/main_form.h"

#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// A message box or question: titled as the main window, framed, and not
/// the main window (nor a menu, which has no frame).
std::optional<XWindow> boxShown(const std::string& Display, const XWindow& Main) {
    for (const XWindow& W : findWindows(Display, Main.title))
        if (W.title == Main.title && W.id != Main.id && frameOf(Display, W))
            return W;
    return std::nullopt;
}

/// A desktop of 1600 x 1000 under openbox and a generated project.
using KaleonDialogsOnADesktop = DemoProjectDesktopTest;

TEST_F(KaleonDialogsOnADesktop, EveryDialogStandsAboveTheWindowsKeptOnTop) {
    const std::string& Display = Desktop->Display();
    // The controller's port leads nowhere: SYNC gives the port's message.
    fs::create_directories(Home / "kaleon" / "config");
    std::ofstream(Home / "kaleon" / "config" / "serial.ini")
        << "[Ports]\r\nCOM1=" << (Home / "no-port").string() << "\r\n";
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Display, Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    // A first start: layout V, the controller window and the virtual screen
    // kept on top.
    const std::vector<std::string> KeptOnTop{"Controller", "Virtual screen"};
    std::vector<std::string> Titles{Project.File.filename().string()};
    Titles.insert(Titles.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    ASSERT_FALSE(stillFrames(Kaleon, Titles).empty())
        << shownWindows(Display, Titles) << Kaleon.LogText();
    // Found while no question bears its title.
    const std::optional<XWindow> Main = Kaleon.WaitForMainWindow(0);
    ASSERT_TRUE(Main);
    const auto box = [&] { return boxShown(Display, *Main); };

    // Opens a dialog by Open (again until it shows), checks that nothing
    // kept on top stands above it, and closes it with Keys.
    const auto expectAbove = [&](const std::string& What, const std::function<void()>& Open,
                                 const std::function<std::optional<XWindow>()>& Shown,
                                 const std::vector<std::string>& Keys) {
        SCOPED_TRACE(What);
        std::optional<XWindow> Dialog;
        ASSERT_TRUE(
            untilDoneAsking([&] { return (Dialog = Shown()).has_value(); }, [&](bool) { Open(); }))
            << "it did not open\n"
            << Kaleon.LogText();
        // Stacked by the window manager a moment after it maps.
        std::string Above;
        EXPECT_TRUE(
            untilDone([&] { return (Above = standingAbove(Display, *Dialog, KeptOnTop)).empty(); },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }))
            << Above;
        ASSERT_TRUE(pressKeys(Display, *Dialog, Keys));
        const auto closed = [&] {
            const std::vector<XWindow> Now = findWindows(Display, Dialog->title);
            return std::none_of(Now.begin(), Now.end(),
                                [&](const XWindow& W) { return W.id == Dialog->id; });
        };
        ASSERT_TRUE(untilDone(closed, shortPause)) << "it did not close";
    };
    const auto titled = [&](const std::string& Title) {
        return [&, Title] { return FramedWindow(Display, Title); };
    };
    const auto button = [&](int Panel, int Index) {
        return [&, Panel, Index] { clickToolButton(Kaleon, Panel, Index); };
    };

    // The CD window (the audio controls' third button), closed again.
    expectAbove("the CD window", button(1, 2), titled("CD audio copy"), {"Escape"});
    // The options (the fourth speed button): five pages on to "AV
    // hardware", which OK keeps as the page the dialog opens at next time.
    expectAbove("the options", button(0, 3), titled("Options"),
                {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "Return"});
    expectAbove("the options at their AV hardware page", button(0, 3), titled("Options"),
                {"Escape"});
    // The about box (the twelfth speed button).
    expectAbove("the about box", button(0, 11), titled("Info"), {"Escape"});
    // OK in the options changed the project: New (the second) asks first.
    expectAbove("the save question", button(0, 1), box, {"Escape"});
    // Open (the first) asks too; No goes on to the file dialog.
    expectAbove("the save question before a file dialog", button(0, 0), box, {"alt+n"});
    expectAbove("a file dialog", [] {}, titled("Open"), {"Escape"});
    // SYNC (the audio controls' fifth) opens the controller's port, which
    // leads nowhere: no box holds the keys, the notice of the controller
    // line tells it, and it too stands above the windows kept on top.
    expectAbove("the port's notice", button(1, 4), titled(mainwin::NoticeTitle), {"Escape"});
    EXPECT_FALSE(box()) << "a box stands over the show";
}

/// A layout whose windows lie on each other: the arranger over the lower
/// parts of the tray window and the light table.
void writeOverlappingLayout(const fs::path& Cfg) {
    writeIniIntegers(
        Cfg,
        {{"Environment", {{"LayoutValid", 1}}},
         {"MainWindow", {{"Left", 0}, {"Top", 0}, {"Width", 1600}}},
         {"ArrangerWindow", {{"Left", 40}, {"Top", 300}, {"Width", 1500}, {"VisibleTracks", 8}}},
         {"TrayEditor", {{"Left", 0}, {"Top", 165}, {"Width", 900}, {"Rows", 6}, {"Visible", 1}}},
         {"SlideSorter",
          {{"Left", 700}, {"Top", 200}, {"Width", 800}, {"Height", 300}, {"Visible", 1}}},
         {"StatusWindow",
          {{"Valid", 1},
           {"Left", 1200},
           {"Top", 850},
           {"Width", 380},
           {"Height", 64},
           {"Visible", 1}}},
         {"VirtualScreenWindow", {{"Left", 1300}, {"Top", 700}, {"Visible", 1}}}});
}

TEST_F(KaleonDialogsOnADesktop, ClosingADialogLeavesTheWindowsStackedAsTheyWere) {
    const std::string& Display = Desktop->Display();
    writeOverlappingLayout(fs::path(Project.File).replace_extension(".cfg"));
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, Display, Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    const std::string Arranger = Project.File.filename().string();
    const std::vector<std::string> Titles{Arranger, "Controller", "Slide trays", "Light table",
                                          "Virtual screen"};
    const std::map<std::string, XWindow> Frames = stillFrames(Kaleon, Titles);
    ASSERT_FALSE(Frames.empty()) << shownWindows(Display, Titles) << Kaleon.LogText();

    // The windows the arranger lies on stand below it.
    const auto underArranger = [&] {
        const std::vector<XWindow> Found = findWindows(Display, Arranger);
        return Found.size() == 1 &&
               standingAbove(Display, Found.front(), {"Slide trays", "Light table"}).empty();
    };
    // A click on its title bar brings the arranger up.
    const XWindow& ArrangerFrame = Frames.at(Arranger);
    ASSERT_TRUE(untilDoneAsking(underArranger, [&](bool) {
        clickAt(Display, ArrangerFrame.left + ArrangerFrame.width / 2, ArrangerFrame.top + 8);
    }));

    // The about box (the twelfth speed button), closed with Escape.
    ASSERT_TRUE(clickToolButton(Kaleon, 0, 11));
    std::optional<XWindow> Info;
    ASSERT_TRUE(
        untilDone([&] { return (Info = FramedWindow(Display, "Info")).has_value(); }, shortPause))
        << Kaleon.LogText();
    ASSERT_TRUE(pressKeys(Display, *Info, {"Escape"}));
    ASSERT_TRUE(untilDone([&] { return findWindows(Display, "Info").empty(); }, shortPause));
    // The window manager restacks them as it gives the main window the
    // keyboard back: looked at a while.
    for (int Look = 0; Look < 10;
         ++Look, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        ASSERT_TRUE(underArranger())
            << "the tray window or the light table came up over the arranger";

    // The main window's menu opened and closed again.
    const std::optional<XWindow> Main = Kaleon.WaitForMainWindow(0);
    ASSERT_TRUE(Main);
    ASSERT_TRUE(clickAt(Display, Main->left + 15, Main->top + 8));
    ASSERT_TRUE(untilDone([&] { return Kaleon.MenuOpen(); }, shortPause));
    ASSERT_TRUE(pressKeys(Display, {"Escape", "Escape"}));
    ASSERT_TRUE(untilDone([&] { return !Kaleon.MenuOpen(); }, shortPause));
    for (int Look = 0; Look < 10;
         ++Look, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        ASSERT_TRUE(underArranger())
            << "a click on the main window's menu raised the tray window or the light table";
}

} // namespace
