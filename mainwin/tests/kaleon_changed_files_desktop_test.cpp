// The show program under a window manager (openbox) opening a project whose
// files changed since it was saved: its wave was replaced by a shorter one
// and its slide's picture file was made garbage. Each is told in a message
// box as the project opens (their texts read from the boxes as a user copies
// them: a click into the text, Ctrl+A, Ctrl+C); a plain save keeps the
// sample's place and length, so the project read with the whole wave back
// places all of it again.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "mainwin/main_model.h"
#include "show/language_texts.h"
#include "show/sample.h"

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

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

using KaleonOpensChangedFiles = ManagedDesktopTest;

TEST_F(KaleonOpensChangedFiles, TellsOfAShorterWaveAndAGarbledPictureAndAPlainSaveKeepsThePlace) {
    if (runProgram({"which", "xclip"}).exitCode != 0)
        GTEST_SKIP() << "xclip is missing (scripts/install-deps installs it)";
    const XServer& X = Desktop->X;
    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));

    // Between sessions: the sample's second of sound becomes 0.4 s, and the
    // slide's picture file is overwritten with text.
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Project.Wave.string(),
                          "synth", "0.4", "sine", "440"})
                  .exitCode,
              0);
    fs::path Picture;
    for (const fs::directory_entry& E : fs::directory_iterator(Project.Pictures))
        if (E.path().extension() == ".klc")
            Picture = E.path();
    ASSERT_FALSE(Picture.empty());
    std::ofstream(Picture, std::ios::trunc) << std::string(80000, '#');

    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());

    // The project's reader tells of the wave, then the main window of the slide.
    const std::string Waves = ReadAndCloseMessage(X.display());
    EXPECT_NE(Waves.find("1 wave file is shorter than its place in the show:\n" +
                         Project.Wave.string() + " holds 0:00.400, the show plays it to 0:01.000"),
              std::string::npos)
        << Waves << Kaleon.LogText();
    const std::string Pictures = ReadAndCloseMessage(X.display(), Waves);
    EXPECT_NE(Pictures.find("Slides whose pictures are missing or cannot be read show black"),
              std::string::npos)
        << Pictures << Kaleon.LogText();
    EXPECT_NE(Pictures.find(": the picture cannot be read (" + Picture.string() +
                            ": not a slide picture file)"),
              std::string::npos)
        << Pictures;
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText();

    // File > Save (the fifth item), then the whole wave is back.
    const fs::path Backup = fs::path(Project.File).replace_extension(".bak");
    ASSERT_FALSE(fs::exists(Backup));
    ASSERT_TRUE(Kaleon.ChooseMenuItem(0, 5));
    ASSERT_TRUE(untilDone([&] { return fs::exists(Backup); }, shortPause))
        << "the project was not saved";
    EXPECT_FALSE(MessageBoxShown(X.display())) << ReadAndCloseMessage(X.display());
    Kaleon.Process().signal(SIGKILL);
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Project.Wave.string(),
                          "synth", "1", "sine", "440"})
                  .exitCode,
              0);
    control::testing::TWindowlessShowDocument Doc;
    const control::TShowFileReadResult Read = control::ReadShowFile(Doc, Project.File, true, 0);
    ASSERT_EQ(Read.Status, control::TShowFileStatus::Read);
    EXPECT_TRUE(Read.ShorterWaves.empty());
    ASSERT_EQ(Doc.AudioLane(0).GetCount(), 1);
    const show::TSample& Sample = *Doc.AudioLane(0).GetSample(0);
    EXPECT_EQ(Sample.Start(), Project.SampleStartMs);
    EXPECT_EQ(Sample.GetEndTime(), Project.SampleStartMs + 1000)
        << "the saved project places the whole second";
}

} // namespace
