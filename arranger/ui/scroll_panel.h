#pragma once
// TScrollPanel: the scroll bar window over TScrollPanelModel: a bevelled
// bar with a two-pixel border, the slider as a raised (pressed: sunken)
// block with its span as a time text when ShowTime is on, and the locator
// line by exclusive-or across the bar. Main thread only.

#include "arranger/scroll_panel_model.h"
#include "engine/ui/mm_controls.h"

namespace arranger {

class TScrollPanel : public engine::TMMPanel, public TScrollPanelView {
public:
    explicit TScrollPanel(QWidget* Parent = nullptr);
    ~TScrollPanel() override;

    TScrollPanelModel& Model() { return m_model; }
    const TScrollPanelModel& Model() const { return m_model; }

    // TScrollPanelView
    void Invalidate() override;
    void LocatorMoved(int32_t FromPixel, int32_t ToPixel) override;
    void SizingCursor(bool On) override;

protected:
    void Paint(QPainter& Painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void BevelChanged() override;

private:
    bool horizontal() const { return m_model.Kind() == TScrollPanelKind::spHorizontal; }
    /// A span along the bar and across it as a rectangle.
    QRect barRect(int32_t AlongFrom, int32_t AlongTo, int32_t AcrossFrom, int32_t AcrossTo) const;
    void updateSize();

    TScrollPanelModel m_model;
};

} // namespace arranger
