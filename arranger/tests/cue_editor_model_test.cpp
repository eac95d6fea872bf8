// The slide cue editor without its window: the masked time texts, the
// field rules around dissolves and gaps, what the controls enable, the
// pulse and curve controls, OK and Cancel, and the slide's picture.
#include "arranger/cue_editor_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/dia.h"
#include "show/language_texts.h"

#include <QImage>
#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::cueAt;

// Holds a cue's start, fade-in end, fade-out start and end, so that a whole timing compares in one
// EXPECT_EQ.
struct Times {
    int32_t s, fi, fo, e;
    bool operator==(const Times&) const = default;
};

// gtest calls this to print a Times in failure messages.
void PrintTo(const Times& t, std::ostream* os) {
    *os << "{" << t.s << ", " << t.fi << ", " << t.fo << ", " << t.e << "}";
}

Times timesOf(const show::TCue& c) {
    return {c.Start, c.FadeInEnd, c.FadeOutStart, c.End};
}

TEST(EditTimeTextTest, TimesShowAndReadBackInEveryFormat) {
    const TEditTimeFormat minutes{false, false};
    const TEditTimeFormat longLine{false, true};
    const TEditTimeFormat seconds{true, false};
    struct Case {
        int32_t ms;
        TEditTimeFormat format;
        const char* text;
    };
    // Worked numbers: 90500 ms is 1 min 30.50 s, shown as "01:30.50", or as "00090.50" in seconds
    // mode. 7530500 ms is 125 min 30.50 s, which needs the three-digit minutes of the long format.
    // 5999990 ms is the largest two-digit value, "99:59.99".
    for (const Case& c :
         {Case{90500, minutes, "  01:30.50"}, Case{7530500, longLine, "  125:30.50"},
          Case{90500, longLine, "  001:30.50"}, Case{90500, seconds, "  00090.50"},
          Case{0, minutes, "  00:00.00"}, Case{5999990, minutes, "  99:59.99"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EditTimeText(c.ms, c.format), c.text);
        // Each text must parse back to the same milliseconds, so showing and reading a time are
        // checked as a round trip.
        EXPECT_EQ(ParseEditTime(c.text, c.format.SecMode), c.ms);
    }
    // What the user types is read the same way, literals or not.
    EXPECT_EQ(ParseEditTime("013050", false), 90500);
    EXPECT_EQ(ParseEditTime("1253050", false), 7530500);
    // 1 min plus 75 s gives 60000 + 75000 = 135000.
    EXPECT_EQ(ParseEditTime("  01:75.00", false), 135000) << "seconds past 59 carry on";
    // A blank inside the digits makes the text unreadable, and so does a mask with no digits at
    // all.
    EXPECT_EQ(ParseEditTime("  01:3 .50", false), std::nullopt);
    EXPECT_EQ(ParseEditTime("    :  .  ", false), std::nullopt);
    EXPECT_EQ(FadeTimeText(12340), "     12.34");
    EXPECT_EQ(ParseFadeTime("     12.34"), 12340);
    // A fade text too large to read gives no value.
    EXPECT_EQ(ParseFadeTime("9999999999"), std::nullopt);
}

// 99 minutes keeps two-digit minutes; a time line of 100 minutes or more switches to the
// three-digit mask.
TEST(EditTimeTextTest, MinutesTakeThreeDigitsOnTimeLinesOfAHundredMinutes) {
    show::TSettings settings;
    settings.MaxArrangerTime = 99 * 60000;
    EXPECT_EQ(TEditTimeFormat::FromSettings(settings), (TEditTimeFormat{false, false}));
    EXPECT_EQ(EditTimeMask(TEditTimeFormat::FromSettings(settings)), "  99:99.99;0;");
    settings.MaxArrangerTime = 100 * 60000;
    EXPECT_EQ(TEditTimeFormat::FromSettings(settings), (TEditTimeFormat{false, true}));
    EXPECT_EQ(EditTimeMask(TEditTimeFormat::FromSettings(settings)), "  999:99.99;0;");
    settings.SecMode = true;
    EXPECT_EQ(EditTimeMask(TEditTimeFormat::FromSettings(settings)), "  99999.99;0;");
}

class CueEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test loads the stub language library, and TearDown frees it; captions and curve
        // names come from its texts.
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        lane.Tag = 8;
        settings.MaxArrangerTime = 30 * 60000;
        // These defaults give fade-in, stand and fade-out lengths of 2000, 4000 and 1500 ms.
        settings.DefFadeUp = 2000;
        settings.DefTop = 4000;
        settings.DefFadeDown = 1500;
    }
    void TearDown() override { show::FreeLanguageLibrary(); }

    /// A free cue, a cue with a dissolve into the next one, a free cue:
    ///   0: 0..500..1500..2000      (free)
    ///   1: 3000..4000..6000..8000  (the next is connected)
    ///   2: 6000..8000..9000..10000 (connected)
    ///   3: 20000..21000..23000..24000
    void addCues() {
        for (const show::TCue& c :
             {cueAt(0, 500, 1500, 2000), cueAt(3000, 4000, 6000, 8000),
              cueAt(8000, 8000, 9000, 10000), cueAt(20000, 21000, 23000, 24000)}) {
            show::TCue cue = c;
            // Each cue gets its own slide with ID 0x100 plus its index, so cue 0's slide is 0x100,
            // the ID the picture test expects.
            cue.Dia = std::make_shared<show::TDia>(0x100 + uint32_t(lane.GetCount()));
            ASSERT_TRUE(lane.AddCue(cue));
        }
        // Connecting cue 2 moves its start back from 8000 to cue 1's fade-out start, 6000, as the
        // next line checks.
        lane.SetConnected(2, true);
        ASSERT_EQ(timesOf(*lane.GetCue(2)), (Times{6000, 8000, 9000, 10000}));
    }
    std::vector<Times> laneTimes() const {
        std::vector<Times> out;
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            out.push_back(timesOf(*lane.GetCue(i)));
        return out;
    }
    std::string minutes(int32_t ms) const { return EditTimeText(ms, {false, false}); }

    show::TSettings settings;
    TDiaPanelModel lane;
};

TEST_F(CueEditorTest, AConnectedStartStaysInsideThePreviousFadeOut) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 2));
    ASSERT_TRUE(editor.Connected());
    struct Case {
        int32_t typed, start;
    };
    // A connected start is clamped between the previous cue's fade-in end and its own fade-in end:
    // 2000 rises to 4000, 9500 falls to 8000, and 7000 stays.
    for (const Case& c : {Case{7000, 7000}, Case{2000, 4000}, Case{9500, 8000}}) {
        editor.EditStart(minutes(c.typed));
        EXPECT_EQ(timesOf(editor.Cue()), (Times{c.start, 8000, 9000, 10000})) << c.typed;
    }
    editor.EditStart(minutes(6500));
    // Applying moves the previous cue's fade-out start along with the new start, from 6000 to
    // 6500.
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(laneTimes()[1], (Times{3000, 4000, 6500, 8000})) << "the dissolve starts earlier";
    EXPECT_EQ(laneTimes()[2], (Times{6500, 8000, 9000, 10000}));
}

TEST_F(CueEditorTest, AStartBeforeAConnectedNextCueDoesNotOverlapAFreePredecessor) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 1));
    ASSERT_FALSE(editor.Connected());
    ASSERT_TRUE(editor.NextConnected());
    // The previous cue's fade-in end (500) would let the start into cue 0.
    editor.EditStart(minutes(1000));
    // 1000 is raised to cue 0's end, 2000; the whole cue keeps its lengths.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{2000, 4000, 6000, 8000}));
    // 5000 is held at the cue's own fade-in end, 4000, so the fade-in becomes zero.
    editor.EditStart(minutes(5000));
    EXPECT_EQ(timesOf(editor.Cue()), (Times{4000, 4000, 6000, 8000}))
        << "only the fade-in shrinks, never past its end";
}

TEST_F(CueEditorTest, AFreeCueMovesAndStretchesInsideItsGap) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 3));
    editor.EditStart(minutes(5000));
    // 5000 is raised to cue 2's end, 10000, and the cue shifts as a block, keeping its lengths of
    // 1000, 2000 and 1000.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{10000, 11000, 13000, 14000}))
        << "held at the previous end";
    editor.EditStart("  ");
    EXPECT_EQ(timesOf(editor.Cue()), (Times{11000, 12000, 14000, 15000}))
        << "an unreadable start goes to the fade-in end";
    editor.EditUp(FadeTimeText(30000));
    EXPECT_EQ(timesOf(editor.Cue()), (Times{11000, 41000, 43000, 44000}))
        << "no next cue: no bound";

    ASSERT_TRUE(editor.Show(lane, 0));
    editor.EditUp(FadeTimeText(9000));
    // Cue 1 starts at 3000, so the cue may end no later than 3000. Keeping the stand of 1000 and
    // the fade-out of 500, the fade-in end is held at 1500.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}))
        << "the fade-in pushes stand and fade-out, never past the next start";
    editor.EditStand(minutes(60000));
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}));
    editor.EditDown(FadeTimeText(5000));
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}));
    // Unreadable texts take the defaults, clamped as typed values are.
    editor.EditDown("    x.  ");
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}));
    editor.EditUp("");
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}));
    editor.EditStand("");
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 1500, 2500, 3000}));
}

TEST_F(CueEditorTest, StandAndFadeOutOfACueWithAConnectedNextCueStayInTheDissolve) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 1));
    editor.EditStand(minutes(90000));
    // The fade-out start is capped at the connected cue's fade-in end, 8000, and the end follows
    // it there.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{3000, 4000, 8000, 8000}))
        << "up to the next fade-in end";
    editor.EditStand(minutes(1000));
    editor.EditDown(FadeTimeText(90000));
    // With a stand of 1000 the fade-out starts at 5000, and its end is capped at the next cue's
    // fade-out start, 9000.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{3000, 4000, 5000, 9000}))
        << "up to the next fade-out start";
    ASSERT_TRUE(editor.Apply());
    // On Apply, the connected cue's start follows the fade-out start to 5000, and its fade-in end
    // follows the end to 9000.
    EXPECT_EQ(laneTimes()[2], (Times{5000, 9000, 9000, 10000}))
        << "the next cue follows the dissolve";
}

TEST_F(CueEditorTest, ADamagedCueLongerThanItsGapIsHeldWithoutCrossingItsBounds) {
    addCues();
    // Cue 0 reaches over cue 1's start: its gap is shorter than the cue.
    lane.SetCueTimes(0, {.End = 4000});
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 0));
    editor.EditStart(minutes(30000));
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 500, 1500, 4000}))
        << "between the previous end (0) and the next start less the length (-1000)";
    editor.EditUp(FadeTimeText(5000));
    // The stand of 1000 and fade-out of 2500 already need 3500 against the 3000 before cue 1, so
    // the room left is -500. The fade-in is clamped to 0, and the end lands at 3500.
    EXPECT_EQ(timesOf(editor.Cue()), (Times{0, 0, 1000, 3500}))
        << "the fade-in held at 0, not at the negative room left";
    EXPECT_EQ(editor.StartText(), minutes(0));
}

TEST_F(CueEditorTest, ConnectMovesTheStartAndSnapsDecideWhatTakesPart) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 2));
    EXPECT_FALSE(editor.SnapInEnabled()) << "a connected cue has no snap-in";
    EXPECT_TRUE(editor.SnapOutEnabled());
    EXPECT_TRUE(editor.ConnectEnabled());
    editor.SetConnect(false);
    // The existing comments give where the start lands; Show copies the lane's cue into the
    // editor, and these edits reach the lane only through Apply.
    EXPECT_EQ(editor.Cue().Start, 8000) << "back to the previous end";
    EXPECT_TRUE(editor.SnapInEnabled());
    editor.SetConnect(true);
    EXPECT_EQ(editor.Cue().Start, 6000) << "at the previous fade-out start";

    ASSERT_TRUE(editor.Show(lane, 1));
    EXPECT_FALSE(editor.SnapOutEnabled()) << "the next cue is connected";
    // Snap-in sets the fade-in end to the start, 3000, and turns off the fade-in and connect
    // controls.
    editor.SetSnapIn(true);
    EXPECT_EQ(editor.Cue().FadeInEnd, 3000);
    EXPECT_FALSE(editor.UpEnabled());
    EXPECT_FALSE(editor.ConnectEnabled());
    editor.SetConnect(true);
    // Connect is disabled here, so SetConnect(true) is ignored.
    EXPECT_FALSE(editor.Connected());

    ASSERT_TRUE(editor.Show(lane, 0));
    EXPECT_FALSE(editor.ConnectEnabled()) << "the first cue";
    // This changes the lane's own cue 0, and Show re-reads the lane, so cue 1 now sees a
    // predecessor that snaps out.
    lane.GetCue(0)->SetSnapOut(true);
    ASSERT_TRUE(editor.Show(lane, 1));
    EXPECT_FALSE(editor.ConnectEnabled()) << "the previous cue snaps out";
    editor.SetSnapOut(true);
    EXPECT_FALSE(editor.DownEnabled());
    // Snap-out puts the fade-out start at the end and disables the fade-down control.
    EXPECT_EQ(editor.Cue().FadeOutStart, editor.Cue().End);
}

TEST_F(CueEditorTest, PulseCurvesAndLevelsGoIntoTheWorkingCue) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 0));
    EXPECT_FALSE(editor.PulseEditsEnabled());
    EXPECT_EQ(editor.PulseOnText(), "");
    editor.SetPulse(true);
    // The on field accepts the digit '3'; the off field rejects 'x'.
    EXPECT_TRUE(editor.PulseKey(true, '3'));
    EXPECT_FALSE(editor.PulseKey(false, 'x'));
    editor.SetPulseIndex(false, 0);
    EXPECT_EQ(editor.Cue().PulseOn, 3);
    EXPECT_EQ(editor.PulseOnText(), " 0.3");
    EXPECT_EQ(editor.PulseOffText(), " .05");
    editor.SetUpCurve(7);
    editor.SetDownCurve(99);
    EXPECT_EQ(editor.Cue().UpCurve, 7);
    // A curve of 99 is held at the last item, index 15 of the 16 items.
    EXPECT_EQ(editor.DownCurveIndex(), 15);
    editor.SetBrightness(6);
    editor.SetStartBrightness(2);
    // Brightness steps count 100 each, so step 6 gives a level of 600.
    EXPECT_EQ(editor.Cue().Brightness, 600);
    EXPECT_EQ(editor.StartBrightnessPosition(), 2);
    EXPECT_EQ(editor.EndBrightnessPosition(), 0);
    // These are the tray and slot texts for a slide built from an ID alone.
    EXPECT_EQ(editor.TrayText(), "X");
    EXPECT_EQ(editor.SlotText(), "00");
}

TEST_F(CueEditorTest, CurveListsShowTheUserCurvesOnlyInModesTwoAndThree) {
    settings.CueSignalMode = 1;
    TCueEditorModel plain(settings);
    EXPECT_FALSE(plain.CurveListsEnabled());
    // Mode 1 disables the curve lists, which still hold 16 items; the last item comes from
    // language text 33.
    ASSERT_EQ(plain.CurveItems().size(), 16u);
    EXPECT_EQ(plain.CurveItems()[0], "Standard");
    EXPECT_EQ(plain.CurveItems()[15], "text 33 of 1025");
    settings.CueSignalMode = 3;
    TCueEditorModel curves(settings);
    EXPECT_TRUE(curves.CurveListsEnabled());
    // In mode 3, item 4 shows entry 3 of the curve table.
    EXPECT_EQ(curves.CurveItems()[4], show::CurveTable[3].Name);
    EXPECT_EQ(TCueEditorModel::Caption(), "  KALEON  text 32 of 1025");
}

TEST_F(CueEditorTest, CancelLeavesTheLaneAndTheSlideAsTheyWere) {
    addCues();
    const std::vector<Times> before = laneTimes();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 2));
    editor.EditStart(minutes(7000));
    editor.SetConnect(false);
    editor.SetTitle("New title");
    editor.SetFixed(true);
    // No Apply: the dialog was cancelled.
    EXPECT_EQ(laneTimes(), before);
    EXPECT_TRUE(lane.GetCue(2)->Connect);
    EXPECT_EQ(lane.GetCue(2)->Dia->Title, "");
    EXPECT_FALSE(lane.GetCue(2)->Dia->Fixed);
}

TEST_F(CueEditorTest, OkWritesTheSlideAndRefusesALaneThatLostTheCue) {
    addCues();
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 3));
    // A slide's title as a project stores it: Windows-1252, 120 characters.
    editor.SetTitle(std::string(118, 'x') + "\xC3\xA9yy");
    editor.SetFixed(true);
    editor.SetActive(false);
    ASSERT_TRUE(editor.Apply());
    // The 122 UTF-8 bytes become 121 Windows-1252 characters, since é becomes the single byte E9.
    // Cutting to 120 drops the last 'y'.
    EXPECT_EQ(lane.GetCue(3)->Dia->Title, std::string(118, 'x') + "\xE9y");
    EXPECT_TRUE(lane.GetCue(3)->Dia->Fixed);
    EXPECT_FALSE(lane.GetCue(3)->Active);

    ASSERT_TRUE(editor.Show(lane, 3));
    lane.DeleteCue(3);
    // Apply returns false once the cue it was shown has been deleted, and Show then refuses index
    // 3, which no longer exists.
    EXPECT_FALSE(editor.Apply());
    EXPECT_FALSE(editor.Show(lane, 3));
}

TEST_F(CueEditorTest, PictureImportAndDeleteActAtOnce) {
    addCues();
    const std::filesystem::path bmp =
        std::filesystem::temp_directory_path() / "kaleon_cue_editor.bmp";
    // A 192 x 128 red bitmap is written to the temp directory and removed at the end.
    QImage picture(192, 128, QImage::Format_RGB888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp.string()), "BMP"));
    TCueEditorModel editor(settings);
    ASSERT_TRUE(editor.Show(lane, 0));
    std::vector<uint32_t> changed;
    editor.OnPictureChanged = [&](const show::TDiaRef& dia) { changed.push_back(dia->ID); };
    std::string error;
    ASSERT_TRUE(editor.ImportPicture(bmp, &error)) << error;
    EXPECT_EQ(editor.Title(), "KALEON_CUE_EDITOR") << "an untitled slide is named after the file";
    // The import already changed the lane's slide without Apply, unlike the other fields.
    EXPECT_FALSE(lane.GetCue(0)->Dia->GetPictureFileName().empty()) << "without OK";
    EXPECT_TRUE(editor.DeletePicture());
    EXPECT_TRUE(lane.GetCue(0)->Dia->GetPictureFileName().empty());
    EXPECT_FALSE(editor.DeletePicture());
    EXPECT_FALSE(editor.ImportPicture(bmp.string() + ".missing"));
    // Only the import and the first delete fire OnPictureChanged; the failed delete and the failed
    // import fire nothing.
    EXPECT_EQ(changed, (std::vector<uint32_t>{0x100, 0x100}));
    std::filesystem::remove(bmp);
}

} // namespace
} // namespace arranger
