// The program itself, as separate processes: `kaleon PROJECT.kl5` opens the
// project offscreen and under Xvfb, a second start hands over to the first
// and ends, SIGTERM closes it as its close button does (LastFile names the
// project it had open), and an install into a temporary prefix finds its
// language texts and its time-code library.

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "show/dias.h"
#include "show/language_texts.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/x_session.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::testsupport::runProgram;
using TStarted = platform::testsupport::StartedProgram;

std::string readAll(const fs::path& File) {
    std::ifstream In(File);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

/// A project with a slide cue and a sample, written by the project files.
fs::path writeProject(const fs::path& Folder) {
    fs::create_directories(Folder);
    control::testing::TWindowlessShowDocument Document;
    auto Dia = std::make_shared<show::TDia>();
    Document.SlideStore.SetDia(0, 1, Dia);
    show::TCue Cue;
    Cue.SetTimes(1000, 1500, 6000, 5500);
    Cue.Dia = Dia;
    EXPECT_TRUE(Document.Arranger.SlideLane(0).AddCue(Cue));
    return control::WriteShowFile(Document, Folder / "show.kl5", true);
}

class KaleonProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Home = platform::testsupport::useFreshHome();
        show::LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE));
    }

    /// Starts Program with the project (offscreen, or on Display), shows
    /// that a second start hands over to it, closes it with SIGTERM and
    /// returns the LastFile it left.
    std::string startHandOverAndClose(const std::string& Program, const fs::path& Project,
                                      const std::string& Display = std::string()) {
        std::map<std::string, std::string> Env{{"KALEON_HOME", (Home / "run-home").string()},
                                               {"KALEON_AUDIO_DEVICE", "virtual"}};
        if (Display.empty()) {
            Env["QT_QPA_PLATFORM"] = "offscreen";
        } else {
            Env["QT_QPA_PLATFORM"] = "xcb";
            Env["DISPLAY"] = Display;
        }
        const fs::path Log = Home / "kaleon.log";
        TStarted First({Program, Project.string()}, Env, Log);
        EXPECT_TRUE(First.started());
        // The first copy holds the guard once its socket is there.
        const fs::path Run = Home / "run-home" / "run";
        const auto socketThere = [&] {
            std::error_code Ec;
            for (const auto& Entry : fs::directory_iterator(Run, Ec))
                if (Entry.path().extension() == ".sock")
                    return true;
            return false;
        };
        platform::testsupport::untilDone(socketThere, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        EXPECT_TRUE(socketThere()) << readAll(Log);
        // The second copy ends at once with status 0 once the first
        // answers; until the first listens it would start on its own, so
        // it is asked again until it hands over.
        bool Handed = false;
        for (int Attempt = 0; Attempt < 60 && !Handed; ++Attempt) {
            TStarted Second({Program}, Env, Log);
            const std::optional<int> Status = Second.wait(3000);
            Handed = Status && *Status == 0;
            if (!Status) {
                // It started on its own (the first did not answer in time).
                Second.signal(SIGTERM);
                Second.wait(platform::testsupport::WaitCapMs);
            }
            if (!Handed)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(Handed) << readAll(Log);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        First.signal(SIGTERM);
        const std::optional<int> Status = First.wait(platform::testsupport::WaitCapMs);
        EXPECT_EQ(Status, std::optional<int>(0)) << readAll(Log);
        const std::string Registry = readAll(Home / "run-home" / "config" / "registry" / "HKEY_CURRENT_USER.reg");
        const size_t At = Registry.find("\"LastFile\" \"");
        if (At == std::string::npos)
            return "<none>";
        const size_t From = At + std::strlen("\"LastFile\" \"");
        return Registry.substr(From, Registry.find('"', From) - From);
    }

    fs::path Home;
};

TEST_F(KaleonProgram, OpensTheProjectOffscreenAndASecondStartHandsOver) {
    const fs::path Project = writeProject(Home / "shows");
    ASSERT_TRUE(fs::exists(Project));
    EXPECT_EQ(startHandOverAndClose(KALEON_PROGRAM_FILE, Project), Project.string());
}

TEST_F(KaleonProgram, OpensTheProjectUnderXvfb) {
    if (runProgram({"which", "Xvfb"}).exitCode != 0)
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const fs::path Project = writeProject(Home / "shows");
    const platform::testsupport::XServer Server(Home / "xvfb.log");
    ASSERT_FALSE(Server.display().empty()) << readAll(Home / "xvfb.log");
    EXPECT_EQ(startHandOverAndClose(KALEON_PROGRAM_FILE, Project, Server.display()), Project.string());
}

TEST_F(KaleonProgram, WithoutASoundCardItEndsWithStatusOne) {
    ::unsetenv("KALEON_AUDIO_DEVICE");
    if (!runProgram({KALEON_PROGRAM_FILE, "--sound-devices"}).out.empty())
        GTEST_SKIP() << "this machine has a sound card";
    const fs::path Log = Home / "nocard.log";
    // The message waits for its OK: the program is ended while it shows,
    // and never opens a project (LastFile stays unwritten).
    TStarted Program({KALEON_PROGRAM_FILE}, {{"KALEON_HOME", (Home / "nocard").string()},
                                            {"KALEON_AUDIO_DEVICE", ""},
                                            {"QT_QPA_PLATFORM", "offscreen"}},
                     Log);
    // The single-instance guard's lock shows the program is up (the
    // message comes right after it).
    const fs::path Run = Home / "nocard" / "run";
    const auto Guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
    while (!fs::exists(Run) || fs::is_empty(Run)) {
        ASSERT_LT(std::chrono::steady_clock::now(), Guard) << readAll(Log);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Program.signal(SIGTERM);
    EXPECT_EQ(Program.wait(platform::testsupport::WaitCapMs), std::optional<int>(1)) << readAll(Log);
    EXPECT_EQ(readAll(Home / "nocard" / "config" / "registry" / "HKEY_CURRENT_USER.reg").find("LastFile"),
              std::string::npos);
}

TEST_F(KaleonProgram, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    const fs::path Log = Home / "nodisplay.log";
    TStarted Program({KALEON_PROGRAM_FILE}, {{"KALEON_HOME", (Home / "nodisplay").string()},
                                            {"KALEON_AUDIO_DEVICE", "virtual"},
                                            {"QT_QPA_PLATFORM", ""},
                                            {"DISPLAY", ""},
                                            {"WAYLAND_DISPLAY", ""},
                                            {"XDG_SESSION_TYPE", ""}},
                     Log);
    EXPECT_EQ(Program.wait(platform::testsupport::WaitCapMs), std::optional<int>(1));
    EXPECT_NE(readAll(Log).find("no display"), std::string::npos) << readAll(Log);
}

TEST_F(KaleonProgram, AnInstallFindsItsLanguageTextsAndTimeCodeLibrary) {
    const fs::path Prefix = Home / "prefix";
    const auto Install = runProgram({CMAKE_COMMAND_FILE, "--install", KALEON_BUILD_DIR, "--prefix", Prefix.string()});
    ASSERT_EQ(Install.exitCode, 0) << Install.out;
    const fs::path Program = Prefix / "bin" / "kaleon";
    ASSERT_TRUE(fs::exists(Program));
    ASSERT_TRUE(fs::exists(Prefix / "lib" / "libquinta.so"));
    // Run from elsewhere: nothing of the build tree is reachable by accident.
    const auto Version = runProgram({Program.string(), "--version"});
    ASSERT_EQ(Version.exitCode, 0);
    EXPECT_NE(Version.out.find("language texts: loaded"), std::string::npos) << Version.out;
    EXPECT_NE(Version.out.find("time-code library: version"), std::string::npos) << Version.out;
    const auto Needed = runProgram({"readelf", "-d", Program.string()});
    EXPECT_NE(Needed.out.find("$ORIGIN/../lib"), std::string::npos) << Needed.out;
    const fs::path Project = writeProject(Home / "shows");
    EXPECT_EQ(startHandOverAndClose(Program.string(), Project), Project.string());
    std::error_code Ec;
    fs::remove_all(Prefix, Ec); // a whole install: not left behind
}

} // namespace
