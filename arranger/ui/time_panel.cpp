/*
 * Gives the ruler model a text-width function built from the widget's font metrics, renews that
 * function whenever the font changes, and paints the model's label ticks, then the bevel, and
 * during a zoom the zoom span.
 */
#include "arranger/ui/time_panel.h"

#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace arranger {

TTimePanel::TTimePanel(QWidget* Parent)
    : TBasePanel(std::make_unique<TTimePanelModel>(), Parent) {
    setFont(engine::DefaultPanelFont());
    useFont();
}

void TTimePanel::useFont() {
    const QFontMetrics metrics(font());
    // The lambda captures a copy of the metrics, so it keeps measuring with the old font until
    // useFont installs a new function; changeEvent does that on FontChange.
    Ruler().SetTextWidthFunction([metrics](std::string_view text) {
        return int32_t(metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), qsizetype(text.size()))));
    });
}

void TTimePanel::changeEvent(QEvent* event) {
    TBasePanel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        useFont();
}

void TTimePanel::PaintContent(QPainter& Painter) {
    const TTimePanelModel& ruler = Ruler();
    Painter.fillRect(rect(), engine::toQColor(Color()));
    Painter.setFont(font());
    Painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int32_t e = GetBevelExtent();
    const QRect inner = GetInnerRect();
    for (const TTimePanelModel::TLabelTick& tick : ruler.LabelTicks()) {
        // Each tick line runs from just below the text row down to the bevel. Its label is centred
        // on the tick's X, with the baseline one ascent below the inner top.
        Painter.drawLine(tick.X, metrics.height() + e + 1, tick.X, height() - e - 1);
        const QString text = QString::fromStdString(ruler.LabelText(tick.Time));
        Painter.drawText(tick.X - metrics.horizontalAdvance(text) / 2, inner.top() + metrics.ascent(),
                         text);
    }
    // The bevel is drawn after the ticks so they cannot cover it, and the zoom span comes last so
    // that it inverts the bevel too.
    paintBevel(Painter, true);
    if (ruler.Zooming())
        paintZoomSpan(Painter);
}

void TTimePanel::paintZoomSpan(QPainter& Painter) {
    int32_t from = 0;
    int32_t to = 0;
    Ruler().ZoomSpan(from, to);
    const int32_t e = GetBevelExtent();
    Painter.save();
    Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR inverts whatever lies under the span; from and to are both inclusive, hence the width of
    // to - from + 1.
    Painter.fillRect(QRect(from, e, to - from + 1, height() - e), engine::toQColor(Ruler().ZoomColor()));
    Painter.restore();
}

} // namespace arranger
