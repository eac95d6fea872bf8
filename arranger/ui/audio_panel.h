#pragma once
// TAudioPanel: the window of an audio lane (arranger/audio_panel_model.h).
// It draws each sample into its 8-bit canvas: the body, hatched fades, the
// waveform from the sample's overview (engine/wave_display_data.h) scaled
// by the sample's gains, the volume curve with its points, the fade lines,
// the four handles, the lengths and the title, and the outline (red when
// selected). A muted lane or sample is drawn grey.
//
// The overview columns of all audio lanes are read into one shared buffer,
// as wide as the widest lane (at least 2048 columns). An overview that
// cannot be read (its file gone or damaged) closes the sample and is shown
// once per wave file as a message posted to the main loop; the lane draws
// on without the waveform, and nothing leaves a redraw, a paint or a mouse
// handler. Main thread only.

#include "arranger/audio_panel_model.h"
#include "arranger/ui/lane_panel.h"
#include "engine/wave_display_data.h"

#include <span>

namespace arranger {

class TAudioPanel : public TLanePanel {
public:
    explicit TAudioPanel(QWidget* Parent = nullptr);

    TAudioPanelModel& Audio() { return static_cast<TAudioPanelModel&>(Lane()); }
    const TAudioPanelModel& Audio() const { return static_cast<const TAudioPanelModel&>(Lane()); }

    /// Catches what a redraw could raise (see above).
    void RedrawRange(int32_t From, int32_t To) override;

    /// The shared overview buffer's columns.
    static int32_t DisplayBufferColumns();

protected:
    void DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) override;
    void CanvasResized(int32_t Width, int32_t Height) override;

private:
    struct TSampleLook;
    void drawSample(engine::TMMCanvasPainter& Painter, int32_t Index);
    /// The waveform of every segment of the sample's play list in the shown
    /// columns; true when drawn, Direct when read from the wave itself.
    bool drawWaveform(int32_t Index, engine::TColor Color, bool& Direct);
    void drawHandles(int32_t Index, const TEdgeColumns& C);
    void drawTexts(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C,
                   const TSampleLook& Look, bool WaveDrawn, bool Direct);
    /// Reports an overview that could not be read, once per wave file.
    static void reportDisplayError(const std::string& WaveName, const std::string& Text);
};

} // namespace arranger
