/*
 * Drives a self-drawn button with three flags. m_down is the grouped latched state, m_pressed
 * means the mouse holds it inside, and m_held means a left press is in progress. Press, move and
 * release update m_pressed and call Click on a release inside the button. Click applies the group
 * rules through SetDown, which raises same-group siblings, and then fires OnClick.
 */
#include "engine/ui/mm_speed_button.h"

#include "engine/ui/mm_controls.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/qt_color.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace engine {

TMMSpeedButton::TMMSpeedButton(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // When the press watch cancels a press, the later release clicks nothing.
    WatchPresses(*this, [this] { CancelPress(); });
}

void TMMSpeedButton::SetCaption(const QString& Value) {
    if (Value == m_caption)
        return;
    m_caption = Value;
    // updateGeometry makes layouts ask for the new size hint.
    updateGeometry();
    update();
}

QSize TMMSpeedButton::sizeHint() const {
    // The caption whole inside the edge's two rings (two pixels a side),
    // with a pixel to spare where a press shifts it by one.
    const QFontMetrics metrics = fontMetrics();
    // A caption 40 pixels wide with a 16-pixel line gives 40+4+2 by 16+4+2, that is 46 x 22.
    return QSize(metrics.horizontalAdvance(m_caption) + 2 * EdgeWidth + 2,
                 metrics.height() + 2 * EdgeWidth + 2);
}

void TMMSpeedButton::SetDown(bool Value) {
    // A button of group 0 can never latch down.
    if (m_groupIndex == 0)
        Value = false;
    if (Value == m_down)
        return;
    m_down = Value;
    if (m_down)
        raiseGroup();
    update();
}

void TMMSpeedButton::SetDownColor(TColor Value) {
    m_downColor = Value;
    update();
}

void TMMSpeedButton::SetFaceColor(TColor Value) {
    m_faceColor = Value;
    update();
}

void TMMSpeedButton::SetFontColor(TColor Value) {
    m_fontColor = Value;
    update();
}

void TMMSpeedButton::raiseGroup() {
    if (!parentWidget())
        return;
    // Siblings are lowered by setting their flag directly, so neither SetDown nor OnClick runs for
    // them.
    for (QObject* child : parentWidget()->children())
        if (auto* other = dynamic_cast<TMMSpeedButton*>(child);
            other && other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
            other->m_down = false;
            other->update();
        }
}

void TMMSpeedButton::Click() {
    // Group 0 only fires OnClick. A grouped button that is up goes down; one that is down goes up
    // only with AllowAllUp.
    if (m_groupIndex != 0) {
        if (!m_down)
            SetDown(true);
        else if (m_allowAllUp)
            SetDown(false);
    }
    if (OnClick)
        OnClick(this);
}

void TMMSpeedButton::CancelPress() {
    // m_held is cleared so that the coming release returns early.
    m_held = false;
    if (m_pressed) {
        m_pressed = false;
        update();
    }
}

void TMMSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool sunken = Sunken();
    // The face shows the latched state only; a mouse press changes the rings and the text offset
    // but not the colour.
    painter.fillRect(rect(), toQColor(m_down ? m_downColor : m_faceColor));
    TMMQtBevelCanvas canvas(painter);
    TRect edge = toTRect(rect());
    // The classic two rings: raised light top left, sunken the reverse.
    if (sunken) {
        canvas.Frame3D(edge, clBtnShadow, clBtnHighlight, 1);
        canvas.Frame3D(edge, clWindowFrame, clBtnFace, 1);
    } else {
        canvas.Frame3D(edge, clBtnHighlight, clWindowFrame, 1);
        canvas.Frame3D(edge, clBtnFace, clBtnShadow, 1);
    }
    painter.setFont(font());
    painter.setPen(toQColor(isEnabled() ? m_fontColor : clBtnShadow));
    // The caption moves one pixel down and right while sunken, which is the pixel sizeHint keeps
    // spare.
    const QRect text = sunken ? rect().translated(1, 1) : rect();
    painter.drawText(text, Qt::AlignCenter, m_caption);
}

void TMMSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_held = true;
    m_pressed = true;
    update();
}

void TMMSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    if (!m_held)
        return;
    // Dragging out of the button pops it up, and coming back in sinks it again, while the press is
    // held.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_pressed) {
        m_pressed = inside;
        update();
    }
}

void TMMSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_held)
        return;
    m_held = false;
    // A release outside the button ends the press without a click.
    const bool clicked = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (clicked)
        Click();
}

void TMMSpeedButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

} // namespace engine
