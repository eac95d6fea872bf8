/*
 * Connects the engine's bevel painting to Qt widgets. TMMQtBevelCanvas draws bevel rings with a
 * QPainter, and TMMBevelWidget owns a TMMBevel and repaints when it changes. The custom, graphic
 * and panel controls paint the bevel, then fill the inner rectangle. TMMCustomPanel also owns a
 * TMMAlignLayout and keeps its contents margins equal to the bevel extent, so docked children stay
 * inside the frame.
 */
#include "engine/ui/mm_controls.h"

#include "engine/ui/mm_screen.h"
#include "engine/ui/qt_color.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace engine {

// toTRect stores the right and bottom edges as x + width and y + height; this function converts
// such a rectangle back.
QRect toQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect toTRect(const QRect& r) {
    return TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// Each ring sits one pixel further in on every side. For example, Rect (0, 0, 10, 6) with Width 2
// draws ring 0 on columns 0 to 9 and rows 0 to 5, and ring 1 on columns 1 to 8 and rows 1 to 4.
void TMMQtBevelCanvas::Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
    const QColor top = toQColor(TopColor);
    const QColor bottom = toQColor(BottomColor);
    // Ring by ring: the top row and left column in the top colour, then the
    // right column and bottom row (corners included) in the bottom colour.
    for (int32_t ring = 0; ring < Width; ++ring) {
        const int l = Rect.Left + ring;
        const int t = Rect.Top + ring;
        const int r = Rect.Right - 1 - ring;
        const int b = Rect.Bottom - 1 - ring;
        // Stops once the rings would cross, so a thin rectangle is not painted past its middle.
        if (r < l || b < t)
            break;
        // The top row stops one short of the right column, and the left column one short of the
        // bottom row, so the top-right and bottom-left corner pixels take the bottom colour.
        m_painter.fillRect(QRect(l, t, r - l, 1), top);
        m_painter.fillRect(QRect(l, t, 1, b - t), top);
        m_painter.fillRect(QRect(r, t, 1, b - t + 1), bottom);
        m_painter.fillRect(QRect(l, b, r - l + 1, 1), bottom);
    }
    InflateRect(Rect, -Width, -Width);
}

TMMBevelWidget::TMMBevelWidget(QWidget* Parent)
    : QWidget(Parent), m_bevel(std::make_unique<TMMBevel>()) {
    // The bevel's change notice goes through the virtual BevelChanged, so subclasses such as the
    // panel can react to it.
    m_bevel->OnChange = [this](TObject*) { BevelChanged(); };
}

// Cleared first, so a notice raised while the widget is being destroyed does not call back into
// it.
TMMBevelWidget::~TMMBevelWidget() {
    m_bevel->OnChange = nullptr;
}

QRect TMMBevelWidget::GetInnerRect() const {
    const int e = GetBevelExtent();
    return rect().adjusted(e, e, -e, -e);
}

// Recurses through direct children that are bevel widgets; deeper descendants are reached by the
// recursion.
void TMMBevelWidget::SetDesigning(bool Value) {
    m_designing = Value;
    for (QObject* child : children())
        if (auto* w = dynamic_cast<TMMBevelWidget*>(child))
            w->SetDesigning(Value);
    update();
}

void TMMBevelWidget::Changed() {
    update();
}

void TMMBevelWidget::BevelChanged() {
    Changed();
}

// Paints the bevel over the whole widget and returns what remains inside it, in widget
// coordinates.
QRect TMMBevelWidget::paintBevel(QPainter& Painter, bool FillBorder) const {
    TMMQtBevelCanvas canvas(Painter);
    TRect inner;
    m_bevel->PaintBevel(canvas, toTRect(rect()), inner, FillBorder);
    return toQRect(inner);
}

TMMCustomControl::TMMCustomControl(QWidget* Parent) : TMMBevelWidget(Parent) {
    // Opaque paint means Qt does not clear the background before paintEvent, which fills the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMMCustomControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(paintBevel(painter, true), toQColor(Color()));
}

TMMGraphicControl::TMMGraphicControl(QWidget* Parent) : TMMBevelWidget(Parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMMGraphicControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = paintBevel(painter, true);
    // With m_noFill set, only the bevel is painted.
    if (!m_noFill)
        painter.fillRect(inner, toQColor(Color()));
}

// Contents margins equal the bevel extent, so the layout docks children inside the frame.
TMMCustomPanel::TMMCustomPanel(QWidget* Parent)
    : TMMBevelWidget(Parent), m_layout(new TMMAlignLayout(this)) {
    const int e = GetBevelExtent();
    setContentsMargins(e, e, e, e);
}

TMMCustomPanel::~TMMCustomPanel() = default;

// A bevel change can alter its extent. The margins follow, and activate() lays the children out
// again at once before the repaint.
void TMMCustomPanel::BevelChanged() {
    const int e = GetBevelExtent();
    setContentsMargins(e, e, e, e);
    m_layout->activate();
    Changed();
}

// Maps the two corners separately; QRect's bottomRight is inclusive, so the size carries over
// unchanged.
QRect TMMCustomPanel::ClientRectToScreen(const QRect& Rect) const {
    return QRect(mapToGlobal(Rect.topLeft()), mapToGlobal(Rect.bottomRight()));
}

QPoint TMMCustomPanel::MapPointFrom(const QWidget* Control, const QPoint& Point) const {
    return MapControlPoint(this, Control, Point);
}

void TMMCustomPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An OnPaint handler replaces all of Paint, including the bevel.
    if (OnPaint) {
        OnPaint(this, painter);
        return;
    }
    Paint(painter);
}

void TMMCustomPanel::Paint(QPainter& Painter) {
    const QRect inner = paintBevel(Painter, m_fillBorder);
    if (OnPaintBackground)
        OnPaintBackground(this, Painter, inner);
    else
        Painter.fillRect(inner, toQColor(Color()));
    if (m_caption.empty())
        return;
    Painter.setFont(font());
    Painter.setPen(toQColor(m_fontColor));
    // Centred on the height of a "W", as the panels have always placed it.
    const int height = QFontMetrics(font()).height();
    // Integer centre of the text height within the inner box. For example, inner top 2 and height
    // 20 with a 13-pixel font give y = (2 + 2 + 20 - 13) / 2 = 5.
    const int y = (inner.top() + inner.top() + inner.height() - height) / 2;
    const Qt::Alignment horizontal = m_alignment == TAlignment::taLeftJustify    ? Qt::AlignLeft
                                     : m_alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                                 : Qt::AlignHCenter;
    // The box is exactly one font height tall and holds a single line aligned to its top, so the
    // text sits at the y computed above.
    Painter.drawText(QRect(inner.left(), y, inner.width(), height),
                     int(horizontal | Qt::AlignTop) | Qt::TextExpandTabs | Qt::TextSingleLine,
                     QString::fromStdString(m_caption));
}

} // namespace engine
