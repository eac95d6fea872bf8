/*
 * Arranges the tool panels in one or more rows and lets the user drag a panel to a new place.
 * m_row holds the order, visibility and widths. WrapPanels turns that into each panel's row and
 * left edge at the bar's width, and place applies it to the widgets. The bar filters its panels'
 * events: layout requests update widths, and left-button press, move and release drive m_drag,
 * whose frame TFrameOverlay draws with XOR. SetPanels must come first; before it, visibility reads
 * false and placing does nothing.
 */
#include "mainwin/ui/tool_bar.h"

#include "engine/ui/mm_marker_panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace mainwin {

/// The dragged panel's frame, drawn by inverting what lies below it.
class TToolBar::TFrameOverlay : public QWidget {
public:
    // The overlay passes mouse events through to the panels and paints no background, so only the
    // frame is drawn. It stays hidden until a drag shows a frame.
    explicit TFrameOverlay(TToolBar& Bar) : QWidget(&Bar), m_bar(Bar) {
        setObjectName("PanelDragFrame");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

    // Repaints the old and the new frame, each grown by one pixel around the 2-pixel pen. It then
    // covers the whole bar, is visible only for a non-empty frame, and is raised above the panels.
    void FrameChanged() {
        const QRect Frame = m_bar.DragFrame();
        update(m_shown.adjusted(-1, -1, 1, 1));
        update(Frame.adjusted(-1, -1, 1, 1));
        m_shown = Frame;
        setGeometry(m_bar.rect());
        setVisible(!Frame.isEmpty());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_shown.isEmpty())
            return;
        QPainter Painter(this);
        // Drawing white with source-XOR-destination inverts the pixels. The rectangle is inset by
        // one so the 2-pixel pen stays inside m_shown.
        Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Painter.setPen(QPen(Qt::white, 2));
        Painter.drawRect(m_shown.adjusted(1, 1, -1, -1));
    }

private:
    TToolBar& m_bar;
    QRect m_shown;
};

TToolBar::TToolBar(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ToolPanel");
    m_overlay = new TFrameOverlay(*this);
}

void TToolBar::SetPanels(const std::array<QWidget*, ToolPanelCount>& Panels) {
    m_panels = Panels;
    // Widths come from each panel's size hint, except the comment panel, which starts at
    // CommentsMinWidth because place gives it the leftover space.
    std::array<int32_t, ToolPanelCount> Widths{};
    for (size_t I = 0; I < Panels.size(); ++I) {
        // Every entry is dereferenced, so all five panels must be non-null.
        Panels[I]->setParent(this);
        Panels[I]->installEventFilter(this);
        Widths[I] = Panels[I]->sizeHint().width();
    }
    Widths[size_t(TToolPanel::Comments)] = CommentsMinWidth;
    m_row.emplace(Widths);
    for (QWidget* P : Panels)
        P->show();
    // Panels reparented here stack above the overlay, so it is raised again.
    m_overlay->raise();
    place();
}

bool TToolBar::PanelVisible(TToolPanel Panel) const {
    return m_row && m_row->Panel(Panel).Visible;
}

void TToolBar::SetPanelVisible(TToolPanel Panel, bool Visible) {
    // Nothing happens before SetPanels or when the visibility is unchanged.
    if (!m_row || PanelVisible(Panel) == Visible)
        return;
    // A drag of the panel being shown or hidden is cancelled, and its frame removed, before the
    // row changes.
    if (m_drag.Dragging() && m_drag.Panel() == Panel) {
        m_drag.Cancel();
        m_overlay->FrameChanged();
    }
    m_row->SetVisible(Panel, Visible);
    this->Panel(Panel).setVisible(Visible);
    place();
}

QRect TToolBar::DragFrame() const {
    if (!m_drag.Dragging())
        return QRect();
    // TRect gives edges; QRect takes width and height.
    const engine::TRect F = m_drag.Frame();
    return QRect(F.Left, F.Top, F.Width(), F.Height());
}

// Null panels are skipped, so this is 0 before SetPanels.
int TToolBar::rowHeight() const {
    int Height = 0;
    for (QWidget* P : m_panels)
        if (P)
            Height = std::max(Height, P->sizeHint().height());
    return Height;
}

// The width is the sum of the visible panels, with the comment panel at its minimum. For example,
// 200 + 150 + 300 + 120 gives 770. The height is rows times rowHeight.
QSize TToolBar::sizeHint() const {
    int Width = 0;
    for (QWidget* P : m_panels)
        if (P && P->isVisibleTo(this))
            Width += P == m_panels[size_t(TToolPanel::Comments)] ? CommentsMinWidth
                                                                 : P->sizeHint().width();
    // As many rows as the panels take at the bar's width.
    const int Rows = m_row ? RowsOf(WrapPanels(*m_row, width(), CommentsMinWidth)) : 1;
    return QSize(Width, Rows * rowHeight());
}

void TToolBar::place() {
    if (!m_row)
        return;
    const TPanelPlaces Places = WrapPanels(*m_row, width(), CommentsMinWidth);
    if (const auto& Comments = Places[size_t(TToolPanel::Comments)])
        m_row->SetWidth(TToolPanel::Comments, Comments->Width);
    // With one row, the panels fill the bar's full height. With several, each row is rowHeight
    // tall; with rowHeight 40, a panel on row index 2 sits at y 80.
    const int Row = RowsOf(Places) > 1 ? rowHeight() : height();
    for (size_t I = 0; I < m_panels.size(); ++I)
        if (const auto& P = Places[I])
            m_panels[I]->setGeometry(P->Left, P->Row * Row, P->Width, Row);
    // The number of rows can change, so the parent layout must read sizeHint again.
    updateGeometry();
}

int32_t TToolBar::rowLeftToRow(int32_t Left, int32_t Y) const {
    // A panel dropped on a lower row: its left counts from where that row
    // begins in the order.
    const TPanelPlaces Places = WrapPanels(*m_row, width(), CommentsMinWidth);
    // The drop's Y picks the row, for example Y 95 with rowHeight 40 gives row 2. The max avoids
    // dividing by zero when every panel's height is 0.
    return OrderLeft(*m_row, Places, Y / std::max(rowHeight(), 1), Left);
}

void TToolBar::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    place();
}

void TToolBar::hideEvent(QHideEvent* Event) {
    // A drag that loses its window is dropped where the panel stood.
    m_drag.Cancel();
    m_overlay->FrameChanged();
    QWidget::hideEvent(Event);
}

// Any object other than the five panels gives nullopt.
std::optional<TToolPanel> TToolBar::panelOf(QObject* Watched) const {
    for (size_t I = 0; I < m_panels.size(); ++I)
        if (m_panels[I] == Watched)
            return TToolPanel(I);
    return std::nullopt;
}

bool TToolBar::eventFilter(QObject* Watched, QEvent* Event) {
    const std::optional<TToolPanel> Panel = panelOf(Watched);
    if (!Panel || !m_row)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::LayoutRequest: {
        // A control of the panel asks for another size (a font, a caption):
        // the panel takes the width it now needs, and the bar its height.
        const TToolPanel Changed = *Panel;
        // The comment panel's width is set by place, not by its size hint.
        if (Changed != TToolPanel::Comments) {
            const int32_t Width = m_panels[size_t(Changed)]->sizeHint().width();
            if (m_row->Panel(Changed).Width != Width)
                m_row->SetWidth(Changed, Width);
        }
        place();
        // false lets the panel handle its own layout request as well.
        return false;
    }
    case QEvent::MouseButtonPress: {
        // Presses a control of the panel did not take arrive here too.
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (Mouse->button() != Qt::LeftButton)
            return false;
        // The panel's rectangle is in bar coordinates, with right and bottom as edges.
        const QWidget& W = *m_panels[size_t(*Panel)];
        TToolPanelDrag::TGeometry G;
        G.Panel = *Panel;
        G.PanelRect = engine::TRect{W.x(), W.y(), W.x() + W.width(), W.y() + W.height()};
        G.BarWidth = width();
        G.BarHeight = height();
        const QPoint P = Mouse->position().toPoint();
        m_drag.MouseDown(engine::TMouseButton::mbLeft, engine::ShiftStateOf(*Mouse), P.x(), P.y(),
                         G);
        m_overlay->FrameChanged();
        // The press is consumed only when a drag has started.
        return m_drag.Dragging();
    }
    case QEvent::MouseMove: {
        if (!m_drag.Dragging())
            return false;
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        const QPoint P = Mouse->position().toPoint();
        m_drag.MouseMove(engine::ShiftStateOf(*Mouse), P.x(), P.y());
        m_overlay->FrameChanged();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (!m_drag.Dragging() || Mouse->button() != Qt::LeftButton)
            return false;
        const TToolPanel Dragged = m_drag.Panel();
        const QPoint P = Mouse->position().toPoint();
        // Left is set only when the drop gives the panel a new place; otherwise the order stays.
        const std::optional<int32_t> Left = m_drag.MouseUp(
            engine::TMouseButton::mbLeft, engine::ShiftStateOf(*Mouse), P.x(), P.y());
        m_overlay->FrameChanged();
        if (Left) {
            m_row->MoveTo(Dragged, rowLeftToRow(*Left, m_drag.Pointer().Y));
            place();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

} // namespace mainwin
