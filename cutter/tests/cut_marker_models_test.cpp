// The marker editor's and the marker list's rules: opening either end of
// a region, the type switch, new records on OK that keep what the dialog
// does not show, one item per region, the item that follows the locator,
// and what a press on the play glyph plays.
#include "cutter/cut_find_marker_model.h"
#include "cutter/cut_marker_editor_model.h"

#include "cutter/tests/cutter_fixtures.h"

#include "engine/mm_text.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
using F = TCutMarkerEditorModel::TField;

TWaveFormatEx cdFormat() {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    return f;
}

class MarkerEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TMMMarker a = marker(10, 44123, 11, "Verse");
        a.Comment = "first";
        a.Flags = MarkerMergeType2 | MarkerHasRemoteCode;
        a.RemoteCode = 0x01000007;
        markers.AddMarker(a);
        markers.AddMarker(marker(11, 88200, 10, "Verse"));
        markers.AddMarker(marker(12, 100000, 0, "Cue"));
    }
    TMMMarkerList markers;
    TWaveFormatEx format = cdFormat();
    TCutMarkerEditorModel editor;
};

// Both ends of the Verse pair must open the same view. At 44100 Hz, 44123 samples are 1000.52 ms,
// shown as 1001. 88200 samples are 2000 ms, so the length is 2000 - 1001 = 999.
TEST_F(MarkerEditorTest, EitherEndOfARegionOpensWithItsStartAndEnd) {
    for (const int32_t opened : {0, 1}) {
        editor.Show(markers, opened, 0, 441000, &format);
        EXPECT_TRUE(editor.IsRegion());
        EXPECT_EQ(editor.CurrentMarker(), 0);
        EXPECT_EQ(editor.Spin(F::fStart).Value(), 1001);
        EXPECT_EQ(editor.Spin(F::fEnd).Value(), 2000);
        EXPECT_EQ(editor.Spin(F::fLength).Value(), 999);
        EXPECT_EQ(editor.Text(F::fEnd), MsToCompactText(2000));
        EXPECT_EQ(editor.Name, "Verse");
        EXPECT_EQ(editor.Comment, "first");
    }
}

// The dialog opens on the end marker (index 1) and only the name changes. Apply still swaps the
// pair for two new linked records. The count stays at 3.
TEST_F(MarkerEditorTest, OkReplacesThePairByNewCyanRecordsThatKeepTheirSamplesAndFlags) {
    editor.Show(markers, 1, 0, 441000, &format);
    editor.Name = "Chorus";
    editor.Apply(markers);
    ASSERT_EQ(markers.Count(), 3);
    const TMMMarker& start = markers.Markers(0);
    const TMMMarker& end = markers.Markers(1);
    // 1001 ms would be about 44144 samples. The start keeps 44123 because its field was never
    // edited.
    EXPECT_EQ(start.Offset, 44123) << "the field still shows the time it opened with";
    EXPECT_EQ(end.Offset, 88200);
    EXPECT_NE(start.ID, 10);
    EXPECT_NE(start.ID, end.ID);
    EXPECT_EQ(start.NextID, end.ID);
    EXPECT_EQ(end.NextID, start.ID);
    EXPECT_EQ(start.Color, 16776960u);
    EXPECT_EQ(end.Color, 16776960u);
    // Only the start record takes the dialog's comment. Its flags and remote code survive even
    // though the dialog never shows them.
    EXPECT_EQ(start.Comment.str(), "first");
    EXPECT_EQ(end.Comment.str(), "");
    EXPECT_EQ(start.Name.str(), "Chorus");
    EXPECT_EQ(start.Flags, MarkerMergeType2 | MarkerHasRemoteCode);
    EXPECT_EQ(start.RemoteCode, 0x01000007u);
}

// Switching to a plain marker blanks End and Length and disables End. Switching back restores the
// hidden end. A typed start of 2500 ms, past the 2000 ms end, is held at 2000.
TEST_F(MarkerEditorTest, TheTypeSwitchShowsZeroAndRestoresTheEnd) {
    editor.Show(markers, 0, 0, 441000, &format);
    editor.SetRegion(false);
    EXPECT_EQ(editor.Text(F::fEnd), MsToCompactText(0));
    EXPECT_EQ(editor.Text(F::fLength), MsToCompactText(0));
    EXPECT_FALSE(editor.EndEnabled());
    editor.SetRegion(true);
    EXPECT_EQ(editor.Spin(F::fEnd).Value(), 2000);
    editor.LeaveField(F::fStart, MsToCompactText(2500));
    EXPECT_EQ(editor.Spin(F::fStart).Value(), 2000) << "held below the end";
    editor.SetRegion(false);
    editor.SetRegion(true);
    EXPECT_EQ(editor.Spin(F::fEnd).Value(), 2000);
}

// Index -1 opens a new marker at sample 5000 with the default name. Switching it to a region gives
// an end that is not after its start. Apply then adds one plain marker (NextID 0) instead of a
// pair.
TEST_F(MarkerEditorTest, ARegionWhoseEndIsNotAfterItsStartBecomesOneYellowMarker) {
    editor.Show(markers, -1, 5000, 441000, &format);
    EXPECT_EQ(editor.Name, "Marker");
    EXPECT_FALSE(editor.IsRegion());
    editor.SetRegion(true);
    editor.Apply(markers);
    ASSERT_EQ(markers.Count(), 4);
    EXPECT_EQ(markers.Markers(0).Offset, 5000) << "a new marker starts exactly where asked";
    EXPECT_EQ(markers.Markers(0).Color, 65535u);
    EXPECT_EQ(markers.Markers(0).NextID, 0);
}

// A length of 500 from the 1001 ms start moves the end to 1501. A typed end far out of range is
// held at the range end: 441000 samples, 10000 ms. Applied, the end lands on sample 441000, last
// in the list.
TEST_F(MarkerEditorTest, LengthMovesTheEndAndTypedTimesAreHeldToTheRange) {
    editor.Show(markers, 0, 0, 441000, &format);
    editor.SetSpin(F::fLength, 500);
    EXPECT_EQ(editor.Spin(F::fEnd).Value(), 1501);
    EXPECT_EQ(editor.Text(F::fEnd), MsToCompactText(1501));
    editor.LeaveField(F::fEnd, "999999999");
    EXPECT_EQ(editor.Spin(F::fEnd).Value(), 10000);
    EXPECT_EQ(editor.Text(F::fEnd), MsToCompactText(10000));
    editor.Apply(markers);
    EXPECT_EQ(markers.Markers(markers.Count() - 1).Offset, 441000);
}

// Markers 1 and 2 point at each other, so they form one region and give one item. That item is
// named as stored, with times of 23 ms (1000/44.1 = 22.68) and 113 ms (5000/44.1 = 113.38). The
// plain marker C is item 1 and maps to marker index 2. An item index past the list maps to -1.
TEST(MarkerList, RegionsHaveOneItemAndTheSelectionFollowsTheLocator) {
    TMMMarkerList markers;
    markers.AddMarker(marker(1, 1000, 2, "A|x"));
    markers.AddMarker(marker(2, 5000, 1, "A|x"));
    markers.AddMarker(marker(3, 9000, 0, "C"));
    const TWaveFormatEx format = cdFormat();
    TCutFindMarkerModel list;
    list.FillList(markers, &format, 441000, 0);
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0], (TMarkerItem{"A|x", MsToTimeTextMs(23), MsToTimeTextMs(113), 0}));
    EXPECT_EQ(list.Items()[1].Start, list.Items()[1].End) << "a plain marker shows its start twice";
    EXPECT_EQ(list.ItemMarkerIndex(1), 2);
    EXPECT_EQ(list.ItemMarkerIndex(5), -1);

    // The locator between B and C: the last marker at or before it is B,
    // whose item is A's.
    EXPECT_FALSE(list.SelectMarker(markers, markers.FindIndex(7000) - 1));
    // SelectMarker reports true only when it moves the selection. After Select(1), mapping marker
    // B back to item 0 changes it.
    list.Select(1);
    EXPECT_TRUE(list.SelectMarker(markers, markers.FindIndex(7000) - 1));
    EXPECT_EQ(list.Selected(), 0);
}

// Marker 0 starts a region, so by default it plays to its partner at 5000. With the flag set it
// plays to the range end. Marker 1 ends the region and plays to the next marker at 9000. The last
// marker plays to the range end, 20000. With a range end of 9000 it has nothing left to play, and
// PlayRange returns false.
TEST(MarkerList, TheGlyphPlaysToTheRegionsEndTheNextMarkerOrTheRangesEnd) {
    TMMMarkerList markers;
    markers.AddMarker(marker(1, 1000, 2));
    markers.AddMarker(marker(2, 5000, 1));
    markers.AddMarker(marker(3, 9000, 0));
    int32_t s = 0, e = 0;
    ASSERT_TRUE(TCutFindMarkerModel::PlayRange(markers, 0, false, 20000, s, e));
    EXPECT_EQ(e, 5000);
    ASSERT_TRUE(TCutFindMarkerModel::PlayRange(markers, 0, true, 20000, s, e));
    EXPECT_EQ(e, 20000);
    ASSERT_TRUE(TCutFindMarkerModel::PlayRange(markers, 1, false, 20000, s, e));
    EXPECT_EQ(e, 9000);
    ASSERT_TRUE(TCutFindMarkerModel::PlayRange(markers, 2, false, 20000, s, e));
    EXPECT_EQ(e, 20000);
    EXPECT_FALSE(TCutFindMarkerModel::PlayRange(markers, 2, false, 9000, s, e));
}

} // namespace
