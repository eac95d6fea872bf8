// The title editor and the screen designer on the offscreen platform: a
// title typed into the table makes a slide, the fixed column takes Shift,
// the tabs switch the rows; a screen dragged on the board lands in the
// settings on OK only.
#include "slides/ui/design_screen.h"
#include "slides/ui/tray_title_form.h"

#include "slides/tests/slide_window_host_fake.h"

#include "show/language_texts.h"
#include "show/settings.h"

#include "engine/ui/popup_service.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace slides;
using show::Dias;
using slides::testing::TFakeSlideHost;

// `Dias`, `Settings` and `TitleEditorTab` are globals that both the editors and the tests read.
// They are reset around every test so one test's window state does not leak into the next.
class SlideEditors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); }
    SlideEditors() {
        Dias.Clear();
        show::Settings = show::TSettings{};
        TitleEditorTab = 0;
    }
    ~SlideEditors() override {
        // The `QPointer` turns null if the form has already been destroyed. Deleting null does
        // nothing, so the form is freed at most once.
        delete Titles.data();
        Dias.Clear();
        show::Settings = show::TSettings{};
    }
    TFakeSlideHost Host;
    QPointer<TTrayTitleForm> Titles;
};

TEST_F(SlideEditors, ATitleTypedIntoTheTableMakesASlide) {
    Titles = new TTrayTitleForm(Host);
    Titles->show();
    QApplication::processEvents();
    QTableView& Grid = *Titles->TitleGrid();
    // The tray tab shows one row for each place from 0 to 250.
    EXPECT_EQ(Grid.model()->rowCount(), 251);
    Grid.setCurrentIndex(Grid.model()->index(4, 1));
    Grid.setFocus();
    // The first key both opens the editor and becomes its first character, so "S" plus "unset"
    // gives "Sunset".
    QTest::keyClick(&Grid, 'S'); // a key starts the edit
    QApplication::processEvents();
    auto* Editor = Grid.findChild<QLineEdit*>();
    ASSERT_NE(Editor, nullptr);
    QTest::keyClicks(Editor, "unset");
    QTest::keyClick(Editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(Dias.GetDia(0, 4));
    EXPECT_EQ(Dias.GetDia(0, 4)->Title, "Sunset");
    EXPECT_EQ(Host.Modified, 1);
    // Moving the current cell away ends the edit and clears the pending title, so the other views
    // see the stored one.
    Grid.setCurrentIndex(Grid.model()->index(5, 1)); // leaving the cell tells the views
    EXPECT_FALSE(Titles->Model().PendingTitle());

    // Places 5 to 9 are filled so every row in the shift-selected range has a slide to fix.
    for (int Place = 5; Place < 10; ++Place)
        Dias.SetDia(0, Place, std::make_shared<show::TDia>(0x900u + uint32_t(Place)));
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Grid.visualRect(Grid.model()->index(4, 2)).center());
    // A plain click on column 2 at row 4, then a Shift click at row 9, fixes every slide from 4 to
    // 9. Each row then shows "x".
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      Grid.visualRect(Grid.model()->index(9, 2)).center());
    for (int Place = 4; Place <= 9; ++Place)
        EXPECT_TRUE(Dias.GetFixed(0, Place)) << Place;
    EXPECT_EQ(Grid.model()->data(Grid.model()->index(9, 2)).toString(), "x");

    // Tab 0 shows a different table of 4000 rows, numbered from 0.
    Titles->TitleTab()->setCurrentIndex(0);
    EXPECT_EQ(Grid.model()->rowCount(), 4000);
    EXPECT_EQ(Grid.model()->data(Grid.model()->index(3999, 0)).toString(), "3999");
    Titles->close();
    QApplication::processEvents();
    // Closing the form writes -1 to the global tab index.
    EXPECT_EQ(TitleEditorTab, -1);
}

TEST_F(SlideEditors, ATabSwitchKeepsTheTitleBeingTyped) {
    Titles = new TTrayTitleForm(Host);
    Titles->show();
    QApplication::processEvents();
    QTableView& Grid = *Titles->TitleGrid();
    Grid.setCurrentIndex(Grid.model()->index(4, 1));
    Grid.setFocus();
    QTest::keyClick(&Grid, 'D');
    auto* Editor = Grid.findChild<QLineEdit*>();
    ASSERT_NE(Editor, nullptr);
    QTest::keyClicks(Editor, "usk");
    // Switching tabs while the editor is open commits the typed title to the tray it was typed
    // for.
    Titles->TitleTab()->setCurrentIndex(2); // tray B, the edit still open
    QApplication::processEvents();
    ASSERT_TRUE(Dias.GetDia(0, 4));
    EXPECT_EQ(Dias.GetDia(0, 4)->Title, "Dusk");
    EXPECT_FALSE(Dias.GetDia(1, 4)) << "the title stays with the tray it was typed for";
    EXPECT_FALSE(Titles->Model().PendingTitle()) << "the other views were told";
    EXPECT_EQ(Titles->Model().Tab(), 1);
}

TEST_F(SlideEditors, TheDesignerWritesTheSettingsOnOkOnly) {
    show::Settings.RealSizeX = 400;
    show::Settings.RealSizeY = 300;
    {
        TDesignScreen Designer;
        Designer.show();
        QApplication::processEvents();
        TDesignBoard& Board = *Designer.DPanel();
        const QPoint Origin = Board.contentsRect().topLeft();
        // Dragging screen 0 on the board updates the dialog's own model and status at once, here
        // to an X offset of 207 and a Y of 50.
        QTest::mousePress(&Board, Qt::LeftButton, {}, Origin + QPoint(10, 10));
        QTest::mouseMove(&Board, Origin + QPoint(500, 60));
        EXPECT_EQ(Designer.Model().Screen(0).OffsetX, 207);
        EXPECT_EQ(Designer.StatusText(0), " X = 207  Y = 50 ");
        QTest::mouseRelease(&Board, Qt::LeftButton, {}, Origin + QPoint(500, 60));
        EXPECT_EQ(Designer.StatusText(1), " 400 x 300");
        Designer.reject();
    }
    // `reject` discards the dragged offset, so the global settings keep 0.
    EXPECT_EQ(show::Settings.ScreenSettings[0].OffsetX, 0) << "closing without OK changes nothing";

    TDesignScreen Designer;
    Designer.show();
    QApplication::processEvents();
    // The combo signal is emitted directly, as a user pick would do, and selects and shows screen
    // 2.
    Designer.ComboSel()->activated(2);
    EXPECT_EQ(Designer.Model().Selected(), 2);
    EXPECT_TRUE(Designer.Model().Shown(2));
    // `OK` writes the board size into `RealSizeX` and `RealSizeY`. The test expects 384 by 260
    // from a 385 by 258 board.
    Designer.SetBoardSize(385, 258);
    Designer.BtnOk()->click();
    EXPECT_EQ(show::Settings.RealSizeX, 384);
    EXPECT_EQ(show::Settings.RealSizeY, 260);
    EXPECT_EQ(Designer.result(), QDialog::Accepted);
}

} // namespace
