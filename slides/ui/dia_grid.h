#pragma once
// TDiaGrid: the slide grid of the tray window and of the light table, a
// widget of equal cells from a first shown row on. It paints each cell
// through its owner, hands presses, hovers and keys to the owner's model,
// starts the grid drag through the program's drag manager, and takes drops
// from any TDiaGrid (its kind tells the target where the drag began).
// Main thread only.

#include "slides/slide_commands.h"
#include "slides/tray_window_model.h"

#include "engine/mm_mouse.h"

#include <QWidget>

#include <functional>

namespace slides {

class TDiaGrid : public QWidget {
public:
    /// Kind: which grid this is (TrayGrid or LightTableGrid).
    TDiaGrid(TGridSource Kind, QSize CellSize, QWidget* Parent = nullptr);
    ~TDiaGrid() override;

    TGridSource Kind() const { return m_kind; }
    /// The kind of a drag source: a grid's kind, else Other.
    static TGridSource SourceKind(const QWidget* Source);

    QSize CellSize() const { return m_cellSize; }
    /// Cells shown across and down, and the first shown row.
    void SetCells(int Rows, int Columns);
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    void SetTopRow(int Row);
    int TopRow() const { return m_topRow; }
    /// The cell at a point of the widget: (row, column), -1 outside.
    std::pair<int, int> CellAt(QPoint Pos) const;
    QRect CellRect(int Row, int Column) const;
    /// Repaints one cell (grid row and column), or every cell.
    void RedrawCell(int Row, int Column);
    void RedrawAll() { update(); }

    /// Paints the cell at (row, column) with its top left at the point.
    std::function<void(QPainter&, int Row, int Column, QPoint TopLeft)> OnDrawCell;
    /// A press on a cell; ArmDrag starts the grid drag once the pointer moves.
    std::function<TGridPress(engine::TMouseButton, engine::TShiftState, int Row, int Column, QPoint Global)> OnPress;
    /// The pointer is over a cell (-1, -1: outside or gone).
    std::function<void(int Row, int Column)> OnHover;
    /// A key; true when taken.
    std::function<bool(QKeyEvent&)> OnKey;
    /// Drag over and drop from a grid of the given kind.
    std::function<bool(TGridSource, int Row, int Column)> OnDragOver;
    std::function<void(TGridSource, int Row, int Column)> OnDragDrop;
    /// The rows scroll (wheel): by how many.
    std::function<void(int Rows)> OnScroll;

    /// Starts the grid drag now (the duplicate command).
    void BeginGridDrag();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    void press(QMouseEvent* Event, bool Double);

    TGridSource m_kind;
    QSize m_cellSize;
    int m_rows = 1;
    int m_columns = 1;
    int m_topRow = 0;
    bool m_armed = false;
    QPoint m_pressPos;
};

} // namespace slides
