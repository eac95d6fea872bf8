// Main of the window layout tests: the windows are placed on a real X
// server, a private Xvfb of 1280 x 1024 pixels without a window manager, so
// every window lands exactly where it is put (the offscreen platform moves
// windows by frames it makes up). One server for the whole run; it ends
// with the tests. Without Xvfb the run ends as skipped.
#include "platform/qt_main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

/// What ctest takes for a skipped test.
constexpr int SkippedStatus = 77;

/// Starts Xvfb on a free display and returns its number ("" when it did not start).
std::string startXvfb(const std::filesystem::path& Log, pid_t& Pid) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 3);
    const char* Argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr};
    if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, const_cast<char**>(Argv), environ) != 0)
        Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    std::string Number;
    char C = 0;
    while (Pid > 0 && ::read(Pipe[0], &C, 1) == 1 && C != '\n')
        Number += C;
    ::close(Pipe[0]);
    return Number;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path Home = platform::testsupport::useFreshHome();
    bool Listing = false;
    for (int i = 1; i < argc; ++i)
        Listing = Listing || std::string(argv[i]).rfind("--gtest_list", 0) == 0;

    pid_t Server = -1;
    std::string Display;
    if (!Listing && platform::testsupport::runProgram({"which", "Xvfb"}).exitCode == 0)
        Display = startXvfb(Home / "xvfb.log", Server);
    if (Display.empty() && !Listing) {
        std::fprintf(stderr, "Xvfb is not installed (scripts/install-deps installs it): skipped\n");
        return SkippedStatus;
    }
    if (!Display.empty()) {
        ::setenv("DISPLAY", (":" + Display).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    int Result = 1;
    {
        QApplication App(argc, argv);
        QApplication::setFont(QFont("DejaVu Sans", 9));
        platform::installQtMainThread(App);
        ::testing::InitGoogleTest(&argc, argv);
        Result = RUN_ALL_TESTS();
    }
    if (Server > 0) {
        ::kill(Server, SIGTERM);
        ::waitpid(Server, nullptr, 0);
    }
    return Result;
}
