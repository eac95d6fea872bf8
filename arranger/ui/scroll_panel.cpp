/*
 * Draws a scroll bar widget and passes the mouse to its TScrollPanelModel. The model holds the
 * slider, locator and span state, and calls back through TScrollPanelView to repaint, to
 * invalidate locator pixels or to switch the sizing cursor. Positions are given along and across
 * the bar, and barRect turns them into a rectangle for either orientation.
 */
#include "arranger/ui/scroll_panel.h"

#include "arranger/ui/base_panel.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/qt_color.h"

#include <QFontMetrics>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace arranger {

using engine::toQColor;

TScrollPanel::TScrollPanel(QWidget* Parent) : TMMPanel(Parent) {
    Bevel().SetBorderWidth(2);
    setFont(engine::DefaultPanelFont());
    setMouseTracking(true);
    // The model measures the slider inside the bevel, so it gets the border here and again
    // whenever the bevel changes.
    m_model.SetBorder(GetBevelExtent());
    m_model.SetView(this);
    // A press seen by the watch cancels the model's current mode, at the cursor's position in this
    // panel's coordinates.
    engine::WatchPresses(*this, [this] {
        const QPoint p = mapFromGlobal(QCursor::pos());
        m_model.CancelMode(p.x(), p.y());
    });
}

TScrollPanel::~TScrollPanel() {
    // Detached so the model cannot call back into a destroyed panel.
    m_model.SetView(nullptr);
}

void TScrollPanel::Invalidate() {
    update();
}

void TScrollPanel::LocatorMoved(int32_t FromPixel, int32_t ToPixel) {
    const int32_t across = horizontal() ? height() : width();
    for (const int32_t pixel : {FromPixel, ToPixel})
        if (pixel >= 0)
            update(barRect(pixel, pixel + 1, 0, across));
}

void TScrollPanel::SizingCursor(bool On) {
    if (On)
        setCursor(horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TScrollPanel::updateSize() {
    m_model.SetSize(horizontal() ? width() : height());
}

void TScrollPanel::resizeEvent(QResizeEvent* event) {
    TMMPanel::resizeEvent(event);
    updateSize();
}

void TScrollPanel::BevelChanged() {
    m_model.SetBorder(GetBevelExtent());
    TMMPanel::BevelChanged();
}

QRect TScrollPanel::barRect(int32_t AlongFrom, int32_t AlongTo, int32_t AcrossFrom,
                            int32_t AcrossTo) const {
    // The ends are exclusive and QRect corners are inclusive, hence the -1: on a horizontal bar,
    // barRect(10, 11, 0, 20) is the column x = 10 from y = 0 to y = 19.
    return horizontal() ? QRect(QPoint(AlongFrom, AcrossFrom), QPoint(AlongTo - 1, AcrossTo - 1))
                        : QRect(QPoint(AcrossFrom, AlongFrom), QPoint(AcrossTo - 1, AlongTo - 1));
}

void TScrollPanel::Paint(QPainter& Painter) {
    // The length is refreshed before SliderPixels is called, so the slider fits the widget's
    // current size.
    updateSize();
    TMMPanel::Paint(Painter);
    const int32_t b = m_model.Border();
    const int32_t across = horizontal() ? height() : width();
    int32_t p = 0;
    int32_t q = 0;
    m_model.SliderPixels(p, q);

    // The slider: a one-pixel three-dimensional frame around its colour.
    engine::TRect slider = engine::toTRect(barRect(p, q + 1, b, across - b));
    engine::TMMQtBevelCanvas canvas(Painter);
    if (m_model.Pressed())
        canvas.Frame3D(slider, engine::clBlack, engine::clBtnHighlight, 1);
    else
        canvas.Frame3D(slider, engine::clBtnHighlight, engine::clBlack, 1);
    Painter.fillRect(engine::toQRect(slider), toQColor(m_model.SliderColor()));

    if (m_model.ShowTime() && horizontal()) {
        const QString text = QString::fromStdString(m_model.SpanText());
        const QFontMetrics metrics(font());
        const int32_t width = metrics.horizontalAdvance(text);
        // The text is drawn only if it is narrower than q - p - 4; for p = 10 and q = 70, that
        // means under 56 pixels.
        if (width < q - p - 4) {
            Painter.setFont(font());
            Painter.setPen(toQColor(FontColor()));
            Painter.drawText(QRect(p, b, q - p + 1, across - 2 * b), Qt::AlignCenter, text);
        }
    }

    const int32_t locator = m_model.LocatorPixel();
    // A locator at pixel 0 or before is not drawn. Over the slider, the line stays inside the
    // slider's frame; elsewhere it reaches one pixel into the border on each side.
    if (locator > 0) {
        const bool inside = locator >= p && locator <= q;
        const QRect line = inside ? barRect(locator, locator + 1, b + 1, across - b - 1)
                                  : barRect(locator, locator + 1, b - 1, across - b + 1);
        Painter.save();
        // The line is drawn by exclusive-or with the locator colour; save and restore keep this
        // mode from reaching later painting.
        Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Painter.fillRect(line, toQColor(m_model.LocatorColor()));
        Painter.restore();
    }
}

void TScrollPanel::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    // Buttons that ButtonOf does not map are ignored.
    if (!TBasePanel::ButtonOf(*event, button))
        return;
    const QPoint p = event->position().toPoint();
    m_model.MouseDown(button, TBasePanel::ShiftOf(*event), p.x(), p.y());
}

void TScrollPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_model.DoubleClick(p.x(), p.y());
}

void TScrollPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_model.MouseMove(TBasePanel::ShiftOf(*event), p.x(), p.y());
}

void TScrollPanel::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!TBasePanel::ButtonOf(*event, button))
        return;
    const QPoint p = event->position().toPoint();
    m_model.MouseUp(button, TBasePanel::ShiftOf(*event), p.x(), p.y());
}

} // namespace arranger
