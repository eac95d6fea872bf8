#pragma once
// TLanePanelModel: what the audio, slide and aux lanes have in common beyond
// the shared selection logic (arranger/element_lane_model.h): the lane's
// title and colour, the events it reports to the arranger, and the one way a
// change reaches the screen. Every change of an element's span (a move, a
// selection, a new or deleted element) ends in RedrawRange(From, To), which
// tells the lane's window (TLaneView) to redraw those times into its canvas
// and fires OnSpanChanged for anyone else who follows the lane.
//
// Main thread only; the audio lane adds what the mixer reads from its thread
// (arranger/audio_panel_model.h).

#include "arranger/element_lane_model.h"
#include "engine/mm_color.h"

#include <cstdint>
#include <functional>
#include <string>

namespace arranger {

/// What a lane model asks of its window beyond TPanelView. The defaults do
/// nothing, so a lane runs without a window.
class TLaneView {
public:
    virtual ~TLaneView() = default;
    /// Redraw the times From..To (ms) into the lane's canvas and show them.
    virtual void RedrawRange(int32_t From, int32_t To) {}
    /// A single selected element was dragged out of the lane: begin a drag
    /// and drop of it (the arranger moves it onto another lane).
    virtual void BeginDragDrop() {}
    /// The right button asks for the lane's popup menu at (X, Y).
    virtual void ShowPopup(int32_t X, int32_t Y) {}
};

/// The background of every lane.
inline constexpr engine::TColor LaneColor = 8421504;

class TLanePanelModel : public TElementLaneModel {
public:
    /// A time under the mouse: the dragged edge, or -1 when none.
    using TTimeInfoEvent = std::function<void(TMediaPanelModel& Sender, int32_t Time)>;
    /// The lane redrew From..To (ms): an element's span changed there.
    using TSpanEvent = std::function<void(TMediaPanelModel& Sender, int32_t From, int32_t To)>;

    /// A mouse edit of the lane's elements ended (the arranger rebuilds its
    /// lists and marks the project modified).
    TLaneNotifyEvent OnFinalChange;
    TTimeInfoEvent OnTimeInfo;
    TSpanEvent OnSpanChanged;
    /// A drag and drop of the active element begins (the arranger copies
    /// the element into its drag template).
    TLaneNotifyEvent OnStartDrag;
    /// A double click on the lane (the arranger opens an element's editor).
    TLaneNotifyEvent OnDblClick;

    /// The window that draws the lane (not owned; none: nothing is drawn).
    void SetLaneView(TLaneView* View) { m_laneView = View; }
    TLaneView* LaneView() const { return m_laneView; }

    /// The lane title (UTF-8), drawn centred behind the elements when
    /// DrawTitle is set.
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& Value);
    bool DrawTitle() const { return m_drawTitle; }
    void SetDrawTitle(bool Value);
    /// The lane's background (8421504).
    engine::TColor Color() const { return m_color; }
    void SetColor(engine::TColor Value);

    /// The grid and the shown range: a change redraws the shown range.
    void SetGridWidth(float G) override;
    void SetDrawGrid(bool Value) override;
    void SetDisplayRange(int32_t Min, int32_t Max) override;

    /// Redraws the lane between two times (ms): the window draws them into
    /// its canvas and shows them, then OnSpanChanged fires.
    void RedrawRange(int32_t From, int32_t To) override;
    /// RedrawRange over the shown range.
    void RedrawShownRange() { RedrawRange(DispMin(), DispMax()); }

protected:
    /// Sets the title without a redraw (Clear redraws once at its end).
    void StoreTitle(std::string Value) { m_title = std::move(Value); }
    /// Stores a lane property and redraws the shown range when it changed.
    template <class T> void storeAndRedraw(T& Field, const T& Value) {
        if (Field == Value)
            return;
        Field = Value;
        RedrawShownRange();
    }

private:
    TLaneView* m_laneView = nullptr;
    std::string m_title;
    bool m_drawTitle = false;
    engine::TColor m_color = LaneColor;
};

} // namespace arranger
