// Where the windows of a layout may stand, as tables: a stored place fitted
// to a smaller screen and off the main window's bars, and the windows of a
// fixed layout moved down until none lies on another.
#include "mainwin/window_places.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace mainwin;

/// A band of menu and tool bar 75 high across a 1600 x 1000 screen.
constexpr TRect Bars{0, 0, 1600, 75};

TEST(WindowPlaces, AStoredPlaceIsFittedToTheScreenKeepingWhatItCan) {
    const struct {
        const char* what;
        TRect stored;
        TMinSize min;
        std::optional<TRect> fitted;
    } cases[] = {
        {"on the screen and off the bars: kept", {100, 200, 500, 400}, {120, 60}, TRect{100, 200, 500, 400}},
        {"from a wider screen: narrowed at the screen's edge, its place kept",
         {1100, 100, 1900, 260}, {200, 100}, TRect{1100, 100, 1600, 260}},
        {"narrowed no further than its smallest width, then moved onto the screen",
         {1500, 100, 1900, 260}, {200, 100}, TRect{1400, 100, 1600, 260}},
        {"from a taller screen: lowered at the screen's bottom",
         {0, 700, 300, 1190}, {100, 100}, TRect{0, 700, 300, 1000}},
        {"wider than the screen from a place left of it", {-300, 100, 1700, 200}, {0, 0}, TRect{0, 100, 1600, 200}},
        {"raised to its smallest size", {10, 100, 20, 110}, {140, 64}, TRect{10, 100, 150, 164}},
        {"over the bars: below them", {300, 20, 600, 220}, {0, 0}, TRect{300, 75, 600, 275}},
        {"over the bars and as tall as the screen: below them, lowered to the room",
         {0, 0, 400, 1000}, {100, 300}, TRect{0, 75, 400, 1000}},
        {"10^9 pixels: the screen below the bars", {0, 0, 1000000000, 1000000000}, {0, 0}, TRect{0, 75, 1600, 1000}},
        {"places at the ends of the range", {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 50}, {0, 0},
         TRect{1590, 75, 1600, 125}},
        {"a smallest width wider than the screen", {0, 100, 300, 200}, {1601, 10}, std::nullopt},
        {"a smallest height taller than the room below the bars", {0, 100, 300, 200}, {100, 926}, std::nullopt},
    };
    for (const auto& c : cases) {
        TRect rect = c.stored;
        const bool fitted = FitPlace(rect, c.min, Bars, 1600, 1000);
        ASSERT_EQ(fitted, c.fitted.has_value()) << c.what;
        EXPECT_EQ(rect, c.fitted.value_or(c.stored)) << c.what;
        if (fitted) {
            TRect again = rect;
            EXPECT_TRUE(FitPlace(again, c.min, Bars, 1600, 1000)) << c.what;
            EXPECT_EQ(again, rect) << c.what << ": a fitted place fits as it is";
        }
    }
    // A main window at the screen's bottom: a window goes above its bars.
    TRect above{0, 900, 300, 1000};
    EXPECT_TRUE(FitPlace(above, {0, 0}, TRect{0, 925, 1600, 1000}, 1600, 1000));
    EXPECT_EQ(above, (TRect{0, 825, 300, 925}));
}

std::string rectText(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "-" + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

TEST(WindowPlaces, AWindowOfAFixedLayoutGoesDownTillItLiesOnNoneBeforeIt) {
    // The controller window kept on top just below the main window, 88
    // inside and 25 of frame high.
    const TRect Controller{690, 75, 1592, 188};
    const TRect Tray{0, 75, 716, 229};
    const struct {
        const char* what;
        TRect window;
        int32_t minHeight;
        std::vector<TRect> placed;
        int32_t top;
    } cases[] = {
        {"beside the others: stays", {0, 75, 600, 229}, 63, {Controller}, 75},
        {"under the controller window: below it", {0, 75, 1600, 229}, 63, {Controller}, 188},
        {"over the tray's title bar: below the tray", {600, 60, 900, 200}, 63, {Tray}, 229},
        {"over the tray's inside only: below it too", {100, 150, 400, 300}, 63, {Tray}, 229},
        {"the arranger, its rulers under the virtual screen's bottom", {166, 229, 1600, 1000}, 213,
         {Tray, {716, 75, 924, 300}}, 300},
        {"moved below one window onto another: below that one too", {0, 75, 1600, 229}, 63,
         {Controller, {0, 190, 400, 300}}, 300},
        {"touching edges: stays", {0, 229, 1600, 1000}, 213, {Tray}, 229},
        {"nothing placed before it: stays", {0, 75, 1600, 229}, 63, {}, 75},
        {"room below for its smallest height only: goes there", {0, 75, 1600, 1000}, 213, {{0, 75, 1600, 787}},
         787},
        {"no room below for its smallest height: stays", {0, 75, 1600, 1000}, 213, {{0, 75, 1600, 800}}, 75},
    };
    for (const auto& c : cases) {
        const int32_t top = TopClearOf(c.window, c.minHeight, c.placed, 1000);
        EXPECT_EQ(top, c.top) << c.what << ": " << rectText(c.window);
        if (top != c.window.Top) {
            const TRect moved{c.window.Left, top, c.window.Right, top + c.window.Height()};
            EXPECT_EQ(TopClearOf(moved, c.minHeight, c.placed, 1000), top) << c.what << ": where it went is clear";
        }
    }
}

TEST(WindowPlaces, AWindowMovedBelowOthersIsShortenedToTheRoomLeft) {
    // The tray window below the controller window of a 2560 x 1440 screen,
    // the title editor planned beside the arranger down to its bottom.
    const TRect Controller{743, 75, 2556, 160};
    const TRect Tray{0, 160, 1166, 319};
    const struct {
        const char* what;
        TRect window;
        int32_t minHeight;
        std::vector<TRect> placed;
        TRect frame;
    } cases[] = {
        {"below the tray, as tall as planned: ends at the screen's bottom",
         {0, 234, 168, 1436},
         243,
         {Controller, Tray},
         {0, 319, 168, 1440}},
        {"below the tray with room for its height: keeps it",
         {0, 234, 168, 500},
         243,
         {Controller, Tray},
         {0, 319, 168, 585}},
        {"room for its smallest height only: that height",
         {0, 75, 1600, 1000},
         213,
         {{0, 75, 1600, 1227}},
         {0, 1227, 1600, 1440}},
        {"no room for its smallest height: stays as it is",
         {0, 75, 1600, 1000},
         213,
         {{0, 75, 1600, 1300}},
         {0, 75, 1600, 1000}},
        {"on none: stays as it is",
         {0, 319, 168, 1500},
         243,
         {Controller, Tray},
         {0, 319, 168, 1500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameClearOf(c.window, c.minHeight, c.placed, 1440), c.frame) << c.what;
}

/// A 1280 x 800 screen under a window manager whose frames have a title bar
/// 20 high and edges of 1: a main window 75 high across the top, the
/// windows' smallest sizes, the virtual screen 326 x 241 at its scale.
TLayoutScreen smallScreen() {
    TLayoutScreen s{1280, 800, 75, 600, 75};
    s.Minimums.Arranger = {461, 213};
    s.Minimums.Controller = {142, 85};
    s.Minimums.LightTable = {54, 38};
    s.Minimums.TitleEditor = {166, 220};
    s.Frame = {1, 20, 1, 1};
    s.VirtualScreen = {326, 241};
    s.TrayExtraHeight = 40;
    return s;
}

/// A layout saved on a 2560 x 1440 screen: an arranger 2500 wide at
/// (40, 677), the controller window beside the tool bar, the tray window
/// top left, the light table at (1300, 474), the virtual screen at
/// (2200, 200).
TLayoutPlan largerScreensPlan() {
    TLayoutPlan p;
    p.MainWidth = 2560;
    p.Arranger = {40, 677, 2500, 14};
    p.Tray = {TWindowAction::Show, 0, 165, 700, 3};
    p.LightTable = {TWindowAction::Show, {1300, 474, 2416, 576}};
    p.Controller = {true, 743, 75, 1811, 64, true};
    p.MarkerList = {TWindowAction::Close, {100, 100, 400, 250}};
    p.TitleEditor = {TWindowAction::Close, {0, 0, 166, 500}};
    p.VirtualScreen = {TWindowAction::Show, 2200, 200};
    return p;
}

TEST(WindowPlaces, AWindowFittingMovesKeepsClearOfTheOthersTitleBarsAndItsSize) {
    const TLayoutScreen Screen = smallScreen();
    // The virtual screen keeps its size whole on the screen, off the
    // controller window and the tray window; the arranger as the screen's
    // bottom leaves room for it, narrowed at its right edge.
    const std::pair ScreenPlace{954, 200};
    const TArrangerPlacement Arranger{40, 587, 1240, 14};
    const struct {
        const char* what;
        TRect storedLightTable;
        TRect lightTable;
        std::pair<int32_t, int32_t> screenPlace;
        TArrangerPlacement arranger;
    } cases[] = {
        // Moved onto the screen it would cover the arranger's title bar:
        // it goes up to end above it, at its size.
        {"the light table from right of the screen", {1300, 474, 2416, 576}, {162, 464, 1278, 566},
         ScreenPlace, Arranger},
        // No place clear of the title bars holds its height: below the
        // virtual screen, down to the arranger's title bar.
        {"a light table too tall for any place clear of them",
         {1300, 300, 2416, 700},
         {162, 441, 1278, 566},
         ScreenPlace,
         Arranger},
        // Fitting does not move it: the user's own arrangement stands. The
        // arranger fitting moved goes clear of its title bar, as wide and
        // as tall as the room beside the controller window leaves, and the
        // virtual screen below that.
        {"a light table on the screen over the arranger's title bar",
         {100, 474, 1000, 576},
         {100, 474, 1000, 576},
         {954, 494},
         {702, 261, 578, 2}},
    };
    for (const auto& c : cases) {
        TLayoutPlan Plan = largerScreensPlan();
        Plan.LightTable.Rect = c.storedLightTable;
        ASSERT_TRUE(FitStoredPlaces(Plan, Screen)) << c.what;
        EXPECT_EQ(Plan.LightTable.Rect, c.lightTable)
            << c.what << ": " << rectText(Plan.LightTable.Rect);
        EXPECT_EQ((std::pair{Plan.VirtualScreen.Left, Plan.VirtualScreen.Top}), c.screenPlace) << c.what;
        EXPECT_EQ(Plan.Arranger, c.arranger) << c.what;
        EXPECT_EQ(Plan.Tray, (TTrayPlacement{TWindowAction::Show, 0, 165, 700, 3})) << c.what;
        // Its frame's width and height held to the screen and its smallest
        // size: its inside is that less the frame.
        EXPECT_EQ(Plan.Controller, (TWindowPlacement{true, 743, 75, 535, 64, true})) << c.what;
        // A layout read fitted fits as it is.
        TLayoutPlan Again = Plan;
        ASSERT_TRUE(FitStoredPlaces(Again, Screen)) << c.what;
        EXPECT_EQ(Again, Plan) << c.what;
    }
}

/// A 1366 x 768 screen under a window manager whose frames have a title bar
/// 20 high, sides of 1 and a bottom edge of 5 (openbox), or a title bar 29
/// high and edges of 5 (xfwm4); the virtual screen at three times its
/// picture area.
TLayoutScreen laptopScreen(TFrameMargins Frame) {
    TLayoutScreen s{1366, 768, 115, 600, 115};
    s.Minimums.Arranger = {459 + Frame.Left + Frame.Right, 207 + Frame.Top + Frame.Bottom};
    s.Minimums.Controller = {140 + Frame.Left + Frame.Right, 88 + Frame.Top + Frame.Bottom};
    s.Minimums.LightTable = {66, 34};
    s.Minimums.TitleEditor = {166, 220};
    s.Frame = Frame;
    s.VirtualScreen = {580, 410};
    s.TrayExtraHeight = 19 + Frame.Top + Frame.Bottom;
    return s;
}

/// A layout spread over a 3840 x 2160 screen: the tray window top left,
/// the controller window and the virtual screen beside it, the light table
/// below them, the title editor at the right, the arranger 16 lanes high
/// below all of them.
TLayoutPlan largeScreensPlan() {
    TLayoutPlan p;
    p.MainWidth = 3840;
    p.Arranger = {0, 1200, 3301, 16};
    p.Tray = {TWindowAction::Show, 0, 180, 2300, 4};
    p.LightTable = {TWindowAction::Show, {2400, 400, 3116, 740}};
    p.Controller = {true, 2400, 180, 500, 88, true};
    p.MarkerList = {TWindowAction::Close, {100, 100, 400, 250}};
    p.TitleEditor = {TWindowAction::Show, {3500, 800, 3800, 1800}};
    p.VirtualScreen = {TWindowAction::Show, 3200, 180};
    return p;
}

/// The frames of the shown windows of a fitted plan, by name, each with
/// its title bar's height (the arranger's with its rulers).
std::vector<std::pair<std::string, TTitledFrame>> shownFrames(const TLayoutPlan& p, const TLayoutScreen& s) {
    const TFrameMargins& m = s.Frame;
    const int32_t mw = m.Left + m.Right, mh = m.Top + m.Bottom;
    std::vector<std::pair<std::string, TTitledFrame>> frames;
    const int32_t lanesHeight = s.Minimums.Arranger.Height + (std::max(p.Arranger.Lanes, 2) - 2) * 50;
    frames.push_back({"arranger",
                      {{p.Arranger.Left, p.Arranger.Top, p.Arranger.Left + p.Arranger.Width,
                        std::min(s.Height, p.Arranger.Top + lanesHeight)},
                       m.Top + 69}});
    if (p.Tray.Action == TWindowAction::Show)
        frames.push_back({"tray",
                          {{p.Tray.Left, p.Tray.Top, p.Tray.Left + p.Tray.Width + mw,
                            p.Tray.Top + p.Tray.Rows * 38 + s.TrayExtraHeight},
                           m.Top}});
    if (p.VirtualScreen.Action == TWindowAction::Show)
        frames.push_back({"virtual screen",
                          {{p.VirtualScreen.Left, p.VirtualScreen.Top, p.VirtualScreen.Left + s.VirtualScreen.Width,
                            p.VirtualScreen.Top + s.VirtualScreen.Height},
                           m.Top}});
    const TWindowPlacement& c = p.Controller;
    frames.push_back({"controller", {{c.Left, c.Top, c.Left + c.Width + mw, c.Top + c.Height + mh}, m.Top}});
    for (const auto& [name, window] : {std::pair{"title editor", p.TitleEditor}, std::pair{"light table", p.LightTable}})
        if (window.Action == TWindowAction::Show)
            frames.push_back({name,
                              {{window.Rect.Left, window.Rect.Top, window.Rect.Right + mw, window.Rect.Bottom + mh},
                               m.Top}});
    return frames;
}

// A layout from a large screen opened on a small one: the windows fitting
// moves or cuts go where no frame lies on another's title bar or past the
// screen, the virtual screen at its size, narrower where they must be.
TEST(WindowPlaces, ALargeScreensLayoutOnASmallScreenCoversNoTitleBar) {
    for (const TFrameMargins frame : {TFrameMargins{1, 20, 1, 5}, TFrameMargins{5, 29, 5, 5}}) {
        const TLayoutScreen Screen = laptopScreen(frame);
        TLayoutPlan Plan = largeScreensPlan();
        ASSERT_TRUE(FitStoredPlaces(Plan, Screen));
        const auto frames = shownFrames(Plan, Screen);
        std::string covered;
        for (const auto& [name, shown] : frames) {
            const TRect& f = shown.Frame;
            if (f.Left < 0 || f.Top < 0 || f.Right > Screen.Width || f.Bottom > Screen.Height)
                covered += "\n  " + name + " " + rectText(f) + " leaves the screen";
            if (f.Top < Screen.MenuBottom)
                covered += "\n  " + name + " " + rectText(f) + " lies on the main window's bars";
            for (const auto& [other, under] : frames) {
                const TRect bar{under.Frame.Left, under.Frame.Top, under.Frame.Right, under.Frame.Top + under.Guard};
                if (name != other && f.Left < bar.Right && bar.Left < f.Right && f.Top < bar.Bottom &&
                    bar.Top < f.Bottom)
                    covered += "\n  " + name + " " + rectText(f) + " lies on the " + other + "'s title bar";
            }
        }
        EXPECT_EQ(covered, "") << "title bar " << frame.Top;
        // Held at their sizes: the virtual screen whole, the light table's
        // frame no wider than the screen.
        TLayoutPlan Again = Plan;
        ASSERT_TRUE(FitStoredPlaces(Again, Screen));
        EXPECT_EQ(Again, Plan) << "title bar " << frame.Top << ": a fitted layout fits as it is";
    }
}

// A window stored as wide as the screen takes a frame as wide as the
// screen, not its inside.
TEST(WindowPlaces, AStoredWindowsFrameIsHeldToTheScreen) {
    TLayoutScreen Screen = laptopScreen({1, 20, 1, 5});
    TLayoutPlan Plan = largeScreensPlan();
    Plan.TitleEditor.Action = Plan.VirtualScreen.Action = Plan.Tray.Action = TWindowAction::Close;
    Plan.Controller.Visible = false;
    Plan.Arranger = {0, 600, 1366, 2};
    Plan.LightTable.Rect = {0, 200, 1366, 340};
    Plan.Tray = {TWindowAction::Close, 0, 180, 1366, 4};
    ASSERT_TRUE(FitStoredPlaces(Plan, Screen));
    EXPECT_EQ(Plan.LightTable.Rect, (TRect{0, 200, 1364, 340}));
    EXPECT_EQ(Plan.Tray.Width, 1364);
}

// A marker list opened at its remembered place (layout V's (100, 100))
// moves off the tray window's title bar to the nearest place clear of every
// title bar; one that covers none stays.
TEST(WindowPlaces, AnOpenedWindowGoesClearOfTheOthersTitleBars) {
    const TRect Band{0, 0, 1366, 110};
    const std::vector<TTitledFrame> Others{{{0, 110, 1366, 311}, 20},   // the tray window
                                           {{0, 311, 1366, 768}, 89},   // the arranger with its rulers
                                           {{1200, 400, 1366, 768}, 20}}; // the title editor
    const struct {
        const char* what;
        TRect list;
        std::optional<TRect> placed;
    } cases[] = {
        {"over the tray's title bar: below it", {100, 100, 414, 250}, TRect{100, 130, 414, 280}},
        {"on the tray's cells: stays", {100, 140, 414, 300}, TRect{100, 140, 414, 300}},
        {"over the arranger's rulers and the title editor's title bar: below them", {1000, 380, 1314, 540},
         TRect{1000, 420, 1314, 580}},
        {"larger than the screen", {0, 0, 1400, 200}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceClearOfTitleBars(c.list, 20, Others, Band, 1366, 768), c.placed) << c.what;
}

TEST(WindowPlaces, AMovedWindowsPlaceFitsAsItIsWhenReadAgain) {
    // The screen a settings file's test reads layouts for, with and
    // without a window manager's frames.
    TLayoutScreen Bare{1024, 768, 110, 420, 40};
    Bare.Minimums.Arranger = {400, 180};
    Bare.Minimums.Controller = {120, 60};
    TLayoutScreen Framed = Bare;
    Framed.Frame = {1, 20, 1, 1};
    const auto plan = [] {
        TLayoutPlan p;
        p.MainWidth = 1024;
        p.Arranger = {0, 300, 1024, 0};
        p.Tray.Action = p.LightTable.Action = p.TitleEditor.Action = p.MarkerList.Action =
            p.VirtualScreen.Action = TWindowAction::Close;
        return p;
    };
    const struct {
        const char* what;
        TLayoutScreen screen;
        TLayoutPlan stored;
    } cases[] = {
        // Its lanes would end above the main window's bars, but it may grow
        // down to the screen's bottom: it stays below them.
        {"an arranger moved above a main window in the screen's middle", Bare,
         [&] {
             TLayoutPlan p = plan();
             p.MainTop = 434;
             p.MainWidth = 213;
             p.Arranger = {701, 217, 1260, 1};
             p.Controller = {true, 677, 149, 347, 619, true};
             return p;
         }()},
        // Fitted as wide as the screen, its frame reaches past it.
        {"a marker list as wide as the screen", Framed,
         [&] {
             TLayoutPlan p = plan();
             p.MarkerList = {TWindowAction::Show, {-50, 120, 1100, 200}};
             return p;
         }()},
    };
    for (const auto& c : cases) {
        TLayoutPlan Plan = c.stored;
        ASSERT_TRUE(FitStoredPlaces(Plan, c.screen)) << c.what;
        TLayoutPlan Again = Plan;
        ASSERT_TRUE(FitStoredPlaces(Again, c.screen)) << c.what;
        EXPECT_EQ(Again, Plan) << c.what;
    }
}

} // namespace

namespace {

bool within(const TRect& Inner, const TRect& Outer) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

/// A laptop's screen and a projector beside it, taller.
constexpr TRect Laptop{0, 0, 1366, 768};
constexpr TRect Projector{1366, 0, 2646, 1024};

} // namespace

// A layout of two monitors: each window is fitted to the work area it
// stands on, one whose monitor is missing to the nearest; on the laptop
// alone every window comes onto it.
TEST(WindowPlaces, EachWindowIsFittedToTheMonitorItStandsOnOrTheNearest) {
    TLayoutScreen Screen = laptopScreen({1, 20, 1, 5});
    Screen.Areas = {Laptop, Projector};
    TLayoutPlan Stored = largeScreensPlan();
    Stored.MainWidth = 1366;
    Stored.Arranger = {0, 400, 1366, 6};
    Stored.Tray = {TWindowAction::Show, 0, 115, 600, 3};
    Stored.TitleEditor.Action = TWindowAction::Close;
    Stored.VirtualScreen = {TWindowAction::Show, 1800, 100};       // on the projector
    Stored.LightTable = {TWindowAction::Show, {2300, 900, 2900, 1000}}; // past its edge
    Stored.Controller = {true, 3000, 2000, 300, 88, true};        // on no monitor
    TLayoutPlan Plan = Stored;
    ASSERT_TRUE(FitStoredPlaces(Plan, Screen));
    EXPECT_EQ(Plan.VirtualScreen, Stored.VirtualScreen) << "it stays on the projector";
    const TRect Table{Plan.LightTable.Rect.Left, Plan.LightTable.Rect.Top,
                      Plan.LightTable.Rect.Right + 2, Plan.LightTable.Rect.Bottom + 25};
    EXPECT_TRUE(within(Table, Projector)) << rectText(Plan.LightTable.Rect);
    const TRect Controller{Plan.Controller.Left, Plan.Controller.Top,
                           Plan.Controller.Left + Plan.Controller.Width + 2,
                           Plan.Controller.Top + Plan.Controller.Height + 25};
    EXPECT_TRUE(within(Controller, Projector)) << rectText(Controller) << " on the nearest monitor";
    EXPECT_EQ(Plan.Arranger, Stored.Arranger);
    EXPECT_EQ(Plan.Tray, Stored.Tray);

    Screen.Areas = {Laptop};
    Plan = Stored;
    ASSERT_TRUE(FitStoredPlaces(Plan, Screen));
    EXPECT_LE(Plan.VirtualScreen.Left + Screen.VirtualScreen.Width, Laptop.Right);
    EXPECT_LE(Plan.LightTable.Rect.Right, Laptop.Right);
    EXPECT_LE(Plan.Controller.Left + Plan.Controller.Width, Laptop.Right);
}

// The virtual screen stands where the user put it, but its size is the
// program's: grown by the screen designer's board over the arranger's
// title bar, it moves clear of it like a window fitting moved.
TEST(WindowPlaces, AVirtualScreenGrownOverATitleBarIsMovedClearOfIt) {
    TLayoutScreen Screen{1600, 1000, 75, 600, 75};
    Screen.Minimums.Arranger = {461, 320};
    Screen.Frame = {1, 20, 1, 5};
    Screen.VirtualScreen = {590, 420};
    Screen.VirtualScreenBoard = true;
    TLayoutPlan Plan;
    Plan.MainWidth = 1600;
    Plan.Arranger = {0, 520, 1600, 4};
    Plan.VirtualScreen = {TWindowAction::Show, 900, 300};
    bool Crowded = true;
    ASSERT_TRUE(FitStoredPlaces(Plan, Screen, &Crowded));
    const TRect Shown{Plan.VirtualScreen.Left, Plan.VirtualScreen.Top, Plan.VirtualScreen.Left + 590,
                      Plan.VirtualScreen.Top + 420};
    EXPECT_FALSE(Shown.Top < 520 + 20 + 69 && Shown.Bottom > 520) << rectText(Shown);
    EXPECT_GE(Shown.Top, 75) << "below the bars";
    EXPECT_FALSE(Crowded);
}

// A layout the screen has no room for: fitting cannot keep the windows it
// moved off each other's title bars, and says so; one it can is no crowd.
TEST(WindowPlaces, ALayoutTheScreenHasNoRoomForIsTold) {
    TLayoutScreen Screen = laptopScreen({1, 20, 1, 5});
    // A screen as large as the one the layout was made on has room for it.
    TLayoutScreen Large = Screen;
    Large.Width = 3840;
    Large.Height = 2160;
    TLayoutPlan Plan = largeScreensPlan();
    bool Crowded = true;
    ASSERT_TRUE(FitStoredPlaces(Plan, Large, &Crowded));
    EXPECT_FALSE(Crowded);
    // A virtual screen from another monitor finds no place beside an
    // arranger that takes the screen below the bars.
    TLayoutPlan Tight;
    Tight.MainWidth = 1366;
    Tight.Arranger = {0, 300, 1366, 8};
    Tight.VirtualScreen = {TWindowAction::Show, 2000, 300};
    ASSERT_TRUE(FitStoredPlaces(Tight, Screen, &Crowded));
    EXPECT_TRUE(Crowded);
    // The large screen's windows come onto the laptop clear of the title
    // bars, the arranger narrowed to leave them room: less than half the
    // screen is no room to work.
    Plan = largeScreensPlan();
    ASSERT_TRUE(FitStoredPlaces(Plan, Screen, &Crowded));
    EXPECT_EQ(Crowded, Plan.Arranger.Width * 2 < Screen.Width) << Plan.Arranger.Width;
}
