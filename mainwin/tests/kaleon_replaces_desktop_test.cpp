// The show program under a window manager (openbox), writing over files
// that exist as a user does it from its menus: the AVI export's Cancel in
// "Compression Options" leaves the old AVI byte for byte (also while the
// dialog is open), and a mixdown onto a full volume leaves the old wave and
// says which file and why. The program runs under a file size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored) that stands for the full volume: its own
// write fails as on a full disk and its own message shows.
//
// Plain tests over helper functions, so that more of this suite may live
// in other files.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "platform/testing/file_contents.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/part_files.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// A desktop, a generated project and the program on it, its windows placed.
struct TSession {
    fs::path Home;
    std::optional<TManagedDesktop> Desktop;
    TDemoProject Project;
    std::unique_ptr<TKaleonSession> Kaleon;
};

/// Starts the program on a fresh desktop; FileSizeLimit > 0 starts it under
/// that limit (the test's own process keeps none). False (with the test's
/// failure) when it did not come up.
bool startSession(TSession& S, rlim_t FileSizeLimit = 0) {
    S.Home = useFreshHome();
    S.Desktop.emplace(S.Home);
    EXPECT_TRUE(S.Desktop->Running());
    S.Project = WriteDemoProject(S.Home / "show", DemoPicture());
    {
        std::optional<TFileSizeLimit> limit;
        if (FileSizeLimit > 0)
            limit.emplace(FileSizeLimit);
        S.Kaleon = std::make_unique<TKaleonSession>(KALEON_PROGRAM_FILE, S.Desktop->Display(), S.Home / "kaleon",
                                                    std::vector<std::string>{S.Project.File.string()});
    }
    EXPECT_TRUE(S.Kaleon->Started());
    const bool up = S.Kaleon->WaitForMainWindow(WaitCapMs) &&
                    S.Kaleon->WaitForPlacedWindows(S.Project.File.filename().string());
    EXPECT_TRUE(up) << S.Kaleon->LogText() << S.Desktop->X.state();
    return up;
}

/// File > Mixdown > the Item-th render (0: whole show, 3: AVI), then the
/// save dialog titled Title given File and its question whether to replace
/// it answered Yes. False when a step did not come.
bool startRender(TSession& S, int Item, const std::string& Title, const fs::path& File) {
    const std::string& Display = S.Desktop->Display();
    // The Mixdown submenu is the fifteenth item of the File menu.
    const bool opened = untilDoneAsking([&] { return FocusedWindow(Display, Title).has_value(); },
                                        [&](bool) {
                                            if (S.Kaleon->ChooseMenuItem(0, 14)) {
                                                std::vector<std::string> Keys(size_t(Item), "Down");
                                                Keys.push_back("Return");
                                                pressKeys(Display, Keys);
                                            }
                                        });
    EXPECT_TRUE(opened) << "the save dialog " << Title << " did not open\n" << S.Kaleon->LogText();
    if (!opened)
        return false;
    const std::optional<XWindow> Dialog = WaitForFocusedWindow(Display, Title);
    if (!Dialog || !pressKeys(Display, *Dialog, {"ctrl+a"}) || !typeText(Display, File.string()) ||
        !pressKeys(Display, *Dialog, {"Return"}))
        return false;
    // The file dialog's own question: replace the file that is there.
    std::optional<XWindow> Question;
    const bool asked = untilDone(
        [&] {
            Question = FocusedWindow(Display, Title);
            return Question && Question->id != Dialog->id;
        },
        shortPause);
    EXPECT_TRUE(asked) << "no question whether to replace " << File;
    return asked && pressKeys(Display, *Question, {"alt+y"});
}

TEST(KaleonReplacesWhole, CancelInTheCompressionOptionsLeavesTheOldAviByteForByte) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    TSession S;
    if (!startSession(S))
        return;
    const fs::path Avi = S.Home / "old.avi";
    const std::string Old(300000, 'A');
    writeFile(Avi, Old);
    ASSERT_TRUE(startRender(S, 3, "Save AVI File", Avi));

    const std::optional<XWindow> Options = WaitForFocusedWindow(S.Desktop->Display(), "Compression Options");
    ASSERT_TRUE(Options) << S.Kaleon->LogText();
    EXPECT_TRUE(readFile(Avi) == Old) << "the old AVI changed while the dialog is open";
    ASSERT_TRUE(pressKeys(S.Desktop->Display(), *Options, {"Escape"}));
    ASSERT_TRUE(untilDone([&] { return !FocusedWindow(S.Desktop->Display(), "Compression Options"); }, shortPause));
    ASSERT_TRUE(S.Kaleon->WaitForMainWindow(WaitCapMs));
    EXPECT_TRUE(readFile(Avi) == Old) << "Cancel changed the old AVI";
    EXPECT_EQ(PartFilesOf(Avi).size(), 0u) << "a part file was left";
    EXPECT_FALSE(MessageBoxShown(S.Desktop->Display())) << "a cancel is no failure";
}

TEST(KaleonReplacesWhole, AMixdownOntoAFullVolumeKeepsTheOldWaveAndSaysWhichFileAndWhy) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    if (runProgram({"which", "xclip"}).exitCode != 0)
        GTEST_SKIP() << "xclip is missing (scripts/install-deps installs it)";
    TSession S;
    // Room for the program's settings, not for the show's mixdown.
    if (!startSession(S, 400'000))
        return;
    const fs::path Mix = S.Home / "mix.wav";
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Mix.string(), "synth", "1", "sine",
                          "440"})
                  .exitCode,
              0);
    const std::string Old = readFile(Mix);
    ASSERT_TRUE(startRender(S, 0, "Save mixdown as", Mix));

    const std::string Message = ReadAndCloseMessage(S.Desktop->Display());
    EXPECT_NE(Message.find(Mix.string()), std::string::npos) << Message << S.Kaleon->LogText();
    EXPECT_NE(Message.find("volume is full"), std::string::npos) << Message;
    EXPECT_TRUE(readFile(Mix) == Old) << "the old mixdown changed";
    EXPECT_EQ(PartFilesOf(Mix).size(), 0u) << "a part file was left";
}

} // namespace
