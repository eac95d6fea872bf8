/*
 * Connects a time-line strip's window and its model in both directions. Qt size and mouse events
 * go to the model, and the model calls back through the TPanelView methods to repaint, move a mark
 * or change the cursor. Each paint draws the content first, then the marks over it, and records in
 * the model the column where each mark landed.
 */
#include "arranger/ui/base_panel.h"

#include "engine/ui/mm_marker_panel.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/qt_color.h"
#include "show/ui/show_cursors.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace arranger {

// CursorChanged hands the model's cursor slot straight to show::ScreenCursor, so these slot
// numbers must equal the show cursors.
static_assert(crMarkerSlot == show::crMarker && crZoomSlot == show::crZoom &&
              crBtnDragSlot == show::crBtnDrag);

using engine::toQColor;

TBasePanel::TBasePanel(std::unique_ptr<TBasePanelModel> Model, QWidget* Parent)
    : TMMPanel(Parent), m_model(std::move(Model)) {
    m_model->SetView(this);
    m_model->SetBevelExtent(GetBevelExtent());
    // Mouse tracking makes the model see moves even when no button is held.
    setMouseTracking(true);
    // The press watch brings no event, so the cursor's current position is mapped into the panel
    // and the model cancels its mode there.
    engine::WatchPresses(*this, [this] {
        const QPoint p = mapFromGlobal(QCursor::pos());
        m_model->CancelMode(p.x(), p.y());
    });
}

TBasePanel::~TBasePanel() {
    // Cleared here because the model, a member, is destroyed only after this body runs; a call
    // back into the panel during its destruction would reach a half-destroyed object.
    m_model->SetView(nullptr);
}

void TBasePanel::Invalidate() {
    update();
}

int32_t TBasePanel::markReach() const {
    // The minimum of 3 covers the 7-pixel block drawn around a mark's column, plus one more pixel.
    // With GriffWidth 10 the reach is 6, giving a repainted strip 13 pixels wide.
    return std::max(m_model->GriffWidth() / 2, 3) + 1;
}

void TBasePanel::MarkMoved(TMark, int32_t FromColumn, int32_t ToColumn) {
    const int32_t reach = markReach();
    // A column of -1 means the mark was not drawn, so no strip is repainted for it.
    for (const int32_t x : {FromColumn, ToColumn})
        if (x >= 0)
            update(QRect(x - reach, 0, 2 * reach + 1, height()));
}

void TBasePanel::CursorChanged(int32_t Cursor) {
    if (Cursor == crDefaultSlot)
        unsetCursor();
    else
        setCursor(show::ScreenCursor(Cursor));
}

bool TBasePanel::ButtonOf(const QMouseEvent& Event, TMouseButton& Button) {
    switch (Event.button()) {
    case Qt::LeftButton:
        Button = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        Button = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        Button = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

TShiftState TBasePanel::ShiftOf(const QMouseEvent& Event, bool DoubleClick) {
    const TShiftState shift = engine::ShiftStateOf(Event);
    return DoubleClick ? TShiftState(shift | ssDouble) : shift;
}

void TBasePanel::resizeEvent(QResizeEvent* event) {
    TMMPanel::resizeEvent(event);
    m_model->SetSize(width(), height());
}

void TBasePanel::BevelChanged() {
    m_model->SetBevelExtent(GetBevelExtent());
    TMMPanel::BevelChanged();
}

void TBasePanel::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(*event, button))
        return;
    const QPoint p = event->position().toPoint();
    m_model->MouseDown(button, ShiftOf(*event), p.x(), p.y());
}

void TBasePanel::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(*event, button))
        return;
    const QPoint p = event->position().toPoint();
    // Qt delivers the second press of a double click as this event instead of a press, so the
    // model gets it as another MouseDown marked ssDouble.
    m_model->MouseDown(button, ShiftOf(*event, true), p.x(), p.y());
}

void TBasePanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_model->MouseMove(ShiftOf(*event), p.x(), p.y());
}

void TBasePanel::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(*event, button))
        return;
    const QPoint p = event->position().toPoint();
    m_model->MouseUp(button, ShiftOf(*event), p.x(), p.y());
}

void TBasePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // OnPaint replaces only the content; the marks are still drawn over whatever it paints.
    if (OnPaint) {
        OnPaint(this, painter);
    } else {
        PaintContent(painter);
    }
    DrawMarks(painter);
}

void TBasePanel::PaintContent(QPainter& Painter) {
    Paint(Painter);
    PaintGrid(Painter);
}

void TBasePanel::PaintGrid(QPainter& Painter) {
    const int32_t e = GetBevelExtent();
    // The dots run between the bevel's inner top and inner bottom, so the bevel stays clear.
    for (const int32_t x : m_model->GridColumns(m_model->DispMin(), m_model->DispMax()))
        DrawVertDots(Painter, x, e, height() - e, engine::ColorToRGB(m_model->GridColor()));
}

void TBasePanel::DrawVertDots(QPainter& Painter, int32_t X, int32_t Y1, int32_t Y2,
                              engine::TColor Color) {
    Painter.setPen(toQColor(Color));
    // With Y1 2 and Y2 10, the dots fall on rows 2, 5 and 8.
    for (int32_t y = Y1; y < Y2; y += 3)
        Painter.drawPoint(X, y);
}

void TBasePanel::DrawHorzDots(QPainter& Painter, int32_t X1, int32_t X2, int32_t Y,
                              engine::TColor Color) {
    Painter.setPen(toQColor(Color));
    for (int32_t x = X1; x < X2; x += 3)
        Painter.drawPoint(x, Y);
}

void TBasePanel::DrawMarks(QPainter& Painter) {
    // Saved and restored because drawMark changes the pen and composition mode; antialiasing is
    // off so each mark lands on exact pixels.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    drawListMarkers(Painter);
    const auto draw = [&](TMark mark, bool used) {
        const int32_t x = used ? m_model->MarkColumn(mark) : -1;
        m_model->SetDrawnColumn(mark, x);
        if (x >= 0)
            drawMark(Painter, mark, x);
    };
    draw(TMark::Locator, true);
    draw(TMark::MarkerA, m_model->UseMarkers());
    draw(TMark::MarkerB, m_model->UseMarkers());
    draw(TMark::HelpLocator, m_model->UseHelpLocator());
    Painter.restore();
}

void TBasePanel::drawMark(QPainter& Painter, TMark Mark, int32_t X) {
    const TBasePanelModel& m = *m_model;
    const int32_t e = GetBevelExtent();
    const int32_t h = height();
    const bool help = Mark == TMark::HelpLocator;
    const engine::TColor colour = help                   ? m.HelpLocatorColor()
                                  : Mark == TMark::Locator ? m.LocatorColor()
                                  : Mark == TMark::MarkerA ? m.MarkerAColor()
                                                           : m.MarkerBColor();
    const QColor c = toQColor(colour);
    // The help locator is always drawn by exclusive-or; the other marks only when the model does
    // not ask for solid drawing.
    const bool xorMode = help || !m.DrawSolid();
    Painter.setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                       : QPainter::CompositionMode_SourceOver);
    if (!m.DrawGriff()) {
        if (help) {
            // Dotted, the gaps left as they are.
            for (int32_t y = 0; y < h; y += 2)
                Painter.fillRect(QRect(X, y, 1, 1), c);
        } else {
            Painter.fillRect(QRect(X, 0, 1, h), c);
        }
        return;
    }
    // Only a solid locator gets the raised button; an exclusive-or locator and the other marks get
    // the block and line below.
    if (Mark == TMark::Locator && !xorMode) {
        // A raised button across the strip, sunken while it is dragged.
        const int32_t half = m.GriffWidth() / 2;
        engine::TMMQtBevelCanvas canvas(Painter);
        engine::TRect button{X - half, e, X + half + 1, h - e - 1};
        Painter.fillRect(engine::toQRect(button), toQColor(engine::clBtnFace));
        if (m.LocatorPressed())
            canvas.Frame3D(button, engine::clBtnShadow, engine::clBtnHighlight, 1);
        else
            canvas.Frame3D(button, engine::clBtnHighlight, engine::clBtnShadow, 1);
        Painter.fillRect(QRect(X, h - e, 1, e), c);
        return;
    }
    // A block of 7 pixels above a line to the bottom.
    Painter.fillRect(QRect(X - 3, h - e - 10, 7, 6), c);
    Painter.fillRect(QRect(X, h - e - 4, 1, e + 4), c);
}

void TBasePanel::drawListMarkers(QPainter& Painter) {
    int32_t first = 0;
    int32_t last = -1;
    const TBasePanelModel& m = *m_model;
    // ListMarkerRange gives the index range of list markers to draw, and false when there is none.
    if (!m.ListMarkerRange(first, last))
        return;
    const int32_t e = GetBevelExtent();
    const int32_t h = height();
    for (int32_t i = first; i <= last; ++i) {
        const engine::TMMMarker& marker = m.MarkerList()->Markers(i);
        const int32_t x = m.TimeToX(marker.Offset);
        if (x < 0 || x > width() - 1)
            continue;
        const QColor c = toQColor(marker.Color);
        // With grips, list markers take the same block-and-line shape as the marks; without them,
        // a dotted full-height line.
        if (m.DrawGriff()) {
            Painter.fillRect(QRect(x - 3, h - e - 10, 7, 6), c);
            Painter.fillRect(QRect(x, h - e - 4, 1, e + 4), c);
        } else {
            DrawVertDots(Painter, x, 0, h, marker.Color);
        }
    }
}

// The lane model is held as the base model, and Media casts it back.
TMediaPanel::TMediaPanel(std::unique_ptr<TMediaPanelModel> Model, QWidget* Parent)
    : TBasePanel(std::move(Model), Parent) {}

} // namespace arranger
