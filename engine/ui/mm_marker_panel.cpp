/*
 * Feeds the marker panel's model with the widget's size, bevel extent and pointer events, and
 * serves as its view. The model asks for repaints, cursors, hints and pointer moves through the
 * view methods at the end. The view is set in the constructor and cleared in the destructor.
 * Painting runs in layers: a frame image from OnPaint or Paint (the panel plus the dotted grid),
 * then the model's marks written straight into its pixels, then a single copy to the screen.
 */
#include "engine/ui/mm_marker_panel.h"

#include "engine/ui/mm_cursors.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/pointer_service.h"
#include "engine/ui/qt_color.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

namespace engine {

namespace {

// The grid's dots with a painter: every third pixel.
class PainterDots : public TMMGridCanvas {
public:
    explicit PainterDots(QPainter& painter) : m_painter(painter) {}
    void DrawVertDots(int32_t X, int32_t Y1, int32_t Y2, TColor Color) override {
        QPolygon dots;
        // Dots run from the smaller end to the larger, with the end itself excluded. For example,
        // Y1 10 and Y2 20 give 10, 13, 16 and 19.
        for (int32_t y = std::min(Y1, Y2); y < std::max(Y1, Y2); y += 3)
            dots << QPoint(X, y);
        draw(dots, Color);
    }
    void DrawHorzDots(int32_t X1, int32_t X2, int32_t Y, TColor Color) override {
        QPolygon dots;
        for (int32_t x = std::min(X1, X2); x < std::max(X1, X2); x += 3)
            dots << QPoint(x, Y);
        draw(dots, Color);
    }

private:
    void draw(const QPolygon& dots, TColor Color) {
        m_painter.setPen(toQColor(Color));
        m_painter.drawPoints(dots);
    }
    QPainter& m_painter;
};

// Fills the rectangles of Frame (32 bits a pixel) with a colour, or combines
// them with it by exclusive-or.
void fillRects(QImage& Frame, const std::vector<TRect>& Rects, TColor Color, bool Xor) {
    // Only the colour's RGB bits are kept; each written pixel gets full alpha.
    const QRgb rgb = toQColor(Color).rgb() & 0xFFFFFF;
    const QRect bounds = Frame.rect();
    for (const TRect& r : Rects) {
        // Clipping to the frame keeps the scan-line writes inside the image.
        const QRect area = toQRect(r).intersected(bounds);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(Frame.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                line[x] = 0xFF000000u | (Xor ? (line[x] ^ rgb) : rgb);
        }
    }
}

} // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers Keys) {
    TShiftState shift = 0;
    if (Keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (Keys & Qt::ControlModifier)
        shift |= ssCtrl;
    if (Keys & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

TShiftState ShiftStateOf(const QMouseEvent& Event) {
    // buttons() holds every button held during the event, not only the one that changed.
    TShiftState shift = ShiftStateOf(Event.modifiers());
    const Qt::MouseButtons buttons = Event.buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

namespace {

// Only left, right and middle map; the event handlers ignore any other button.
bool buttonOf(const QMouseEvent& event, TMouseButton& button) {
    switch (event.button()) {
    case Qt::LeftButton:
        button = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        button = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        button = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

} // namespace

TMMCustomMarkerPanel::TMMCustomMarkerPanel(QWidget* Parent)
    : TMMCustomMarkerPanel(std::make_unique<TMMMarkerPanelModel>(), Parent) {}

TMMCustomMarkerPanel::TMMCustomMarkerPanel(std::unique_ptr<TMMMarkerPanelModel> Model,
                                           QWidget* Parent)
    : TMMPanel(Parent), m_model(std::move(Model)) {
    // Each paint covers the whole widget with the composed frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Cursor and hint follow the pointer also without a button held.
    setMouseTracking(true);
    // The model knows the extent and size before the first event reaches it.
    m_model->SetBevelExtent(GetBevelExtent());
    m_model->SetBounds(width(), height());
    m_model->SetView(this);
    // A press reported through WatchPresses cancels the model's current mode.
    WatchPresses(*this, [this] { m_model->CancelMode(); });
}

TMMCustomMarkerPanel::~TMMCustomMarkerPanel() {
    // Cleared so the model keeps no pointer to this widget once it is gone.
    m_model->SetView(nullptr);
}

void TMMCustomMarkerPanel::syncBounds() {
    // SetBounds runs only when the size really differs.
    if (m_model->Width() != width() || m_model->Height() != height())
        m_model->SetBounds(width(), height());
}

void TMMCustomMarkerPanel::Paint(QPainter& Painter) {
    TMMPanel::Paint(Painter);
    PainterDots dots(Painter);
    // The grid is drawn over the panel's background, between the displayed minimum and maximum.
    m_model->PaintGridX(dots, m_model->DispMinX(), m_model->DispMaxX());
    m_model->PaintGridY(dots, m_model->DispMinY(), m_model->DispMaxY());
}

void TMMCustomMarkerPanel::paintEvent(QPaintEvent*) {
    // The model's drawing depends on its bounds, so they are brought in step before composing.
    syncBounds();
    // ComposeFrame is virtual; the envelope supplies its own picture here.
    QImage frame = ComposeFrame();
    PaintMarks(frame);
    QPainter(this).drawImage(0, 0, frame);
}

QImage TMMCustomMarkerPanel::ComposeFrame() {
    QImage frame(size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    if (OnPaint)
        OnPaint(this, painter);
    else
        Paint(painter);
    return frame;
}

void TMMCustomMarkerPanel::PaintMarks(QImage& Frame) {
    // fillRects writes 32-bit pixels directly, so any other format is converted first.
    if (Frame.format() != QImage::Format_RGB32)
        Frame = Frame.convertToFormat(QImage::Format_RGB32);
    for (const TMarkDrawing& mark : m_model->DrawMarks()) {
        // The mark's shape is drawn in its colour, solid or XOR. Its glyph then goes over it in
        // solid black.
        fillRects(Frame, mark.Shape, ColorToRGB(mark.Color), mark.Xor);
        fillRects(Frame, mark.Glyph, clBlack, false);
    }
}

void TMMCustomMarkerPanel::BevelChanged() {
    // The model's extent changes before the base realigns the children and repaints.
    m_model->SetBevelExtent(GetBevelExtent());
    TMMPanel::BevelChanged();
}

void TMMCustomMarkerPanel::resizeEvent(QResizeEvent* event) {
    TMMPanel::resizeEvent(event);
    // The model's bounds follow each resize, after the base has handled it.
    syncBounds();
}

void TMMCustomMarkerPanel::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!buttonOf(*event, button))
        return;
    syncBounds();
    const QPoint p = event->position().toPoint();
    m_model->ButtonDown(button, ShiftStateOf(*event), p.x(), p.y());
}

void TMMCustomMarkerPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!buttonOf(*event, button))
        return;
    syncBounds();
    const QPoint p = event->position().toPoint();
    // A double click reaches the model as a press with ssDouble added.
    m_model->ButtonDown(button, TShiftState(ShiftStateOf(*event) | ssDouble), p.x(), p.y());
}

void TMMCustomMarkerPanel::mouseMoveEvent(QMouseEvent* event) {
    syncBounds();
    const QPoint p = event->position().toPoint();
    // Because of mouse tracking, moves arrive with no button held as well, so cursor and hint can
    // follow.
    m_model->ButtonMove(ShiftStateOf(*event), p.x(), p.y());
}

void TMMCustomMarkerPanel::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!buttonOf(*event, button))
        return;
    syncBounds();
    const QPoint p = event->position().toPoint();
    m_model->ButtonUp(button, ShiftStateOf(*event), p.x(), p.y());
}


void TMMCustomMarkerPanel::Invalidate() {
    update();
}

void TMMCustomMarkerPanel::RepaintNow() {
    repaint();
}

void TMMCustomMarkerPanel::MarksMoved() {
    update();
}

void TMMCustomMarkerPanel::CursorChanged(int32_t Cursor) {
    // crDefault hands the cursor back to what the parent shows.
    if (Cursor == crDefault)
        unsetCursor();
    else
        setCursor(MMCursor(Cursor));
}

void TMMCustomMarkerPanel::HintChanged(const std::string& Hint, bool ShowHint) {
    // An empty tooltip removes the hint.
    setToolTip(ShowHint ? QString::fromStdString(Hint) : QString());
}

void TMMCustomMarkerPanel::CancelHint() {
    QToolTip::hideText();
}

void TMMCustomMarkerPanel::MovePointerX(int32_t X) {
    // The pointer keeps its current height and moves to column X of the panel.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    PointerService().MoveTo(mapToGlobal(QPoint(X, pointer.y())));
}

} // namespace engine
