#pragma once
// TCutterTimeRulerModel: the cutter's time rulers without a window. A
// marker panel over samples of the wave (the marks move as on the other
// panels) that labels its span with times: the wave's sample rate is its
// time base. The label step is the largest step of the arranger's tables
// whose labels still fit (the window measures the text), and the grid
// width, in samples, is that step divided by GridSteps; the cutter hands
// it to its views. A drag with the right button zooms. Main thread only.

#include "engine/mm_marker_panel_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cutter {

class TCutterTimeRulerModel : public engine::TMMMarkerPanelModel {
public:
    using TTextWidthFunction = std::function<int32_t(std::string_view Text)>;
    using TZoomEvent = std::function<void(engine::TObject* Sender, int32_t Start, int32_t End)>;

    TCutterTimeRulerModel();

    /// Samples per second of the values (the wave's rate).
    int32_t TimeBase() const { return m_rate; }
    void SetTimeBase(int32_t SamplesPerSecond);
    /// Without one, the grid is not computed (the ruler has no font yet).
    void SetTextWidthFunction(TTextWidthFunction Function);
    /// Grid lines per label, 1..10 (2).
    int32_t GridSteps() const { return m_gridSteps; }
    void SetGridSteps(int32_t Value);
    engine::TColor ZoomColor() const { return m_zoomColor; }
    void SetZoomColor(engine::TColor Value) { setLook(m_zoomColor, Value); }

    void SetBounds(int32_t Width, int32_t Height) override;
    void SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY) override;
    void CalcGridWidth();
    /// The label step of the last CalcGridWidth, in milliseconds.
    int32_t LabelStep() const { return m_labelStepMs; }
    std::string LabelText(int32_t Ms) const;

    struct TLabelTick {
        int32_t X;  ///< column of the tick
        int32_t Ms; ///< the time it shows
    };
    std::vector<TLabelTick> LabelTicks() const;

    bool Zooming() const { return m_zooming; }
    /// The marked columns while zooming (From <= To).
    void ZoomSpan(int32_t& From, int32_t& To) const;

    engine::TNotifyEvent OnGridChanged;
    TZoomEvent OnZooming;
    TZoomEvent OnZoomEnd;

protected:
    void MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(engine::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    int64_t msOf(int64_t Samples) const;
    double samplesOf(double Ms) const;
    int32_t zoomColumn(int32_t X) const;

    int32_t m_rate = 44100;
    TTextWidthFunction m_textWidth;
    int32_t m_gridSteps = 2;
    engine::TColor m_zoomColor = 12632256;
    int32_t m_labelStepMs = 0;
    bool m_zooming = false;
    int32_t m_zoomStartX = 0;
    int32_t m_zoomEdgeX = 0;
};

} // namespace cutter
