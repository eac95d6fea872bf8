#pragma once
// TLanePanelModel: what the audio, slide and aux lanes have in common beyond
// the shared selection logic (arranger/element_lane_model.h): the lane's
// title and colour, the events it reports to the arranger, and the one way a
// change reaches the screen. Every change of an element's span (a move, a
// selection, a new or deleted element) ends in RedrawRange(From, To), which
// tells the lane's window (TLaneView) to redraw those times into its canvas
// and fires OnSpanChanged for anyone else who follows the lane.
//
// The mouse: a lane takes the presses that hit one of its elements and
// leaves the rest (the locator and marker grips, the empty lane) to the
// time-line panel below it. A press selects the element (with Ctrl it
// toggles; a press on a selected element selects it alone only at the
// release, so a selection can be dragged) and, with the left button,
// starts the drag of the hit zone under it: one element's edges with that
// element's own limits, or, when more than one element is selected on all
// lanes, the whole selection with the limits gathered over every lane
// (OnPolyMoveQuery). A single element dragged more than a third of the
// lane's height out of it becomes a drag and drop onto another lane. The
// lanes say what their zones, steps and edges are; the flow is here.
//
// Main thread only; the audio lane adds what the mixer reads from its thread
// (arranger/audio_panel_model.h).

#include "arranger/element_lane_model.h"
#include "engine/mm_color.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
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
/// The pointer that says "not here" (a sample whose cuts forbid editing).
inline constexpr int32_t crNoDropSlot = -13;

/// Value held between two bounds given in either order (the drags' limits
/// are formed wide and may come in either order).
int32_t ClampBetween(int64_t Value, int64_t Bound1, int64_t Bound2);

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

    // --- Mouse ------------------------------------------------------------

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    /// Ends an element drag as a release at the pointer (the grab or the
    /// focus was lost), else the panel's drag.
    void CancelMode(int32_t X, int32_t Y) override;
    /// The grid; then, while an element of this lane is dragged and the
    /// setting SnapToMarker is on, the locator, marker A, marker B or the
    /// nearest list marker within SnapRange pixels; while none is dragged
    /// and SnapToEvent is on, the edges of the elements near X.
    bool SnapTime(int32_t X, int32_t& T) override;

    /// The column of the last press the lane was given (a double click's
    /// editor opens for the element there).
    int32_t PressX() const { return m_pressX; }

    /// The element drag under way (the lane's kind numbers; 0: none).
    uint8_t ElementDragKind() const { return m_dragKind; }
    /// A press on a selected element waits for the release to select it alone.
    bool ClickedOnSelected() const { return m_clickedOnSelected; }
    /// Where the drag stands (ms) and how much farther it may go either way.
    int32_t DragOrigin() const { return m_origin; }
    int32_t LeftLimit() const { return m_leftLimit; }
    int32_t RightLimit() const { return m_rightLimit; }

protected:
    // What each lane says about its elements for the mouse.

    /// The drag kind a left press at (X, Y) on element Index starts, after
    /// the lane's own remapping (0: none, e.g. a frozen element).
    virtual uint8_t PressKind(int32_t Index, int32_t X, int32_t Y) const = 0;
    /// Whether Kind becomes the selection move when more than one element
    /// is selected on all lanes.
    virtual bool MovesWithSelection(uint8_t Kind) const = 0;
    /// The kind that moves the whole selection (9 on the audio and slide
    /// lanes, 2 on the aux lane).
    virtual uint8_t SelectionMoveKind() const = 0;
    /// One step of the element drag: Delta (ms, not yet snapped or
    /// clamped) applied to the active element as the kind says; returns the
    /// delta applied. Redraws what changed.
    virtual int32_t ApplyDrag(int32_t Delta) = 0;
    /// The time the help locator shows during the drag.
    virtual int32_t DraggedEdgeTime() const = 0;
    /// The time info of the drag kind (-1: none).
    virtual int32_t TimeInfoTime() const = 0;
    /// After the drag ended (the closing move is done): the lane's own
    /// finishing (rebuild, changed marks, a redraw of the active element).
    virtual void DragFinished() {}
    /// An element of this lane is being dragged (the snaps to marks apply
    /// then, the snaps to elements otherwise).
    virtual bool LaneDragging() const { return m_dragKind != 0; }
    /// Whether event snapping takes element ends too (the audio and slide
    /// lanes) or only starts (the aux lane).
    virtual bool SnapsToEnds() const { return true; }

    /// Fires OnTimeInfo with Time.
    void TimeInfo(int32_t Time);
    /// The delta held between the drag's two limits (given in either order).
    int32_t clampToLimits(int64_t Delta) const;
    /// Delta snapped on the first of the edges whose moved pixel snaps;
    /// unchanged when none does.
    int32_t snapEdges(int32_t Delta, std::initializer_list<int32_t> Edges);
    /// The mouse handling outside the element drags, for lanes that take
    /// over the mouse in a mode of their own (the audio lane's edit mode).
    void PanelMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
        TElementLaneModel::MouseDown(Button, Shift, X, Y);
    }
    void PanelMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
        TElementLaneModel::MouseMove(Shift, X, Y);
    }
    void PanelMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
        TElementLaneModel::MouseUp(Button, Shift, X, Y);
    }
    /// The element a press hits, when the lane takes it; -1 when the press
    /// was a triple click (both buttons while the panel drags the locator:
    /// the drag ends and OnTriplePlay asks to play) or belongs to the panel
    /// (a grip, an empty place, a panel drag under way), which then has it.
    int32_t LanePress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    /// The lane's popup menu at (X, Y).
    void Popup(int32_t X, int32_t Y);
    /// The help locator off for a drag (UseHelpLocator), and back.
    void HideHelpLocator();
    void RestoreHelpLocator();


    /// Sets the title without a redraw (Clear redraws once at its end).
    void StoreTitle(std::string Value) { m_title = std::move(Value); }
    /// Stores a lane property and redraws the shown range when it changed.
    template <class T> void storeAndRedraw(T& Field, const T& Value) {
        if (Field == Value)
            return;
        Field = Value;
        RedrawShownRange();
    }

    /// OnGlobalSelect (the arranger deselects every lane but this element;
    /// without it this lane does), then the element is selected.
    void selectAlone(int32_t Index);

private:
    bool triplePlayPress(TShiftState Shift, int32_t X, int32_t Y);
    void startElementDrag(int32_t Index, int32_t X, int32_t Y);
    void dragElement(TShiftState Shift, int32_t X, int32_t Y);
    void endElementDrag();
    void beginDragDrop();
    bool snapToMarks(int32_t X, int32_t& T) const;
    bool snapToElements(int32_t X, int32_t& T) const;

    TLaneView* m_laneView = nullptr;
    bool m_pressed = false; ///< the lane took the press (an element was hit)
    TMouseButton m_pressButton = TMouseButton::mbLeft;
    uint8_t m_dragKind = 0;
    bool m_clickedOnSelected = false;
    int32_t m_origin = 0;
    int32_t m_leftLimit = 0;
    int32_t m_rightLimit = 0;
    int32_t m_selectedAtPress = 0; ///< elements selected on all lanes at the press
    int32_t m_pressX = 0;
    bool m_helpLocatorHidden = false;
    bool m_savedUseHelpLocator = true;
    std::string m_title;
    bool m_drawTitle = false;
    engine::TColor m_color = LaneColor;
};

} // namespace arranger
