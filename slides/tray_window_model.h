#pragma once
// The slide tray window without its window: 12 grid rows, each showing one
// of the 16 trays from a column offset, the clicks that select slides and
// start grid drags, the drops, the spin buttons, the window's snap to whole
// cells and the layout keys. The commands are TSlideCommands on the trays.
// Main thread only.

#include "slides/slide_commands.h"

#include "engine/mm_mouse.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace show {
class OptionStore;
}

namespace slides {

/// What a press on a grid asks its window to do next.
enum class TGridPress : uint8_t {
    None,
    /// Start a grid drag once the pointer moves.
    ArmDrag,
    /// Open the picture import for the current cell (a double click).
    Import,
};

/// What the tray window's model tells its window.
class TTrayWindowView {
public:
    virtual ~TTrayWindowView() = default;
    /// Row r's tray label or cells changed.
    virtual void RowChanged(int32_t) {}
    /// The cell at (row, column) must be drawn again.
    virtual void CellChanged(int32_t, int32_t) {}
};

class TTrayWindowModel {
public:
    static constexpr int32_t RowCount = 12;
    static constexpr int32_t CellWidth = 52;
    static constexpr int32_t CellHeight = 38;
    static constexpr int32_t MinColumns = 5;
    static constexpr int32_t MaxColumns = 32;

    /// Row r shows tray r from slot 0; 12 columns.
    TTrayWindowModel(TSlideWindowHost& Host, show::TDias& Dias = show::Dias);

    void SetView(TTrayWindowView* View) { m_view = View; }
    TSlideCommands& Commands() { return m_commands; }
    const TSlideCommands& Commands() const { return m_commands; }

    // --- Rows and columns ------------------------------------------------------

    /// Columns shown (the grid's width); every offset is clamped again.
    int32_t Columns() const { return m_columns; }
    void SetColumns(int32_t Columns);
    int32_t GetRowTray(int32_t Row) const;
    void SetRowTray(int32_t Row, int32_t Tray);
    int32_t GetColOffset(int32_t Row) const;
    /// Clamped to 0 .. 251 - columns.
    void SetColOffset(int32_t Row, int32_t Offset);
    /// The place of a cell: (tray, slot); slot past 250 when out of the tray.
    std::pair<int32_t, int32_t> PlaceAt(int32_t Row, int32_t Column) const;
    /// The cells (row, column) of the given rows that show the place.
    std::vector<std::pair<int32_t, int32_t>> CellsOf(int32_t Tray, int32_t Slot, int32_t Rows = RowCount) const;
    /// The tray letter "A".."P" ("" for none).
    static std::string TrayLetter(int32_t Tray);

    /// The spin buttons of a row (Up true for the upper arrow).
    void TraySpin(int32_t Row, bool Up);
    void LeftSpin(int32_t Row, bool Up);
    void RightSpin(int32_t Row, bool Up);

    // --- Mouse -------------------------------------------------------------------

    /// A press on the cell; the current cell becomes it.
    TGridPress MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t Row, int32_t Column);
    /// The grid's current cell (the pop-up menu and the commands work on it).
    int32_t CurrentRow() const { return m_currentRow; }
    int32_t CurrentColumn() const { return m_currentColumn; }
    void SetCurrentCell(int32_t Row, int32_t Column);
    /// The place of the current cell.
    std::pair<int32_t, int32_t> CurrentPlace() const { return PlaceAt(m_currentRow, m_currentColumn); }
    /// DiaDuplicate: a duplicating drag of the current place starts at once.
    void BeginDuplicate();

    bool DragOver(TGridSource Source, int32_t Row, int32_t Column) const;
    void DragDrop(TGridSource Source, int32_t Row, int32_t Column);

    // --- The window's size and place ---------------------------------------------

    /// Rows and columns for a dragged window size; NonGrid* are what the
    /// window needs beside the grid.
    static std::pair<int32_t, int32_t> SnapCells(int32_t Width, int32_t Height, int32_t NonGridWidth,
                                                 int32_t NonGridHeight);
    /// The width of the left status panel (the tray letters).
    static int32_t LeftStatusWidth(int32_t DesktopWidth, int32_t ClientWidth, int32_t LeftPanelWidth,
                                   int32_t WindowWidth, int32_t RightPanelWidth);
    struct TPlacement {
        int32_t Left = 0, Top = 0, Width = 0;
    };
    /// The remembered place kept on the desktop: width within it, left and
    /// top so that the window and one row of it stay visible.
    static TPlacement ClampPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t DesktopWidth,
                                     int32_t DesktopHeight, int32_t CaptionAndFrameHeight);

    // --- Layout -------------------------------------------------------------------

    /// Section "TrayForm": "RowTrayNr" and "ColOffSet" with the row as two
    /// upper-case hexadecimal digits.
    void SaveLayout(show::OptionStore& Store) const;
    void LoadLayout(show::OptionStore& Store);

private:
    void redrawRow(int32_t Row);

    TSlideCommands m_commands;
    show::TDias& m_dias;
    TTrayWindowView* m_view = nullptr;
    int32_t m_columns = 12;
    std::array<int32_t, RowCount> m_rowTray{};
    std::array<int32_t, RowCount> m_colOffset{};
    int32_t m_currentRow = 0;
    int32_t m_currentColumn = 0;
    int32_t m_lastRow = 0;
    /// Per row the slot that was under the last click.
    std::array<int32_t, RowCount> m_lastSlot{};
};

/// The tray window's remembered place: left, top, width and grid rows.
inline int32_t TrayFormLeft = 0;
inline int32_t TrayFormTop = 0;
inline int32_t TrayFormWidth = 0;
inline int32_t TrayFormRows = TTrayWindowModel::RowCount;

/// Lowest .. highest whichever order the bounds come in.
int32_t ClampEither(int32_t Value, int32_t A, int32_t B);

} // namespace slides
