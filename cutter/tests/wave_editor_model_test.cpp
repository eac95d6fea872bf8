// The waveform editor's rules without a window: loading a wave (too short,
// ranges and marks), selection clamping, clicks and drags on selections and
// skipped regions, the selection menu on a plain click only, spikes of both
// signs, and a display buffer that fits panels wider than 2028 pixels.
#include "cutter/wave_editor_model.h"

#include "cutter/tests/cutter_fixtures.h"

#include "platform/main_thread.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;

// No modifier keys held.
constexpr TShiftState NoShift = 0;

class WaveEditorModelTest : public ::testing::Test {
protected:
    // The editor is 402 by 90 with a screen width of 100 and shows a 40000-frame ramp. The mouse
    // helpers use row 40, inside the height.
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        dir = wavetest::scratchDir("editor");
        wave.SetCutList(&cutList);
        wave.SetFileName(writeRamp(dir / "ramp.wav", Frames).string());
        editor.SetBounds(402, 90);
        editor.SetScreenWidth(100);
        editor.SetWave(wave);
    }

    /// The column of a sample.
    int32_t at(int32_t Sample) const { return editor.ValueToX(Sample); }
    void press(int32_t X) { editor.ButtonDown(TMouseButton::mbLeft, NoShift, X, 40); }
    void move(int32_t X) { editor.ButtonMove(NoShift, X, 40); }
    void release(int32_t X) { editor.ButtonUp(TMouseButton::mbLeft, NoShift, X, 40); }

    static constexpr int32_t Frames = 40000;
    fs::path dir;
    TMMCutList cutList;
    TMMEnhancedWave wave;
    TMMWaveEditorModel editor;
};

TEST_F(WaveEditorModelTest, ShowsTheWholeWaveWithItsRangeAndRefusesOneShorterThanTheScreen) {
    EXPECT_EQ(editor.RangeMaxX(), Frames);
    EXPECT_EQ(editor.DispMaxX(), Frames);
    EXPECT_EQ(editor.MarkerA(), 0);
    EXPECT_EQ(editor.MarkerB(), Frames);
    EXPECT_EQ(editor.ActiveEnd(), Frames);
    EXPECT_FALSE(editor.SampleResolution());

    TMMEnhancedWave shortWave;
    shortWave.SetFileName(writeRamp(dir / "short.wav", 50).string());
    // A 50-frame wave is below the 100-sample minimum and throws EMMWaveEditError. After the
    // refusal the editor holds an empty wave, not the ramp it showed before.
    try {
        editor.SetWave(shortWave);
        FAIL() << "a short wave was taken";
    } catch (const EMMWaveEditError& e) {
        EXPECT_STREQ(e.what(), "File must contain at least 100 Samples");
    }
    EXPECT_TRUE(editor.Wave().IsEmpty());
}

TEST_F(WaveEditorModelTest, SelectionsAreOrderedAndHeldToTheActiveRangeOrTheValueRange) {
    // Equal ends mean no selection, shown as SelStart -1. Reversed ends are swapped into order.
    editor.SetSelection(100, 100, true);
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(editor.SelStart(), -1);
    editor.SetSelection(200, 100, true);
    EXPECT_EQ(editor.SelStart(), 100);
    EXPECT_EQ(editor.SelEnd(), 200);

    // With markers A and B at 1000 and 5000, a selection of 0-9000 is held to them. With
    // corralling off, 0-90000 is held to the wave's 0-40000 instead.
    editor.SetMarkersAB(1000, 5000);
    editor.SetSelection(0, 9000, true);
    EXPECT_EQ(editor.SelStart(), 1000);
    EXPECT_EQ(editor.SelEnd(), 5000);
    editor.SetCorralLocator(false);
    editor.SetSelection(0, 90000, true);
    EXPECT_EQ(editor.SelStart(), 0);
    EXPECT_EQ(editor.SelEnd(), Frames);
}

TEST_F(WaveEditorModelTest, AClickIntoASkippedRegionSelectsItAndDraggingItsEdgeChangesTheCut) {
    // The cut covers 10000-13999, and CutsChanged lets the editor see it. A click inside selects
    // the whole cut without firing OnCutChanging and shows the move hint.
    cutList.AddCut(cut(10000, 4000));
    editor.CutsChanged();
    int changing = 0;
    editor.OnCutChanging = [&](TObject*, int32_t) { ++changing; };
    press(at(12000));
    release(at(12000));
    EXPECT_EQ(editor.SelStart(), 10000);
    EXPECT_EQ(editor.SelEnd(), 14000);
    EXPECT_EQ(changing, 0) << "a plain click changes no cut";
    EXPECT_EQ(editor.GetHintAt({at(12000), 40}), "Move Selection");

    // Dragging the selection's end edge moves the cut's end to the sample under column at(16000),
    // compared through XToValue since a column spans many samples. The start stays, and
    // OnCutChanging fires once.
    press(at(14000));
    move(at(16000));
    release(at(16000));
    ASSERT_EQ(cutList.Count(), 1);
    EXPECT_EQ(cutList.Cuts(0).Start, 10000);
    EXPECT_EQ(cutList.Cuts(0).Start + cutList.Cuts(0).Length, editor.XToValue(at(16000)));
    EXPECT_EQ(changing, 1);
}

TEST_F(WaveEditorModelTest, ANewSelectionStopsAtASkippedRegionAndFollowsWithTheLocator) {
    cutList.AddCut(cut(20000, 1000));
    int32_t locator = -1;
    editor.OnLocatorChanged = [&](TObject*, int32_t& V) { locator = V; };
    // A new selection dragged from 15000 toward 25000 stops at the cut starting at 20000, and the
    // locator is reported there too.
    press(at(15000));
    move(at(25000));
    EXPECT_EQ(editor.SelEnd(), 20000) << "held before the region";
    EXPECT_EQ(locator, 20000);
    release(at(25000));
    EXPECT_EQ(editor.SelStart(), editor.XToValue(at(15000)));
}

TEST_F(WaveEditorModelTest, APlainClickIntoTheSelectionOpensTheMenuAndADragMovesIt) {
    editor.SetHasSelectPopup(true);
    int popups = 0;
    editor.OnSelectPopup = [&](TObject*, int32_t, int32_t) { ++popups; };
    editor.SetSelection(4000, 8000, true);
    // A plain click inside the selection opens the menu once. A drag moves the selection, keeping
    // its 4000 length, and opens no menu. A click outside leaves a one-sample selection that is
    // cleared, again with no menu.
    press(at(6000));
    release(at(6000));
    EXPECT_EQ(popups, 1);
    press(at(6000));
    move(at(7000));
    release(at(7000));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(editor.SelEnd() - editor.SelStart(), 4000);
    EXPECT_GT(editor.SelStart(), 4000);
    press(at(2000));
    release(at(2000));
    EXPECT_FALSE(editor.HasSelection()) << "a one-sample selection is cleared";
    EXPECT_EQ(popups, 1);
}

TEST_F(WaveEditorModelTest, AZoomDragShowsTheRangeAtLeastOneSamplePerPixelWide) {
    editor.SetZoom(true);
    int32_t a = -1, b = -1;
    editor.OnZoomEnd = [&](TObject*, int32_t A, int32_t B) { a = A, b = B; };
    // A one-pixel zoom drag still yields a range of at least 400 samples. The display takes
    // exactly the bounds OnZoomEnd reported and switches to reading the wave's samples.
    press(100);
    move(101);
    release(101);
    EXPECT_GE(b - a, 400);
    EXPECT_EQ(editor.DispMinX(), a);
    EXPECT_EQ(editor.DispMaxX(), b);
    EXPECT_TRUE(editor.SampleResolution()) << "zoomed in this far the wave itself is read";
}

TEST_F(WaveEditorModelTest, SpikesOfEitherSignHaveTheSameHeight) {
    TMMEnhancedWave peaks;
    peaks.SetFileName(writePeaks(dir / "peaks.wav").string());
    editor.SetWave(peaks);
    editor.SetKind(TMMWaveEditorKind::ekSpikes);
    editor.SetDrawMidLine(false);
    editor.PaintEditor(nullptr, clWhite, clSilver, clGray);
    // Counts the pixels in a column that differ from the canvas's colour 0. The spikes at samples
    // 1000 and 3000 must both be over 60 of the 90 rows tall and equally tall.
    const auto height = [&](int32_t x) {
        int32_t n = 0;
        for (int32_t y = 0; y < editor.Height(); ++y)
            n += editor.Canvas().DIBGetPixel(x, y) != editor.Canvas().ColorValue(0);
        return n;
    };
    const int32_t up = height(at(1000));
    EXPECT_GT(up, 60);
    EXPECT_EQ(height(at(3000)), up);
}

TEST_F(WaveEditorModelTest, APanelWiderThan2028PixelsReadsIntoABufferOfItsWidthPlus20) {
    // At 3840 pixels the display buffer holds width + 20 = 3860 points. After painting, point 3000
    // is no longer the default value.
    editor.SetBounds(3840, 90);
    EXPECT_EQ(editor.DisplayBuffer().size(), 3860u);
    editor.PaintEditor(nullptr, clWhite, clSilver, clGray);
    EXPECT_NE(editor.DisplayBuffer()[3000], TDisplayPoint{});
}

} // namespace
