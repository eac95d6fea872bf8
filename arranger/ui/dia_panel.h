#pragma once
// TDiaPanel: the window of a slide lane (arranger/dia_panel_model.h). It
// draws each cue into its 24-bit canvas: the body, wait marks, the
// brightness ramps of its fades along their curves (or hatching), the bar
// of a slide that is not in place in time, snap marks, fade lines, handles,
// the fade times, the slide's thumbnail from the thumbnail cache with its
// title and place, and the outline. The later cue of a dissolve draws the
// dissolve. Drawing a cue clears its changed mark. Main thread only.

#include "arranger/dia_panel_model.h"
#include "arranger/ui/lane_panel.h"

namespace arranger {

class TDiaPanel : public TLanePanel {
public:
    explicit TDiaPanel(QWidget* Parent = nullptr);

    TDiaPanelModel& Slides() { return static_cast<TDiaPanelModel&>(Lane()); }
    const TDiaPanelModel& Slides() const { return static_cast<const TDiaPanelModel&>(Lane()); }

    /// Nothing for a range outside the shown one.
    void RedrawRange(int32_t From, int32_t To) override;

protected:
    void DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) override;

private:
    struct TCueLook;
    void drawCue(engine::TMMCanvasPainter& Painter, int32_t Index);
    void drawFadeIn(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C);
    void drawFadeOut(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C);
    void drawMarks(int32_t Index, const TEdgeColumns& C, const TCueLook& Look);
    void drawHandles(int32_t Index, const TEdgeColumns& C);
    void drawTimes(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C);
    void drawSlide(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C);
    /// The row of a brightness (0 at the bottom, 1000 at the top).
    int32_t BrightnessY(int32_t Level) const;
};

} // namespace arranger
