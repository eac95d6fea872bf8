// The title editor without its window: rows per tab, typing titles (a new
// slide, an unchanged title), the views told only when the cell is left,
// Shift on the fixed column, and Insert and Delete.
#include "slides/title_editor_model.h"

#include "slides/slide_selection.h"
#include "slides/tests/slide_window_host_fake.h"

#include <gtest/gtest.h>

namespace {

using namespace slides;
using show::Dias;
using show::LightTableTray;
using slides::testing::TFakeSlideHost;

/// Counts the store's notices.
class CountingView : public show::TDiaView {
public:
    int Notices = 0;
    // Each place change the store reports bumps Notices; tests compare the count before and after.
    void DiaPlaceChanged(int32_t, int32_t) override { ++Notices; }
};

class TitleEditor : public ::testing::Test {
protected:
    // The global tab is reset before each model is built so no earlier test's tab carries over.
    TitleEditor() {
        Dias.Clear();
        TitleEditorTab = -1;
        // The view is registered after Clear, so clearing is not counted, and it is removed before
        // the destructor clears the store.
        Dias.AddView(&View);
    }
    ~TitleEditor() override {
        Dias.RemoveView(&View);
        Dias.Clear();
    }
    TFakeSlideHost Host;
    CountingView View;
};

TEST_F(TitleEditor, TabsShowTheirPlaces) {
    TTitleEditorModel Model(Host);
    // The light table tab shows 4000 places plus a header row, so row 4000 is place 3999.
    EXPECT_EQ(Model.RowCount(), 4001);
    Model.SetEditText(4000, "LAST");
    EXPECT_EQ(Dias.GetDia(LightTableTray, 3999)->Title, "LAST");
    EXPECT_EQ(Model.CellText(0, 4000), "3999");
    EXPECT_EQ(Model.CellText(0, 1), "00");
    Model.SetTab(4);
    // A tray tab shows 251 places plus the header row.
    EXPECT_EQ(Model.RowCount(), 252);
    EXPECT_EQ(TitleEditorTab, 4);
    EXPECT_EQ(Model.CellText(0, 0), "Nr");
    EXPECT_EQ(Model.CellText(2, 0), "F");
}

TEST_F(TitleEditor, TypingATitleMakesASlideAndTellsTheViewsLater) {
    TTitleEditorModel Model(Host);
    Model.SetTab(0);
    // Row 6 is place 5, one below it for the header, and selecting a cell also sets the global
    // selection.
    EXPECT_TRUE(Model.SelectCell(1, 6));
    EXPECT_EQ(SelectedSlideTray, 0);
    EXPECT_EQ(SelectedSlidePlace, 5);
    const int Before = View.Notices;
    // Typing into a free place creates a slide with a nonzero ID and counts one project change.
    Model.SetEditText(6, "Sunrise");
    const show::TDiaRef Dia = Dias.GetDia(0, 5);
    ASSERT_TRUE(Dia);
    EXPECT_NE(Dia->ID, 0u);
    EXPECT_EQ(Dia->Title, "Sunrise");
    EXPECT_EQ(Host.Modified, 1);
    EXPECT_TRUE(Model.PendingTitle());
    const int AfterPlace = View.Notices; // putting the slide there was told
    EXPECT_GT(AfterPlace, Before);
    // While the edit is pending, further typing changes the title without any notice.
    Model.SetEditText(6, "Sunrise!");
    EXPECT_EQ(View.Notices, AfterPlace) << "typing tells nobody yet";
    // Leaving the cell sends exactly one notice and repaints the cues of the edited slide only.
    EXPECT_FALSE(Model.SelectCell(2, 7));
    EXPECT_EQ(View.Notices, AfterPlace + 1);
    EXPECT_EQ(Host.RepaintedCues, std::vector<uint32_t>{Dia->ID});

    // Typing the committed title again counts no change and leaves nothing pending.
    Model.SetEditText(6, "Sunrise!");
    EXPECT_EQ(Host.Modified, 2) << "the same title changes nothing";
    EXPECT_FALSE(Model.PendingTitle());
    Model.SetEditText(8, "");
    EXPECT_TRUE(Dias.IsFree(0, 7)) << "an edit left empty makes no slide";
    // The status line shows the ID as eight upper-case hex digits; a free place shows nothing.
    EXPECT_EQ(Model.StatusText(1, 6), " ID = " + [&] {
        char Text[16];
        std::snprintf(Text, sizeof Text, "%8.8X", unsigned(Dia->ID));
        return std::string(Text);
    }());
    EXPECT_EQ(Model.StatusText(1, 8), "");
}

// The title's field keeps what a project holds of a title: no character
// that Windows-1252 lacks, no more than 120 characters.
TEST_F(TitleEditor, ATitleKeepsWhatAProjectHolds) {
    TTitleEditorModel Model(Host);
    Model.SetTab(0);
    // Only one character is dropped between the two spaces, and the title is then cut: 8 stored
    // characters plus 112 x's make 120.
    Model.SetEditText(3, "Gr\xC3\xBC\xC3\x9F"
                         "e \xCE\xA9 \xE2\x82\xAC" +
                             std::string(200, 'x'));
    const show::TDiaRef Dia = Dias.GetDia(0, 2);
    ASSERT_TRUE(Dia);
    EXPECT_EQ(Dia->Title, "Gr\xFC\xDF"
                          "e  \x80" +
                              std::string(120 - 8, 'x'));
    // CellText gives UTF-8 again, so the kept characters return as multibyte sequences while the
    // dropped one stays gone.
    EXPECT_EQ(Model.CellText(1, 3), "Gr\xC3\xBC\xC3\x9F"
                                    "e  \xE2\x82\xAC" +
                                        std::string(120 - 8, 'x'));
}

TEST_F(TitleEditor, ShiftOnTheFixedColumnCopiesTheAnchorsState) {
    TTitleEditorModel Model(Host);
    Model.SetTab(1);
    for (int32_t Place = 0; Place < 12; ++Place)
        Dias.SetDia(1, Place, std::make_shared<show::TDia>(0x500u + uint32_t(Place)));
    // FixedClick takes a row, so row 5 is place 4; the plain click fixes it and makes it the
    // anchor.
    Model.FixedClick(5, false); // place 4 becomes fixed
    // Shift on row 10 copies the anchor's fixed state to every place from 4 to 9.
    Model.FixedClick(10, true); // Shift on place 9
    for (int32_t Place = 0; Place < 12; ++Place)
        EXPECT_EQ(Dias.GetFixed(1, Place), Place >= 4 && Place <= 9) << Place;
    // Column 2 shows a fixed slide as "x".
    EXPECT_EQ(Model.CellText(2, 5), "x");

    Model.SetTab(2); // forgets the anchor
    Dias.SetDia(2, 3, std::make_shared<show::TDia>(0x600u));
    // With no anchor after the tab change, this Shift click leaves place 3 unfixed.
    Model.FixedClick(2, true);
    EXPECT_FALSE(Dias.GetFixed(2, 3));
    // The anchor's state is "not fixed", so copying it keeps place 3 unfixed.
    Model.FixedClick(4, true); // now anchored at place 1 (empty, not fixed)
    EXPECT_FALSE(Dias.GetFixed(2, 3));
}

TEST_F(TitleEditor, DeleteClosesOnlyAnEmptyPlace) {
    TTitleEditorModel Model(Host);
    Model.SetTab(3);
    Dias.SetDia(3, 2, std::make_shared<show::TDia>(0x702u));
    Dias.SetDia(3, 4, std::make_shared<show::TDia>(0x704u));
    // Delete on a taken place leaves the slide where it is.
    Model.SelectCell(1, 3); // place 2
    Model.InsertOrDelete(false);
    EXPECT_EQ(Dias.GetID(3, 2), 0x702u);
    // Delete on the empty place 3 closes the gap, pulling the slide at place 4 up to 3.
    Model.SelectCell(1, 4); // place 3, empty
    Model.InsertOrDelete(false);
    EXPECT_EQ(Dias.GetID(3, 3), 0x704u);
    // Insert at place 3 opens a gap again and pushes that slide back to place 4.
    Model.InsertOrDelete(true);
    EXPECT_EQ(Dias.GetID(3, 4), 0x704u);
    EXPECT_EQ(Host.Rebuilds, 3);
}

} // namespace
