#pragma once
// TBasePanel: the window of a time-line strip (TBasePanelModel,
// arranger/base_panel_model.h). It forwards its size and mouse events to
// the model, paints the strip's content (PaintContent: by default the
// bevelled background and the dotted grid) and then the marks over it:
// the list markers, the locator, markers A and B and the help locator,
// opaque or by exclusive-or with the destination, with or without grips.
// Losing the window's activation or the focus ends a drag.
//
// TMediaPanel is the same window over a lane model (TMediaPanelModel);
// lanes derive from it and paint their canvas in PaintContent.
// Main thread only.

#include "arranger/base_panel_model.h"
#include "arranger/media_panel_model.h"
#include "engine/ui/mm_controls.h"

#include <QWidget>
#include <memory>

class QMouseEvent;

namespace arranger {

class TBasePanel : public engine::TMMPanel, public TPanelView {
public:
    /// The panel owns its model.
    explicit TBasePanel(std::unique_ptr<TBasePanelModel> Model, QWidget* Parent = nullptr);
    ~TBasePanel() override;

    TBasePanelModel& Model() { return *m_model; }
    const TBasePanelModel& Model() const { return *m_model; }

    // TPanelView
    void Invalidate() override;
    void MarkMoved(TMark Mark, int32_t FromColumn, int32_t ToColumn) override;
    void CursorChanged(int32_t Cursor) override;

    /// The model's button of a Qt mouse event; false for buttons the
    /// panels do not know (back, forward, ...).
    static bool ButtonOf(const QMouseEvent& Event, TMouseButton& Button);
    /// The shift state (engine::ShiftStateOf), with ssDouble for the second
    /// press of a double click.
    static TShiftState ShiftOf(const QMouseEvent& Event, bool DoubleClick = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void BevelChanged() override;

    /// What lies under the marks. The default: the panel's background and
    /// bevel, then the grid.
    virtual void PaintContent(QPainter& Painter);
    /// The grid lines of the shown range.
    void PaintGrid(QPainter& Painter);
    /// Every third pixel of column X from Y1 while below Y2.
    virtual void DrawVertDots(QPainter& Painter, int32_t X, int32_t Y1, int32_t Y2,
                              engine::TColor Color);
    /// Every third pixel of row Y from X1 while left of X2.
    virtual void DrawHorzDots(QPainter& Painter, int32_t X1, int32_t X2, int32_t Y,
                              engine::TColor Color);
    /// The marks over the content, each drawn fresh.
    void DrawMarks(QPainter& Painter);

private:
    void drawMark(QPainter& Painter, TMark Mark, int32_t X);
    void drawListMarkers(QPainter& Painter);
    /// Pixels either side of a mark's column that its drawing covers.
    int32_t markReach() const;

    std::unique_ptr<TBasePanelModel> m_model;
};

class TMediaPanel : public TBasePanel {
public:
    explicit TMediaPanel(std::unique_ptr<TMediaPanelModel> Model, QWidget* Parent = nullptr);

    TMediaPanelModel& Media() { return static_cast<TMediaPanelModel&>(Model()); }
    const TMediaPanelModel& Media() const {
        return static_cast<const TMediaPanelModel&>(Model());
    }
};

} // namespace arranger
