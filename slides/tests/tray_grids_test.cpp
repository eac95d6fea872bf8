// The two slide grids without windows: the tray window's rows, spin
// buttons, clicks and snap to whole cells, its layout keys, and the light
// table's rows for all 4000 places, clicks, arrow keys and window sizes.
#include "slides/light_table_model.h"
#include "slides/tray_window_model.h"

#include "slides/slide_selection.h"
#include "slides/tests/slide_window_host_fake.h"

#include "arranger/arranger_drag_drop.h"
#include "show/option_store.h"

#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using namespace slides;
using engine::TMouseButton;
using show::Dias;
using show::LightTableTray;
using slides::testing::TFakeSlideHost;

// Each test starts and ends with the global Dias emptied, so slides and selections placed by one
// test never reach the next.
class Grids : public ::testing::Test {
protected:
    Grids() { Dias.Clear(); }
    ~Grids() override { Dias.Clear(); }

    // Gives each filled place a slide whose ID differs by tray and slot, e.g. tray 0, slot 3 gets
    // 0x1000 + 0x100 + 3 = 0x1103.
    static void fill(int32_t Tray, std::initializer_list<int32_t> Slots) {
        for (const int32_t Slot : Slots)
            Dias.SetDia(Tray, Slot, std::make_shared<show::TDia>(0x1000u + uint32_t(Tray + 1) * 0x100u + uint32_t(Slot)));
    }
    // Scans every place, 4000 for tray -1 and 251 for each other tray, so a set of (tray, place)
    // pairs can be compared whole regardless of the order of selection.
    static std::set<std::pair<int32_t, int32_t>> selected() {
        std::set<std::pair<int32_t, int32_t>> Places;
        for (int32_t T = -1; T < show::TDias::TrayCount; ++T)
            for (int32_t S = 0; S < (T < 0 ? 4000 : 251); ++S)
                if (Dias.GetSelected(T, S))
                    Places.emplace(T, S);
        return Places;
    }

    TFakeSlideHost Host;
};

TEST_F(Grids, TraySpinsWrapAndOffsetsStopAtTheLastSlot) {
    TTrayWindowModel Tray(Host);
    Tray.SetRowTray(0, 15);
    // Spinning wraps at both ends of the 16 trays, so the tray of a row never leaves 0..15.
    Tray.TraySpin(0, false);
    EXPECT_EQ(Tray.GetRowTray(0), 0) << "down from P gives A";
    Tray.TraySpin(0, true);
    EXPECT_EQ(Tray.GetRowTray(0), 15) << "up from A gives P";

    Tray.SetColumns(15);
    // With 15 columns the largest offset is 251 - 15 = 236, so the last column shows slot 250;
    // larger offsets are clamped down to it.
    Tray.SetColOffset(1, 1000);
    EXPECT_EQ(Tray.GetColOffset(1), 236);
    Tray.RightSpin(1, true);
    EXPECT_EQ(Tray.GetColOffset(1), 236);
    // Without the flag a left spin pages back by one fewer than the columns (236 - 14 = 222); with
    // it, by a single slot (222 - 1 = 221).
    Tray.LeftSpin(1, false);
    EXPECT_EQ(Tray.GetColOffset(1), 222);
    Tray.LeftSpin(1, true);
    EXPECT_EQ(Tray.GetColOffset(1), 221);
    Tray.SetColOffset(1, -5);
    EXPECT_EQ(Tray.GetColOffset(1), 0);
    Tray.SetColOffset(2, 236);
    Tray.SetColumns(32);
    EXPECT_EQ(Tray.GetColOffset(2), 219) << "wider rows are clamped again";
    // Row 2 still shows tray 2, and column 3 past offset 219 is slot 222.
    EXPECT_EQ(Tray.PlaceAt(2, 3), std::make_pair(2, 222));
}

TEST_F(Grids, ShiftClickSelectsTheRectangleOfRows) {
    TTrayWindowModel Tray(Host);
    for (int32_t T = 0; T < 4; ++T)
        fill(T, {2, 3, 5, 7, 8});
    Dias.SetSelected(3, 8, true); // row 3 lies outside the range
    // The plain click on row 0, column 3 sets the anchor at slot 3; the shift-click on row 2,
    // column 7 replaces the whole selection, which is why (3, 8) is gone.
    Tray.MouseDown(TMouseButton::mbLeft, 0, 0, 3);
    Tray.MouseDown(TMouseButton::mbLeft, engine::ssShift, 2, 7);
    std::set<std::pair<int32_t, int32_t>> Expected;
    for (int32_t T = 0; T < 3; ++T)
        for (int32_t S : {3, 5, 7})
            Expected.emplace(T, S);
    EXPECT_EQ(selected(), Expected);

    // Two rows showing one tray: the later row outside the range does not
    // wipe what the earlier one selected.
    Tray.SetRowTray(1, 0);
    // Row 1 now shows tray 0 from slot 100, so none of its cells holds slots 2 to 5.
    Tray.SetColOffset(1, 100);
    Tray.MouseDown(TMouseButton::mbLeft, 0, 0, 2);
    Tray.MouseDown(TMouseButton::mbLeft, engine::ssShift, 0, 5);
    EXPECT_EQ(selected(), (std::set<std::pair<int32_t, int32_t>>{{0, 2}, {0, 3}, {0, 5}}));
}

TEST_F(Grids, PlainCtrlAndDoubleClicks) {
    TTrayWindowModel Tray(Host);
    fill(1, {4});
    fill(LightTableTray, {0});
    Dias.SetSelected(LightTableTray, 0, true);
    Tray.SetColOffset(1, 2);
    // Offset 2 puts slot 4 under column 2; the plain click keeps the light table's selection,
    // records the slide as the selected one and as the drag source.
    EXPECT_EQ(Tray.MouseDown(TMouseButton::mbLeft, 0, 1, 2), TGridPress::ArmDrag);
    EXPECT_EQ(selected(), (std::set<std::pair<int32_t, int32_t>>{{LightTableTray, 0}, {1, 4}}));
    EXPECT_EQ(SelectedSlideTray, 1);
    EXPECT_EQ(SelectedSlidePlace, 4);
    EXPECT_EQ(arranger::GridDragTray, 1);
    EXPECT_EQ(arranger::GridDragSlot, 4);
    EXPECT_FALSE(arranger::GridDragDuplicate);

    // A Ctrl-click toggles the slide off and starts no drag.
    EXPECT_EQ(Tray.MouseDown(TMouseButton::mbLeft, engine::ssCtrl, 1, 2), TGridPress::None);
    EXPECT_FALSE(Dias.GetSelected(1, 4));
    // A right click starts nothing, yet still moves the current place.
    EXPECT_EQ(Tray.MouseDown(TMouseButton::mbRight, 0, 3, 5), TGridPress::None);
    EXPECT_EQ(Tray.CurrentPlace(), std::make_pair(3, 5));
    EXPECT_EQ(Tray.MouseDown(TMouseButton::mbLeft, engine::ssDouble, 1, 2), TGridPress::Import);
    Tray.BeginDuplicate();
    EXPECT_TRUE(arranger::GridDragDuplicate);
    // Only row 1, column 2 shows tray 1, slot 4, since no other row shows tray 1.
    EXPECT_EQ(Tray.CellsOf(1, 4), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
}

TEST_F(Grids, TrayWindowSnapsToWholeCells) {
    struct Case {
        int32_t Width, Height, Rows, Columns;
    };
    // Beside the grid: 40 pixels across, 60 down.
    for (const Case C : {Case{40 + 12 * 52, 60 + 12 * 38, 12, 12}, Case{40 + 12 * 52 + 25, 60 + 3 * 38 + 18, 3, 12},
                         Case{40 + 12 * 52 + 26, 60 + 3 * 38 + 19, 4, 13}, Case{10, 10, 1, 5},
                         Case{5000, 5000, 12, 32}}) {
        // Cells are 52 by 38 pixels beyond the 40 by 60 frame and snap to the nearest whole count:
        // 25 extra pixels across keep 12 columns, 26 give 13; 18 down keep 3 rows, 19 give 4. The
        // results stay between 1 and 12 rows and 5 and 32 columns.
        EXPECT_EQ(TTrayWindowModel::SnapCells(C.Width, C.Height, 40, 60), std::make_pair(C.Rows, C.Columns))
            << C.Width << " x " << C.Height;
    }
    // The width is cut to the desktop's 1920, the left edge pulled up to 0, and the top raised so
    // a 38-pixel row and the last argument's 30 pixels fit above 1080.
    const auto P = TTrayWindowModel::ClampPlacement(-50, 5000, 3000, 1920, 1080, 30);
    EXPECT_EQ(P.Width, 1920);
    EXPECT_EQ(P.Left, 0);
    EXPECT_EQ(P.Top, 1080 - 38 - 30);
}

TEST_F(Grids, TrayLayoutKeysRoundTrip) {
    const char* Home = std::getenv("KALEON_HOME");
    // The options file lies under KALEON_HOME if set, else in the working folder.
    platform::IniFile Ini(std::filesystem::path(Home ? Home : ".") / "tray-layout.cfg");
    show::IniOptionStore Store(Ini);
    TTrayWindowModel Tray(Host);
    Tray.SetRowTray(11, 3);
    Tray.SetColOffset(11, 40);
    Tray.SaveLayout(Store);
    // Keys carry the row as two hex digits: row 11 becomes 0B.
    EXPECT_EQ(Store.readInteger("TrayForm", "RowTrayNr0B", -1), 3);
    EXPECT_EQ(Store.readInteger("TrayForm", "ColOffSet0B", -1), 40);
    EXPECT_EQ(Store.readInteger("TrayForm", "RowTrayNr00", -1), 0);

    Store.writeInteger("TrayForm", "RowTrayNr02", 77); // not a tray
    Store.writeInteger("TrayForm", "ColOffSet02", 9999);
    TTrayWindowModel Loaded(Host);
    // Tray 77 is ignored, so row 2 keeps its own tray, and offset 9999 is clamped to 251 - 12 with
    // the default 12 columns.
    Loaded.LoadLayout(Store);
    EXPECT_EQ(Loaded.GetRowTray(11), 3);
    EXPECT_EQ(Loaded.GetColOffset(11), 40);
    EXPECT_EQ(Loaded.GetRowTray(2), 2);
    EXPECT_EQ(Loaded.GetColOffset(2), 251 - 12);
}

TEST_F(Grids, LightTableHasRowsForEveryPlace) {
    TLightTableModel Table(Host);
    // Twelve columns need ceil(4000 / 12) = 334 rows; the last row holds 3996 to 3999 and leaves
    // columns 4 onward blank.
    EXPECT_EQ(Table.Rows(), 334);
    EXPECT_EQ(Table.PlaceAt(333, 3), 3999);
    EXPECT_EQ(Table.PlaceAt(333, 4), -1) << "cells past 3999 are blank";
    EXPECT_EQ(Table.MouseDown(TMouseButton::mbLeft, 0, 333, 4), TGridPress::None);
    EXPECT_TRUE(selected().empty());
    // Ten columns need 400 rows; asking for 5 rows leaves 400 and reports no change, while 500
    // rows make the grid 500 long.
    EXPECT_TRUE(Table.SetCells(12, 10));
    EXPECT_EQ(Table.Rows(), 400);
    EXPECT_FALSE(Table.SetCells(5, 10));
    EXPECT_TRUE(Table.SetCells(500, 10));
    EXPECT_EQ(Table.Rows(), 500);

    const TFrameMetrics Frame{4, 30, 16};
    for (const auto& [Rows, Columns] : {std::pair{12, 12}, {1, 1}, {20, 7}}) {
        const auto [W, H] = TLightTableModel::SizeForCells(Rows, Columns, Frame);
        EXPECT_EQ(TLightTableModel::CellsForSize(W, H, Frame), std::make_pair(Rows, Columns));
    }
    // An empty window still yields one cell.
    EXPECT_EQ(TLightTableModel::CellsForSize(0, 0, Frame), std::make_pair(1, 1));

    // The most whole cells whose window fits a room: one pixel short of a
    // cell's room is a cell fewer, where the nearest cells would be larger.
    for (const auto& [Rows, Columns] : {std::pair{12, 12}, {4, 13}, {20, 7}}) {
        const auto [W, H] = TLightTableModel::SizeForCells(Rows, Columns, Frame);
        EXPECT_EQ(TLightTableModel::CellsWithin(W, H, Frame), std::make_pair(Rows, Columns));
        // Up to 49 pixels more across and 33 down add no cell, so whole cells are counted down,
        // while CellsForSize rounds a pixel short back up.
        EXPECT_EQ(TLightTableModel::CellsWithin(W + 49, H + 33, Frame), std::make_pair(Rows, Columns));
        EXPECT_EQ(TLightTableModel::CellsWithin(W - 1, H - 1, Frame), std::make_pair(Rows - 1, Columns - 1));
        EXPECT_EQ(TLightTableModel::CellsForSize(W - 1, H - 1, Frame), std::make_pair(Rows, Columns));
    }
    EXPECT_EQ(TLightTableModel::CellsWithin(0, 0, Frame), std::make_pair(1, 1));
}

TEST_F(Grids, LightTableClicksAndArrowKeys) {
    TLightTableModel Table(Host);
    fill(LightTableTray, {2, 10, 25, 37});
    EXPECT_EQ(Table.MouseDown(TMouseButton::mbLeft, 0, 0, 3), TGridPress::None) << "an empty place starts no drag";
    // Row 0, column 10 is place 10 with 12 columns, which holds a slide and so arms a drag.
    EXPECT_EQ(Table.MouseDown(TMouseButton::mbLeft, 0, 0, 10), TGridPress::ArmDrag);
    EXPECT_EQ(arranger::GridDragTray, LightTableTray);
    EXPECT_EQ(arranger::GridDragSlot, 10);
    EXPECT_EQ(SelectedSlideTray, LightTableTray);

    struct Step {
        TGridKey Key;
        bool Used;
        int32_t Selected;
    };
    // Right jumps over the empty places to 25, Down moves twelve on to 37; Down from 37 and Up
    // from 10 are refused and leave the selection as it was.
    for (const Step S : {Step{TGridKey::Right, true, 25}, Step{TGridKey::Down, true, 37}, Step{TGridKey::Down, false, 37},
                         Step{TGridKey::Up, true, 25}, Step{TGridKey::Left, true, 10}, Step{TGridKey::Up, false, 10}}) {
        EXPECT_EQ(Table.KeyDown(S.Key), S.Used);
        EXPECT_EQ(selected(), (std::set<std::pair<int32_t, int32_t>>{{LightTableTray, S.Selected}}));
        EXPECT_EQ(SelectedSlidePlace, S.Selected);
    }
    EXPECT_EQ(Table.CurrentPlace(), 10);

    // The shift-click runs from the current place 10 to 37 and selects only the filled places
    // between.
    Table.MouseDown(TMouseButton::mbLeft, engine::ssShift, 3, 1); // place 37
    EXPECT_EQ(selected(), (std::set<std::pair<int32_t, int32_t>>{{LightTableTray, 10}, {LightTableTray, 25}, {LightTableTray, 37}}));
    EXPECT_FALSE(Table.KeyDown(TGridKey::Down)) << "several selected slides stay";
}

} // namespace
