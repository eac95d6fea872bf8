#pragma once
// The marker panels' dotted grid lines drawn on a DIB canvas that is being
// drawn (every third pixel), for the panels that compose their picture in
// a canvas: the envelope and the cutter's waveform views.

#include "engine/mm_dib_canvas.h"
#include "engine/mm_marker_panel_model.h"

namespace engine {

class TDIBGridDots : public TMMGridCanvas {
public:
    explicit TDIBGridDots(TMMDIBCanvas& Canvas) : m_canvas(Canvas) {}
    void DrawVertDots(int32_t X, int32_t Y1, int32_t Y2, TColor Color) override {
        m_canvas.SetDrawColorRGB(Color);
        m_canvas.DIBVertDotLine(X, Y1, Y2, 2);
    }
    void DrawHorzDots(int32_t X1, int32_t X2, int32_t Y, TColor Color) override {
        m_canvas.SetDrawColorRGB(Color);
        m_canvas.DIBHorzDotLine(X1, X2, Y, 2);
    }

private:
    TMMDIBCanvas& m_canvas;
};

} // namespace engine
