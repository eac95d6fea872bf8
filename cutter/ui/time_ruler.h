#pragma once
// TCutterTimeRuler: the window of a cutter ruler (cutter/time_ruler_model.h):
// ticks and time labels in the panels' default font (whose metrics decide
// the label step), the marks, and the right-button zoom span inverted.
// TCutterRangeSlider is the arranger's scroll bar showing the visible
// span's length as a time on its slider. Main thread.

#include "cutter/time_ruler_model.h"

#include "arranger/ui/scroll_panel.h"
#include "engine/ui/mm_marker_panel.h"

namespace cutter {

class TCutterTimeRuler : public engine::TMMCustomMarkerPanel {
public:
    explicit TCutterTimeRuler(QWidget* Parent = nullptr);
    TCutterTimeRulerModel& Ruler() { return static_cast<TCutterTimeRulerModel&>(Model()); }

protected:
    void Paint(QPainter& Painter) override;
    void changeEvent(QEvent* event) override;

private:
    void useFont();
};

class TCutterRangeSlider : public arranger::TScrollPanel {
public:
    using TScrollPanel::TScrollPanel;
    /// Samples per second of the slider's values (0: no caption).
    void SetTimeBase(int32_t SamplesPerSecond) { m_rate = SamplesPerSecond; update(); }

protected:
    void Paint(QPainter& Painter) override;

private:
    int32_t m_rate = 0;
};

} // namespace cutter
