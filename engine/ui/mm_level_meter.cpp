/*
 * Turns the model's level and peak into a row of spots that depends on the widget's width, border
 * and spot width. It repaints only when the number of lit spots or the peak spot actually moves.
 */
#include "engine/ui/mm_level_meter.h"

#include "engine/ui/qt_color.h"

#include <QPainter>
#include <algorithm>

namespace engine {

TMMLevelMeter::TMMLevelMeter(QWidget* Parent) : QWidget(Parent) {
    // paintEvent fills the whole rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMMLevelMeter::Update(int32_t Amplitude) {
    // The spot counts are taken before the update, so an amplitude change that moves no spot
    // causes no repaint.
    const int32_t lit = LitSpots();
    const int32_t peak = PeakSpot();
    m_model.Update(Amplitude);
    if (lit != LitSpots() || peak != PeakSpot())
        update();
}

void TMMLevelMeter::Clear() {
    m_model.Clear();
    update();
}

void TMMLevelMeter::SetBorderSpace(int32_t Value) {
    m_borderSpace = std::max(Value, 0);
    update();
}

void TMMLevelMeter::SetSpotWidth(int32_t Value) {
    m_spotWidth = std::max(Value, 1);
    update();
}

TColor TMMLevelMeter::GetColor(int32_t Index) const {
    // An index outside 0..5 reads as black.
    return (Index >= 0 && Index < 6) ? m_colors[std::size_t(Index)] : clBlack;
}

void TMMLevelMeter::SetColor(int32_t Index, TColor Value) {
    if (Index < 0 || Index >= 6)
        return;
    m_colors[std::size_t(Index)] = Value;
    update();
}

void TMMLevelMeter::SetBackgroundColor(TColor Value) {
    m_background = Value;
    update();
}

int32_t TMMLevelMeter::SpotCount() const {
    // Each spot takes its width plus a gap; the +1 allows for the last spot having no gap after
    // it. For example, width 100, border 1, spot 2: (99) / 3 = 33 spots.
    const int32_t inner = width() - 2 * m_borderSpace + 1;
    return std::max(inner / (m_spotWidth + 1), 0);
}

int32_t TMMLevelMeter::spotsFor(int32_t Level) const {
    // Level runs on a 0..1000 scale and is rounded to the nearest spot. For example, 500 with 33
    // spots gives 17.
    return int32_t((int64_t{Level} * SpotCount() + 500) / 1000);
}

int32_t TMMLevelMeter::LitSpots() const {
    return spotsFor(m_model.Level());
}

int32_t TMMLevelMeter::PeakSpot() const {
    const int32_t spots = spotsFor(m_model.PeakLevel());
    // The peak lights the last spot its level reaches. A level that reaches no spot gives -1.
    return spots > 0 ? spots - 1 : -1;
}

void TMMLevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_background));
    const int32_t count = SpotCount();
    const int32_t lit = LitSpots();
    const int32_t peak = PeakSpot();
    const int32_t top = m_borderSpace;
    const int32_t height = std::max(this->height() - 2 * m_borderSpace, 0);
    for (int32_t i = 0; i < count; ++i) {
        // Each spot's upper edge on the 0..1000 scale picks its colour zone. With no spots the
        // loop never runs, so count is never zero here.
        const int32_t spotLevel = int32_t((int64_t{i} + 1) * 1000 / count);
        const bool on = i < lit || i == peak;
        const TColor color = m_colors[std::size_t(TMMLevelMeterModel::ColorIndex(spotLevel, on))];
        painter.fillRect(QRect(m_borderSpace + i * (m_spotWidth + 1), top, m_spotWidth, height),
                         toQColor(color));
    }
}

} // namespace engine
