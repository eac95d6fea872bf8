#pragma once
// The display widgets: each is its model (engine/peak_displays.h,
// engine/oscope_display.h, engine/frequency_displays.h) on a Qt widget that
// only paints the model's state and repaints when it changes. A connector
// takes them in its slots as they are; windows that compute levels
// themselves call the model (SetValue) directly.
//
// Threads: main thread only.

#include "engine/oscope_display.h"
#include "engine/peak_displays.h"
#include "engine/frequency_displays.h"

#include <QWidget>

namespace engine {

/// A level bar: horizontal when wider than high, else vertical; green,
/// yellow from 75 % and red from 90 % of its length on a black ground.
class TMMLevel : public QWidget, public TMMLevelDisplay {
public:
    explicit TMMLevel(QWidget* Parent = nullptr);

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

/// An analog meter: a needle over an arc scale with its marks (the zone
/// from the first mark up in red), the caption below the pivot and the
/// held peak as a thin red needle.
class TMMMeter : public QWidget, public TMMMeterDisplay {
public:
    explicit TMMMeter(QWidget* Parent = nullptr);
    /// The needle's angle for a position 0..1: from 135 (left) to 45 degrees
    /// (right), counted anticlockwise from the right.
    static double NeedleAngle(double Position);

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

/// A spectrum analyser: one green bar per FFT bin (bins share columns when
/// there are more bins than pixels) on a black ground.
class TMMSpectrum : public QWidget, public TMMSpectrumDisplay {
public:
    explicit TMMSpectrum(QWidget* Parent = nullptr);
    /// The first pixel column of a bin.
    int ColumnOf(int32_t Bin) const;

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

/// An oscilloscope: the traces (first green, second yellow) over a dim
/// centre line, full scale reaching the edges.
class TMMOscope : public QWidget, public TMMOscopeDisplay {
public:
    explicit TMMOscope(QWidget* Parent = nullptr);

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

/// A round lamp in its colour when lit, a quarter as bright when dark.
class TMMLight : public QWidget, public TMMLightDisplay {
public:
    explicit TMMLight(QWidget* Parent = nullptr);

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

/// A spectrogram: one pixel column per kept analysis, the newest at the
/// right edge, low frequencies at the bottom; black at the foot of the
/// colour scale through blue and red to yellow at 0 dB.
class TMMSpectrogram : public QWidget, public TMMSpectrogramDisplay {
public:
    explicit TMMSpectrogram(QWidget* Parent = nullptr);
    /// The colour (0xAARRGGBB) of a level in dB on a scale of Range dB.
    static uint32_t LevelColor(float Db, int32_t Range);

protected:
    void Changed() override { update(); }
    void paintEvent(QPaintEvent* Event) override;
};

} // namespace engine
