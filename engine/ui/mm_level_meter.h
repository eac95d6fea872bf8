#pragma once
// TMMLevelMeter: a horizontal peak meter of spots over its model's decibel
// scale (engine/mm_level_meter_model.h). Spots are SpotWidth pixels wide
// with a one-pixel gap, inside BorderSpace pixels of frame; a spot is lit
// when the bar or the peak spot reaches it, and takes the colour of its
// zone by index (0..2 lit low, middle, high; 3..5 the same unlit).
// Main thread only.

#include "engine/mm_color.h"
#include "engine/mm_level_meter_model.h"

#include <QWidget>
#include <array>

namespace engine {

class TMMLevelMeter : public QWidget {
public:
    explicit TMMLevelMeter(QWidget* Parent = nullptr);

    TMMLevelMeterModel& Model() { return m_model; }
    const TMMLevelMeterModel& Model() const { return m_model; }

    /// One update with a sample amplitude (0..32767).
    void Update(int32_t Amplitude);
    /// Empty meter.
    void Clear();

    int32_t BorderSpace() const { return m_borderSpace; }
    void SetBorderSpace(int32_t Value);
    int32_t SpotWidth() const { return m_spotWidth; }
    void SetSpotWidth(int32_t Value);
    TColor GetColor(int32_t Index) const;
    void SetColor(int32_t Index, TColor Value);
    TColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(TColor Value);

    /// Number of spots that fit, and how many of them are lit now.
    int32_t SpotCount() const;
    int32_t LitSpots() const;
    /// The spot the peak lights (-1: none).
    int32_t PeakSpot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t spotsFor(int32_t Level) const;

    TMMLevelMeterModel m_model;
    int32_t m_borderSpace = 1;
    int32_t m_spotWidth = 2;
    std::array<TColor, 6> m_colors{65280, 65280, 255, 8421504, 8421504, 8421504};
    TColor m_background = clBlack;
};

} // namespace engine
