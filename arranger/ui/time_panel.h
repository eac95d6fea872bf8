#pragma once
// TTimePanel: the time ruler's window over TTimePanelModel: ticks and time
// labels in the panels' default font (whose metrics decide the label
// step), the marks, and while a right-button zoom lasts its span inverted
// in the zoom colour. Main thread only.

#include "arranger/time_panel_model.h"
#include "arranger/ui/base_panel.h"

namespace arranger {

class TTimePanel : public TBasePanel {
public:
    explicit TTimePanel(QWidget* Parent = nullptr);

    TTimePanelModel& Ruler() { return static_cast<TTimePanelModel&>(Model()); }
    const TTimePanelModel& Ruler() const { return static_cast<const TTimePanelModel&>(Model()); }

protected:
    void PaintContent(QPainter& Painter) override;
    void changeEvent(QEvent* event) override;

private:
    void paintZoomSpan(QPainter& Painter);
    void useFont();
};

} // namespace arranger
