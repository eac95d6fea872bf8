/*
 * Paints each display widget from the state of its model and nothing else: every paintEvent starts
 * from a fresh ground and redraws the whole picture from the model's accessors (Position, Bars,
 * Traces, History and so on). The level bar, spectrum and oscilloscope share the black ground and
 * the green, yellow and red defined below. The meter draws on its own pale face, and the
 * spectrogram builds its picture in an image first and copies it in one step.
 */
#include "engine/ui/mm_displays.h"

#include "engine/ui/qt_color.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Shared by every display here: the ground behind the bars, traces and spectrogram, and the three
// zone colours.
const QColor Ground(0, 0, 0);
const QColor Green(0, 224, 0);
const QColor Yellow(240, 240, 0);
const QColor Red(240, 0, 0);
const QColor MeterFace(248, 244, 220);

// Fraction is a place along the bar, 0 at its start and 1 at its end. For example, pixel 80 of a
// 100-pixel bar gives 0.805, which is yellow.
QColor barColor(double Fraction) {
    if (Fraction >= 0.9)
        return Red;
    if (Fraction >= 0.75)
        return Yellow;
    return Green;
}

} // namespace

// ---------------------------------------------------------------------------

TMMLevel::TMMLevel(QWidget* Parent) : QWidget(Parent) {
    // The minimum size keeps at least a few pixels to draw into; resize only sets the starting
    // size.
    setMinimumSize(8, 4);
    resize(120, 10);
}

void TMMLevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Ground);
    // A square widget counts as horizontal.
    const bool horizontal = width() >= height();
    const int length = horizontal ? width() : height();
    // Position is scaled to pixels and rounded. For example, 0.5 on a 120-pixel bar lights 60
    // pixels.
    const int lit = static_cast<int>(std::lround(Position() * length));
    // Each pixel along the bar takes the colour of its own place, so the
    // zones stand still while the level moves.
    for (int i = 0; i < lit; ++i) {
        // The pixel's centre decides its zone. A vertical bar grows upward from the bottom row.
        const QColor c = barColor((i + 0.5) / length);
        if (horizontal)
            p.fillRect(i, 0, 1, height(), c);
        else
            p.fillRect(0, height() - 1 - i, width(), 1, c);
    }
}

// ---------------------------------------------------------------------------

TMMMeter::TMMMeter(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(40, 30);
    resize(120, 80);
}

double TMMMeter::NeedleAngle(double Position) {
    // The position is clamped first. For example, 0 gives 0.75π (135°), 0.5 gives 90° (straight
    // up) and 1 gives 45°.
    return std::numbers::pi * (0.75 - 0.5 * std::clamp(Position, 0.0, 1.0));
}

void TMMMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), MeterFace);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // For example, at 120 x 80 the pivot is at (60, 68) and the radius is min(56, 62) = 56, so the
    // arc fits both across and above the pivot.
    const QPointF pivot(width() / 2.0, height() - 12.0);
    const double radius = std::min(width() / 2.0 - 4.0, height() - 18.0);
    const auto at = [&](double position, double r) {
        const double a = NeedleAngle(position);
        // Screen y grows downward, so the sine is subtracted to make the needle point up.
        return QPointF(pivot.x() + r * std::cos(a), pivot.y() - r * std::sin(a));
    };
    // The scale: an arc of short strokes, red from the first mark up.
    const double warning = ScaleMarks().empty() ? 2.0 : ScaleMarks().front() / 100.0;
    // 101 short strokes, at 0 %, 1 % and so on up to 100 %.
    for (int i = 0; i <= 100; ++i) {
        const double pos = i / 100.0;
        p.setPen(pos >= warning ? Red : Qt::black);
        p.drawLine(at(pos, radius * 0.86), at(pos, radius * 0.9));
    }
    // Each mark is drawn over the fine strokes, thicker and reaching further in and out.
    for (int32_t mark : ScaleMarks()) {
        p.setPen(QPen(Red, 2));
        p.drawLine(at(mark / 100.0, radius * 0.78), at(mark / 100.0, radius * 0.92));
    }
    p.setPen(Qt::black);
    // The caption sits in a 12-pixel strip just above the pivot.
    p.drawText(QRectF(0, pivot.y() - 14, width(), 12), Qt::AlignCenter, QString::fromStdString(Caption()));
    // The held needle is drawn before the live one, so the live needle stays on top where they
    // meet.
    if (PeakHold() && HeldPosition() > 0.0) {
        p.setPen(QPen(Red, 1));
        p.drawLine(pivot, at(HeldPosition(), radius * 0.84));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(pivot, at(Position(), radius * 0.84));
    p.setBrush(Qt::black);
    p.drawEllipse(pivot, 3, 3);
}

// ---------------------------------------------------------------------------

TMMSpectrum::TMMSpectrum(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(16, 8);
    resize(128, 40);
}

int TMMSpectrum::ColumnOf(int32_t Bin) const {
    // FFTLength / 2 bins span the full width. The product is taken in 64 bits. For example, FFT
    // length 256 gives 128 bins; at width 64, bin 10 starts at column 5.
    const int32_t bins = FFTLength() / 2;
    return static_cast<int>(int64_t{Bin} * width() / bins);
}

void TMMSpectrum::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Ground);
    const std::vector<double>& bars = Bars();
    // The bars come from Bars() itself, while their columns come from FFTLength through ColumnOf.
    const int32_t bins = static_cast<int32_t>(bars.size());
    for (int32_t k = 0; k < bins; ++k) {
        const int x0 = ColumnOf(k);
        // Every bar is at least one pixel wide. A one-pixel gap is left only when each bin has at
        // least two columns. For example, at width 256 with 128 bins, bin 0 fills column 0 and
        // column 1 stays dark.
        const int x1 = std::max(x0 + 1, ColumnOf(k + 1) - (width() >= 2 * bins ? 1 : 0));
        // A bar value of 1 fills the full height, growing up from the bottom.
        const int h = static_cast<int>(std::lround(bars[size_t(k)] * height()));
        if (h > 0)
            p.fillRect(x0, height() - h, x1 - x0, h, Green);
    }
}

// ---------------------------------------------------------------------------

TMMOscope::TMMOscope(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(16, 8);
    resize(128, 64);
}

void TMMOscope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Ground);
    // The centre line lies halfway between the top and bottom rows.
    const double mid = (height() - 1) / 2.0;
    p.setPen(QColor(0, 80, 0));
    p.drawLine(QPointF(0, mid), QPointF(width() - 1, mid));
    const QColor colors[2] = {Green, Yellow};
    // At most two traces are drawn, one for each of the two colours.
    for (size_t t = 0; t < Traces().size() && t < 2; ++t) {
        const std::vector<float>& trace = Traces()[t];
        // A trace needs two samples or more, since the x spacing divides by size - 1.
        if (trace.size() < 2)
            continue;
        QPainterPath path;
        for (size_t i = 0; i < trace.size(); ++i) {
            // The first sample lands on column 0 and the last on column width - 1.
            const double x = double(i) * (width() - 1) / double(trace.size() - 1);
            // The value is clamped to ±1. +1 reaches row 0 and -1 reaches the bottom row.
            const double y = mid - std::clamp(double(trace[i]), -1.0, 1.0) * mid;
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(colors[t]);
        p.drawPath(path);
    }
}

// ---------------------------------------------------------------------------

TMMLight::TMMLight(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(6, 6);
    resize(14, 14);
}

void TMMLight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor on = toQColor(TColor(Color()));
    // When dark, each channel is divided by 4 with integer division.
    const QColor shown = Lit() ? on : QColor(on.red() / 4, on.green() / 4, on.blue() / 4);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(shown);
    // The lamp is a circle on the shorter side, centred in the widget.
    const int side = std::min(width(), height()) - 1;
    p.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side - 0.5, side - 0.5));
}

// ---------------------------------------------------------------------------

TMMSpectrogram::TMMSpectrogram(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(16, 16);
    resize(256, 64);
}

uint32_t TMMSpectrogram::LevelColor(float Db, int32_t Range) {
    // f runs from 0 at -Range dB to 1 at 0 dB. For example, with Range 60, -15 dB gives f = 0.75:
    // the last segment, r = 255 and g = round(0.0833 × 765) = 64, an orange.
    const double f = std::clamp(1.0 + double(Db) / double(Range), 0.0, 1.0);
    // Black -> blue -> red -> yellow.
    int r = 0, g = 0, b = 0;
    if (f < 1.0 / 3) {
        b = int(std::lround(f * 3 * 255));
    } else if (f < 2.0 / 3) {
        r = int(std::lround((f - 1.0 / 3) * 3 * 255));
        b = 255 - r;
    } else {
        r = 255;
        g = int(std::lround((f - 2.0 / 3) * 3 * 255));
    }
    // Packed as 0xAARRGGBB with full alpha, matching the RGB32 pixels of the image below.
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void TMMSpectrogram::paintEvent(QPaintEvent*) {
    // Pixels are set one by one in an image, which is then drawn once.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Ground);
    const auto& history = History();
    // There are no more columns than pixels or than kept analyses.
    const int columns = std::min<int>(width(), int(history.size()));
    for (int c = 0; c < columns; ++c) {
        // Column c counts back from the newest analysis, the last in History, which sits at the
        // right edge.
        const std::vector<float>& column = history[history.size() - 1 - size_t(c)];
        const int x = width() - 1 - c;
        const int bins = int(column.size());
        // An empty analysis leaves its column black.
        if (bins == 0)
            continue;
        for (int y = 0; y < height(); ++y) {
            // The bottom row maps to bin 0. For example, with height 64 and 128 bins, the top row
            // takes bin 126; each row covers two bins and shows the lower one.
            const int bin = std::min(bins - 1, (height() - 1 - y) * bins / height());
            // VerticalScale is the dB range of the colour scale.
            image.setPixel(x, y, LevelColor(column[size_t(bin)], VerticalScale()));
        }
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
}

} // namespace engine
