#pragma once
// TLanePanel: the window every lane shares. It owns the lane's model
// (arranger/lane_panel_model.h) and its drawing canvas, forwards the mouse,
// and answers the model's TLaneView: a changed span is redrawn into the
// canvas at once (background, title, grid, then the lane's elements, which
// the audio, slide and aux lanes draw) and the columns are shown; a drag and
// drop begins through the drag manager; the popup menu opens through the
// popup service. A paint only copies the canvas (a white right edge and a
// grey bottom edge over it) and draws the marks, so nothing a paint does
// can fail.
//
// A lane draws only while it is visible: not hidden, with a parent, and
// overlapping the parent's height. One that was not visible at its last
// redraw redraws when it is shown or moved. Main thread only.

#include "arranger/lane_panel_model.h"
#include "arranger/ui/base_panel.h"
#include "engine/mm_dib_canvas.h"

#include <initializer_list>
#include <memory>

class QMenu;

namespace engine {
class TMMCanvasPainter;
}

namespace arranger {

// The lanes' colours (colour references) and their handles' size.
inline constexpr engine::TColor LaneGrey = 8421504;
inline constexpr engine::TColor LaneSilver = 12632256;
inline constexpr engine::TColor LaneRed = 255;
inline constexpr int32_t HandleSize = 10;

class TLanePanel : public TMediaPanel, public TLaneView {
public:
    /// The lane owns its model; its canvas has BitsPerPixel (8 or 24).
    TLanePanel(std::unique_ptr<TLanePanelModel> Model, int32_t BitsPerPixel,
               QWidget* Parent = nullptr);
    ~TLanePanel() override;

    TLanePanelModel& Lane() { return static_cast<TLanePanelModel&>(Model()); }
    const TLanePanelModel& Lane() const { return static_cast<const TLanePanelModel&>(Model()); }
    engine::TMMDIBCanvas& Canvas() { return m_canvas; }
    const engine::TMMDIBCanvas& Canvas() const { return m_canvas; }

    /// The lane's popup menu (not owned); it opens with its "Tag" property
    /// set to the lane's Tag.
    void SetPopupMenu(QMenu* Menu) { m_popup = Menu; }
    QMenu* PopupMenu() const { return m_popup; }

    // TLaneView
    void RedrawRange(int32_t From, int32_t To) override;
    void BeginDragDrop() override;
    void ShowPopup(int32_t X, int32_t Y) override;
    // TPanelView: the engine's cursors and the no-drop shape as well.
    void CursorChanged(int32_t Cursor) override;

    /// Whether the lane was visible at its last redraw.
    bool VisibleAtLastRedraw() const { return m_visibleAtLastRedraw; }

protected:
    void PaintContent(QPainter& Painter) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

    /// Draws the elements of From..To into the canvas (called between its
    /// BeginDrawing and EndDrawing, the clip on the redrawn columns).
    virtual void DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) = 0;
    /// The canvas was resized to Width x Height (before the redraw).
    virtual void CanvasResized(int32_t Width, int32_t Height) {}

    /// The lane's visibility as drawing sees it.
    bool LaneVisible() const;
    /// The column of a time (held to the canvas's reach).
    int32_t X(int32_t T) const { return Model().TimeToX(T); }
    /// A raised or sunken 3-D edge (light top and left when raised).
    void DrawEdge(engine::TMMCanvasPainter& Painter, engine::TRect Rect, engine::TColor Light,
                  engine::TColor Dark);
    /// A rectangle outline of one pixel.
    void FrameRect(const engine::TRect& Rect, engine::TColor Color);
    /// A handle box in the button face with a raised (or pressed) edge.
    void DrawHandle(const engine::TRect& Box, bool Pressed);
    /// Whether element Index's handle is drawn pressed: it is the active
    /// element and the drag under way is one of Kinds.
    bool HandlePressed(int32_t Index, std::initializer_list<uint8_t> Kinds) const;

private:
    void drawBackground(engine::TMMCanvasPainter& Painter, int32_t X1, int32_t X2);
    void resizeCanvas();

    engine::TMMDIBCanvas m_canvas;
    QMenu* m_popup = nullptr;
    bool m_visibleAtLastRedraw = false;
};

} // namespace arranger
