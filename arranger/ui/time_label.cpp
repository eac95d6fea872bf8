/*
 * Holds a millisecond value and two format flags, rebuilds the text through MsToText whenever one
 * of them actually changes, and paints that text centred at the top over the panel colour, in grey
 * while disabled.
 */
#include "arranger/ui/time_label.h"

#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"
#include "show/show_utils.h"

#include <QFontMetrics>
#include <QPainter>

namespace arranger {

TTimeLabel::TTimeLabel(QWidget* Parent) : TMMPanel(Parent) {
    setFont(engine::DefaultPanelFont());
    Bevel().SetBevelOuter(engine::TBevelCut::bvNone);
}

void TTimeLabel::SetValue(int32_t Value) {
    // An unchanged value returns early, so no text is rebuilt and no repaint is asked for.
    if (Value == m_value)
        return;
    m_value = Value;
    refresh();
}

void TTimeLabel::SetSecMode(bool Value) {
    if (Value == m_secMode)
        return;
    m_secMode = Value;
    refresh();
}

void TTimeLabel::SetMilliSec(bool Value) {
    if (Value == m_milliSec)
        return;
    m_milliSec = Value;
    refresh();
}

void TTimeLabel::refresh() {
    m_text = show::MsToText(m_value, m_secMode, m_milliSec);
    update();
}

QSize TTimeLabel::minimumSizeHint() const {
    const QFontMetrics Metrics(font());
    const QMargins Margins = contentsMargins();
    // The width is measured on a sample text of the longest form plus two pixels, so the hint does
    // not depend on the text currently shown.
    return QSize(Metrics.horizontalAdvance(QStringLiteral("0:00:00.000")) + Margins.left() +
                     Margins.right() + 2,
                 Metrics.height() + Margins.top() + Margins.bottom());
}

void TTimeLabel::Paint(QPainter& Painter) {
    Painter.fillRect(rect(), engine::toQColor(Color()));
    Painter.setFont(font());
    Painter.setPen(isEnabled() ? engine::toQColor(FontColor()) : QColor(Qt::gray));
    Painter.drawText(contentsRect(), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(m_text));
}

} // namespace arranger
