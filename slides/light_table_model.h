#pragma once
// The light table window without its window: the 4000 places as a grid of
// rows of whole columns, the clicks that select slides and start grid
// drags, the drops, the arrow keys that walk the selection, and the window
// sizes that hold whole cells. The commands are TSlideCommands on the light
// table. Main thread only.

#include "slides/slide_commands.h"
#include "slides/tray_window_model.h"

#include "engine/mm_mouse.h"
#include "engine/mm_rect.h"

#include <cstdint>

namespace slides {

/// What the frame of a window adds around its client area, in pixels.
struct TFrameMetrics {
    /// The sizing frame's height (each side).
    int32_t FrameHeight = 4;
    /// The caption and the frames above and below.
    int32_t CaptionAndFrameHeight = 30;
    /// A vertical scroll bar's width.
    int32_t ScrollBarWidth = 16;
};

/// Keys the light table's grid takes.
enum class TGridKey : uint8_t { Left, Right, Up, Down };

/// The light table window's remembered rectangle (empty: not yet placed).
inline engine::TRect LightTableRect{};

class TLightTableModel {
public:
    static constexpr int32_t CellWidth = 50;
    static constexpr int32_t CellHeight = 34;
    static constexpr int32_t Places = show::TDias::LightTablePlaces;

    explicit TLightTableModel(TSlideWindowHost& Host, show::TDias& Dias = show::Dias);

    TSlideCommands& Commands() { return m_commands; }
    const TSlideCommands& Commands() const { return m_commands; }

    // --- Grid ---------------------------------------------------------------

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    /// The grid for a window that fits VisibleRows x Columns cells: at least
    /// enough rows for all 4000 places. True when rows or columns changed
    /// (the window then scrolls to the top).
    bool SetCells(int32_t VisibleRows, int32_t Columns);
    /// Rows that hold all places at the given column count.
    static int32_t RowsFor(int32_t Columns);
    /// The place of a cell, -1 for a cell past place 3999.
    int32_t PlaceAt(int32_t Row, int32_t Column) const;
    int32_t RowOf(int32_t Place) const { return Place / m_columns; }
    int32_t ColumnOf(int32_t Place) const { return Place % m_columns; }

    static std::pair<int32_t, int32_t> SizeForCells(int32_t Rows, int32_t Columns, const TFrameMetrics& Frame);
    /// (rows, columns) that fit a window of Width x Height.
    static std::pair<int32_t, int32_t> CellsForSize(int32_t Width, int32_t Height, const TFrameMetrics& Frame);
    /// (rows, columns), at least one each, whose window is no larger than
    /// Width x Height: CellsForSize takes the nearest whole cells, which may
    /// make the window larger than the room it was given.
    static std::pair<int32_t, int32_t> CellsWithin(int32_t Width, int32_t Height, const TFrameMetrics& Frame);

    // --- Mouse and keys ------------------------------------------------------

    /// A press on a cell (-1, -1: outside the cells).
    TGridPress MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t Row, int32_t Column);
    /// The grid's current place (pop-up menu and commands).
    int32_t CurrentPlace() const { return m_current; }
    void SetCurrentPlace(int32_t Place);
    void BeginDuplicate();
    /// Walks the only selected slide; true when the key was used.
    bool KeyDown(TGridKey Key);

    bool DragOver(TGridSource Source, int32_t Row, int32_t Column) const;
    void DragDrop(TGridSource Source, int32_t Row, int32_t Column);

private:
    TSlideCommands m_commands;
    show::TDias& m_dias;
    int32_t m_columns = 12;
    int32_t m_rows = RowsFor(12);
    int32_t m_current = 0;
    int32_t m_lastClicked = 0;
};

} // namespace slides
