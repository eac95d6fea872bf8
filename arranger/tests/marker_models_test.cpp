// The marker editor and the marker list without their windows: regions
// opened at their earlier end and collapsed into one marker, the flag bits
// OK rebuilds and keeps, the command controls, the type texts, and the
// list's locate, play, edit and delete.
#include "arranger/marker_editor_model.h"
#include "arranger/marker_list_model.h"

#include "arranger/tests/editor_host_fake.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <array>

namespace arranger {
namespace {

// NextID names the partner of a region's end and is 0 for a plain marker; the setup below links
// IDs 1 and 2 both ways.
engine::TMMMarker marker(int32_t ID, int32_t Offset, int32_t NextID = 0, uint32_t Flags = 0) {
    engine::TMMMarker m;
    m.ID = ID;
    m.NextID = NextID;
    m.Offset = Offset;
    m.Flags = Flags;
    m.Name = "M" + std::to_string(ID);
    m.Visible = true;
    return m;
}

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test loads the stub language library; the type texts expected below are the
        // strings the stub returns.
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        // A region 1000..5000 (IDs 1 and 2) around a plain marker at 3000.
        markers.AddMarker(marker(1, 1000, 2));
        markers.AddMarker(marker(2, 5000, 1));
        markers.AddMarker(marker(3, 3000));
    }
    void TearDown() override { show::FreeLanguageLibrary(); }
    std::vector<int32_t> offsets() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < markers.Count(); ++i)
            out.push_back(markers.Markers(i).Offset);
        return out;
    }

    show::TSettings settings;
    testing::TFakeEditorHost host;
    // This is the fake host's own list, so the editor model, the list model and the host all work
    // on the same markers.
    engine::TMMMarkerList& markers = host.markers;
};

TEST_F(MarkerTest, ARegionOpensAtItsEarlierEndAndBecomesOneMarker) {
    TMarkerEditorModel editor(settings);
    // Show takes the index by reference and moves it to the region's earlier end, here index 0.
    int32_t edited = 2; // the later end
    editor.Show(markers, edited, 0);
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(editor.PositionText, "  00:01.00");
    EXPECT_EQ(editor.Name, "M1");
    editor.PositionText = "  00:04.00";
    int changes = 0;
    markers.OnChange = [&](engine::TObject*) { ++changes; };
    // Apply replaces both ends with one marker at 4000 that has no partner and a fresh ID,
    // different from marker 3's, and it raises one change. Sorted by offset, the new marker is
    // index 1.
    const int32_t index = editor.Apply(markers);
    EXPECT_EQ(changes, 1) << "one change of the list";
    EXPECT_EQ(offsets(), (std::vector<int32_t>{3000, 4000}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(markers.Markers(1).NextID, 0);
    EXPECT_GT(markers.Markers(1).ID, 0);
    EXPECT_NE(markers.Markers(1).ID, 3);
}

TEST_F(MarkerTest, OkRebuildsTheDialogsFlagsAndKeepsTheOthers) {
    // The flag bits are 0, 2, 3 and 5, plus the remote-code bit. The code's top byte, next byte
    // and low bits come back below as mode 2, type 0 and track 7.
    engine::TMMMarker m = marker(7, 8000, 0, 0x2D | engine::MarkerHasRemoteCode);
    m.RemoteCode = 2u << 24 | 0u << 16 | 7u;
    m.Visible = false;
    markers.AddMarker(m);
    TMarkerEditorModel editor(settings);
    int32_t edited = 3;
    editor.Show(markers, edited, 0);
    EXPECT_EQ(std::tie(editor.MergeIndex, editor.ModeIndex, editor.TypeIndex, editor.Track),
              std::make_tuple(1, 2, 0, 7));
    EXPECT_TRUE(editor.TrackEnabled());
    editor.MergeIndex = TMarkerEditorModel::mgEnd;
    editor.ModeIndex = 1;
    editor.TypeIndex = 1;
    EXPECT_FALSE(editor.TrackEnabled()) << "only the track commands take a track";
    engine::TMMMarker built = editor.BuildMarker();
    EXPECT_EQ(built.Flags, 0x2Cu | engine::MarkerMergeType2 | engine::MarkerHasRemoteCode)
        << "bits 2, 3 and 5 stay";
    // Mode 1 goes into the top byte, type 1 into the next byte and track 7 into the low bits,
    // which gives 0x01010007.
    EXPECT_EQ(built.RemoteCode, 0x01010007u);
    EXPECT_EQ(built.Color, TMarkerEditorModel::ColorWithCommand);
    EXPECT_FALSE(built.Visible);
    // Mode 0 drops the command: the type control is disabled, and the built marker has no
    // remote-code bit, a zero code and the plain color.
    editor.ModeIndex = 0;
    EXPECT_FALSE(editor.TypeEnabled());
    built = editor.BuildMarker();
    EXPECT_EQ(built.Flags, 0x2Cu | engine::MarkerMergeType2);
    EXPECT_EQ(built.RemoteCode, 0u);
    EXPECT_EQ(built.Color, TMarkerEditorModel::ColorPlain);
    editor.Apply(markers);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{1000, 3000, 5000, 8000}));
    // 0x2E is the kept 0x2C with MarkerMergeType2 set; the command is gone because mode 0 was
    // applied.
    EXPECT_EQ(markers.Markers(3).Flags, 0x2Eu);
}

TEST_F(MarkerTest, ANewMarkerStartsAtThePopupTimeAndIsVisible) {
    // A 180-minute time line needs three minute digits, so 7530500 ms, which is 125 min 30.5 s,
    // shows as 125:30.50.
    settings.MaxArrangerTime = 180 * 60000;
    TMarkerEditorModel editor(settings);
    int32_t edited = -1;
    editor.Show(markers, edited, 7530500);
    EXPECT_EQ(editor.PositionText, "  125:30.50") << "three minute digits on a long time line";
    EXPECT_EQ(editor.Name, "Marker");
    EXPECT_EQ(std::tie(editor.MergeIndex, editor.ModeIndex, editor.Track),
              std::make_tuple(0, 0, 1));
    editor.Name = std::string(90, 'n');
    editor.Comment = std::string(300, 'c');
    // When the position text cannot be read, the popup time is kept. The name is then cut to 80
    // characters and the comment to 255.
    editor.PositionText = "  ???";
    const int32_t index = editor.Apply(markers);
    const engine::TMMMarker& added = markers.Markers(index);
    EXPECT_EQ(added.Offset, 7530500) << "an unreadable position keeps the time";
    EXPECT_TRUE(added.Visible);
    EXPECT_EQ(added.Name.view().size(), 80u);
    EXPECT_EQ(added.Comment.view().size(), 255u);
    EXPECT_EQ(markers.Count(), 4);
}

// The position field shows hundredths: a marker set to the millisecond
// elsewhere (a ruler's click, an old project) keeps its offset when only
// its name changes, in either time format; a new position is taken as typed.
TEST_F(MarkerTest, ARenamedMarkerKeepsItsOffsetToTheMillisecond) {
    // The field shows hundredths, so 2987 ms reads as 02.98. Applying that text unchanged, or
    // retyping it, keeps 2987; typing 02.99 sets 2990 in either format.
    struct Case {
        bool SecMode;
        const char* Typed; // nullptr: the field as it showed
        int32_t Offset;
    };
    for (const Case& c :
         {Case{false, nullptr, 2987}, Case{true, nullptr, 2987}, Case{false, "  00:02.98", 2987},
          Case{false, "  00:02.99", 2990}, Case{true, "  00002.99", 2990}}) {
        SCOPED_TRACE(std::string(c.SecMode ? "seconds " : "minutes ") +
                     (c.Typed ? c.Typed : "unchanged"));
        markers.Clear();
        markers.AddMarker(marker(4, 2987));
        settings.SecMode = c.SecMode;
        TMarkerEditorModel editor(settings);
        int32_t edited = 0;
        editor.Show(markers, edited, 0);
        editor.Name = "Renamed";
        if (c.Typed)
            editor.PositionText = c.Typed;
        const int32_t index = editor.Apply(markers);
        EXPECT_EQ(markers.Markers(index).Name.str(), "Renamed");
        EXPECT_EQ(markers.Markers(index).Offset, c.Offset);
    }
}

TEST_F(MarkerTest, TypeTextsNameTheFlagsAndTheCommand) {
    struct Case {
        uint32_t flags, code;
        const char* text;
    };
    const uint32_t rc = engine::MarkerHasRemoteCode;
    // Flag bits 0x0F give four texts in bit order. A remote code adds a command part after any
    // flag texts, with fields drawn from its bytes.
    for (const Case& c :
         {Case{0x01, 0, "text 341 of 1025 "},
          Case{0x0F, 0, "text 341 of 1025 text 342 of 1025 text 343 of 1025 text 344 of 1025 "},
          Case{rc, 1u << 24 | 5u, "CD  RC5 text 337 of 1025 05"},
          Case{rc, 2u << 24 | 3u << 16, "CD  ESI text 340 of 1025"},
          Case{rc | 0x02, 4u << 16, "text 342 of 1025 CD  "}}) {
        engine::TMMMarker m = marker(9, 0, 0, c.flags);
        m.RemoteCode = c.code;
        EXPECT_EQ(TFindMarkerModel::TypeText(m), c.text);
    }
}

TEST_F(MarkerTest, TheListLocatesPlaysAndStops) {
    TFindMarkerModel list(markers, host);
    list.FillList(0);
    ASSERT_EQ(list.Count(), 3);
    // Each row holds the name, the time as m:ss.mmm and the comment, which is empty here.
    EXPECT_EQ(list.Items()[1], (std::vector<std::string>{"M3", "0:03.000", ""}));
    list.Click(1);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 3000", "show 3000"}));
    // The second argument is the x of the press: 5 lies on the play symbol and 20 off it. On a
    // region's earlier end, the press locates there and plays to the later end; on the plain
    // marker while playing, it stops.
    list.Press(0, 5);
    EXPECT_EQ(host.take(),
              (std::vector<std::string>{"locator 1000", "show 1000", "end 5000", "play"}))
        << "a region's earlier end plays to the later one";
    list.Press(1, 5);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 3000", "show 3000", "stop"}));
    list.Press(2, 5);
    EXPECT_EQ(host.take(),
              (std::vector<std::string>{"locator 5000", "show 5000", "end 1800000", "play"}))
        << "from the later end the region's start lies behind: to the end of the range";
    // Once play has stopped, a press off the symbol only locates. When the host cannot start, a
    // press on the symbol only locates as well.
    host.playing = false;
    list.Press(1, 20);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 3000", "show 3000"}))
        << "off the symbol";
    host.canStart = false;
    list.Press(1, 5);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 3000", "show 3000"}));
    // A double click asks the host to edit the marker at that row.
    list.DblClick(2);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"edit marker 2"}));
}

TEST_F(MarkerTest, DeleteRemovesBothEndsAndOtherKeysGoToThePlayKeys) {
    TFindMarkerModel list(markers, host);
    list.FillList(2);
    EXPECT_EQ(list.CommentText(), "");
    uint16_t key = KeyDelete;
    // Delete is consumed (the key becomes 0) and removes the selected later end at 5000 together
    // with its partner at 1000, leaving 3000 selected as row 0; any other key goes to the host's
    // play keys.
    list.KeyDown(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{3000}));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ItemIndex(), 0);
    key = 32;
    list.KeyDown(key);
    EXPECT_EQ(host.take(), (std::vector<std::string>{"key 32"}));
}

TEST_F(MarkerTest, AMarkerNamingItselfAsPartnerIsDeletedAlone) {
    // A NextID naming the marker's own ID must not take a second marker with it.
    markers.AddMarker(marker(4, 4000, 4));
    const int32_t index = markers.IndexOfOffset(4000);
    ASSERT_GE(index, 0);
    DeleteMarkerAndPartner(markers, index);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{1000, 3000, 5000}));
}

TEST_F(MarkerTest, AnEmptyListIgnoresClicks) {
    markers.Clear();
    TFindMarkerModel list(markers, host);
    // With no markers the selection is -1, and no click, press, double click or Delete reaches the
    // host.
    list.FillList(0);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.Click(0);
    list.Press(0, 1);
    list.DblClick(0);
    uint16_t key = KeyDelete;
    list.KeyDown(key);
    EXPECT_TRUE(host.take().empty());
}

TEST(MarkerColumns, SharesHoldUnlessATextNeedsMoreAndTheLastTakesTheRest) {
    struct Case {
        int32_t room;
        std::array<int32_t, 3> needed;
        std::array<int32_t, 3> widths;
    };
    // The shares of the room are one fifth, one fifth and three fifths (100, 100, 300 of 500). A
    // wider text raises its column, and the last column takes what is left, e.g. 500 - 150 - 100 =
    // 250. When the room is too small, each text keeps its width.
    for (const Case& c : {Case{500, {40, 60, 80}, {100, 100, 300}},   // the shares
                          Case{500, {150, 60, 80}, {150, 100, 250}},  // a long name
                          Case{500, {40, 120, 80}, {100, 120, 280}},  // a wide time
                          Case{300, {90, 90, 200}, {90, 90, 200}},    // too narrow: the texts win
                          Case{0, {10, 20, 30}, {10, 20, 30}}})
        EXPECT_EQ(MarkerColumnWidths(c.room, c.needed), c.widths) << c.room;
}

} // namespace
} // namespace arranger
