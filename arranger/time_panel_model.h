#pragma once
// TTimePanelModel: the time ruler above the lanes. Its labels follow the
// zoom: the label step is the largest step of a fixed table whose labels
// still fit the ruler, measured with the ruler's font (the window supplies
// the text width), and the grid width the lanes draw is that step divided
// by GridSteps. A drag with the right button zooms: the span under the drag
// is marked while it lasts and OnZoomEnd reports its start and end times
// (in the order start, end, not sorted); the arranger sets the new range.
// Main thread only.

#include "arranger/base_panel_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace arranger {

class TTimePanelModel : public TBasePanelModel {
public:
    using TZoomChangeEvent = std::function<void(TBasePanelModel& Sender, int32_t Min, int32_t Max)>;
    /// Width in pixels of a text in the ruler's font.
    using TTextWidthFunction = std::function<int32_t(std::string_view Text)>;

    /// Label steps (ms) in the seconds mode and in the minutes:seconds mode.
    static const std::vector<int32_t>& SecondsSteps();
    static const std::vector<int32_t>& MinutesSteps();

    TTimePanelModel();

    TNotifyEvent OnGridChanged;
    TZoomChangeEvent OnZooming;
    TZoomChangeEvent OnZoomEnd;

    /// Without one, CalcGridWidth does nothing (the ruler has no font yet).
    void SetTextWidthFunction(TTextWidthFunction Function);

    bool Secmode() const { return m_secmode; }
    void SetSecmode(bool Value);
    bool MilliSec() const { return m_milliSec; }
    void SetMilliSec(bool Value);
    /// Grid lines per label, 1..10 (2).
    int32_t GridSteps() const { return m_gridSteps; }
    void SetGridSteps(int32_t Value);
    TColor ZoomColor() const { return m_zoomColor; }
    void SetZoomColor(TColor Value);

    /// The ruler sets its grid width itself (CalcGridWidth): this does
    /// nothing.
    void SetGridWidth(float G) override;

    /// Label step = the largest table step whose labels fit the width
    /// inside the bevel; grid width = step / GridSteps. Fires OnGridChanged
    /// when the grid width changed.
    void CalcGridWidth();
    /// The label step CalcGridWidth chose last (0 before it ran).
    int32_t LabelStep() const { return m_labelStep; }
    /// The text of a label.
    std::string LabelText(int32_t Time) const;
    /// Width of a label with its margin: the text width of DispMax's label
    /// times 6 div 5.
    int32_t LabelWidth() const;

    struct TLabelTick {
        int32_t X;    ///< column of the tick; the label is centred on it
        int32_t Time; ///< ms
    };
    /// The labelled ticks of the shown range, left to right.
    std::vector<TLabelTick> LabelTicks() const;

    // Zooming with the right button.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void CancelMode(int32_t X, int32_t Y) override;
    bool Zooming() const { return m_zooming; }
    /// The marked columns while zooming (inclusive, From <= To).
    void ZoomSpan(int32_t& From, int32_t& To) const;

protected:
    void RangeChanged() override;
    void Resized() override;

private:
    int32_t zoomColumn(int32_t X) const;

    TTextWidthFunction m_textWidth;
    bool m_secmode = false;
    bool m_milliSec = false;
    int32_t m_gridSteps = 2;
    TColor m_zoomColor = 65535;
    int32_t m_labelStep = 0;
    bool m_zooming = false;
    int32_t m_zoomStartX = 0;
    int32_t m_zoomEdgeX = 0;
};

} // namespace arranger
