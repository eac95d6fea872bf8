// The tray window and the light table on the offscreen platform: cells
// show a thumbnail, a placeholder or the empty frame and a red frame when
// selected; clicks select, a drag through the drag manager moves a slide
// from a tray to the light table, the cue lists are rebuilt and both cells
// redrawn; the pop-up menu follows the cell and the spin buttons the rows.
#include "slides/ui/dia_pult_form.h"

#include "arranger/arranger_links.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/lane_panel.h"
#include "arranger/scroll_panel_model.h"
#include "show/show_snapshot.h"
#include "slides/ui/slide_windows.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"

#include "slides/slide_selection.h"
#include "slides/tests/slide_fixtures.h"
#include "slides/tests/slide_window_host_fake.h"

#include "show/language_texts.h"
#include "show/ui/dia_cache.h"

#include "engine/ui/drag_manager.h"
#include "engine/ui/popup_service.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace slides;
using show::Dias;
using show::LightTableTray;
using slides::testing::TFakeSlideHost;
using slides::testing::TSlideEnvironment;

/// Remembers the menus instead of opening them.
class RecordingPopups : public engine::TPopupService {
public:
    // These are only pointers; the test compares them with the form's own popup menu.
    std::vector<QMenu*> Menus;
    void Popup(QMenu& Menu, const QPoint&) override { Menus.push_back(&Menu); }
};

class SlideWindows : public ::testing::Test {
protected:
    // The language library is loaded once for the whole suite; the texts compared through LLStr
    // come from it.
    static void SetUpTestSuite() { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); }
    SlideWindows() {
        Dias.Clear();
        // The cache and popup service are installed before any form opens, so cells draw through
        // Cache and right clicks land in Popups.
        show::DiaCache = &Cache;
        engine::SetPopupService(&Popups);
    }
    ~SlideWindows() override {
        // A QPointer turns null when its form is deleted elsewhere, so these deletes do nothing
        // for forms that are already gone or were never opened; the forms go before the cache and
        // popup service they use are uninstalled.
        delete Tray.data();
        delete Table.data();
        engine::SetPopupService(nullptr);
        show::DiaCache = nullptr;
        Dias.Clear();
    }

    TTrayForm& openTray() {
        Tray = new TTrayForm(Host);
        Tray->show();
        // Processing events lets the shown form lay out and paint before the test reads cell
        // rectangles or pixels.
        QApplication::processEvents();
        return *Tray;
    }
    TDiaPultForm& openTable() {
        Table = new TDiaPultForm(Host);
        Table->show();
        QApplication::processEvents();
        return *Table;
    }
    // grab renders the widget now, so the colour read is what it currently paints.
    static QColor pixel(QWidget& Widget, QPoint At) { return Widget.grab().toImage().pixelColor(At); }
    static QPoint centre(TDiaGrid& Grid, int Row, int Column) { return Grid.CellRect(Row, Column).center(); }

    // Members are built in this order, so Env resets settings and the picture folder first and is
    // destroyed last, after the destructor body has deleted the forms.
    TSlideEnvironment Env;
    show::TDiaCache Cache{true};
    TFakeSlideHost Host;
    RecordingPopups Popups;
    QPointer<TTrayForm> Tray;
    QPointer<TDiaPultForm> Table;
};

TEST_F(SlideWindows, CellsShowThumbnailPlaceholderAndSelection) {
    // TBgr lists blue first, so {200, 0, 0} reads back as QColor(0, 0, 200).
    Env.WritePicture(0xA1, {200, 0, 0}); // blue
    Dias.SetDia(0, 1, std::make_shared<show::TDia>(0xA1u));
    Dias.SetDia(0, 2, std::make_shared<show::TDia>(0xA2u)); // no picture
    TTrayForm& Form = openTray();
    TDiaGrid& Grid = *Form.TrayGrid();
    const QRect Thumb = Grid.CellRect(0, 1);
    EXPECT_EQ(pixel(Grid, Thumb.topLeft() + QPoint(25, 17)), QColor(0, 0, 200));
    const QRect Holder = Grid.CellRect(0, 2);
    EXPECT_EQ(pixel(Grid, Holder.topLeft() + QPoint(40, 30)), QColor(223, 223, 223)) << "the raised placeholder";
    const QRect Empty = Grid.CellRect(0, 3);
    EXPECT_EQ(pixel(Grid, Empty.topLeft() + QPoint(40, 30)), QColor(192, 192, 192));
    // Before any click, the left edge of the placeholder cell is not red.
    EXPECT_NE(pixel(Grid, Holder.topLeft() + QPoint(1, 20)), QColor(Qt::red));

    // A click selects the cell both in the slide store and in the global selected tray and place.
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, centre(Grid, 0, 2));
    EXPECT_TRUE(Dias.GetSelected(0, 2));
    EXPECT_EQ(SelectedSlideTray, 0);
    EXPECT_EQ(SelectedSlidePlace, 2);
    // The red frame shows only after the repaint queued by the click has been processed.
    QApplication::processEvents();
    EXPECT_EQ(pixel(Grid, Holder.topLeft() + QPoint(1, 20)), QColor(Qt::red));
    EXPECT_EQ(pixel(Grid, Holder.topLeft() + QPoint(50, 20)), QColor(Qt::red));
    EXPECT_EQ(Form.StatusBar1()->Text(0).toStdString(), "");
    QTest::mouseMove(&Grid, centre(Grid, 0, 1));
    EXPECT_EQ(Form.StatusBar1()->Text(0), "A  1  ");
    EXPECT_EQ(Form.StatusBar1()->Text(2).toStdString(), "<" + show::LLStr(397) + ">");
}

TEST_F(SlideWindows, ADragFromATrayOntoTheLightTableMovesTheSlide) {
    const auto Dia = std::make_shared<show::TDia>(0xB1u);
    Dias.SetDia(2, 5, Dia);
    TTrayForm& Form = openTray();
    TDiaPultForm& Pult = openTable();
    // The light table is placed below the tray so the windows do not overlap and the drop point
    // lies over only one of them.
    Pult.move(Form.x(), Form.y() + Form.height() + 40);
    QApplication::processEvents();
    TDiaGrid& From = *Form.TrayGrid();
    TDiaGrid& To = *Pult.PultGrid();

    const QPoint Start = centre(From, 2, 5);
    // The press followed by a 12-pixel move starts the drag in the drag manager.
    QTest::mousePress(&From, Qt::LeftButton, {}, Start);
    QTest::mouseMove(&From, Start + QPoint(12, 0));
    ASSERT_TRUE(engine::TDragManager::Instance().Dragging());
    // The mouse events keep going to From, so the target cell's centre is converted into From's
    // coordinates; row 1, column 1 being place 13 means 12 places per row.
    const QPoint Over = From.mapFromGlobal(To.mapToGlobal(centre(To, 1, 1))); // place 13
    QTest::mouseMove(&From, Over);
    EXPECT_TRUE(engine::TDragManager::Instance().Accepted());
    QTest::mouseRelease(&From, Qt::LeftButton, {}, Over);
    EXPECT_FALSE(engine::TDragManager::Instance().Dragging());
    // The slide is moved, not copied: the tray place is freed, the light table place holds the
    // same shared slide and the cue lists are rebuilt once.
    EXPECT_TRUE(Dias.IsFree(2, 5));
    EXPECT_EQ(Dias.GetDia(LightTableTray, 13), Dia);
    EXPECT_EQ(Host.Rebuilds, 1);
    EXPECT_GE(Host.Modified, 1);
    QApplication::processEvents();
    // This slide has no picture file, so after the repaint the source shows the empty-frame colour
    // and the target shows the placeholder colour.
    EXPECT_EQ(pixel(From, From.CellRect(2, 5).topLeft() + QPoint(40, 30)), QColor(192, 192, 192)) << "emptied";
    EXPECT_EQ(pixel(To, To.CellRect(1, 1).topLeft() + QPoint(40, 28)), QColor(223, 223, 223)) << "drawn there";
}

TEST_F(SlideWindows, MenuAndSpinButtonsFollowTheModel) {
    Dias.SetDia(15, 250, std::make_shared<show::TDia>(0xC1u));
    TTrayForm& Form = openTray();
    TDiaGrid& Grid = *Form.TrayGrid();
    Form.Model().SetRowTray(3, 15);
    EXPECT_EQ(Form.TrayLabel(3), "P");
    // The spin buttons are found by their object names inside the row's spin widget.
    Form.TraySpin(3)->findChild<QToolButton*>("Down")->click();
    EXPECT_EQ(Form.TrayLabel(3), "A");
    Form.TraySpin(3)->findChild<QToolButton*>("Up")->click();
    EXPECT_EQ(Form.TrayLabel(3), "P");

    // With 12 by 12 cells, 30 right-spin clicks leave the column offset at 239, so slot 250 is in
    // column 11 (239 + 11).
    Form.SetCells(12, 12);
    for (int I = 0; I < 30; ++I)
        Form.RightSpin(3)->Click(false);
    EXPECT_EQ(Form.Model().GetColOffset(3), 239);
    // The popup service only records the menu, so the test can inspect its items without a menu
    // blocking.
    QTest::mouseClick(&Grid, Qt::RightButton, {}, centre(Grid, 3, 11));
    ASSERT_EQ(Popups.Menus.size(), 1u);
    EXPECT_EQ(Popups.Menus[0], Form.TrayPopup());
    EXPECT_FALSE(Form.MenuItem("Diainsert")->isEnabled()) << "slot 250 of P is taken";
    EXPECT_TRUE(Form.MenuItem("DiaDuplicate")->isEnabled());
    EXPECT_EQ(Form.MenuItem("DiaCreateDestroy")->text().toStdString(), show::LLStr(281));
    EXPECT_FALSE(Form.MenuItem("DeleteSelected")->isEnabled());
    // trigger fires the action's handler just as choosing it in the menu would.
    Form.MenuItem("DiaFixed")->trigger();
    EXPECT_TRUE(Dias.GetFixed(15, 250));

    // An empty file list is the dialog's cancelled answer; Modified staying at 1 shows that the
    // import added no change.
    Host.PictureFiles = {};
    Form.MenuItem("BildImport")->trigger(); // cancelled: nothing happens
    EXPECT_EQ(Host.Modified, 1);
}

TEST_F(SlideWindows, TheLightTableScrollsToEveryPlace) {
    // Place 3999 is the light table's last place: row 333, column 3, since 333 * 12 + 3 = 3999.
    Dias.SetDia(LightTableTray, 3999, std::make_shared<show::TDia>(0xD1u));
    TDiaPultForm& Pult = openTable();
    // At 12 places per row, 4000 places need 334 rows, and 12 visible rows leave a scroll maximum
    // of 322.
    EXPECT_EQ(Pult.Model().Rows(), 334);
    EXPECT_EQ(Pult.ScrollBar()->maximum(), 334 - 12);
    // Scrolling to the end brings the last row into view so row 333 can be clicked.
    Pult.ScrollBar()->setValue(Pult.ScrollBar()->maximum());
    TDiaGrid& Grid = *Pult.PultGrid();
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, centre(Grid, 333, 3));
    EXPECT_TRUE(Dias.GetSelected(LightTableTray, 3999));
    // Column 4 of the last row is past place 3999, so clicking it leaves the selection alone.
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, centre(Grid, 333, 4)); // blank
    EXPECT_TRUE(Dias.GetSelected(LightTableTray, 3999));
    QTest::keyClick(&Grid, Qt::Key_Up);
    EXPECT_EQ(Pult.Model().CurrentPlace(), 3999);

    // After resizing to fit 10 columns, the 4000 places take 400 rows and the scroll bar is back
    // at the top.
    Pult.resize(TLightTableModel::SizeForCells(6, 10, TDiaPultForm::FrameMetrics()).first,
                TLightTableModel::SizeForCells(6, 10, TDiaPultForm::FrameMetrics()).second);
    QApplication::processEvents();
    EXPECT_EQ(Pult.Model().Columns(), 10);
    EXPECT_EQ(Pult.Model().Rows(), 400);
    EXPECT_EQ(Pult.ScrollBar()->value(), 0);
}

TEST_F(SlideWindows, TheMainWindowsCommandsShowAndCloseOneWindowEach) {
    TSlideWindows Windows(Host, nullptr);
    // settle also delivers deferred deletes, which plain event processing leaves pending, so
    // closed windows are really destroyed and the global form pointers cleared.
    auto settle = [] {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Each command toggles its window: the first call opens it and the second closes it.
    Windows.ShowOrCloseTrayForm();
    Windows.ShowOrCloseLightTable();
    Windows.ShowOrCloseTitleEditor();
    settle();
    ASSERT_NE(TrayForm, nullptr);
    ASSERT_NE(DiaPultForm, nullptr);
    ASSERT_NE(TrayTitleForm, nullptr);
    // Offset and position change before the close so the remembered place can be checked; only
    // TrayFormLeft is asserted.
    TrayForm->Model().SetColOffset(0, 7);
    TrayForm->move(30, 40);
    Windows.ShowOrCloseTrayForm();
    Windows.ShowOrCloseLightTable();
    Windows.ShowOrCloseTitleEditor();
    settle();
    EXPECT_EQ(TrayForm, nullptr);
    EXPECT_EQ(DiaPultForm, nullptr);
    EXPECT_EQ(TrayTitleForm, nullptr);
    EXPECT_EQ(TrayFormLeft, 30) << "the place is remembered";
    EXPECT_FALSE(ShowSelectedSlide);
}

TEST_F(SlideWindows, ASlideDraggedOntoASlideLaneGetsACue) {
    arranger::TMainWindowStub Main;
    arranger::TNoController Controller;
    show::TShowSnapshotStore Store;
    auto Arranger = std::make_unique<arranger::TArrangerForm>(Main, Controller, nullptr, Store);
    Arranger->SetScreenSize(QSize(1600, 1600));
    Arranger->PlaceWindow(0, 0, 1200, 28);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Arranger.get()));
    Arranger->Model().Parts().HorScrollPanel->SetSliderRange(0, 60000);
    const auto Dia = std::make_shared<show::TDia>(0xE1u);
    Dias.SetDia(0, 2, Dia);
    TTrayForm& Form = openTray();
    // The tray is kept to the right of the arranger so the drag begins away from the lanes.
    Form.move(Arranger->frameGeometry().right() + 50, 0); // not over the lanes
    QApplication::processEvents();
    TDiaGrid& Grid = *Form.TrayGrid();
    const QPoint Start = centre(Grid, 0, 2);
    QTest::mousePress(&Grid, Qt::LeftButton, {}, Start);
    QTest::mouseMove(&Grid, Start + QPoint(12, 0));
    ASSERT_TRUE(engine::TDragManager::Instance().Dragging());
    arranger::TLanePanel& Lane = Arranger->Lane(arranger::FirstSlideLane);
    const QPoint On = Lane.mapToGlobal(QPoint(Lane.Model().TimeToX(20000), 25));
    // Here the drag manager is driven and dropped directly in global coordinates instead of
    // through mouse events sent to the grid.
    engine::TDragManager::Instance().DragTo(On);
    EXPECT_TRUE(engine::TDragManager::Instance().Accepted());
    engine::TDragManager::Instance().Drop(On);
    ASSERT_EQ(Arranger->Model().SlideLane(0).GetCount(), 1);
    EXPECT_EQ(Arranger->Model().SlideLane(0).GetCue(0)->Dia, Dia);
    EXPECT_EQ(Dias.GetDia(0, 2), Dia) << "the slide stays in its tray";
    Arranger->AllowClose();
    Arranger.reset();
}

} // namespace
