// The aux editor, audio track and standard project dialogs without their
// windows: relay and dimmer buttons to mask bits, level and rate clamps,
// the track's levels and OK, the standard project's results.
#include "arranger/audio_track_model.h"
#include "arranger/aux_editor_model.h"
#include "arranger/standard_project_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

// The relay captions run through the letters with gaps, so a relay button's index and its mask bit
// differ: button 11 is 'O' on bit 14. Dimmer buttons keep index and bit equal, as button 15 on bit
// 15 shows.
TEST(AuxEditorModelTest, RelayButtonsStandForTheRelaysThatExist) {
    std::string captions;
    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i)
        captions += TAuxEditorModel::RelayButton(i).Caption;
    EXPECT_EQ(captions, "ABCEFGIJKMNO");
    const TAuxButton o = TAuxEditorModel::RelayButton(11);
    EXPECT_EQ(o.Bit, 14);
    EXPECT_EQ(o.X, 70);
    EXPECT_EQ(o.Y, 102);
    const TAuxButton a = TAuxEditorModel::DimmerButton(0);
    const TAuxButton p = TAuxEditorModel::DimmerButton(15);
    EXPECT_EQ(std::tie(a.X, a.Y, a.Caption), std::make_tuple(128, 102, 'A'));
    EXPECT_EQ(std::tie(p.X, p.Y, p.Bit), std::make_tuple(203, 27, 15));
}

// The one aux cue at 5000 holds values the editor cannot show as they are: a mask bit with no
// relay button, a level past the top of its slider and a rate past the rate slider's end.
class AuxEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        show::TAuxCue cue = lanetest::auxAt(5000);
        cue.RelayMask = 0x0009; // relay A and bit 3, which has no relay
        cue.RelayOn = false;
        cue.DimmerMask = 0x8001;
        cue.Level = 1500; // beyond 10 V
        cue.Rate = 90;    // beyond the slider
        cue.Title = "Lights \xE9";
        lane.AddCue(cue);
    }
    TAuxPanelModel lane;
};

// Show copies the cue into buttons, positions and texts, and Apply writes them back into the
// lane's cue. Level 1500 shows as position 100 ("10.0 V"), and rate 90 shows as 60. Position 47 is
// written back as level 470. Mode 3 is a mode with dimmers.
TEST_F(AuxEditorTest, ShowsTheCueAndOkWritesTheButtonsBack) {
    show::TSettings settings;
    settings.CueSignalMode = 3;
    TAuxEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 0));
    EXPECT_TRUE(editor.DimmersEnabled());
    EXPECT_TRUE(editor.RelayDown[0]);
    EXPECT_EQ(std::count(editor.RelayDown.begin(), editor.RelayDown.end(), true), 1)
        << "bit 3 has no button";
    // RelayOn false shows as command 1. Setting command 0 before Apply stores RelayOn true.
    EXPECT_EQ(editor.CommandIndex, 1);
    // The editor holds the title in another byte form than the cue. Apply turns it back, so the
    // stored title comes out byte for byte as it was.
    EXPECT_EQ(editor.Title, "Lights \xC3\xA9");
    EXPECT_EQ(editor.LevelPosition, 100);
    EXPECT_EQ(editor.RatePosition, 60);
    EXPECT_EQ(editor.LevelText(), "10.0 V");
    EXPECT_EQ(editor.RateText(), "60 s");

    editor.RelayDown[3] = true; // E, bit 4
    editor.DimmerDown[15] = false;
    editor.CommandIndex = 0;
    editor.LevelPosition = 47;
    EXPECT_EQ(editor.LevelText(), "4.7 V");
    editor.Freezed = true;
    ASSERT_TRUE(editor.Apply());
    const show::TAuxCue& cue = *lane.GetCue(0);
    // 0x0009 shows only A (bit 0), because bit 3 has no button. Pressing E adds bit 4, so the
    // written mask is 0x0001 | 0x0010 = 0x0011.
    EXPECT_EQ(cue.RelayMask, 0x0011) << "bit 3 is lost";
    EXPECT_EQ(cue.DimmerMask, 0x0001);
    EXPECT_TRUE(cue.RelayOn);
    EXPECT_EQ(cue.Level, 470);
    // The rate was never touched, yet Apply writes the clamped 60 and not the original 90.
    EXPECT_EQ(cue.Rate, 60);
    EXPECT_TRUE(cue.Freezed);
    EXPECT_EQ(cue.Title, "Lights \xE9");
    EXPECT_EQ(cue.Time, 5000);
}

// In modes 0 and 1 the dimmer buttons are disabled, but they still show the mask, and Apply writes
// 0x8001 back unchanged.
TEST_F(AuxEditorTest, DimmersKeepTheirMaskInModesWithoutDimmers) {
    for (uint8_t mode : {0, 1}) {
        show::TSettings settings;
        settings.CueSignalMode = mode;
        TAuxEditorModel editor(settings);
        ASSERT_TRUE(editor.Show(lane, 0));
        EXPECT_FALSE(editor.DimmersEnabled());
        EXPECT_TRUE(editor.DimmerDown[0]);
        EXPECT_TRUE(editor.DimmerDown[15]);
        ASSERT_TRUE(editor.Apply());
        EXPECT_EQ(lane.GetCue(0)->DimmerMask, 0x8001);
    }
}

// Once the lane has lost element 0, Apply refuses instead of writing into a missing cue. A new
// Show on the now empty lane fails as well.
TEST_F(AuxEditorTest, OkIsRefusedWhenTheLaneLostTheCue) {
    TAuxEditorModel editor;
    ASSERT_TRUE(editor.Show(lane, 0));
    lane.DeleteElement(0);
    EXPECT_FALSE(editor.Apply());
    EXPECT_FALSE(editor.Show(lane, 0));
}

// Volume 16384 is 0.0 dB. With the pan at -16384, the right side drops to -6.0 dB while the left
// stays at 0.0. SetPanning clamps 40000 to 32767, Reset returns both sides to 0.0, and volume 0
// gives -Inf on both.
TEST(AudioTrackModelTest, LevelsFollowVolumeAndPanAndResetGivesUnityBothSides) {
    show::FreeLanguageLibrary(); // whatever an earlier suite left loaded
    TAudioPanelModel lane;
    lane.Tag = 2;
    lane.SetVolume(8000);
    lane.SetPanning(-16384);
    lane.SetMuted(true);
    lane.SetTitle("Music");
    TAudioStatusModel header;
    TAudioTrackModel track;
    track.Show(lane, &header);
    EXPECT_EQ(track.Caption(), " KALEON   C"); // no text library: text 266 is empty
    EXPECT_EQ(std::tie(track.Volume, track.Panning, track.Muted, track.Title),
              std::make_tuple(8000, -16384, true, std::string("Music")));
    track.SetVolume(16384);
    EXPECT_EQ(track.LevelText(), "0.0    -6.0") << "the pan takes half of the right side";
    track.SetPanning(40000);
    EXPECT_EQ(track.Panning, 32767);
    track.Reset();
    EXPECT_EQ(track.LevelText(), "0.0    0.0");
    track.SetVolume(0);
    EXPECT_EQ(track.LevelText(), "-Inf    -Inf");

    track.SetVolume(20000);
    track.SetPanning(1000);
    track.Muted = false;
    track.Title = "Voice";
    // Apply writes volume, pan, mute and title to the lane and to the header that was handed to
    // Show, so the two agree afterwards.
    track.Apply();
    EXPECT_EQ(lane.Volume(), 20000);
    EXPECT_EQ(lane.Panning(), 1000);
    EXPECT_FALSE(lane.Muted());
    EXPECT_EQ(lane.Title(), "Voice");
    EXPECT_EQ(header.Volume(), 20000);
    EXPECT_FALSE(header.Muted());
    EXPECT_EQ(header.Title(), "Voice");
}

// SlideCountOf takes a whole number and allows spaces around it. 1000 is cut to 800 and 1 is
// raised to 3. Empty text, letters, trailing letters and a number too big to parse all give 10.
TEST(StandardProjectModelTest, ResultsComeFromTheControlsClamped) {
    struct Case {
        const char* text;
        int32_t slides;
    };
    for (const Case& c :
         {Case{"36", 36}, Case{"1000", 800}, Case{"abc", 10}, Case{"  42 ", 42}, Case{"1", 3},
          Case{"", 10}, Case{"12x", 10}, Case{"99999999999999999999", 10}}) {
        EXPECT_EQ(SlideCountOf(c.text), c.slides) << c.text;
    }
    // Before any position is set, Compute gives 10 s start, 5 s stand, 2 s dissolve, 36 slides and
    // 2 projectors.
    TStProModel model;
    model.Compute();
    EXPECT_EQ(std::tie(model.StartTime, model.StandTime, model.DissolveTime, model.Slides,
                       model.Projectors),
              std::make_tuple(10000, 5000, 2000, 36, 2));
    // Start position 5 gives 2000 ms, stand position 205 gives 20000 ms and dissolve position 0
    // gives 0. The slide text "1000" is cut to 800, and projector button 4 gives 4 projectors.
    model.SetStartPosition(5);
    model.SetStandPosition(205);
    model.SetDissolvePosition(0);
    model.SlidesText = "1000";
    model.ProjectorButton = 4;
    model.Compute();
    EXPECT_EQ(std::tie(model.StartTime, model.StandTime, model.DissolveTime, model.Slides,
                       model.Projectors),
              std::make_tuple(2000, 20000, 0, 800, 4));
    // SecondsText takes tenths of a second: 105 becomes "10.5 s", and dissolve position 0 becomes
    // "0.0 s".
    EXPECT_EQ(TStProModel::SecondsText(105), "10.5 s");
    EXPECT_EQ(TStProModel::SecondsText(model.DissolvePosition()), "0.0 s");
}

} // namespace
} // namespace arranger
