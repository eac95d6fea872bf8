// The show program under a window manager (openbox) on a screen of 1280 x
// 800, its picture mixer switched in the options dialog as a hand does it
// with the keys: to the Bitmaps mode at its largest size (1536 x 1024), the
// virtual screen shows the slide at the picture area's proportions and
// keeps clear of the main window's bars and of the controller window, which
// is kept on top too; back to cache pictures, it returns to the place and
// size it had before.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "show/settings.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

constexpr int32_t ScreenWidth = 1280, ScreenHeight = 800;
constexpr const char* VirtualScreen = "Virtual screen";
constexpr const char* Controller = "Controller";
constexpr const char* Options = "Options";
/// The options dialog's screen page, where it opens (the project's settings
/// keep the page it was closed on).
constexpr int32_t ScreenPage = 7;

bool overlap(const XWindow& A, const XWindow& B) {
    return A.left < B.left + B.width && B.left < A.left + A.width && A.top < B.top + B.height &&
           B.top < A.top + A.height;
}

std::string placeText(const std::optional<XWindow>& W) {
    if (!W)
        return "not shown";
    return std::to_string(W->left) + "," + std::to_string(W->top) + " " + std::to_string(W->width) +
           "x" + std::to_string(W->height);
}

/// The frame of the one window whose title holds Title.
std::optional<XWindow> frameOfWindow(const std::string& Display, const std::string& Title) {
    const std::vector<XWindow> Found = findWindows(Display, Title);
    return Found.size() == 1 ? frameOf(Display, Found.front()) : std::nullopt;
}

/// The window's frame once it has stood still for half a second.
std::optional<XWindow> settledFrame(const std::string& Display, const std::string& Title) {
    std::optional<XWindow> Last;
    int Still = 0;
    untilDone(
        [&] {
            const std::optional<XWindow> Now = frameOfWindow(Display, Title);
            Still = Now && Last && *Now == *Last ? Still + 1 : 0;
            Last = Now;
            return Still >= 5;
        },
        shortPause);
    return Still >= 5 ? Last : std::nullopt;
}

/// Within a few steps of each other in every channel.
bool near(uint32_t A, uint32_t B) {
    for (int Shift : {0, 8, 16})
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 8)
            return false;
    return true;
}

/// Where the window shows something other than black: the picture.
struct TShownPicture {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Aspect() const { return double(Right - Left) / std::max(Bottom - Top, 1); }
};

std::optional<TShownPicture> pictureIn(const WindowPixels& Shown) {
    TShownPicture Box{Shown.width, Shown.height, 0, 0};
    for (int32_t Y = 0; Y < Shown.height; ++Y)
        for (int32_t X = 0; X < Shown.width; ++X)
            if (!near(Shown.at(X, Y), 0)) {
                Box.Left = std::min(Box.Left, X);
                Box.Top = std::min(Box.Top, Y);
                Box.Right = std::max(Box.Right, X + 1);
                Box.Bottom = std::max(Box.Bottom, Y + 1);
            }
    if (Box.Right <= Box.Left)
        return std::nullopt;
    return Box;
}

/// The picture's four quarters, each of its colour.
bool showsQuarters(const WindowPixels& Shown, const TShownPicture& Box,
                   const std::vector<uint32_t>& Colours) {
    const int32_t W = Box.Right - Box.Left, H = Box.Bottom - Box.Top;
    const int32_t Xs[2] = {Box.Left + W / 4, Box.Left + 3 * W / 4};
    const int32_t Ys[2] = {Box.Top + H / 4, Box.Top + 3 * H / 4};
    for (int Q = 0; Q < 4; ++Q)
        if (!near(Shown.at(Xs[Q % 2], Ys[Q / 2]), Colours[size_t(Q)]))
            return false;
    return true;
}

TEST(KaleonPictureModeOnADesktop,
     BitmapsShowThePictureAtItsProportionsClearOfTheControllerAndCacheBringsItBack) {
    if (!WindowManagerToolsInstalled())
        GTEST_SKIP() << WindowManagerToolsMissing;
    const fs::path Home = useFreshHome();
    TManagedDesktop Desktop(Home, ScreenWidth, ScreenHeight);
    ASSERT_TRUE(Desktop.Running());
    XServer& X = Desktop.X;
    const std::vector<uint32_t> Colours{0xE02020, 0x20C040, 0x3050F0, 0xF0D030};
    const int32_t Page0 = show::Settings.OptionPage;
    show::Settings.OptionPage = ScreenPage;
    const TDemoProject Project = WriteDemoProject(
        Home / "show", QuarteredPicture(Colours[0], Colours[1], Colours[2], Colours[3]));
    show::Settings.OptionPage = Page0;

    // A first start: layout V, the virtual screen among its windows.
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
    ASSERT_TRUE(Kaleon.WaitForWindow(VirtualScreen, WaitCapMs)) << Kaleon.LogText();
    ASSERT_TRUE(Kaleon.WaitForWindow(Controller, WaitCapMs)) << Kaleon.LogText();
    const std::optional<XWindow> Before = settledFrame(X.display(), VirtualScreen);
    ASSERT_TRUE(Before) << "the virtual screen does not stand still";

    // The options dialog (Options > Settings) opens on its screen page with
    // the keyboard; Keys choose there and Return is OK.
    const auto chooseInOptions = [&](const std::vector<std::string>& Keys) {
        ASSERT_TRUE(Kaleon.ChooseMenuItem(1, 0));
        const std::optional<XWindow> Dialog = WaitForFocusedWindow(X.display(), Options);
        ASSERT_TRUE(Dialog) << "the options dialog does not show with the keyboard";
        ASSERT_TRUE(pressKeys(X.display(), Keys));
        ASSERT_TRUE(
            untilDone([&] { return findWindows(X.display(), Options).empty(); }, shortPause))
            << "the options dialog did not close";
    };
    // From the first control back past the four buttons: the mixer's size
    // list (only in the Bitmaps mode), then the mode's buttons.
    const std::vector<std::string> Back(5, "shift+Tab");

    {
        SCOPED_TRACE("Bitmaps at 1536 x 1024");
        std::vector<std::string> Keys = Back;
        Keys.insert(Keys.end(), {"space", "Tab", "End", "Return"});
        chooseInOptions(Keys);
        std::optional<XWindow> Frame, ControllerFrame, MainFrame;
        std::optional<TShownPicture> Picture;
        bool Quarters = false;
        // The main window takes the focus each time: an active slide
        // window would have the screen show its chosen slide instead.
        const auto shown = [&] {
            const auto Main = Kaleon.WaitForMainWindow(0);
            const auto Screen = Kaleon.WaitForWindow(VirtualScreen, 0);
            if (!Main || !Screen || !focusWindow(X.display(), *Main))
                return false;
            Frame = frameOf(X.display(), *Screen);
            ControllerFrame = frameOfWindow(X.display(), Controller);
            MainFrame = frameOf(X.display(), *Main);
            const std::optional<WindowPixels> Pixels = grabWindow(X.display(), *Screen);
            Picture = Pixels ? pictureIn(*Pixels) : std::nullopt;
            Quarters = Picture && showsQuarters(*Pixels, *Picture, Colours);
            return Frame && Frame->width > Before->width && ControllerFrame && MainFrame &&
                   Quarters && std::abs(Picture->Aspect() - 1.5) < 0.01;
        };
        EXPECT_TRUE(untilDone(shown, shortPause))
            << "the virtual screen at " << placeText(Frame) << " shows "
            << (Picture ? std::to_string(Picture->Right - Picture->Left) + "x" +
                              std::to_string(Picture->Bottom - Picture->Top) +
                              (Quarters ? "" : " not the slide")
                        : "no picture")
            << ", not at 1536 : 1024\n"
            << Kaleon.LogText();
        ASSERT_TRUE(Frame && ControllerFrame && MainFrame);
        EXPECT_GE(Frame->left, 0);
        EXPECT_GE(Frame->top, 0);
        EXPECT_LE(Frame->left + Frame->width, ScreenWidth) << placeText(Frame);
        EXPECT_LE(Frame->top + Frame->height, ScreenHeight) << placeText(Frame);
        EXPECT_FALSE(overlap(*Frame, *ControllerFrame))
            << "the virtual screen at " << placeText(Frame) << ", the controller window at "
            << placeText(ControllerFrame);
        EXPECT_FALSE(overlap(*Frame, *MainFrame))
            << "the virtual screen at " << placeText(Frame) << " covers the main window's bars, "
            << placeText(MainFrame);
    }
    {
        SCOPED_TRACE("back to cache pictures");
        std::vector<std::string> Keys = Back;
        Keys.insert(Keys.end(), {"shift+Tab", "Up", "Return"});
        chooseInOptions(Keys);
        std::optional<XWindow> After;
        EXPECT_TRUE(
            untilDone([&] { return (After = settledFrame(X.display(), VirtualScreen)) == Before; },
                      shortPause))
            << "the virtual screen stands at " << placeText(After) << ", before at "
            << placeText(Before);
    }
    Kaleon.Process().signal(SIGKILL);
}

} // namespace
