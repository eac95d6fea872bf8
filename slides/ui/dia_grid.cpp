/*
 * A fixed-size grid widget of equal cells that scrolls by shifting a top-row offset rather than by
 * moving. Pixel positions become grid cells through CellAt, and grid cells become pixels through
 * CellRect, both offset by m_topRow. Painting, presses, hovers, keys, wheel steps and drops are
 * handed to the owner through the On… callbacks. A press the owner answers with ArmDrag sets
 * m_armed. A later left-button move past the platform's drag distance then starts the drag through
 * the drag manager. Drop-target callbacks registered in the constructor turn the drop point into a
 * cell and name the source's grid kind.
 */
#include "slides/ui/dia_grid.h"


#include "arranger/ui/arranger_form_editing.h"

#include "engine/ui/drag_manager.h"
#include "engine/ui/press_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace slides {

namespace {

// Maps Qt's modifier flags onto the engine's shift set, leaving ssDouble to the caller.
engine::TShiftState shiftOf(Qt::KeyboardModifiers Modifiers) {
    engine::TShiftState Shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        Shift |= engine::ssShift;
    if (Modifiers & Qt::ControlModifier)
        Shift |= engine::ssCtrl;
    if (Modifiers & Qt::AltModifier)
        Shift |= engine::ssAlt;
    return Shift;
}

} // namespace

TDiaGrid::TDiaGrid(TGridSource Kind, QSize CellSize, QWidget* Parent)
    : QWidget(Parent), m_kind(Kind), m_cellSize(CellSize) {
    setObjectName(Kind == TGridSource::TrayGrid ? "TrayGrid" : "PultGrid");
    // The arranger's lanes and waste bin take the slide of a grid drag.
    setProperty(arranger::SlideGridProperty, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Any press reported by this watcher disarms a pending grid drag.
    engine::WatchPresses(*this, [this] { m_armed = false; });
    engine::TDragManager::Instance().RegisterTarget(
        this, {[this](QWidget* Source, QPoint Pos, engine::TDragState) {
                   // Drops outside the cells (row -1) are refused before the owner is asked, and a
                   // missing OnDragOver also refuses.
                   const auto [Row, Column] = CellAt(Pos);
                   return Row >= 0 && OnDragOver && OnDragOver(SourceKind(Source), Row, Column);
               },
               [this](QWidget* Source, QPoint Pos) {
                   const auto [Row, Column] = CellAt(Pos);
                   if (Row >= 0 && OnDragDrop)
                       OnDragDrop(SourceKind(Source), Row, Column);
               }});
}

// Unregistering keeps the drag manager from calling back into a destroyed grid.
TDiaGrid::~TDiaGrid() { engine::TDragManager::Instance().UnregisterTarget(this); }

TGridSource TDiaGrid::SourceKind(const QWidget* Source) {
    const auto* Grid = dynamic_cast<const TDiaGrid*>(Source);
    return Grid ? Grid->Kind() : TGridSource::Other;
}

void TDiaGrid::SetCells(int Rows, int Columns) {
    // At least one row and one column, so the widget never collapses to zero size. The fixed size
    // is exactly columns × cell width by rows × cell height.
    m_rows = std::max(Rows, 1);
    m_columns = std::max(Columns, 1);
    setFixedSize(m_columns * m_cellSize.width(), m_rows * m_cellSize.height());
    update();
}

void TDiaGrid::SetTopRow(int Row) {
    // Only the lower bound is clamped here. The owner's scroll bar range limits the top.
    Row = std::max(Row, 0);
    if (Row == m_topRow)
        return;
    m_topRow = Row;
    update();
}

std::pair<int, int> TDiaGrid::CellAt(QPoint Pos) const {
    if (Pos.x() < 0 || Pos.y() < 0)
        return {-1, -1};
    // With 40×30 cells, top row 5 and point (85, 70), this gives column 2 and row 2. Row 2 is
    // returned as grid row 7.
    const int Column = Pos.x() / m_cellSize.width();
    const int Row = Pos.y() / m_cellSize.height();
    if (Column >= m_columns || Row >= m_rows)
        return {-1, -1};
    return {Row + m_topRow, Column};
}

QRect TDiaGrid::CellRect(int Row, int Column) const {
    // The inverse of CellAt: grid row 7, column 2, top row 5 and 40×30 cells give the rectangle at
    // (80, 60).
    return QRect(QPoint(Column * m_cellSize.width(), (Row - m_topRow) * m_cellSize.height()), m_cellSize);
}

void TDiaGrid::RedrawCell(int Row, int Column) {
    // Rows scrolled out of view are ignored, so callers may pass any grid row.
    if (Row >= m_topRow && Row < m_topRow + m_rows && Column >= 0 && Column < m_columns)
        update(CellRect(Row, Column));
}

void TDiaGrid::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    const QRect Dirty = Event->rect();
    // R runs over visible rows, and the owner is given grid rows. The widget is marked opaque, so
    // each dirty cell must be painted here, falling back to the window colour.
    for (int R = 0; R < m_rows; ++R)
        for (int C = 0; C < m_columns; ++C) {
            const QRect Cell = CellRect(R + m_topRow, C);
            if (!Dirty.intersects(Cell))
                continue;
            if (OnDrawCell)
                OnDrawCell(Painter, R + m_topRow, C, Cell.topLeft());
            else
                Painter.fillRect(Cell, palette().window());
        }
}

void TDiaGrid::press(QMouseEvent* Event, bool Double) {
    // Presses outside the cells still reach OnPress with (-1, -1).
    const auto [Row, Column] = CellAt(Event->position().toPoint());
    engine::TMouseButton Button = engine::TMouseButton::mbLeft;
    if (Event->button() == Qt::RightButton)
        Button = engine::TMouseButton::mbRight;
    else if (Event->button() == Qt::MiddleButton)
        Button = engine::TMouseButton::mbMiddle;
    engine::TShiftState Shift = shiftOf(Event->modifiers());
    if (Double)
        Shift |= engine::ssDouble;
    const TGridPress Result =
        OnPress ? OnPress(Button, Shift, Row, Column, Event->globalPosition().toPoint()) : TGridPress::None;
    // Without an OnPress handler nothing is armed. The press point is kept to measure the drag
    // distance.
    m_armed = Result == TGridPress::ArmDrag;
    m_pressPos = Event->position().toPoint();
}

void TDiaGrid::mousePressEvent(QMouseEvent* Event) { press(Event, false); }

void TDiaGrid::mouseDoubleClickEvent(QMouseEvent* Event) { press(Event, true); }

void TDiaGrid::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    // Only a left-button move from an armed press, at least the start-drag distance away, begins
    // the drag. That move is not reported as a hover.
    if (m_armed && (Event->buttons() & Qt::LeftButton) &&
        (Pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        BeginGridDrag();
        return;
    }
    if (OnHover) {
        const auto [Row, Column] = CellAt(Pos);
        OnHover(Row, Column);
    }
}

void TDiaGrid::BeginGridDrag() {
    // Disarming first keeps further moves of the same press from starting a second drag.
    m_armed = false;
    engine::TDragManager::Instance().BeginDrag(this, QCursor(Qt::DragMoveCursor));
}

void TDiaGrid::mouseReleaseEvent(QMouseEvent*) { m_armed = false; }

void TDiaGrid::leaveEvent(QEvent*) {
    if (OnHover)
        OnHover(-1, -1);
}

void TDiaGrid::keyPressEvent(QKeyEvent* Event) {
    if (OnKey && OnKey(*Event))
        return;
    // Keys the owner did not take go to QWidget, so they can reach the parent.
    QWidget::keyPressEvent(Event);
}

void TDiaGrid::wheelEvent(QWheelEvent* Event) {
    // Wheel up (positive delta) scrolls 3 rows toward the top, and wheel down scrolls 3 rows away.
    if (OnScroll && Event->angleDelta().y() != 0)
        OnScroll(Event->angleDelta().y() > 0 ? -3 : 3);
}

} // namespace slides
