/*
 * Drives a horizontal slider whose stored position stays exactly as set, while the thumb's pixel
 * offset comes from the shared scale functions over Travel. Painting draws the groove and the
 * thumb at ThumbLeft. A press, the moves after it and the release drag the thumb by a grab offset,
 * and moveTo turns a new left edge back into a position. The press watch ends a drag the toolkit
 * cancels.
 */
#include "engine/ui/mm_slider.h"

#include "engine/mm_slider_scale.h"
#include "engine/ui/mm_controls.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/qt_color.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace engine {

TMMSlider::TMMSlider(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // A cancelled press clears m_dragging, so pointer moves after it no longer shift the thumb.
    WatchPresses(*this, [this] { m_dragging = false; });
}

void TMMSlider::SetRange(int32_t Min, int32_t Max) {
    // SetRange(50, 10) becomes 10..50, and the position is clamped into it.
    if (Max < Min)
        std::swap(Min, Max);
    m_min = Min;
    m_max = Max;
    m_position = std::clamp(m_position, m_min, m_max);
    update();
}

void TMMSlider::SetPosition(int32_t Value) {
    Value = std::clamp(Value, m_min, m_max);
    if (Value == m_position)
        return;
    m_position = Value;
    update();
}

void TMMSlider::SetLogarithmic(bool Value) {
    m_logarithmic = Value;
    update();
}

void TMMSlider::SetThumbSize(QSize Value) {
    m_thumbSize = Value;
    update();
}

void TMMSlider::SetThumbColor(TColor Value) {
    m_thumbColor = Value;
    update();
}

void TMMSlider::SetBevelColor(TColor Value) {
    m_bevelColor = Value;
    update();
}

void TMMSlider::SetGrooveColor(TColor Value) {
    m_grooveColor = Value;
    update();
}

void TMMSlider::SetGrooveSize(int32_t Value) {
    // A negative groove size is treated as zero.
    m_grooveSize = std::max(Value, 0);
    update();
}

int32_t TMMSlider::Travel() const {
    // The range the thumb's left edge can cover: width 200 with a 15-pixel thumb gives 185. A
    // slider narrower than its thumb gives 0.
    return std::max(width() - m_thumbSize.width(), 0);
}

int32_t TMMSlider::ThumbLeft() const {
    return SliderPositionToOffset(m_position, m_min, m_max, Travel(), m_logarithmic);
}

void TMMSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_bevelColor));
    TMMQtBevelCanvas canvas(painter);

    // The groove: a sunken line through the middle.
    const int32_t half = m_thumbSize.width() / 2;
    // The groove runs between the centres of the thumb's end positions and is centred vertically,
    // with one pixel above and below for its frame. At height 18 with size 1 it spans rows 8 to
    // 11.
    TRect groove{half, height() / 2 - m_grooveSize / 2 - 1, width() - half,
                 height() / 2 - m_grooveSize / 2 + m_grooveSize + 1};
    canvas.Frame3D(groove, clBtnShadow, clBtnHighlight, 1);
    painter.fillRect(toQRect(groove), toQColor(m_grooveColor));

    // The thumb: black outline, raised frame, face, three grip lines.
    const int32_t top = (height() - m_thumbSize.height()) / 2;
    TRect thumb{ThumbLeft(), top, ThumbLeft() + m_thumbSize.width(), top + m_thumbSize.height()};
    canvas.Frame3D(thumb, clBlack, clBlack, 1);
    canvas.Frame3D(thumb, clBtnHighlight, clBtnShadow, 1);
    painter.fillRect(toQRect(thumb), toQColor(m_thumbColor));
    const int32_t middle = (thumb.Left + thumb.Right) / 2;
    // Each grip line is a shadow column with a white column to its right, at left + 2, just left
    // of the middle, and at right - 4.
    for (const int32_t x : {thumb.Left + 2, middle - 1, thumb.Right - 4}) {
        painter.fillRect(QRect(x, thumb.Top + 2, 1, thumb.Height() - 4), toQColor(clBtnShadow));
        painter.fillRect(QRect(x + 1, thumb.Top + 2, 1, thumb.Height() - 4), toQColor(clWhite));
    }
}

void TMMSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int32_t x = int32_t(event->position().x());
    const int32_t left = ThumbLeft();
    m_dragging = true;
    // On the thumb it keeps its grip; elsewhere it jumps under the pointer.
    m_grab = (x >= left && x < left + m_thumbSize.width()) ? x - left : m_thumbSize.width() / 2;
    moveTo(x - m_grab);
}

void TMMSlider::mouseMoveEvent(QMouseEvent* event) {
    // The left edge follows the pointer at the grab offset taken at the press.
    if (m_dragging)
        moveTo(int32_t(event->position().x()) - m_grab);
}

void TMMSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void TMMSlider::moveTo(int32_t ThumbLeft) {
    // A pixel stands for a run of positions: a thumb left where it is keeps
    // the exact position it had.
    if (ThumbLeft == this->ThumbLeft())
        return;
    const int32_t position =
        SliderOffsetToPosition(ThumbLeft, m_min, m_max, Travel(), m_logarithmic);
    if (position == m_position)
        return;
    m_position = position;
    update();
    // OnChange fires only here, after a drag has changed the position, and never from SetPosition.
    if (OnChange)
        OnChange(this);
}

} // namespace engine
