#pragma once
// TAuxPanel: the window of an aux lane (arranger/aux_panel_model.h). Each
// cue is a box 50 columns wide from its time in the 8-bit canvas: the relay
// symbol (on or off), the letters of its relay channels (or "..." when
// they do not fit), its group line, its title and its outline. Whatever span
// changed, the lane redraws its whole shown range, because a box's span
// follows the zoom. Main thread only.

#include "arranger/aux_panel_model.h"
#include "arranger/ui/lane_panel.h"

#include <QImage>

namespace arranger {

class TAuxPanel : public TLanePanel {
public:
    explicit TAuxPanel(QWidget* Parent = nullptr);

    TAuxPanelModel& Aux() { return static_cast<TAuxPanelModel&>(Lane()); }
    const TAuxPanelModel& Aux() const { return static_cast<const TAuxPanelModel&>(Lane()); }

    /// Redraws the whole shown range.
    void RedrawRange(int32_t From, int32_t To) override;

    /// The 24 x 20 symbols of a relay On and a relay Off cue; their
    /// background is the transparent colour 12632256.
    static const QImage& AuxOnSymbol();
    static const QImage& AuxOffSymbol();
    static constexpr engine::TColor SymbolTransparent = 12632256;

protected:
    void DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) override;

private:
    void drawCue(engine::TMMCanvasPainter& Painter, int32_t Index);
};

} // namespace arranger
