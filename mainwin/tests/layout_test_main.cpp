// Main of the window layout tests: the windows are placed on a real X
// server, a private Xvfb of 1280 x 1024 pixels without a window manager, so
// every window lands exactly where it is put (the offscreen platform moves
// windows by frames it makes up). One server for the whole run; it ends
// with the tests. Without Xvfb the run ends as skipped.
#include "platform/qt_main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/x_session.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

/// What ctest takes for a skipped test.
constexpr int SkippedStatus = 77;

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path Home = platform::testsupport::useFreshHome();
    bool Listing = false;
    for (int i = 1; i < argc; ++i)
        Listing = Listing || std::string(argv[i]).rfind("--gtest_list", 0) == 0;

    std::unique_ptr<platform::testsupport::XServer> Server;
    std::string Display;
    if (!Listing && platform::testsupport::runProgram({"which", "Xvfb"}).exitCode == 0) {
        Server = std::make_unique<platform::testsupport::XServer>(Home / "xvfb.log");
        Display = Server->display();
    }
    if (Display.empty() && !Listing) {
        std::fprintf(stderr, "Xvfb is not installed (scripts/install-deps installs it): skipped\n");
        return SkippedStatus;
    }
    if (!Display.empty()) {
        ::setenv("DISPLAY", Display.c_str(), 1);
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
    return Result;
}
