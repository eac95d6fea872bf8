/*
 * Drives the lane status panels through Qt events and checks what reaches their models: renaming
 * through the input-query hook, button clicks reporting tags, and the audio panel's volume, mute,
 * peak meter and compact layout. The fixture loads the text library before each test, and in
 * TearDown clears the hook before freeing the library. The audio tests use plain TEST and load no
 * library, so their texts come out empty.
 */
#include "arranger/ui/input_query.h"
#include "arranger/ui/status_panels.h"
#include "engine/ui/mm_level_meter.h"
#include "engine/ui/mm_slider.h"
#include "engine/ui/mm_speed_button.h"
#include "show/language_texts.h"

#include <QTest>
#include <gtest/gtest.h>

namespace arranger {
namespace {

/// The show tests' stand-in text library: text n is "text n of 1025".
class HeaderWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE)); }
    void TearDown() override {
        // Clearing the hook keeps a lambda that captures this test's locals from being called
        // after those locals are gone.
        SetInputQueryHook({});
        show::FreeLanguageLibrary();
    }
};

TEST_F(HeaderWindowTest, ADoubleClickOnTheTitleRenamesTheLaneThroughTheQuestion) {
    TDiaStatusPanel header;
    header.SetTag(8);
    // SetTag comes before Reset, the same order as the next test, where the title read right after
    // Reset is checked.
    header.Reset();
    header.show();
    int changes = 0;
    header.Model().OnChange = [&](TLaneStatusModel&) { ++changes; };
    std::string asked;
    std::string answer = "Left screen";
    bool confirm = true;
    // The hook records the caption, prompt and starting value, writes the answer back through the
    // reference and returns confirm. Because answer and confirm are captured by reference,
    // changing them later changes what the second double-click receives.
    SetInputQueryHook([&](const std::string& caption, const std::string& prompt, std::string& value) {
        asked = caption + " / " + prompt + " / " + value;
        value = answer;
        return confirm;
    });
    QTest::mouseDClick(header.TitleLabel(), Qt::LeftButton);
    EXPECT_EQ(asked, "text 263 of 1025 1 / text 264 of 1025 / text 267 of 1025 1");
    EXPECT_EQ(header.Title(), "Left screen");
    EXPECT_EQ(header.TitleLabel()->text(), "Left screen");
    // A refused question must leave the title as it was and fire no OnChange, so changes stays at
    // the 1 counted by the first rename.
    confirm = false;
    answer = "Other";
    QTest::mouseDClick(header.TitleLabel(), Qt::LeftButton);
    EXPECT_EQ(header.Title(), "Left screen");
    EXPECT_EQ(changes, 1);
}

TEST_F(HeaderWindowTest, SlideHeaderButtonsReportTheirTags) {
    TAuxStatusPanel header;
    header.SetTag(24);
    header.Reset();
    EXPECT_EQ(header.Title(), "text 306 of 1025 1");
    header.show();
    std::vector<int32_t> clicks;
    int changes = 0;
    header.Model().OnClick = [&](TLaneStatusModel&, int32_t tag) { clicks.push_back(tag); };
    header.Model().OnChange = [&](TLaneStatusModel&) { ++changes; };
    QTest::mouseClick(header.JumpButton(), Qt::LeftButton);
    QTest::mouseClick(header.RangeButton(), Qt::LeftButton);
    // Jump and range report tags 1 and 2 through OnClick. The in-active button toggles a state
    // instead, which is reported once through OnChange and not through OnClick.
    QTest::mouseClick(header.InActiveButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(header.InActive());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(header.InActiveButton()->toolTip(), "text 260 of 1025");
}

TEST(AudioHeaderWindowTest, VolumeMuteAndPeakShowInTheControls) {
    TAudioStatusPanel header;
    header.show();
    EXPECT_EQ(header.Title(), " A"); // no text library loaded: text 266 is empty
    // 40000 is held to 32768, and the model's volume and the slider's position both show the held
    // value. 12345 is within range and passes unchanged.
    header.SetVolume(40000);
    EXPECT_EQ(header.Volume(), 32768);
    EXPECT_EQ(header.VolumeSlider()->Position(), 32768);
    header.SetVolume(12345);
    EXPECT_EQ(header.VolumeSlider()->Position(), 12345);
    int changes = 0;
    header.Model().OnChange = [&](TAudioStatusModel&) { ++changes; };
    QTest::mouseClick(header.MuteButton(), Qt::LeftButton);
    EXPECT_TRUE(header.Muted());
    EXPECT_EQ(changes, 1);

    EXPECT_TRUE(header.TitleLabel()->isVisible());
    // A nonzero peak shows the meter in place of the title label.
    header.SetPeak(16000);
    EXPECT_TRUE(header.PeakMeter()->isVisible());
    EXPECT_FALSE(header.TitleLabel()->isVisible());
    // 99 zero readings after a nonzero one still leave the meter shown. The 100th hides it and
    // brings the title back.
    for (int i = 0; i < 99; ++i)
        header.SetPeak(0);
    EXPECT_TRUE(header.PeakMeter()->isVisible());
    header.SetPeak(0);
    EXPECT_FALSE(header.PeakMeter()->isVisible());
    EXPECT_TRUE(header.TitleLabel()->isVisible());
    header.SetPeak(100);
    // ResetPeak hides the meter at once, without waiting for the run of zero readings.
    header.ResetPeak();
    EXPECT_FALSE(header.PeakMeter()->isVisible());
}

TEST(AudioHeaderWindowTest, AThirtyPixelHeaderHidesTheMuteButtonAndTheSlider) {
    TAudioStatusPanel header;
    header.show();
    EXPECT_TRUE(header.MuteButton()->isVisible());
    EXPECT_EQ(header.VolumeSlider()->geometry(), QRect(5, 25, 80, 17));
    header.resize(115, 30);
    EXPECT_FALSE(header.MuteButton()->isVisible());
    EXPECT_FALSE(header.VolumeSlider()->isVisible());
    EXPECT_TRUE(header.TitleLabel()->isVisible());
    // The title is centred in the 30-pixel height: 1 + (30 - 2 - 8) / 2 - 6 gives a top of 5.
    EXPECT_EQ(header.TitleLabel()->geometry().top(), 1 + (30 - 2 - 8) / 2 - 6);
}

} // namespace
} // namespace arranger
