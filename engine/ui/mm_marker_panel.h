#pragma once
// TMMCustomMarkerPanel: the window of a marker panel. It forwards the mouse
// to its model (engine/mm_marker_panel_model.h), which holds every rule, and
// paints the panel, the grids and the marks the model describes: marks by
// exclusive-or over the picture, or opaque with DrawSolid. TMMMarkerPanel is
// the same panel for direct use (the cutter's locator strip). Main thread.

#include "engine/mm_marker_panel_model.h"
#include "engine/ui/mm_controls.h"

#include <QImage>
#include <memory>

class QMouseEvent;

namespace engine {

class TMMCustomMarkerPanel : public TMMPanel, protected TMMMarkerPanelView {
public:
    explicit TMMCustomMarkerPanel(QWidget* Parent = nullptr);
    ~TMMCustomMarkerPanel() override;

    /// Ranges, marks, events and properties of the panel. The model knows
    /// the panel's present size also while the window is hidden (a hidden
    /// widget gets its resize event only when it is shown).
    TMMMarkerPanelModel& Model() {
        syncBounds();
        return *m_model;
    }
    const TMMMarkerPanelModel& Model() const { return *m_model; }

protected:
    /// For descendants with a model of their own.
    TMMCustomMarkerPanel(std::unique_ptr<TMMMarkerPanelModel> Model, QWidget* Parent);

    /// The picture is composed in a frame, the marks go over it, and the
    /// frame reaches the screen in one block.
    void paintEvent(QPaintEvent* event) override;
    /// The panel's picture without the marks; the default paints the panel
    /// (or its OnPaint hook) into a 32-bit frame.
    virtual QImage ComposeFrame();
    /// The panel (bevel, colour, caption) and the grids.
    void Paint(QPainter& Painter) override;
    /// Draws the model's marks into Frame: by exclusive-or, or opaque.
    void PaintMarks(QImage& Frame);
    void BevelChanged() override;

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // TMMMarkerPanelView
    void Invalidate() override;
    void RepaintNow() override;
    void MarksMoved() override;
    void CursorChanged(int32_t Cursor) override;
    void HintChanged(const std::string& Hint, bool ShowHint) override;
    void CancelHint() override;
    void MovePointerX(int32_t X) override;

private:
    void syncBounds();

    std::unique_ptr<TMMMarkerPanelModel> m_model;
};

/// The marker panel as the cutter's locator strip uses it.
class TMMMarkerPanel : public TMMCustomMarkerPanel {
public:
    using TMMCustomMarkerPanel::TMMCustomMarkerPanel;
};

/// The modifier state of a mouse event.
TShiftState ShiftStateOf(const QMouseEvent& Event);
/// Shift, Ctrl and Alt of a key or mouse event's modifiers.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Keys);

} // namespace engine
