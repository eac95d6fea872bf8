/*
 * Maps a grid of cells onto the light table's numbered places, and turns presses and arrow keys
 * into changes of the light table tray's selection in the slide store. The grid's column count is
 * set by SetCells. PlaceAt, RowOf, ColumnOf, the key walk and the drag methods all read that
 * count, so a resize must go through SetCells before cells are hit-tested again. Drags and drops
 * go to the slide commands bound to the light table. A plain press also fills the arranger's
 * grid-drag globals, which BeginDuplicate sets as well.
 */
#include "slides/light_table_model.h"

#include "slides/slide_selection.h"

#include "arranger/arranger_drag_drop.h"

#include <algorithm>

namespace slides {

using engine::TMouseButton;
using show::LightTableTray;

TLightTableModel::TLightTableModel(TSlideWindowHost& Host, show::TDias& Dias)
    : m_commands(Host, true, Dias), m_dias(Dias) {}

int32_t TLightTableModel::RowsFor(int32_t Columns) {
    // Zero or negative column counts are treated as one, so the division below never divides by
    // zero.
    Columns = std::max(Columns, 1);
    // Every place gets a row: 12 columns take 334 rows, the last one partly blank.
    return (Places + Columns - 1) / Columns;
}

bool TLightTableModel::SetCells(int32_t VisibleRows, int32_t Columns) {
    Columns = std::clamp(Columns, 1, Places);
    // The grid never has fewer rows than it needs for every place, even when the window shows
    // fewer. For example, 10 visible rows at 12 columns still give 334 rows.
    const int32_t Rows = std::max(VisibleRows, RowsFor(Columns));
    // Returning false on no change lets the caller keep its scroll position.
    if (Rows == m_rows && Columns == m_columns)
        return false;
    m_rows = Rows;
    m_columns = Columns;
    return true;
}

int32_t TLightTableModel::PlaceAt(int32_t Row, int32_t Column) const {
    if (Row < 0 || Column < 0 || Column >= m_columns)
        return -1;
    // The product is formed in 64 bits because a large scrolled row times the column count could
    // overflow 32 bits. For example, row 2, column 5 at 12 columns is place 29.
    const int64_t Place = int64_t(Row) * m_columns + Column;
    return Place < Places ? int32_t(Place) : -1;
}

std::pair<int32_t, int32_t> TLightTableModel::SizeForCells(int32_t Rows, int32_t Columns, const TFrameMetrics& Frame) {
    // With the default frame metrics, 10 rows by 12 columns give 8 + 600 + 16 = 624 pixels wide
    // and 30 + 340 = 370 high.
    return {2 * Frame.FrameHeight + Columns * CellWidth + Frame.ScrollBarWidth,
            Frame.CaptionAndFrameHeight + Rows * CellHeight};
}

std::pair<int32_t, int32_t> TLightTableModel::CellsForSize(int32_t Width, int32_t Height, const TFrameMetrics& Frame) {
    // Rounds to the nearest whole cell, so the result may be larger than the room given. It
    // returns the size from SizeForCells back: (624, 370) gives rows 357/34 = 10 and columns
    // 642/50 = 12.
    return {std::max((Height - Frame.CaptionAndFrameHeight + CellHeight / 2) / CellHeight, 1),
            std::max((Width - 2 * Frame.FrameHeight + CellWidth / 2 + 1) / CellWidth, 1)};
}

std::pair<int32_t, int32_t> TLightTableModel::CellsWithin(int32_t Width, int32_t Height, const TFrameMetrics& Frame) {
    // Truncates after taking off the scroll bar as well. (624, 370) gives rows 340/34 = 10 and
    // columns 600/50 = 12.
    return {std::max((Height - Frame.CaptionAndFrameHeight) / CellHeight, 1),
            std::max((Width - 2 * Frame.FrameHeight - Frame.ScrollBarWidth) / CellWidth, 1)};
}

void TLightTableModel::SetCurrentPlace(int32_t Place) {
    m_current = std::clamp(Place, 0, Places - 1);
}

TGridPress TLightTableModel::MouseDown(TMouseButton Button, engine::TShiftState Shift, int32_t Row, int32_t Column) {
    const int32_t A = PlaceAt(Row, Column);
    if (A < 0) {
        // A press outside the cells resets the Shift range's anchor to place 0 and changes nothing
        // else.
        m_lastClicked = 0;
        return TGridPress::None;
    }
    SetCurrentPlace(A);
    TGridPress Result = TGridPress::None;
    if (Button == TMouseButton::mbLeft) {
        // Ctrl is tested first, so Ctrl+Shift toggles a single place rather than selecting a
        // range.
        if (Shift & engine::ssCtrl) {
            m_dias.SetSelected(LightTableTray, A, !m_dias.GetSelected(LightTableTray, A));
        } else if (Shift & engine::ssShift) {
            // Selects the inclusive range between the anchor and this place and clears every other
            // place. For example, anchor 5 and a press on 2 select places 2..5.
            const int32_t From = std::min(m_lastClicked, A);
            const int32_t To = std::max(m_lastClicked, A);
            for (int32_t P = 0; P < Places; ++P)
                m_dias.SetSelected(LightTableTray, P, P >= From && P <= To);
        } else if (Shift & engine::ssDouble) {
            // A double-click leaves the selection as it is; the caller does the import.
            Result = TGridPress::Import;
        } else {
            m_commands.SelectOnly(LightTableTray, A);
            SelectSlide(LightTableTray, A);
            arranger::GridDragTray = LightTableTray;
            arranger::GridDragSlot = A;
            arranger::GridDragDuplicate = false;
            // Only an occupied place arms a drag; a press on a free place just selects it.
            if (!m_dias.IsFree(LightTableTray, A))
                Result = TGridPress::ArmDrag;
        }
    }
    // The anchor moves on a press of any button on a valid cell, not only the left one.
    m_lastClicked = A;
    return Result;
}

void TLightTableModel::BeginDuplicate() {
    arranger::GridDragTray = LightTableTray;
    // Uses the current place, which MouseDown has already set, rather than a cell position.
    arranger::GridDragSlot = m_current;
    arranger::GridDragDuplicate = true;
}

bool TLightTableModel::KeyDown(TGridKey Key) {
    int32_t Selected = -1;
    for (int32_t P = 0; P < Places; ++P) {
        if (!m_dias.GetSelected(LightTableTray, P))
            continue;
        // The walk needs exactly one selected place; none or several leave the key unused.
        if (Selected >= 0)
            return false; // several
        Selected = P;
    }
    if (Selected < 0)
        return false;
    const int32_t Step = Key == TGridKey::Right || Key == TGridKey::Down ? 1 : -1;
    // Up and Down move by a whole row. At 12 columns, Up from place 30 tries 18, then 6, then
    // stops below 0. Left and Right wrap across row ends, so Right from place 11 tries 12.
    const int32_t Stride = Key == TGridKey::Left || Key == TGridKey::Right ? 1 : m_columns;
    int32_t Found = -1;
    // Free places are skipped; the walk lands on the first occupied place in that direction.
    for (int32_t P = Selected + Step * Stride; P >= 0 && P < Places; P += Step * Stride)
        if (!m_dias.IsFree(LightTableTray, P)) {
            Found = P;
            break;
        }
    if (Found < 0)
        return false;
    m_dias.SetSelected(LightTableTray, Selected, false);
    m_dias.SetSelected(LightTableTray, Found, true);
    SelectSlide(LightTableTray, Found);
    SetCurrentPlace(Found);
    return true;
}

bool TLightTableModel::DragOver(TGridSource Source, int32_t Row, int32_t Column) const {
    const int32_t Place = PlaceAt(Row, Column);
    // PlaceAt is checked first, so the commands never receive -1.
    return Place >= 0 && m_commands.DragOver(Source, LightTableTray, Place);
}

void TLightTableModel::DragDrop(TGridSource Source, int32_t Row, int32_t Column) {
    // The drop repeats the DragOver test and does nothing where a drop would be refused.
    if (DragOver(Source, Row, Column))
        m_commands.DragDrop(Source, LightTableTray, PlaceAt(Row, Column));
}

} // namespace slides
