// The standard layout in the registry and a project's layout in its
// settings file: round trips, the first start, defaults and hostile files.
#include "mainwin/layout_store.h"
#include "mainwin/testing/hostile_layout_cfg.h"

#include "engine/reg_value.h"
#include "platform/registry.h"
#include "platform/testing/test_home.h"
#include "show/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <tuple>
#include <sstream>

namespace {
using namespace mainwin;
namespace fs = std::filesystem;
using A = TWindowAction;

// Tests how layouts are kept. The standard layout lives in the registry under one subkey per item
// and is made from layout V on a first start. A project's layout lives in the project's settings
// file beside its options and falls back to the standard layout. Stored places are fitted to the
// screen when read, or the layout is refused. Two merges decide what is saved: StoredAfterPlan
// applies a plan to a stored layout, and KeptAsStored keeps places the user left untouched. Xga
// carries only the screen size and the main window's height, while Measured adds the menu bar and
// the smallest window sizes the fitting must respect.
constexpr TLayoutScreen Xga{1024, 768, 110};
/// The same screen with what the windows measure: a menu bar 420 wide whose
/// bottom lies 40 below the main window's top, an arranger of at least
/// 400 x 180 and a controller window of at least 120 x 60.
constexpr TLayoutScreen Measured = [] {
    TLayoutScreen screen{1024, 768, 110, 420, 40};
    screen.Minimums.Arranger = {400, 180};
    screen.Minimums.Controller = {120, 60};
    return screen;
}();

// Gives every test a fresh home with a shows folder and default settings. The first-start test
// relies on this, because it expects no standard layout to be stored when it begins.
class LayoutStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = platform::testsupport::useFreshHome();
        fs::create_directories(home / "shows");
        // Settings is global and the tests change its ScreenScale and ProjectTitle, so each test
        // starts from defaults.
        show::Settings = show::TSettings();
    }

    fs::path project() const { return home / "shows" / "demo.kl5"; }
    // The loaders take project() while writeCfg writes cfg(), so these tests rely on the settings
    // file being the project path with a .cfg extension.
    fs::path cfg() const { return home / "shows" / "demo.cfg"; }
    // Binary mode keeps the \r\n line ends exactly as written, so the searches for "\r\n"
    // sequences in readCfg match.
    void writeCfg(const std::string& text) const { std::ofstream(cfg(), std::ios::binary) << text; }
    std::string readCfg() const {
        std::ifstream in(cfg(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::optional<platform::RegValue> regValue(const std::string& subkey, const std::string& name) {
        // Each layout item has its own subkey under LayoutRegKey, such as "Track1B" or
        // "ArrangerWindow", holding named values.
        return platform::Registry::instance().readValue(platform::HKEY_CURRENT_USER, LayoutRegKey + subkey, name);
    }

    // A layout with every item away from its default.
    static TStoredLayout sample() {
        TStoredLayout s;
        s.MainLeft = 12;
        s.MainTop = 3;
        s.MainWidth = 1000;
        for (int32_t i = 0; i < LaneRowCount; ++i)
            s.LaneRows[i] = TLaneRow{LaneRowCount - 1 - i, i % 3 == 0};
        s.MarkerListRect = {100, 100, 400, 250};
        s.MarkerListVisible = true;
        s.TitleEditorRect = {0, 300, 166, 700};
        s.Controller = {true, 743, 46, 275, 64, false};
        s.CutterWindowRect = {0, 384, 1024, 768};
        // The fourth value is the lane count, stored as VisibleTracks (7 here).
        s.Arranger = {166, 300, 858, 7};
        s.TrayLeft = 5;
        s.TrayTop = 110;
        s.TrayWidth = 452;
        s.TrayRows = 4;
        s.TrayVisible = true;
        s.LightTableRect = {660, 110, 1024, 270};
        s.LightTableVisible = true;
        s.VirtualScreenLeft = 452;
        s.VirtualScreenTop = 110;
        s.VirtualScreenVisible = true;
        return s;
    }

    // What the main window stores at a first start: layout V carried out
    // over the windows as they come up, with the lane buttons reset.
    static TStoredLayout firstStartOn(const TLayoutScreen& screen) {
        // Only the screen's width, height and main window height come from the screen; 150 and 400
        // are passed as they stand.
        TLayoutPlan plan = ComputeLayout(TLayout::V, {screen.Width, screen.Height, screen.MainHeight, 150, 400});
        plan.LaneRows = DefaultLaneRows();
        // StoredAfterPlan keeps from the earlier layout what the plan does not set, so this start
        // gives only the main window's width.
        TStoredLayout before;
        before.MainWidth = screen.Width;
        return StoredAfterPlan(before, plan);
    }

    fs::path home;
};

TEST_F(LayoutStoreTest, EveryItemSurvivesARegistryRoundTripUnderItsOwnKey) {
    SaveLayoutToRegistry(sample());
    EXPECT_TRUE(HasStandardLayout());
    // The mark that tells a stored standard layout apart is written under its own Magic subkey as
    // an integer. The last test shows that a string there is not taken.
    EXPECT_EQ(regValue("Magic", "Magic"), platform::RegValue::fromInteger(3445458));
    EXPECT_EQ(regValue("Track1B", "Number"), platform::RegValue::fromInteger(0));
    EXPECT_EQ(regValue("Track00", "Active"), platform::RegValue::fromInteger(1));
    EXPECT_EQ(regValue("ArrangerWindow", "VisibleTracks"), platform::RegValue::fromInteger(7));
    // Rects are left, top, right, bottom, so the marker list {100, 100, 400, 250} is stored with a
    // Height of 250 - 100 = 150.
    EXPECT_EQ(regValue("FindMarkerWindow", "Height"), platform::RegValue::fromInteger(150));
    // The controller window is stored under StatusWindow. The sample's valid controller place
    // writes Valid=1.
    EXPECT_EQ(regValue("StatusWindow", "Valid"), platform::RegValue::fromInteger(1));

    int calls = 0;
    // The callback makes the first-start layout. It runs only when no standard layout is stored,
    // so here it must not run at all.
    const TStoredLayout read = LoadLayoutFromRegistry(Xga, [&] {
        ++calls;
        return TStoredLayout{};
    });
    EXPECT_EQ(calls, 0) << "a stored standard layout is not replaced";
    EXPECT_EQ(read, sample());
}

TEST_F(LayoutStoreTest, FirstStartStoresLayoutVAsTheStandardLayout) {
    EXPECT_FALSE(HasStandardLayout());
    int calls = 0;
    auto firstStart = [&] {
        ++calls;
        show::Settings.ScreenScale = LayoutScreenScale; // as layout V sets it
        return firstStartOn(Xga);
    };
    const TStoredLayout first = LoadLayoutFromRegistry(Xga, firstStart);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(HasStandardLayout());
    EXPECT_EQ(first, firstStartOn(Xga));
    // The second load finds the layout the first one stored and leaves the callback unused.
    EXPECT_EQ(LoadLayoutFromRegistry(Xga, firstStart), first);
    EXPECT_EQ(calls, 1);

    // The standard layout puts the windows where layout V does.
    const TLayoutPlan standard = PlanOfStoredLayout(first, Xga).value();
    const TLayoutPlan v = ComputeLayout(TLayout::V, {1024, 768, 110, 150, 400});
    EXPECT_EQ(standard.LightTable, v.LightTable);
    EXPECT_EQ(standard.TitleEditor, v.TitleEditor);
    EXPECT_EQ(standard.Tray, v.Tray);
    EXPECT_EQ(standard.VirtualScreen, v.VirtualScreen);
    EXPECT_EQ(standard.Arranger, v.Arranger);
    EXPECT_EQ(standard.Controller, v.Controller);
    EXPECT_EQ(standard.CutterWindowRect, v.CutterWindowRect);
    // The standard plan closes the marker list, so only the place it remembers is compared.
    EXPECT_EQ(standard.MarkerList, (TRectWindow{A::Close, {100, 100, 400, 250}}));
    EXPECT_EQ(standard.LaneRows, DefaultLaneRows());

    // What a start without a project reads after the standard layout gives
    // the virtual screen the size it had (it came back 2 pixels narrower).
    show::Settings = show::TSettings();
    show::ReadOptionsFromRegistry();
    EXPECT_EQ(show::Settings.ScreenScale, LayoutScreenScale);
}

TEST_F(LayoutStoreTest, CfgRoundTripKeepsTheOptionsBesideTheLayout) {
    show::Settings.ProjectTitle = "Alpen";
    show::WriteOptionsToCfg(project());
    SaveLayoutToCfg(project(), sample());

    const std::string text = readCfg();
    // The cfg marks a stored layout with LayoutValid=1 under [Environment], and every line ends in
    // \r\n.
    EXPECT_NE(text.find("[Environment]\r\nLayoutValid=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Track1B]\r\nActive=1\r\nNumber=0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Magic=3445458"), std::string::npos) << "the registry's mark stays in the registry";

    // Xga has no smallest sizes, and every place in the sample already fits, so the layout reads
    // back unchanged.
    EXPECT_EQ(LoadLayoutFromCfg(project(), Xga), sample());
    show::Settings = show::TSettings();
    // Saving the layout after the options must not drop them: the title written first still reads
    // back.
    show::ReadOptionsFromCfg(project());
    EXPECT_EQ(show::Settings.ProjectTitle, "Alpen");
}

TEST_F(LayoutStoreTest, CfgWithoutLayoutValidHasNoLayout) {
    EXPECT_FALSE(LoadLayoutFromCfg(project(), Xga)) << "no file";
    // LayoutValid=0 means no layout, even when layout sections follow.
    writeCfg("[Environment]\r\nLayoutValid=0\r\n[MainWindow]\r\nWidth=300\r\n");
    EXPECT_FALSE(LoadLayoutFromCfg(project(), Xga));
}

TEST_F(LayoutStoreTest, ProjectWithoutLayoutOpensWithTheStandardLayout) {
    SaveLayoutToRegistry(sample());
    auto firstStart = [] { return TStoredLayout{}; };
    show::WriteOptionsToCfg(project()); // options, but no layout
    // Both a cfg without LayoutValid and an empty project path fall back to the standard layout in
    // the registry.
    EXPECT_EQ(LoadProjectLayout(project(), Xga, firstStart), sample());
    EXPECT_EQ(LoadProjectLayout({}, Xga, firstStart), sample());

    TStoredLayout own = sample();
    own.TrayRows = 5;
    SaveLayoutToCfg(project(), own);
    // Once the project's cfg holds a layout, that layout wins over the standard one.
    EXPECT_EQ(LoadProjectLayout(project(), Xga, firstStart), own);
}

TEST_F(LayoutStoreTest, MissingItemsTakeTheirDefaults) {
    writeCfg("[Environment]\r\nLayoutValid=1\r\n");
    const std::optional<TStoredLayout> read = LoadLayoutFromCfg(project(), Xga);
    ASSERT_TRUE(read);
    TStoredLayout expected;
    // Missing items take values drawn from the screen: the main window, the arranger and the tray
    // span its 1024 pixels, and the tray sits at 110, the main window's height.
    expected.MainWidth = 1024;
    expected.MarkerListRect = expected.TitleEditorRect = expected.CutterWindowRect = expected.LightTableRect =
        TRect{0, 0, 100, 100};
    expected.Arranger = {0, 0, 1024, 0};
    expected.TrayTop = 110;
    expected.TrayWidth = 1024;
    EXPECT_EQ(*read, expected);
    EXPECT_FALSE(read->Controller.Valid) << "the controller window keeps its own place";
}

TEST_F(LayoutStoreTest, ACfgWhosePlacesCannotBeFittedGivesNoLayout) {
    writeCfg(mainwin::testing::HostileLayoutCfg());
    EXPECT_FALSE(LoadLayoutFromCfg(project(), Measured))
        << "its main window at the screen's bottom leaves the arranger no room below the bars";

    // The standard layout stands in for it.
    SaveLayoutToRegistry(sample());
    // A refused cfg layout is treated like a missing one, so the project opens with the standard
    // layout.
    EXPECT_EQ(LoadProjectLayout(project(), Measured, [] { return TStoredLayout{}; }), sample());
}

bool contains(const TRect& Outer, const TRect& Inner) {
    // The last two terms also refuse an inverted inner rect, whatever the outer one is.
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom && Inner.Left <= Inner.Right && Inner.Top <= Inner.Bottom;
}

bool intersects(const TRect& A, const TRect& B) {
    // Strict comparisons: rects that only share an edge do not intersect, so a window whose top
    // equals the menu band's bottom of 40 does not cover the bar.
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

/// Whether the windows of a plan can be reached: the main window at least
/// as wide as its menu bar, every window on the screen and none over the
/// menu bar, each at least its smallest size.
void expectReachable(const TLayoutPlan& plan, const TLayoutScreen& screen, const std::string& what) {
    const TRect screenRect{0, 0, screen.Width, screen.Height};
    EXPECT_GE(plan.MainWidth, screen.MainMinWidth) << what;
    // The main window's height is not in the plan; it is the screen's MainHeight.
    const TRect main{plan.MainLeft, plan.MainTop, plan.MainLeft + plan.MainWidth, plan.MainTop + screen.MainHeight};
    EXPECT_TRUE(contains(screenRect, main)) << what;
    const TRect band = MenuBand(plan.MainLeft, plan.MainTop, plan.MainWidth, screen);
    const TWindowPlacement& c = plan.Controller;
    const TArrangerPlacement& a = plan.Arranger;
    const std::tuple<const char*, TRect, TMinSize> windows[] = {
        {"marker list", plan.MarkerList.Rect, screen.Minimums.MarkerList},
        {"title editor", plan.TitleEditor.Rect, screen.Minimums.TitleEditor},
        {"light table", plan.LightTable.Rect, screen.Minimums.LightTable},
        {"cutter", plan.CutterWindowRect.value_or(TRect{}), screen.Minimums.Cutter},
        // Without a stored place the controller window keeps its own.
        {"controller", c.Valid ? TRect{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height} : TRect{0, 100, 200, 200},
         screen.Minimums.Controller},
        {"arranger", TRect{a.Left, a.Top, a.Left + a.Width, a.Top + screen.Minimums.Arranger.Height},
         screen.Minimums.Arranger},
        {"tray", TRect{plan.Tray.Left, plan.Tray.Top, plan.Tray.Left + plan.Tray.Width,
                       plan.Tray.Top + plan.Tray.Rows * TrayRowHeight},
         TMinSize{}}};
    for (const auto& [name, rect, smallest] : windows) {
        EXPECT_TRUE(contains(screenRect, rect)) << what << ": " << name;
        EXPECT_FALSE(intersects(rect, band)) << what << ": " << name << " covers the menu bar";
        EXPECT_GE(rect.Width(), smallest.Width) << what << ": " << name;
        EXPECT_GE(rect.Height(), smallest.Height) << what << ": " << name;
    }
}

// held tells whether the cfg must still give a layout. When it does, every window of the plan it
// yields must pass expectReachable.
TEST_F(LayoutStoreTest, StoredPlacesAreFittedToReachableWindowsOrGiveNoLayout) {
    const std::string valid = "[Environment]\r\nLayoutValid=1\r\n";
    const struct {
        const char* what;
        std::string cfg;
        bool held;
    } cases[] = {
        {"negative places and sizes",
         "[MainWindow]\r\nLeft=-5\r\nTop=-5\r\nWidth=-300\r\n"
         "[ArrangerWindow]\r\nLeft=-10\r\nTop=-20\r\nWidth=-50\r\nVisibleTracks=-3\r\n"
         "[StatusWindow]\r\nValid=1\r\nLeft=-100\r\nTop=-100\r\nWidth=-10\r\nHeight=-10\r\nVisible=1\r\n"
         "[TitleEditor]\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\nHeight=-1\r\nVisible=1\r\n"
         "[TrayEditor]\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\nRows=-1\r\nVisible=1\r\n",
         true},
        {"text and numbers of twenty digits",
         "[MainWindow]\r\nLeft=abc\r\nTop=99999999999999999999\r\nWidth=wide\r\n"
         "[ArrangerWindow]\r\nLeft=abc\r\nTop=99999999999999999999\r\nWidth=wide\r\n"
         "[SlideSorter]\r\nLeft=x\r\nTop=-99999999999999999999\r\nWidth=y\r\nHeight=z\r\nVisible=1\r\n",
         true},
        {"places off the screen",
         "[MainWindow]\r\nLeft=5000\r\nTop=-7000\r\nWidth=800\r\n"
         "[FindMarkerWindow]\r\nLeft=2147483000\r\nTop=-2147483648\r\nWidth=300\r\nHeight=150\r\n"
         "[CutterWindow]\r\nLeft=-900\r\nTop=9000\r\nWidth=600\r\nHeight=400\r\n",
         true},
        {"a controller window of 10^9 pixels",
         "[StatusWindow]\r\nValid=1\r\nLeft=0\r\nTop=0\r\nWidth=1000000000\r\nHeight=1000000000\r\nVisible=1\r\n",
         true},
        {"an arranger wider than the screen", "[ArrangerWindow]\r\nWidth=1025\r\n", true},
        {"a light table taller than the screen below the menu bar",
         "[SlideSorter]\r\nLeft=0\r\nTop=0\r\nWidth=300\r\nHeight=740\r\n", true},
        {"the layout of a 1920 x 1200 screen",
         "[MainWindow]\r\nLeft=0\r\nTop=0\r\nWidth=1920\r\n"
         "[ArrangerWindow]\r\nLeft=19\r\nTop=270\r\nWidth=1901\r\nVisibleTracks=18\r\n"
         "[TrayEditor]\r\nLeft=0\r\nTop=110\r\nWidth=1220\r\nRows=4\r\nVisible=1\r\n"
         "[SlideSorter]\r\nLeft=1240\r\nTop=110\r\nWidth=660\r\nHeight=160\r\nVisible=1\r\n"
         "[StatusWindow]\r\nValid=1\r\nLeft=690\r\nTop=1100\r\nWidth=1220\r\nHeight=88\r\nVisible=1\r\n",
         true},
        {"an arranger narrower than its smallest width",
         "[ArrangerWindow]\r\nWidth=300\r\n", true},
        {"a main window at the bottom leaves the arranger no room below its menu bar",
         "[MainWindow]\r\nTop=99999\r\n", false},
        // A window manager frames a main window placed across the screen
        // before it had a frame: its border stands off the screen.
        {"a main window a border wider than the screen", "[MainWindow]\r\nWidth=1026\r\n", true},
    };
    for (const auto& c : cases) {
        writeCfg(valid + c.cfg);
        const std::optional<TStoredLayout> read = LoadLayoutFromCfg(project(), Measured);
        ASSERT_EQ(read.has_value(), c.held) << c.what;
        if (read)
            expectReachable(PlanOfStoredLayout(*read, Measured).value(), Measured, c.what);
    }

    // What the issue found: a main window one pixel wide at (0, 0), and an
    // arranger over the menu bar.
    writeCfg(valid + cases[0].cfg);
    const TStoredLayout negative = LoadLayoutFromCfg(project(), Measured).value();
    // The third value of this rect is the width. Negative places are moved to 0, and the width of
    // -300 is raised to the menu bar's 420.
    EXPECT_EQ((TRect{negative.MainLeft, negative.MainTop, negative.MainWidth, 0}), (TRect{0, 0, 420, 0}));
    // The arranger is moved below the menu band's bottom of 40 and widened to its smallest width
    // of 400, and its -3 lanes become 0.
    EXPECT_EQ(negative.Arranger, (TArrangerPlacement{0, 40, 400, 0}));
    EXPECT_EQ(negative.Controller, (TWindowPlacement{true, 400, 40, 140, 64, true}))
        << "moved onto the screen beside the arranger's rulers, not over them";
    // A tray of -1 rows is given one row.
    EXPECT_EQ(negative.TrayRows, 1);
    writeCfg(valid + cases[1].cfg);
    const TStoredLayout text = LoadLayoutFromCfg(project(), Measured).value();
    // Values that do not read as numbers take the defaults: left 0, the screen's width, and a top
    // just below the menu band.
    EXPECT_EQ(text.Arranger, (TArrangerPlacement{0, 40, 1024, 0})) << "the defaults, below the menu bar";
    writeCfg(valid + "[MainWindow]\r\nWidth=1026\r\n[ArrangerWindow]\r\nLeft=300\r\nTop=200\r\nWidth=500\r\n");
    const TStoredLayout wide = LoadLayoutFromCfg(project(), Measured).value();
    // A main window two pixels wider than the screen is narrowed to 1024, and the other places are
    // kept as stored.
    EXPECT_EQ(wide.MainWidth, 1024) << "the whole layout stands, the main window across the screen";
    EXPECT_EQ(wide.Arranger, (TArrangerPlacement{300, 200, 500, 0}));

    // What the issue found: a project from a 1920 x 1200 screen opened in
    // the standard layout. Each window keeps its place where it can, is
    // narrowed at the screen's edge or moved onto it.
    writeCfg(valid + cases[6].cfg);
    const TStoredLayout large = LoadLayoutFromCfg(project(), Measured).value();
    EXPECT_EQ(large.MainWidth, 1024);
    // Width 1901 from left 19 runs off a 1024 wide screen, so it is cut to 1024 - 19 = 1005, and
    // the 18 lanes stay.
    EXPECT_EQ(large.Arranger, (TArrangerPlacement{19, 270, 1005, 18})) << "narrowed at the screen's edge";
    // The rect is used only to compare the tray's left, top, right and rows at once: width 1220
    // from left 0 is cut to 1024.
    EXPECT_EQ((TRect{large.TrayLeft, large.TrayTop, large.TrayLeft + large.TrayWidth, large.TrayRows}),
              (TRect{0, 110, 1024, 4}));
    EXPECT_TRUE(large.TrayVisible);
    // Its width of 660 is kept, and it is moved left until its right edge meets the screen's: 1024
    // - 660 = 364.
    EXPECT_EQ(large.LightTableRect, (TRect{364, 110, 1024, 270})) << "moved onto the screen";
    EXPECT_TRUE(large.LightTableVisible);
    // Top 1100 with height 88 is moved up to 768 - 88 = 680, and width 1220 from left 690 is cut
    // to 1024 - 690 = 334.
    EXPECT_EQ(large.Controller, (TWindowPlacement{true, 690, 680, 334, 88, true}));
    // The same move happens on Xga, so moving onto the screen does not rest on the measured menu
    // bar or smallest sizes.
    EXPECT_EQ(LoadLayoutFromCfg(project(), Xga)->LightTableRect, (TRect{364, 110, 1024, 270}));
    // An arranger narrower than its smallest width takes that width.
    writeCfg(valid + cases[7].cfg);
    EXPECT_EQ(LoadLayoutFromCfg(project(), Measured)->Arranger.Width, 400);
}

TEST_F(LayoutStoreTest, ShowOrCloseOperationsRememberWhatTheirWindowsRemember) {
    const TStoredLayout before = sample();
    TLayoutPlan plan;
    plan.MainWidth = 800;
    plan.MarkerList = {A::Close, {1, 2, 3, 4}};      // remembered even when closed
    plan.TitleEditor = {A::Close, {5, 6, 7, 8}};     // closed: keeps its old place
    plan.LightTable = {A::Keep, {9, 9, 9, 9}};
    plan.Tray = {A::Close, 1, 1, 1, 1};              // closed: keeps its old values
    plan.VirtualScreen = {A::Close, 300, 200};       // its place is kept for the next opening
    plan.Arranger = {0, 110, 800, 0};
    // Each window shows how its action and remembered place combine: Close keeps or takes the
    // place as the trailing comments say, and Keep leaves the window as stored.
    const TStoredLayout after = StoredAfterPlan(before, plan);

    EXPECT_EQ(after.MainWidth, 800);
    // The plan's default lane rows leave the stored ones as they were.
    EXPECT_EQ(after.LaneRows, before.LaneRows);
    EXPECT_EQ(after.MarkerListRect, (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(after.MarkerListVisible);
    EXPECT_EQ(after.TitleEditorRect, before.TitleEditorRect);
    EXPECT_FALSE(after.TitleEditorVisible);
    // Keep ignores the plan's rect {9, 9, 9, 9} and keeps the sample's rect and its visible flag.
    EXPECT_EQ(after.LightTableRect, before.LightTableRect);
    EXPECT_TRUE(after.LightTableVisible);
    // The tray values are grouped in a placement only to compare them at once. The closed tray
    // keeps the sample's 5, 110, 452 and 4.
    EXPECT_EQ((TTrayPlacement{A::Keep, after.TrayLeft, after.TrayTop, after.TrayWidth, after.TrayRows}),
              (TTrayPlacement{A::Keep, 5, 110, 452, 4}));
    EXPECT_FALSE(after.TrayVisible);
    EXPECT_EQ(after.VirtualScreenLeft, 300);
    EXPECT_EQ(after.VirtualScreenTop, 200);
    EXPECT_FALSE(after.VirtualScreenVisible);
    EXPECT_EQ(after.Controller, before.Controller) << "a plan without a controller place keeps it";
    EXPECT_EQ(after.CutterWindowRect, before.CutterWindowRect);
}

// A project from a larger screen, saved unchanged on a smaller one, keeps
// the places it was made with; a window the user moved, sized, opened or
// closed since it was placed is saved as it stands.
TEST_F(LayoutStoreTest, WindowsTheUserLeftAsPlacedAreSavedAsStored) {
    TStoredLayout stored = sample();
    stored.MainWidth = 3840;
    stored.Arranger = {0, 1200, 3301, 16};
    stored.LightTableRect = {2600, 150, 3800, 490};
    stored.VirtualScreenLeft = 3200;
    // As the windows stood once the layout was fitted to 1366 x 768.
    TStoredLayout placed = stored;
    placed.MainWidth = 1366;
    placed.Arranger = {0, 555, 866, 2};
    placed.LightTableRect = {166, 150, 1366, 490};
    placed.VirtualScreenLeft = 782;
    const struct {
        const char* what;
        std::function<void(TStoredLayout&)> touch;
        std::function<void(TStoredLayout& saved, const TStoredLayout& now)> expect;
    } cases[] = {
        {"nothing touched", [](TStoredLayout&) {}, [](TStoredLayout&, const TStoredLayout&) {}},
        {"the arranger moved", [](TStoredLayout& now) { now.Arranger.Top = 600; },
         [](TStoredLayout& saved, const TStoredLayout& now) { saved.Arranger = now.Arranger; }},
        {"the arranger lane by lane taller", [](TStoredLayout& now) { now.Arranger.Lanes = 3; },
         [](TStoredLayout& saved, const TStoredLayout& now) { saved.Arranger = now.Arranger; }},
        {"the light table closed", [](TStoredLayout& now) { now.LightTableVisible = false; },
         [](TStoredLayout& saved, const TStoredLayout& now) {
             saved.LightTableRect = now.LightTableRect;
             // A change to one item saves the whole window as it stands: the placed rect comes
             // along with the closing.
             saved.LightTableVisible = false;
         }},
        {"the virtual screen dragged down", [](TStoredLayout& now) { now.VirtualScreenTop = 300; },
         [](TStoredLayout& saved, const TStoredLayout& now) {
             // Dragging down also takes the placed left of 782 rather than the stored 3200.
             saved.VirtualScreenLeft = now.VirtualScreenLeft;
             saved.VirtualScreenTop = 300;
         }},
        {"the lane buttons reordered", [](TStoredLayout& now) { std::swap(now.LaneRows[0], now.LaneRows[1]); },
         [](TStoredLayout& saved, const TStoredLayout& now) { saved.LaneRows = now.LaneRows; }},
        {"the tray window one row taller", [](TStoredLayout& now) { now.TrayRows = 5; },
         [](TStoredLayout& saved, const TStoredLayout&) { saved.TrayRows = 5; }},
    };
    for (const auto& c : cases) {
        TStoredLayout now = placed;
        c.touch(now);
        TStoredLayout expected = stored;
        // expected starts as the stored layout and each case copies in what the touched window now
        // holds, so untouched windows, such as the 3840 wide main window, stay as stored.
        c.expect(expected, now);
        EXPECT_EQ(KeptAsStored(now, placed, stored), expected) << c.what;
    }
}

TEST_F(LayoutStoreTest, RegistryValueOfTheWrongKindReachesTheCaller) {
    // The mark is written as a string instead of the integer SaveLayoutToRegistry writes.
    platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER, std::string(LayoutRegKey) + "Magic",
                                              "Magic", platform::RegValue::fromString("3445458"));
    // A value of the wrong kind is not read as a missing layout: the registry's exception passes
    // through HasStandardLayout to the caller.
    EXPECT_THROW(HasStandardLayout(), platform::ERegistryException);
}

} // namespace
