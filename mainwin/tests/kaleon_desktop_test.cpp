// The show program as a user starts it, `kaleon PROJECT.kl5`, under a
// private X server on the virtual sound device: on a project whose slide
// cue shows a picture at the locator, the virtual screen's window holds
// that picture (its pixels, read back from the server, are the picture
// mixer's for the locator's time), and after playing, what the card played
// is the mix of the same range, byte for byte, as sox makes it.

#include "mainwin/testing/program_session.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// Within a few steps of each other in every channel.
bool near(uint32_t A, uint32_t B) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 4)
            return false;
    return true;
}

/// The centres of the picture's four quarters, as fractions of its size.
constexpr double Quarters[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

/// The window shows the mixed picture: each quarter's centre holds the
/// colour the mixer gave it, and that colour is no black.
bool showsPicture(const WindowPixels& Shown, const QImage& Mixed) {
    for (const auto& Q : Quarters) {
        const uint32_t Want = Mixed.pixel(int(Q[0] * Mixed.width()), int(Q[1] * Mixed.height())) & 0xFFFFFF;
        if (Want == 0 || !near(Shown.at(int(Q[0] * Shown.width), int(Q[1] * Shown.height)), Want))
            return false;
    }
    return true;
}

/// The quarters' centres, shown and wanted, for a failure's message.
std::string quarterColours(const std::optional<WindowPixels>& Shown, const QImage& Mixed) {
    std::string Text;
    char Line[64];
    for (const auto& Q : Quarters) {
        const uint32_t Want = Mixed.pixel(int(Q[0] * Mixed.width()), int(Q[1] * Mixed.height())) & 0xFFFFFF;
        const uint32_t Got = Shown ? Shown->at(int(Q[0] * Shown->width), int(Q[1] * Shown->height)) : 0xFFFFFFFFu;
        std::snprintf(Line, sizeof Line, " shown %06X, mixed %06X;", unsigned(Got), unsigned(Want));
        Text += Line;
    }
    return Text;
}

TEST(KaleonOnADesktop, TheVirtualScreenShowsTheSlideAtTheLocatorAndTheCardPlaysTheMix) {
    if (!xToolsInstalled())
        GTEST_SKIP() << "Xvfb, xwininfo, xdotool or ffmpeg is missing (scripts/install-deps installs them)";
    const fs::path Home = useFreshHome();
    const XServer X(Home / "xvfb.log");
    ASSERT_FALSE(X.display().empty());
    const TDemoProject Project =
        WriteDemoProject(Home / "show", QuarteredPicture(0xE02020, 0x20C040, 0x3050F0, 0xF0D030));
    const QImage Mixed = MixedPictureAt(Project, 0);

    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon", {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    // A first start: layout V, with the virtual screen among its windows.
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText();
    ASSERT_TRUE(Kaleon.WaitForWindow("KALEON Virtual screen", WaitCapMs)) << Kaleon.LogText();

    // The screen's timer draws the locator's slides within a tick or two.
    // The main window takes the focus each time: a slide window that the
    // layout shows later may take it, and an active slide window shows its
    // own selection instead. Both windows are looked up afresh each round:
    // placing a layout may give a window a new native window on a slow
    // machine after it was first found.
    std::optional<WindowPixels> Shown;
    std::string Step;
    const auto Guard = std::chrono::steady_clock::now() + WaitCap;
    for (;;) {
        const auto Main = Kaleon.WaitForMainWindow(0);
        const auto Screen = Kaleon.WaitForWindow("KALEON Virtual screen", 0);
        Shown.reset();
        if (!Main || !Screen)
            Step = "a window is not shown";
        else if (!focusWindow(X.display(), *Main))
            Step = "the main window took no focus";
        else if (!(Shown = grabWindow(X.display(), *Screen)))
            Step = "the screen's grab failed";
        else if (showsPicture(*Shown, Mixed))
            break;
        else
            Step = "the screen shows other pixels";
        ASSERT_LT(std::chrono::steady_clock::now(), Guard)
            << "the virtual screen does not show the slide's picture (" << Step << "):"
            << quarterColours(Shown, Mixed) << "\n"
            << Kaleon.LogText();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // Space in the main window plays from the locator; the stop cue ends it.
    const auto Main = Kaleon.WaitForMainWindow(WaitCapMs);
    ASSERT_TRUE(Main);
    ASSERT_TRUE(pressKeys(X.display(), *Main, {"space"}));
    const size_t Bytes = size_t(Project.StopMs) * 44100 / 1000 * 4;
    const auto PlayGuard = std::chrono::steady_clock::now() + WaitCap;
    while (Kaleon.Captured().size() < Bytes) {
        ASSERT_LT(std::chrono::steady_clock::now(), PlayGuard)
            << "played " << Kaleon.Captured().size() << " of " << Bytes << " bytes\n"
            << Kaleon.LogText();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // While it played the screen followed the show: the slide still stands.
    const auto Screen = Kaleon.WaitForWindow("KALEON Virtual screen", WaitCapMs);
    ASSERT_TRUE(Screen);
    ASSERT_TRUE((Shown = grabWindow(X.display(), *Screen)));
    EXPECT_TRUE(showsPicture(*Shown, Mixed));

    // The program ends as its close button ends it; the card played nothing
    // past the stop.
    Kaleon.Process().signal(SIGTERM);
    ASSERT_EQ(Kaleon.Process().wait(WaitCapMs), std::optional<int>(0)) << Kaleon.LogText();
    const std::vector<uint8_t> Played = Kaleon.Captured();
    const fs::path Mix = Home / "mix.raw";
    ASSERT_EQ(runProgramTo({"sox", Project.Wave.string(), "-t", "raw", "-", "pad",
                            std::to_string(Project.SampleStartMs / 1000.0),
                            std::to_string((Project.StopMs - Project.SampleStartMs) / 1000.0 - 1.0)},
                           Mix),
              0);
    const std::vector<uint8_t> Expected = [&] {
        std::ifstream In(Mix, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
    }();
    ASSERT_EQ(Expected.size(), Bytes);
    ASSERT_EQ(Played.size(), Bytes);
    const auto Mismatch = std::mismatch(Played.begin(), Played.end(), Expected.begin());
    EXPECT_TRUE(Mismatch.first == Played.end()) << "first difference at byte " << (Mismatch.first - Played.begin());
}

} // namespace
