/*
 * Maps the tray window's grid onto the slide trays: each of the rows shows one tray from its own
 * column offset, so a cell (row, column) stands for the place (tray, offset + column). The row
 * setters clamp and redraw through the view only when a value really changes, and SetColumns
 * clamps every offset again. Presses select slides in the shared dias or arm a grid drag through
 * the arranger's drag globals, and drops are checked with DragOver before TSlideCommands carries
 * them out. The rows' trays and offsets are also saved to and loaded from an option store.
 */
#include "slides/tray_window_model.h"

#include "slides/slide_selection.h"

#include "arranger/arranger_drag_drop.h"
#include "show/option_store.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace slides {

using engine::TMouseButton;
using show::TDias;

namespace {

constexpr const char* LayoutSection = "TrayForm";

std::string layoutKey(const char* Name, int32_t Row) {
    char Key[32];
    // Two upper-case hex digits follow the name: "RowTrayNr" for row 10 gives "RowTrayNr0A".
    std::snprintf(Key, sizeof Key, "%s%02X", Name, unsigned(Row));
    return Key;
}

bool validRow(int32_t Row) { return Row >= 0 && Row < TTrayWindowModel::RowCount; }

} // namespace

// Ordering the bounds keeps std::clamp's lower <= upper precondition: ClampEither(5, 0, -3) clamps
// to -3..0 and gives 0.
int32_t ClampEither(int32_t Value, int32_t A, int32_t B) {
    return std::clamp(Value, std::min(A, B), std::max(A, B));
}

TTrayWindowModel::TTrayWindowModel(TSlideWindowHost& Host, TDias& Dias)
    : m_commands(Host, false, Dias), m_dias(Dias) {
    // Row r starts on tray r; m_colOffset is zero-initialised, so every row starts at slot 0.
    for (int32_t Row = 0; Row < RowCount; ++Row)
        m_rowTray[std::size_t(Row)] = Row;
}

void TTrayWindowModel::redrawRow(int32_t Row) {
    // Without a view the change is only stored.
    if (m_view)
        m_view->RowChanged(Row);
}

void TTrayWindowModel::SetColumns(int32_t Columns) {
    // The lower bound is 1, not MinColumns. Offsets are set again so each stays within the new
    // upper bound, and a row whose offset moves is redrawn.
    m_columns = std::clamp(Columns, 1, MaxColumns);
    for (int32_t Row = 0; Row < RowCount; ++Row)
        SetColOffset(Row, GetColOffset(Row));
}

int32_t TTrayWindowModel::GetRowTray(int32_t Row) const {
    return validRow(Row) ? m_rowTray[std::size_t(Row)] : -1;
}

void TTrayWindowModel::SetRowTray(int32_t Row, int32_t Tray) {
    // An invalid row, a tray outside 0..TrayCount-1 or the tray already shown changes nothing and
    // redraws nothing.
    if (!validRow(Row) || Tray < 0 || Tray >= TDias::TrayCount || m_rowTray[std::size_t(Row)] == Tray)
        return;
    m_rowTray[std::size_t(Row)] = Tray;
    redrawRow(Row);
}

int32_t TTrayWindowModel::GetColOffset(int32_t Row) const {
    return validRow(Row) ? m_colOffset[std::size_t(Row)] : 0;
}

void TTrayWindowModel::SetColOffset(int32_t Row, int32_t Offset) {
    if (!validRow(Row))
        return;
    // More columns than slots would make the upper bound negative.
    Offset = ClampEither(Offset, 0, TDias::TraySlots - m_columns);
    if (m_colOffset[std::size_t(Row)] == Offset)
        return;
    m_colOffset[std::size_t(Row)] = Offset;
    redrawRow(Row);
}

std::pair<int32_t, int32_t> TTrayWindowModel::PlaceAt(int32_t Row, int32_t Column) const {
    // The column is not checked, so the slot may lie past the tray; an invalid row gives tray -1
    // and offset 0.
    return {GetRowTray(Row), GetColOffset(Row) + Column};
}

std::vector<std::pair<int32_t, int32_t>> TTrayWindowModel::CellsOf(int32_t Tray, int32_t Slot, int32_t Rows) const {
    std::vector<std::pair<int32_t, int32_t>> Cells;
    // Only the first Rows rows are searched. Example: a row at offset 10 shows slot 13 in column
    // 3, if 3 < m_columns.
    for (int32_t Row = 0; Row < std::min(Rows, RowCount); ++Row) {
        const int32_t Column = Slot - GetColOffset(Row);
        if (GetRowTray(Row) == Tray && Column >= 0 && Column < m_columns)
            Cells.emplace_back(Row, Column);
    }
    return Cells;
}

std::string TTrayWindowModel::TrayLetter(int32_t Tray) {
    if (Tray < 0 || Tray >= TDias::TrayCount)
        return {};
    return std::string(1, char('A' + Tray));
}

void TTrayWindowModel::TraySpin(int32_t Row, bool Up) {
    const int32_t Tray = GetRowTray(Row);
    if (Tray < 0)
        return;
    // Up steps back and wraps, so tray 0 becomes 15; down from 15 becomes 0.
    SetRowTray(Row, Up ? (Tray + 15) % 16 : (Tray + 1) % 16);
}

void TTrayWindowModel::LeftSpin(int32_t Row, bool Up) {
    // Up moves one slot; down moves a page less one column, keeping one column in view. Example:
    // 12 columns, offset 20, down gives 9. SetColOffset clamps the result.
    SetColOffset(Row, GetColOffset(Row) - (Up ? 1 : m_columns - 1));
}

void TTrayWindowModel::RightSpin(int32_t Row, bool Up) {
    SetColOffset(Row, GetColOffset(Row) + (Up ? 1 : m_columns - 1));
}

// --- Mouse -------------------------------------------------------------------------

void TTrayWindowModel::SetCurrentCell(int32_t Row, int32_t Column) {
    m_currentRow = std::clamp(Row, 0, RowCount - 1);
    m_currentColumn = std::clamp(Column, 0, m_columns - 1);
}

TGridPress TTrayWindowModel::MouseDown(TMouseButton Button, engine::TShiftState Shift, int32_t Row,
                                       int32_t Column) {
    // A press outside the grid leaves the current cell and the remembered last click as they were.
    if (!validRow(Row) || Column < 0 || Column >= m_columns)
        return TGridPress::None;
    SetCurrentCell(Row, Column);
    const auto [Tray, Slot] = PlaceAt(Row, Column);
    TGridPress Result = TGridPress::None;
    if (Button == TMouseButton::mbLeft) {
        if (Shift & engine::ssCtrl) {
            m_dias.SetSelected(Tray, Slot, !m_dias.GetSelected(Tray, Slot));
        } else if (Shift & engine::ssShift) {
            // A slot is selected when any row of the range selects it, so a
            // tray shown in two rows keeps what the earlier row selected.
            const int32_t FirstRow = std::min(m_lastRow, Row);
            const int32_t LastRow = std::max(m_lastRow, Row);
            // Every tray shown in any row gets a full slot list, not only the trays of rows in the
            // range. Each row in the range marks the slots from its remembered last slot to the
            // pressed column at that row's own offset.
            std::array<std::vector<bool>, TDias::TrayCount> Chosen;
            std::set<int32_t> Shown;
            for (int32_t I = 0; I < RowCount; ++I) {
                const int32_t T = GetRowTray(I);
                if (T < 0)
                    continue;
                Shown.insert(T);
                auto& Slots = Chosen[std::size_t(T)];
                Slots.resize(TDias::TraySlots, false);
                if (I < FirstRow || I > LastRow)
                    continue;
                const int32_t A = m_lastSlot[std::size_t(I)];
                const int32_t B = GetColOffset(I) + Column;
                // The span is cut to the tray's slots 0..TraySlots-1.
                for (int32_t S = std::max(0, std::min(A, B)); S <= std::min(TDias::TraySlots - 1, std::max(A, B)); ++S)
                    Slots[std::size_t(S)] = true;
            }
            // Every slot of every shown tray is written, so selections outside the range are
            // cleared in those trays; trays shown in no row keep their selection.
            for (const int32_t T : Shown)
                for (int32_t S = 0; S < TDias::TraySlots; ++S)
                    m_dias.SetSelected(T, S, Chosen[std::size_t(T)][std::size_t(S)]);
        } else if (Shift & engine::ssDouble) {
            // A double click changes no selection; the window opens the import.
            Result = TGridPress::Import;
        } else {
            m_commands.SelectOnly(Tray, Slot);
            SelectSlide(Tray, Slot);
            arranger::GridDragTray = Tray;
            arranger::GridDragSlot = Slot;
            arranger::GridDragDuplicate = false;
            Result = TGridPress::ArmDrag;
        }
    }
    // Each press inside the grid is remembered, whatever the button, as the anchor of the next
    // shift press; each row stores the slot under the pressed column at its own offset.
    m_lastRow = Row;
    for (int32_t I = 0; I < RowCount; ++I)
        m_lastSlot[std::size_t(I)] = GetColOffset(I) + Column;
    return Result;
}

void TTrayWindowModel::BeginDuplicate() {
    // This sets the same drag globals as a plain click, but from the current cell and with
    // duplication on.
    const auto [Tray, Slot] = CurrentPlace();
    arranger::GridDragTray = Tray;
    arranger::GridDragSlot = Slot;
    arranger::GridDragDuplicate = true;
}

bool TTrayWindowModel::DragOver(TGridSource Source, int32_t Row, int32_t Column) const {
    if (!validRow(Row) || Column < 0 || Column >= m_columns)
        return false;
    const auto [Tray, Slot] = PlaceAt(Row, Column);
    return m_commands.DragOver(Source, Tray, Slot);
}

void TTrayWindowModel::DragDrop(TGridSource Source, int32_t Row, int32_t Column) {
    // A drop the commands refuse in DragOver does nothing.
    if (!DragOver(Source, Row, Column))
        return;
    const auto [Tray, Slot] = PlaceAt(Row, Column);
    m_commands.DragDrop(Source, Tray, Slot);
}

// --- Size and place ------------------------------------------------------------------

std::pair<int32_t, int32_t> TTrayWindowModel::SnapCells(int32_t Width, int32_t Height, int32_t NonGridWidth,
                                                        int32_t NonGridHeight) {
    // Half a cell is added so the size rounds to the nearest whole cell: height 300 with 60 beside
    // the grid gives (300 + 19 - 60) / 38 = 6 rows.
    const int32_t Rows = std::clamp((Height + CellHeight / 2 - NonGridHeight) / CellHeight, 1, RowCount);
    const int32_t Columns = std::clamp((Width + CellWidth / 2 - NonGridWidth) / CellWidth, MinColumns, MaxColumns);
    return {Rows, Columns};
}

int32_t TTrayWindowModel::LeftStatusWidth(int32_t DesktopWidth, int32_t ClientWidth, int32_t LeftPanelWidth,
                                          int32_t WindowWidth, int32_t RightPanelWidth) {
    // The panel takes the width left over after whole cells, plus 25. Example: 1920 + 1000 - 100 -
    // 1200 - 200 - 25 = 1395; 1395 % 52 = 43, so the width is 68.
    return (DesktopWidth + ClientWidth - LeftPanelWidth - WindowWidth - RightPanelWidth - 25) % CellWidth + 25;
}

TTrayWindowModel::TPlacement TTrayWindowModel::ClampPlacement(int32_t Left, int32_t Top, int32_t Width,
                                                              int32_t DesktopWidth, int32_t DesktopHeight,
                                                              int32_t CaptionAndFrameHeight) {
    TPlacement P;
    // ClampEither keeps this working when the desktop is smaller than the bounds allow. Example:
    // desktop height 1080 with a 30 caption caps the top at 1080 - 38 - 30 = 1012.
    P.Width = ClampEither(Width, 0, DesktopWidth);
    P.Left = ClampEither(Left, 0, DesktopWidth - P.Width);
    P.Top = ClampEither(Top, 0, DesktopHeight - CellHeight - CaptionAndFrameHeight);
    return P;
}

// --- Layout -----------------------------------------------------------------------------

void TTrayWindowModel::SaveLayout(show::OptionStore& Store) const {
    for (int32_t Row = 0; Row < RowCount; ++Row) {
        Store.writeInteger(LayoutSection, layoutKey("RowTrayNr", Row), GetRowTray(Row));
        Store.writeInteger(LayoutSection, layoutKey("ColOffSet", Row), GetColOffset(Row));
    }
}

void TTrayWindowModel::LoadLayout(show::OptionStore& Store) {
    for (int32_t Row = 0; Row < RowCount; ++Row) {
        // A missing key gives the row's own tray number.
        const int32_t Tray = Store.readInteger(LayoutSection, layoutKey("RowTrayNr", Row), Row);
        // A tray number the file should not hold leaves the row's own.
        SetRowTray(Row, Tray >= 0 && Tray < TDias::TrayCount ? Tray : Row);
        // The offset is clamped against the columns in force while loading.
        SetColOffset(Row, Store.readInteger(LayoutSection, layoutKey("ColOffSet", Row), 0));
    }
}

} // namespace slides
