/*
 * Draws the indicators: a projector with its letter, slot, lamp brightness column and snap
 * shutters, a relay lamp, and a dimmer's voltage. In redraw, each panel paints its content and
 * frame into its own image, and paintEvent only copies that image to the screen, so a change shows
 * only after redraw. A left-button drag moves a panel over its parent, snapped to the panel's
 * raster and kept inside the parent, with a sunken frame while it lasts. Each subclass's
 * constructor calls start, which draws the first image.
 */
#include "control/controller_indicators.h"

#include "engine/ui/font_substitutes.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace control {
namespace {

// The indicators were laid out for a 10-point "MS Sans Serif" and a 7-point
// "Small Fonts"; the font table gives their stand-ins in pixel sizes, which
// keep the text inside the fixed geometry whatever the screen's resolution.
QFont labelFont() {
    return engine::SubstituteFont("MS Sans Serif", 10);
}

QFont smallFont() {
    return engine::SubstituteFont("Small Fonts", 7);
}

void drawTextAt(QPainter& painter, int x, int y, const QString& text) {
    painter.drawText(QRect(x, y, 200, 50), Qt::AlignLeft | Qt::AlignTop, text);
}

// The left 72 columns are the indicator itself. Columns 72..85 hold source strips that
// TProjektor::drawContent copies into the slot: the brightness column in rows 0..12 and the
// shutter blades in rows 20..32.
QImage makeProjectorBitmap() {
    QImage image(86, 36, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    // The indicator: a projector body with its lens, and the slot in which
    // the brightness column stands (8..21 x 16..28).
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(212, 208, 200));
    p.drawRect(2, 2, 67, 31);
    p.setBrush(QColor(64, 64, 64));
    p.drawEllipse(QPoint(14, 9), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(8, 16, 14, 13);
    // Right of it: the lit column, brighter towards the top, standing on a
    // base row that shows even at brightness 0.
    for (int y = 0; y < 12; ++y)
        p.fillRect(72, y, 14, 1, QColor(255, 255 - y * 8, 0));
    // Row 12 is the base: at brightness 0, levelColumnTop gives 12 and only this row is copied.
    p.fillRect(72, 12, 14, 1, QColor(96, 96, 96));
    p.fillRect(72, 13, 14, 7, QColor(192, 192, 192));
    // The snap-shutter marks: two dark blades with a light edge.
    p.fillRect(72, 20, 6, 13, QColor(0, 0, 160));
    p.fillRect(77, 20, 1, 13, QColor(255, 255, 255));
    p.fillRect(78, 20, 8, 13, QColor(0, 0, 160));
    p.fillRect(78, 20, 1, 13, QColor(255, 255, 255));
    p.fillRect(72, 33, 14, 3, QColor(192, 192, 192));
    return image;
}

QImage makeRelayBitmap(bool on) {
    QImage image(26, 25, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(on ? QColor(0, 224, 0) : QColor(0, 72, 0));
    p.drawEllipse(QRect(3, 2, 19, 19));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 255, 200));
        p.drawEllipse(QRect(8, 6, 5, 5));
    }
    return image;
}

} // namespace

// Built once on the first call and kept for the rest of the program, so every projector panel
// draws from the same image.
const QImage& projectorBitmap() {
    static const QImage image = makeProjectorBitmap();
    return image;
}

const QImage& relayBitmap(bool on) {
    static const QImage lit = makeRelayBitmap(true);
    static const QImage dark = makeRelayBitmap(false);
    return on ? lit : dark;
}

// ------------------------------------------------------------ IndicatorPanel

IndicatorPanel::IndicatorPanel(QWidget* parent, QSize size, Frame restingFrame, uint16_t gridX,
                               uint16_t gridY)
    : QWidget(parent), m_gridX(gridX), m_gridY(gridY), m_restingFrame(restingFrame),
      m_bitmap(size, QImage::Format_RGB32) {
    // The image has the widget's fixed size, so paintEvent copies it one to one.
    setFixedSize(size);
    m_bitmap.fill(QColor(192, 192, 192));
}

// Sets the number and redraws without any comparison, which makes the panel's first image.
void IndicatorPanel::start(uint16_t nr) {
    m_nr = nr;
    redraw();
}

void IndicatorPanel::SetNr(uint16_t nr) { changeAndRedraw(m_nr, nr); }

void IndicatorPanel::redraw() {
    m_bitmap.fill(QColor(192, 192, 192));
    {
        // The painter ends at the close of this scope, before update() lets paintEvent read the
        // image.
        QPainter painter(&m_bitmap);
        drawContent(painter);
        drawFrame(painter);
    }
    ++m_renderCount;
    update();
}

void IndicatorPanel::drawFrame(QPainter& painter) {
    // A panel with no resting frame shows a sunken frame only while it is dragged.
    if (!m_dragging && m_restingFrame == Frame::None)
        return;
    // Dragged: sunken (dark on the top and left); resting: raised.
    QColor topLeft = m_dragging ? Qt::black : Qt::white;
    QColor bottomRight = m_dragging ? Qt::white : Qt::black;
    int right = m_bitmap.width() - 1;
    int bottom = m_bitmap.height() - 1;
    painter.setPen(topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(bottomRight);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

void IndicatorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void IndicatorPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // raise() puts the dragged panel above its siblings, and m_grab keeps the point in the panel
    // where it was taken.
    raise();
    m_grab = event->position().toPoint();
    m_dragging = true;
    redraw();
}

void IndicatorPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    QPoint at = event->position().toPoint();
    // A raster of 0 would divide by zero; it means no raster.
    int gridX = std::max<int>(m_gridX, 1);
    int gridY = std::max<int>(m_gridY, 1);
    // The cursor in parent coordinates minus the grab point, rounded down to the raster. With
    // gridX 8, a cursor at 30 in a panel at x 100 grabbed at 10 gives 120; a cursor at 33 gives
    // 123, which rounds down to 120.
    int left = gridX * ((at.x() + x() - m_grab.x()) / gridX);
    int top = gridY * ((at.y() + y() - m_grab.y()) / gridY);
    if (QWidget* parent = parentWidget()) {
        // The upper bound never drops below 0 when the panel is larger than its parent, since
        // std::clamp needs low not above high.
        left = std::clamp(left, 0, std::max(0, parent->width() - width()));
        top = std::clamp(top, 0, std::max(0, parent->height() - height()));
    }
    move(left, top);
}

void IndicatorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    redraw();
}

// ---------------------------------------------------------------- TProjektor

TProjektor::TProjektor(QWidget* parent, uint16_t nr)
    : IndicatorPanel(parent, QSize(kWidth, kHeight), Frame::None, 8, 4) {
    start(nr);
}

// Example: 0 gives 12, 500 gives 6, 1000 gives 0, and 2000 clamps to 0.
int TProjektor::levelColumnTop(int hell) {
    // Levels outside 0..1000 would copy outside the column.
    return std::clamp((12000 - hell * 12) / 1000, 0, 12);
}

void TProjektor::SetPos(uint16_t pos) { changeAndRedraw(m_pos, pos); }

void TProjektor::SetHell(uint16_t hell) {
    // Redraws only when the column's top row moves. 501 and 583 both give 5, so going from one to
    // the other stores the value without redrawing.
    bool changed = levelColumnTop(hell) != levelColumnTop(m_hell);
    m_hell = hell;
    if (changed)
        redraw();
}

void TProjektor::SetSnap(bool snap) { changeAndRedraw(m_snap, snap); }

void TProjektor::drawContent(QPainter& painter) {
    const QImage& source = projectorBitmap();
    painter.drawImage(QPoint(0, 0), source, QRect(0, 0, kWidth, kHeight));
    QFont font = labelFont();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    drawTextAt(painter, 28, 14, QString(QChar(u'A' + Nr())));
    drawTextAt(painter, 45, 14, QString::asprintf("%2.2d", int(m_pos)));
    int y = levelColumnTop(m_hell);
    // Copies rows y..12 of the source column into the slot, at rows y+16..28.
    if (y < 13)
        painter.drawImage(QRect(8, y + 16, 14, 13 - y), source, QRect(72, y, 14, 13 - y));
    if (m_snap) {
        painter.drawImage(QRect(8, 16, 6, 13), source, QRect(72, 20, 6, 13));
        // The right blade's 8 source columns are squeezed into 6, leaving slot columns 14 and 15
        // between the two blades.
        painter.drawImage(QRect(16, 16, 6, 13), source, QRect(78, 20, 8, 13));
    }
}

// ------------------------------------------------------------------- TRelais

TRelais::TRelais(QWidget* parent, uint16_t nr)
    : IndicatorPanel(parent, QSize(kWidth, kHeight), Frame::Raised, 4, 4) {
    start(nr);
}

// Every fourth letter is skipped: 0..2 give A..C, 3..5 give E..G, and 6 gives I.
QChar TRelais::letter(int nr) { return QChar(u'A' + nr % 3 + (nr / 3) * 4); }

void TRelais::SetState(bool state) { changeAndRedraw(m_state, state); }

void TRelais::drawContent(QPainter& painter) {
    painter.setFont(smallFont());
    painter.setPen(Qt::black);
    drawTextAt(painter, 10, 1, QString(letter(Nr())));
    painter.drawImage(1, 10, relayBitmap(m_state));
}

// ------------------------------------------------------------------- TDimmer

TDimmer::TDimmer(QWidget* parent, uint16_t nr)
    : IndicatorPanel(parent, QSize(kWidth, kHeight), Frame::Raised, 4, 4) {
    start(nr);
}

// Shows one decimal with the last digit dropped: 1234 gives "12.3" and 5 gives "0.0".
QString TDimmer::voltText(int volt) { return QString::asprintf("%d.%d", volt / 100, (volt % 100) / 10); }

void TDimmer::SetVolt(uint16_t volt) {
    // Compares the tens, exactly what voltText shows, so a change from 1234 to 1239 alters nothing
    // on screen and is not redrawn.
    bool changed = volt / 10 != m_volt / 10;
    m_volt = volt;
    if (changed)
        redraw();
}

void TDimmer::drawContent(QPainter& painter) {
    painter.setFont(smallFont());
    painter.setPen(Qt::black);
    drawTextAt(painter, 1, 1, QString("10V-") + QChar(u'A' + Nr()));
    painter.setFont(labelFont());
    // The rectangle (1, 12)-(24, 34), right and bottom edges excluded.
    painter.drawText(QRect(1, 12, 23, 22), Qt::AlignCenter, voltText(m_volt));
}

} // namespace control
