/*
 * Tests the header models without widgets. It covers TPeakHold's hold countdown and
 * TAudioStatusModel's volume range, including which calls raise OnChange. It also checks the
 * titles Reset builds from the loaded text library, and TLaneStatusModel's renaming and button
 * reports. Last come the rectangles LayoutAudioHeader and LayoutLaneHeader return for a width, a
 * height and a bevel. Callbacks are counted through lambdas that capture local counters.
 */
#include "arranger/status_panel_model.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

TEST(PeakHoldTest, HoldsTheMeterForAHundredUpdatesWithoutSignal) {
    TPeakHold hold;
    EXPECT_FALSE(hold.SetPeak(0)); // nothing held yet
    // A positive peak loads a count of 100, and SetPeak returns whether the meter shows. Each
    // silent update counts down, so the meter stays through 99 updates and hides on the 100th.
    EXPECT_TRUE(hold.SetPeak(1200));
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE(hold.SetPeak(0)) << i;
    EXPECT_TRUE(hold.MeterVisible());
    EXPECT_FALSE(hold.SetPeak(0)); // the 100th
    EXPECT_FALSE(hold.MeterVisible());
    EXPECT_TRUE(hold.SetPeak(5));
    // The counter reads 99: reloaded by the 5, then one silent update.
    EXPECT_TRUE(hold.SetPeak(-3)); // negative counts as silence
    EXPECT_EQ(hold.Counter(), 99);
    hold.Reset();
    EXPECT_FALSE(hold.MeterVisible());
    EXPECT_EQ(hold.Counter(), 0);
}

TEST(AudioStatusModelTest, VolumeIsHeldToItsRangeAndKeptExactly) {
    TAudioStatusModel header;
    int32_t changes = 0;
    header.OnChange = [&](TAudioStatusModel&) { ++changes; };
    // Volumes are clamped to 0..32768; values inside that range are stored as given.
    const std::pair<int32_t, int32_t> cases[] = {{40000, 32768}, {-5, 0}, {12345, 12345}, {1, 1}};
    for (const auto& [given, stored] : cases) {
        header.SetVolume(given);
        EXPECT_EQ(header.Volume(), stored) << given;
    }
    EXPECT_EQ(changes, 0); // only the user's moves report
    header.SliderMoved(20000);
    header.MuteClicked(true);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(header.Muted());
    // While Loading is set, slider moves do not report.
    header.Loading = true;
    header.SliderMoved(100);
    EXPECT_EQ(changes, 2);
}

/// Loads the show tests' stand-in text library, whose text n is
/// "text n of 1025".
class HeaderTitlesTest : public ::testing::Test {
protected:
    // The library is loaded in SetUp and freed in TearDown, so each test starts with it loaded.
    void SetUp() override { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE)); }
    void TearDown() override { show::FreeLanguageLibrary(); }
};

TEST_F(HeaderTitlesTest, ResetGivesEachKindItsTitle) {
    TAudioStatusModel audio;
    audio.Tag = 3;
    audio.SetVolume(100);
    // Reset builds the title and sets the volume to 16384, whatever was set before.
    audio.Reset();
    EXPECT_EQ(audio.Title(), "text 266 of 1025 D");
    EXPECT_EQ(audio.Volume(), 16384);

    TLaneStatusModel slide(TLaneStatusKind::Slide);
    slide.Tag = 8;
    // Reset also clears InActive.
    slide.SetInActive(true);
    slide.Reset();
    EXPECT_EQ(slide.Title(), "text 267 of 1025 1");
    EXPECT_FALSE(slide.InActive());

    TLaneStatusModel aux(TLaneStatusKind::Aux);
    aux.Tag = 27;
    aux.Reset();
    EXPECT_EQ(aux.Title(), "text 306 of 1025 4");
    EXPECT_EQ(aux.RenameCaption(), "text 393 of 1025 4");
    EXPECT_EQ(slide.RenameCaption(), "text 263 of 1025 1");
    EXPECT_EQ(slide.RenamePrompt(), "text 264 of 1025");
}

TEST(LaneStatusModelTest, RenamingAndButtonsReport) {
    TLaneStatusModel header(TLaneStatusKind::Slide);
    header.Tag = 9;
    int32_t changes = 0;
    std::vector<int32_t> clicks;
    header.OnChange = [&](TLaneStatusModel&) { ++changes; };
    header.OnClick = [&](TLaneStatusModel&, int32_t tag) { clicks.push_back(tag); };
    header.Rename(header.Title()); // unchanged: nothing
    header.Rename("Left screen");
    EXPECT_EQ(header.Title(), "Left screen");
    // A title keeps what a project holds: 80 characters of Windows-1252.
    header.Rename("\xCE\xA9mega " + std::string(100, 'x'));
    // The two leading bytes are dropped and the title is cut to 80 characters: "mega " is 5,
    // leaving 75 of the 100 x's.
    EXPECT_EQ(header.Title(), "mega " + std::string(75, 'x'));
    header.InActiveClicked(true);
    header.ButtonClicked(1);
    header.ButtonClicked(2);
    // The two renames and the InActive click raise OnChange. Button clicks go to OnClick with the
    // button number, not the Tag.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(clicks, (std::vector<int32_t>{1, 2}));
}

TEST(HeaderLayoutTest, AudioHeaderRowsDecideWhatIsShown) {
    // 115 x 50 inside a 1-pixel bevel: two rows.
    TAudioHeaderLayout layout = LayoutAudioHeader(115, 50, 1, false);
    EXPECT_EQ(layout.Rows, 2);
    EXPECT_TRUE(layout.Place && layout.ShowMute && layout.ShowSlider && layout.ShowTitle);
    EXPECT_FALSE(layout.ShowMeter);
    // The meter rectangle is filled in even when ShowMeter is false.
    EXPECT_EQ(layout.Slider, (TRect{5, 25, 85, 42}));
    EXPECT_EQ(layout.Mute, (TRect{90, 25, 107, 42}));
    EXPECT_EQ(layout.Title, (TRect{11, 5, 111, 18}));
    EXPECT_EQ(layout.Meter, (TRect{5, 11, 111, 19}));

    // 30 pixels: one row, no mute button or slider.
    layout = LayoutAudioHeader(115, 30, 1, true);
    EXPECT_EQ(layout.Rows, 1);
    EXPECT_FALSE(layout.ShowMute || layout.ShowSlider || layout.ShowTitle);
    EXPECT_TRUE(layout.ShowMeter);
    // The meter is centred: 30 less two bevels less the 8-pixel meter is 20, halved is 10, plus
    // the bevel gives 11.
    EXPECT_EQ(layout.Meter.Top, 1 + (30 - 2 - 8) / 2);

    // Too low for anything.
    layout = LayoutAudioHeader(115, 11, 1, true);
    EXPECT_EQ(layout.Rows, 0);
    EXPECT_FALSE(layout.ShowMute || layout.ShowSlider || layout.ShowTitle || layout.ShowMeter);
    // At 12 pixels without a meter, the title still shows.
    layout = LayoutAudioHeader(115, 12, 1, false);
    EXPECT_TRUE(layout.ShowTitle);

    // Three rows and more: the controls keep their places.
    layout = LayoutAudioHeader(115, 70, 1, false);
    EXPECT_EQ(layout.Rows, 3);
    EXPECT_FALSE(layout.Place);
    EXPECT_TRUE(layout.ShowSlider);
    // A much taller header still gets only four rows.
    EXPECT_EQ(LayoutAudioHeader(115, 500, 1, false).Rows, 4);
}

TEST(HeaderLayoutTest, SlideAndAuxHeadersPlaceThreeButtonsRightAligned) {
    const TLaneHeaderLayout layout = LayoutLaneHeader(115, 50, 1);
    // The Range and Jump buttons are 34 pixels wide and sit side by side from x 5. The InActive
    // button is 17 pixels wide at the right, on the same row as the audio header's mute.
    EXPECT_EQ(layout.RangeButton, (TRect{5, 25, 39, 42}));
    EXPECT_EQ(layout.JumpButton, (TRect{39, 25, 73, 42}));
    EXPECT_EQ(layout.InActiveButton, (TRect{90, 25, 107, 42}));
    EXPECT_EQ(layout.Title, (TRect{11, 5, 111, 18}));
}

} // namespace
} // namespace arranger
