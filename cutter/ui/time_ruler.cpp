/*
 * Draws the cutter's time ruler and the range slider's caption. The ruler window creates its
 * model, sets the panels' default font and gives the model a text-width function measured with
 * that font, renewing it on each font change so label spacing follows the font. Paint fills the
 * background, draws a tick and a centred time label for each of the model's label ticks, adds the
 * bevel, and while zooming XOR-fills the zoom span. The slider paints its base panel and then,
 * when a rate is set, writes the span's length as a time centred on the slider if it fits.
 */
#include "cutter/ui/time_ruler.h"

#include "engine/mm_text.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace cutter {

using namespace engine;

TCutterTimeRuler::TCutterTimeRuler(QWidget* Parent)
    : TMMCustomMarkerPanel(std::make_unique<TCutterTimeRulerModel>(), Parent) {
    setFont(DefaultPanelFont());
    useFont();
}

void TCutterTimeRuler::useFont() {
    const QFontMetrics metrics(font());
    // The lambda holds its own copy of the metrics, so it measures with the font as it was at this
    // call; changeEvent calls useFont again when the font changes.
    Ruler().SetTextWidthFunction([metrics](std::string_view text) {
        return int32_t(metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    });
}

void TCutterTimeRuler::changeEvent(QEvent* event) {
    TMMCustomMarkerPanel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        useFont();
}

void TCutterTimeRuler::Paint(QPainter& Painter) {
    TCutterTimeRulerModel& ruler = Ruler();
    Painter.fillRect(rect(), toQColor(Color()));
    Painter.setFont(font());
    Painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int32_t e = GetBevelExtent();
    for (const TCutterTimeRulerModel::TLabelTick& tick : ruler.LabelTicks()) {
        // Ticks run from just below the label row (text height plus bevel) down to just above the
        // lower bevel.
        Painter.drawLine(tick.X, metrics.height() + e + 1, tick.X, height() - e - 1);
        const QString text = QString::fromStdString(ruler.LabelText(tick.Ms));
        // The label is centred on its tick, with its baseline at the bevel plus the font ascent.
        Painter.drawText(tick.X - metrics.horizontalAdvance(text) / 2, e + metrics.ascent(), text);
    }
    paintBevel(Painter, true);
    if (ruler.Zooming()) {
        int32_t from = 0, to = 0;
        ruler.ZoomSpan(from, to);
        Painter.save();
        // XOR inverts the span over the ticks and labels instead of hiding them; save and restore
        // keep the mode from reaching later drawing.
        Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Painter.fillRect(QRect(from, e, to - from + 1, height() - e), toQColor(ruler.ZoomColor()));
        Painter.restore();
    }
}

void TCutterRangeSlider::Paint(QPainter& Painter) {
    TScrollPanel::Paint(Painter);
    if (m_rate <= 0)
        return;
    int32_t p = 0, q = 0;
    Model().SliderPixels(p, q);
    const QString text = QString::fromStdString(
        MsToTimeText(int32_t(int64_t{Model().SliderMax() - Model().SliderMin()} * 1000 / m_rate), true));
    Painter.setFont(DefaultPanelFont());
    const QFontMetrics metrics(Painter.font());
    const int width = metrics.horizontalAdvance(text);
    // The caption is drawn only when it fits inside the slider's pixels p..q with 4 pixels to
    // spare.
    if (width < q - p - 4) {
        Painter.setPen(Qt::black);
        Painter.drawText(QRect(p, 0, q - p, height()), Qt::AlignCenter, text);
    }
}

} // namespace cutter
