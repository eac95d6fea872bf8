/*
 * Tests readScreenSettings and writeScreenSettings against real INI text written into a fresh home
 * folder. The cases cover a missing file, window clamping, sanitised stored values and which
 * values get loaded. A write followed by a read must also keep foreign keys.
 */
#include "calc/screen_settings.h"

#include "platform/ini_file.h"
#include "platform/testing/test_home.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace calc;

namespace {

// With this screen and window the centred position is (1024 - 400) / 2 = 312 and (768 - 200) / 2 =
// 284. The largest on-screen position is 624, 568.
constexpr PixelSize kScreen{1024, 768};
constexpr PixelSize kWindow{400, 200};

// Each call switches to a new home folder, so files from earlier cases do not carry over.
std::filesystem::path iniWith(const std::string& text) {
    auto path = platform::testsupport::useFreshHome() / "Screen.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

ScreenSettings readFrom(const std::string& text, PixelSize screen = kScreen,
                        PixelSize window = kWindow) {
    const platform::IniFile ini(iniWith(text));
    return readScreenSettings(ini, screen, window);
}

} // namespace

TEST(ScreenSettingsTest, LivesInTheUsersConfigFolder) {
    const auto home = platform::testsupport::useFreshHome();
    // screenIniPath follows the home folder currently in force, using its config subfolder.
    EXPECT_EQ(screenIniPath(), home / "config" / "Screen.ini");
}

TEST(ScreenSettingsTest, MissingFileGivesStartValuesAndACentredWindow) {
    const ScreenSettings settings = readFrom("");
    // An empty file must give exactly the default LensState.
    EXPECT_EQ(settings.state, LensState{});
    EXPECT_EQ(settings.position.Left, 312);
    EXPECT_EQ(settings.position.Top, 284);
}

TEST(ScreenSettingsTest, WindowIsKeptOnTheScreen) {
    struct Case {
        const char* text;
        PixelSize window;
        int32_t left, top;
    } cases[] = {
        {"[Position]\nLeft=10\nTop=20\n", kWindow, 10, 20},
        {"[Position]\nLeft=-50\nTop=-1\n", kWindow, 0, 0},
        {"[Position]\nLeft=5000\nTop=900\n", kWindow, 624, 568},
        {"[Position]\nLeft=garbage\n", kWindow, 312, 284},
        {"[Position]\nLeft=100\nTop=100\n", PixelSize{1200, 900}, 0, 0}, // larger than the screen
    };
    // Garbage in Left falls back to the centred default. A 1200 x 900 window on the 1024 x 768
    // screen is pinned to 0, 0.
    for (const Case& c : cases) {
        const ScreenSettings settings = readFrom(c.text, kScreen, c.window);
        EXPECT_EQ(settings.position.Left, c.left) << c.text;
        EXPECT_EQ(settings.position.Top, c.top) << c.text;
    }
}

TEST(ScreenSettingsTest, StoredValuesAreSanitised) {
    struct Case {
        const char* text;
        uint16_t slideWidth;
        Quantity last, now;
    } cases[] = {
        {"[Options]\nSlideWidth=500\n", 348, Quantity::Focal, Quantity::Distance},
        {"[Options]\nSlideWidth=675\n", 675, Quantity::Focal, Quantity::Distance},
        {"[Status]\nLastChanged=7\nNowChanged=-3\n", 348, Quantity::Width, Quantity::Focal},
        {"[status]\nlastchanged=2\nnowchanged=1\n", 348, Quantity::Width, Quantity::Distance},
    };
    // Section and key names match without regard to case. LastChanged 7 and NowChanged -3 are
    // clamped to width and focal length.
    for (const Case& c : cases) {
        const ScreenSettings settings = readFrom(c.text);
        EXPECT_EQ(settings.state.SlideWidth, c.slideWidth) << c.text;
        EXPECT_EQ(settings.state.LastChanged, c.last) << c.text;
        EXPECT_EQ(settings.state.NowChanged, c.now) << c.text;
    }
}

TEST(ScreenSettingsTest, OnlyTheInputsAreLoadedAndClampedToTheirSliders) {
    const ScreenSettings settings =
        readFrom("[Status]\nLastChanged=0\nNowChanged=2\nFocalLength=9999\nDistance=3000\n"
                 "ScreenWidth=10\n[Options]\nFeet=1\n");
    // Focal length and width are the inputs here. 9999 and 10 are clamped to the slider ends 500
    // and 50, while the stored Distance 3000 is ignored.
    EXPECT_EQ(settings.state.FocalLength, 500);
    EXPECT_EQ(settings.state.ScreenWidth, 50);
    EXPECT_EQ(settings.state.Distance, 800) << "the computed distance keeps its start value";
    EXPECT_TRUE(settings.state.Feet);
}

TEST(ScreenSettingsTest, WrittenSettingsReadBackAndForeignKeysSurvive) {
    const auto path = iniWith("[Position]\nMonitor=2\n[Other]\nkeep=yes\n");
    LensState state;
    state.FocalLength = 150;
    state.Distance = 1234;
    state.ScreenWidth = 777; // computed, stored all the same
    state.SlideWidth = 540;
    state.LastChanged = Quantity::Distance;
    state.NowChanged = Quantity::Focal;
    state.Feet = true;
    {
        platform::IniFile ini(path);
        writeScreenSettings(ini, state, WindowPosition{33, 44});
        ini.updateFile();
    }
    const platform::IniFile ini(path);
    EXPECT_EQ(ini.readString("Other", "keep", ""), "yes");
    EXPECT_EQ(ini.readString("Position", "Monitor", ""), "2");
    // The Status keys appear in the order written: the two input numbers first, then the three
    // values.
    EXPECT_EQ(ini.readSection("Status"),
              (std::vector<std::string>{"LastChanged", "NowChanged", "FocalLength", "Distance",
                                        "ScreenWidth"}));
    EXPECT_EQ(ini.readString("Options", "Feet", ""), "1");
    EXPECT_EQ(ini.readInteger("Status", "ScreenWidth", 0), 777);

    // The read uses a fresh IniFile built from the updated file.
    const ScreenSettings settings = readScreenSettings(ini, kScreen, kWindow);
    LensState expected = state;
    expected.ScreenWidth = LensState{}.ScreenWidth; // not an input: not read
    EXPECT_EQ(settings.state, expected);
    EXPECT_EQ(settings.position.Left, 33);
    EXPECT_EQ(settings.position.Top, 44);
}
