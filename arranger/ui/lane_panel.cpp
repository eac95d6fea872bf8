/*
 * Draws a lane into an off-screen canvas and copies that canvas onto the widget when it is
 * painted. The panel gives itself to the lane model through SetLaneView and takes itself back in
 * the destructor. RedrawRange redraws only the columns of a time range (background, title, grid,
 * then elements) and asks Qt to repaint only that strip. Redraws of a lane lying outside its
 * parent are skipped; m_visibleAtLastRedraw records this, so the next move or show redraws the
 * shown range.
 */
#include "arranger/ui/lane_panel.h"

#include "engine/mm_cursor_ids.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/dib_canvas_image.h"
#include "engine/ui/drag_manager.h"
#include "engine/ui/mm_cursors.h"
#include "engine/ui/popup_service.h"
#include "engine/ui/qt_color.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace arranger {

using engine::TRect;

TLanePanel::TLanePanel(std::unique_ptr<TLanePanelModel> Model, int32_t BitsPerPixel,
                       QWidget* Parent)
    : TMediaPanel(std::move(Model), Parent) {
    m_canvas.SetBitsPerPixel(BitsPerPixel);
    Lane().SetLaneView(this);
    setFocusPolicy(Qt::NoFocus);
    resizeCanvas();
}

TLanePanel::~TLanePanel() {
    Lane().SetLaneView(nullptr);
}

bool TLanePanel::LaneVisible() const {
    const QWidget* parent = parentWidget();
    if (!parent || isHidden())
        return false;
    // The lane counts as visible only when its vertical span overlaps the parent's. For example,
    // in a 300-pixel parent, a 40-pixel lane at y -40 ends at 0 and is not visible.
    return y() + height() > 0 && y() < parent->height();
}

void TLanePanel::resizeCanvas() {
    // The canvas is never given a zero size, even while the widget is still unsized.
    const int32_t w = std::max(width(), 1);
    const int32_t h = std::max(height(), 1);
    m_canvas.SetSize(w, h);
    CanvasResized(w, h);
}

void TLanePanel::resizeEvent(QResizeEvent* Event) {
    TMediaPanel::resizeEvent(Event);
    resizeCanvas();
    // After a resize, the whole shown range is drawn onto the resized canvas.
    Lane().RedrawShownRange();
}

void TLanePanel::moveEvent(QMoveEvent* Event) {
    TMediaPanel::moveEvent(Event);
    // A redraw is needed only when the last one was skipped, for example for a lane moved into
    // view from outside its parent.
    if (!m_visibleAtLastRedraw)
        Lane().RedrawShownRange();
}

void TLanePanel::showEvent(QShowEvent* Event) {
    TMediaPanel::showEvent(Event);
    if (!m_visibleAtLastRedraw)
        Lane().RedrawShownRange();
}

void TLanePanel::RedrawRange(int32_t From, int32_t To) {
    m_visibleAtLastRedraw = LaneVisible();
    if (!m_visibleAtLastRedraw)
        return;
    if (To < From)
        std::swap(From, To);
    const int32_t w = m_canvas.Width();
    // The range's columns are clamped to the canvas. For example, with width 500, columns -30 and
    // 620 become 0 and 499.
    const int32_t x1 = std::clamp(X(From), 0, w - 1);
    const int32_t x2 = std::clamp(X(To), 0, w - 1);
    {
        engine::TDIBDrawingScope drawing(m_canvas);
        // Drawing is clipped to the strip, and the clip is reset to the whole canvas before the
        // drawing scope ends, so later drawing is not clipped.
        m_canvas.SetClipRect(TRect{x1, 0, x2 + 1, m_canvas.Height()});
        engine::TMMCanvasPainter painter(m_canvas);
        drawBackground(painter, x1, x2);
        DrawElements(painter, From, To);
        m_canvas.SetClipRect(TRect{0, 0, w, m_canvas.Height()});
    }
    update(QRect(x1, 0, x2 - x1 + 1, height()));
}

void TLanePanel::drawBackground(engine::TMMCanvasPainter& Painter, int32_t X1, int32_t X2) {
    const TLanePanelModel& lane = Lane();
    const int32_t h = m_canvas.Height();
    m_canvas.SetDrawColor(lane.Color());
    m_canvas.DIBFillRect(TRect{X1, 0, X2 + 1, h});
    if (lane.DrawTitle() && !lane.Title().empty()) {
        const QString title = QString::fromStdString(lane.Title());
        Painter.SetFont(font());
        const QSize size = Painter.TextExtent(title);
        // The title is drawn only when it fits with room to spare. For example, in a 20-pixel lane
        // a 16-pixel-high title is skipped, since 16 is not below 15.
        if (size.height() < h - 5) {
            Painter.SetTextColor(engine::ColorToRGB(lane.GridColor()));
            Painter.SetTextBackground(std::nullopt);
            // The title is centred on the whole canvas but clipped to the strip, so a partial
            // redraw draws the matching piece of the same centred text.
            Painter.TextRect(TRect{std::max(X1, 1), 1, std::min(X2 + 1, m_canvas.Width() - 1), h - 1},
                             (m_canvas.Width() - size.width()) / 2, (h - size.height()) / 2, title);
        }
    }
    // Grid lines stop the bevel's extent short of the top and bottom, and their columns come from
    // the times at the strip's two edges.
    const int32_t e = GetBevelExtent();
    m_canvas.SetDrawColor(lane.GridColor());
    for (const int32_t x : lane.GridColumns(lane.XToTime(X1), lane.XToTime(X2)))
        m_canvas.DIBVertDotLine(x, e, h - e, 2);
}

void TLanePanel::PaintContent(QPainter& Painter) {
    engine::CopyToDC(Painter, m_canvas, TRect{0, 0, m_canvas.Width(), m_canvas.Height()}, 0, 0);
    // The white right column and the grey bottom row are painted over the canvas on every paint.
    Painter.fillRect(QRect(width() - 1, 0, 1, height()), Qt::white);
    Painter.fillRect(QRect(0, height() - 1, width(), 1), engine::toQColor(LaneGrey));
}

void TLanePanel::BeginDragDrop() {
    engine::TDragManager::Instance().BeginDrag(this, QCursor(Qt::DragMoveCursor));
}

void TLanePanel::ShowPopup(int32_t X, int32_t Y) {
    if (!m_popup)
        return;
    m_popup->setProperty("Tag", Lane().Tag);
    engine::PopupService().Popup(*m_popup, mapToGlobal(QPoint(X, Y)));
}

void TLanePanel::CursorChanged(int32_t Cursor) {
    // The no-drop cursor and the engine's own cursor range are mapped here; any other cursor
    // number goes to the base panel.
    if (Cursor == crNoDropSlot)
        setCursor(Qt::ForbiddenCursor);
    else if (Cursor >= engine::MMCursorFirst && Cursor <= engine::MMCursorLast)
        setCursor(engine::MMCursor(Cursor));
    else
        TMediaPanel::CursorChanged(Cursor);
}

void TLanePanel::DrawEdge(engine::TMMCanvasPainter&, TRect Rect, engine::TColor Light,
                          engine::TColor Dark) {
    m_canvas.Frame3D(Rect, Light, Dark, 1);
}

void TLanePanel::DrawHandle(const TRect& Box, bool Pressed) {
    m_canvas.SetDrawColor(engine::clBtnFace);
    m_canvas.DIBFillRect(Box);
    TRect edge = Box;
    // A pressed handle swaps its light and dark edges so it looks sunken.
    m_canvas.Frame3D(edge, Pressed ? LaneGrey : engine::clWhite, Pressed ? engine::clWhite : LaneGrey, 1);
}

bool TLanePanel::HandlePressed(int32_t Index, std::initializer_list<uint8_t> Kinds) const {
    // A handle shows as pressed only when Index is the active element and the current drag kind is
    // one of Kinds.
    return Lane().GetActiveIndex() == Index &&
           std::find(Kinds.begin(), Kinds.end(), Lane().ElementDragKind()) != Kinds.end();
}

void TLanePanel::FrameRect(const TRect& Rect, engine::TColor Color) {
    m_canvas.SetDrawColor(Color);
    m_canvas.DIBFrameRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

} // namespace arranger
