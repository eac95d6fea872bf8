// The show program under a window manager (openbox), as a hand types and
// pastes into it: a marker named in the marker editor with characters that
// a project file cannot hold keeps only those it can, as they come, and the
// saved project holds the name the field showed.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

using KaleonStoredTextsOnADesktop = ManagedDesktopTest;

TEST_F(KaleonStoredTextsOnADesktop, AMarkersNameKeepsOnlyWhatTheProjectHoldsAsItIsEntered) {
    if (runProgram({"which", "xclip"}).exitCode != 0)
        GTEST_SKIP() << "xclip is missing (scripts/install-deps installs it)";
    XServer& X = Desktop->X;
    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));
    const auto Written = fs::last_write_time(Project.File);

    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
    ASSERT_TRUE(Kaleon.WaitForPlacedWindows(Project.File.filename().string())) << Kaleon.LogText();

    // Marker > Add Marker: the editor opens with the keyboard in the name.
    ASSERT_TRUE(Kaleon.ChooseMenuItem(2, 1));
    const std::optional<XWindow> Editor = Kaleon.WaitForWindow("Marker editor", WaitCapMs);
    ASSERT_TRUE(Editor) << "no marker editor";
    // Grüße Ω 😀 € act 1: "Gr" typed, the rest pasted as a user pastes a
    // name from elsewhere; the Greek letter and the face are no
    // Windows-1252. (Keys beyond the keyboard's own, which xdotool maps
    // onto a spare key one after the other, come out of order on a busy
    // machine; a paste comes whole.)
    const std::string Pasted = "\xC3\xBC\xC3\x9F"
                               "e \xCE\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC act 1";
    std::ofstream(Home / "pasted.txt", std::ios::binary) << Pasted;
    StartedProgram Clipboard({"xclip", "-display", X.display(), "-selection", "clipboard", "-quiet",
                              (Home / "pasted.txt").string()},
                             {}, Home / "xclip.log");
    ASSERT_TRUE(untilDone(
        [&] {
            return runProgram({"xclip", "-display", X.display(), "-selection", "clipboard", "-o"})
                       .out == Pasted;
        },
        shortPause))
        << "the clipboard does not hold the name";
    ASSERT_TRUE(pressKeys(X.display(), *Editor, {"ctrl+a"}));
    ASSERT_TRUE(typeText(X.display(), "Gr"));
    ASSERT_TRUE(pressKeys(X.display(), *Editor, {"ctrl+v"}));
    ASSERT_TRUE(pressKeys(X.display(), *Editor, {"Return"}));
    ASSERT_TRUE(
        untilDone([&] { return findWindows(X.display(), "Marker editor").empty(); }, shortPause));

    // File > Save, then the project as it reads back. The main window has
    // the keyboard again once its menu opens.
    ASSERT_TRUE(untilDone([&] { return Kaleon.ChooseMenuItem(0, 5); }, shortPause)) << [&] {
        std::string Shown;
        for (const XWindow& W : findWindows(X.display(), ""))
            Shown += W.title + " at " + std::to_string(W.left) + "," + std::to_string(W.top) + "\n";
        return Shown;
    }();
    ASSERT_TRUE(untilDone([&] { return fs::last_write_time(Project.File) != Written; }, shortPause))
        << "the project was not saved";
    std::vector<std::string> Names;
    ASSERT_TRUE(untilDone(
        [&] { return (Names = MarkerNamesOf(Project.File)).size() == Project.MarkerMs.size() + 1; },
        shortPause));
    EXPECT_EQ(Names.front(), "Gr\xC3\xBC\xC3\x9F"
                             "e   \xE2\x82\xAC act 1")
        << "the name was not kept as the field showed it";

    Kaleon.Process().signal(SIGKILL);
}

} // namespace
