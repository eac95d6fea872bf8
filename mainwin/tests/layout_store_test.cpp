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
#include <sstream>

namespace {
using namespace mainwin;
namespace fs = std::filesystem;
using A = TWindowAction;

constexpr TLayoutScreen Xga{1024, 768, 110};

class LayoutStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = platform::testsupport::useFreshHome();
        fs::create_directories(home / "shows");
        show::Settings = show::TSettings();
    }

    fs::path project() const { return home / "shows" / "demo.kl5"; }
    fs::path cfg() const { return home / "shows" / "demo.cfg"; }
    void writeCfg(const std::string& text) const { std::ofstream(cfg(), std::ios::binary) << text; }
    std::string readCfg() const {
        std::ifstream in(cfg(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::optional<platform::RegValue> regValue(const std::string& subkey, const std::string& name) {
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
        TLayoutPlan plan = ComputeLayout(TLayout::V, {screen.Width, screen.Height, screen.MainHeight, 150, 400});
        plan.LaneRows = DefaultLaneRows();
        TStoredLayout before;
        before.MainWidth = screen.Width;
        return StoredAfterPlan(before, plan);
    }

    fs::path home;
};

TEST_F(LayoutStoreTest, EveryItemSurvivesARegistryRoundTripUnderItsOwnKey) {
    SaveLayoutToRegistry(sample());
    EXPECT_TRUE(HasStandardLayout());
    EXPECT_EQ(regValue("Magic", "Magic"), platform::RegValue::fromInteger(3445458));
    EXPECT_EQ(regValue("Track1B", "Number"), platform::RegValue::fromInteger(0));
    EXPECT_EQ(regValue("Track00", "Active"), platform::RegValue::fromInteger(1));
    EXPECT_EQ(regValue("ArrangerWindow", "VisibleTracks"), platform::RegValue::fromInteger(7));
    EXPECT_EQ(regValue("FindMarkerWindow", "Height"), platform::RegValue::fromInteger(150));
    EXPECT_EQ(regValue("StatusWindow", "Valid"), platform::RegValue::fromInteger(1));

    int calls = 0;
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
        return firstStartOn(Xga);
    };
    const TStoredLayout first = LoadLayoutFromRegistry(Xga, firstStart);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(HasStandardLayout());
    EXPECT_EQ(first, firstStartOn(Xga));
    EXPECT_EQ(LoadLayoutFromRegistry(Xga, firstStart), first);
    EXPECT_EQ(calls, 1);

    // The standard layout puts the windows where layout V does.
    const TLayoutPlan standard = PlanOfStoredLayout(first, Xga);
    const TLayoutPlan v = ComputeLayout(TLayout::V, {1024, 768, 110, 150, 400});
    EXPECT_EQ(standard.LightTable, v.LightTable);
    EXPECT_EQ(standard.TitleEditor, v.TitleEditor);
    EXPECT_EQ(standard.Tray, v.Tray);
    EXPECT_EQ(standard.VirtualScreen, v.VirtualScreen);
    EXPECT_EQ(standard.Arranger, v.Arranger);
    EXPECT_EQ(standard.Controller, v.Controller);
    EXPECT_EQ(standard.CutterWindowRect, v.CutterWindowRect);
    EXPECT_EQ(standard.MarkerList, (TRectWindow{A::Close, {100, 100, 400, 250}}));
    EXPECT_EQ(standard.LaneRows, DefaultLaneRows());
}

TEST_F(LayoutStoreTest, CfgRoundTripKeepsTheOptionsBesideTheLayout) {
    show::Settings.ProjectTitle = "Alpen";
    show::WriteOptionsToCfg(project());
    SaveLayoutToCfg(project(), sample());

    const std::string text = readCfg();
    EXPECT_NE(text.find("[Environment]\r\nLayoutValid=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Track1B]\r\nActive=1\r\nNumber=0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Magic=3445458"), std::string::npos) << "the registry's mark stays in the registry";

    EXPECT_EQ(LoadLayoutFromCfg(project(), Xga), sample());
    show::Settings = show::TSettings();
    show::ReadOptionsFromCfg(project());
    EXPECT_EQ(show::Settings.ProjectTitle, "Alpen");
}

TEST_F(LayoutStoreTest, CfgWithoutLayoutValidHasNoLayout) {
    EXPECT_FALSE(LoadLayoutFromCfg(project(), Xga)) << "no file";
    writeCfg("[Environment]\r\nLayoutValid=0\r\n[MainWindow]\r\nWidth=300\r\n");
    EXPECT_FALSE(LoadLayoutFromCfg(project(), Xga));
}

TEST_F(LayoutStoreTest, ProjectWithoutLayoutOpensWithTheStandardLayout) {
    SaveLayoutToRegistry(sample());
    auto firstStart = [] { return TStoredLayout{}; };
    show::WriteOptionsToCfg(project()); // options, but no layout
    EXPECT_EQ(LoadProjectLayout(project(), Xga, firstStart), sample());
    EXPECT_EQ(LoadProjectLayout({}, Xga, firstStart), sample());

    TStoredLayout own = sample();
    own.TrayRows = 5;
    SaveLayoutToCfg(project(), own);
    EXPECT_EQ(LoadProjectLayout(project(), Xga, firstStart), own);
}

TEST_F(LayoutStoreTest, MissingItemsTakeTheirDefaults) {
    writeCfg("[Environment]\r\nLayoutValid=1\r\n");
    const std::optional<TStoredLayout> read = LoadLayoutFromCfg(project(), Xga);
    ASSERT_TRUE(read);
    TStoredLayout expected;
    expected.MainWidth = 1024;
    expected.MarkerListRect = expected.TitleEditorRect = expected.CutterWindowRect = expected.LightTableRect =
        TRect{0, 0, 100, 100};
    expected.Arranger = {0, 0, 1024, 0};
    expected.TrayTop = 110;
    expected.TrayWidth = 1024;
    EXPECT_EQ(*read, expected);
    EXPECT_FALSE(read->Controller.Valid) << "the controller window keeps its own place";
}

TEST_F(LayoutStoreTest, HostileCfgOpensWithTheDefaultLaneOrderAndEveryWindowOnScreen) {
    writeCfg(mainwin::testing::HostileLayoutCfg());
    const std::optional<TStoredLayout> read = LoadLayoutFromCfg(project(), Xga);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->LaneRows, DefaultLaneRows());

    const TLayoutPlan plan = PlanOfStoredLayout(*read, Xga);
    EXPECT_EQ(plan.LaneRows, DefaultLaneRows());
    EXPECT_EQ((TRect{plan.MainLeft, plan.MainTop, plan.MainLeft + plan.MainWidth, 0}), (TRect{0, 767, 1024, 0}));
    EXPECT_EQ(plan.MarkerList.Rect, (TRect{377, 0, 1024, 0})) << "a negative height is empty";
    EXPECT_EQ(plan.TitleEditor.Rect, (TRect{934, 678, 1024, 768}));
    EXPECT_EQ(plan.Controller, (TWindowPlacement{true, 0, 680, 1024, 88, true}));
    EXPECT_EQ(plan.CutterWindowRect, (TRect{0, 0, 1024, 0})) << "$FFFFFFFF is -1";
    EXPECT_EQ(plan.Arranger, (TArrangerPlacement{0, 718, 0, 28}));
    EXPECT_EQ(plan.Tray, (TTrayPlacement{A::Show, 974, 730, 50, 1}));
    EXPECT_EQ(plan.LightTable.Rect, (TRect{0, 10, 1024, 170}));
    EXPECT_EQ(plan.VirtualScreen, (TVirtualScreenPlacement{A::Show, 0, 640}));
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
    const TStoredLayout after = StoredAfterPlan(before, plan);

    EXPECT_EQ(after.MainWidth, 800);
    EXPECT_EQ(after.LaneRows, before.LaneRows);
    EXPECT_EQ(after.MarkerListRect, (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(after.MarkerListVisible);
    EXPECT_EQ(after.TitleEditorRect, before.TitleEditorRect);
    EXPECT_FALSE(after.TitleEditorVisible);
    EXPECT_EQ(after.LightTableRect, before.LightTableRect);
    EXPECT_TRUE(after.LightTableVisible);
    EXPECT_EQ((TTrayPlacement{A::Keep, after.TrayLeft, after.TrayTop, after.TrayWidth, after.TrayRows}),
              (TTrayPlacement{A::Keep, 5, 110, 452, 4}));
    EXPECT_FALSE(after.TrayVisible);
    EXPECT_EQ(after.VirtualScreenLeft, 300);
    EXPECT_EQ(after.VirtualScreenTop, 200);
    EXPECT_FALSE(after.VirtualScreenVisible);
    EXPECT_EQ(after.Controller, before.Controller) << "a plan without a controller place keeps it";
    EXPECT_EQ(after.CutterWindowRect, before.CutterWindowRect);
}

TEST_F(LayoutStoreTest, RegistryValueOfTheWrongKindReachesTheCaller) {
    platform::Registry::instance().writeValue(platform::HKEY_CURRENT_USER, std::string(LayoutRegKey) + "Magic",
                                              "Magic", platform::RegValue::fromString("3445458"));
    EXPECT_THROW(HasStandardLayout(), platform::ERegistryException);
}

} // namespace
