#pragma once
// TBasePanelModel: the rules of every horizontal strip of the arranger (the
// lanes, the time ruler, the locator strips, the envelope control) without a
// window. A strip shows the time line from DispMin to DispMax milliseconds
// across its full width, with a dotted time grid, a locator, a help locator,
// markers A and B and the markers of an attached marker list.
//
// The strip turns mouse drags on its marks into events and never moves the
// marks itself: the owner (the arranger window) answers a locator or marker
// event by setting the new value on every strip, which keeps them in step.
// Only the help locator and a released list marker are set by the strip.
//
// The window forwards its size and mouse events (button, shift state, x, y)
// and paints from the state here; TPanelView tells it what to repaint.
// Main thread only.

#include "arranger/panel_input.h"
#include "engine/mm_color.h"
#include "engine/mm_marker_list.h"
#include "engine/mark_hits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace arranger {

using engine::TColor;

enum class TMark : uint8_t { HelpLocator, Locator, MarkerA, MarkerB };

// What a drag on a strip moves: the marker panel's kinds 0..6
// (engine/mm_marker_panel_model.h).
using engine::TMarkerShift;
using engine::msListMarker;
using engine::msLocator;
using engine::msMarkerA;
using engine::msMarkerB;
using engine::msMarkersAtA;
using engine::msMarkersAtB;
using engine::msNone;

/// What a model asks of the window that shows it. The defaults do nothing,
/// so a model runs without a window.
class TPanelView {
public:
    virtual ~TPanelView() = default;
    /// Everything needs repainting.
    virtual void Invalidate() {}
    /// A mark is no longer drawn at FromColumn but at ToColumn (-1: not
    /// drawn); both places are repainted at once.
    virtual void MarkMoved(TMark Mark, int32_t FromColumn, int32_t ToColumn) {}
    /// The pointer shape changed (a cursor slot, 0 for the default).
    virtual void CursorChanged(int32_t Cursor) {}
};

class TBasePanelModel : public engine::TMarkHits {
public:
    using TNotifyEvent = std::function<void(TBasePanelModel& Sender)>;
    /// A mark reached Time (ms). Times are passed by value: the owner sets
    /// the marks in answer.
    using TMarkerChangeEvent = std::function<void(TBasePanelModel& Sender, int32_t Time)>;
    /// Both markers moved together: Shift is msMarkersAtA or msMarkersAtB.
    using TMarkersChangeEvent =
        std::function<void(TBasePanelModel& Sender, uint8_t Shift, int32_t TimeA, int32_t TimeB)>;
    using TRangeChangeEvent = std::function<void(TBasePanelModel& Sender, int32_t Min, int32_t Max)>;
    using TMouseEvent = std::function<void(TBasePanelModel& Sender, TMouseButton Button,
                                           TShiftState Shift, int32_t X, int32_t Y)>;
    using TMouseMoveEvent =
        std::function<void(TBasePanelModel& Sender, TShiftState Shift, int32_t X, int32_t Y)>;

    TBasePanelModel();
    virtual ~TBasePanelModel();
    TBasePanelModel(const TBasePanelModel&) = delete;
    TBasePanelModel& operator=(const TBasePanelModel&) = delete;

    /// The window that shows the model (none: nothing is repainted).
    void SetView(TPanelView* View) { m_view = View; }

    /// The component tag: the lane index for lanes (set by the owner).
    int32_t Tag = 0;

    TNotifyEvent OnTrackBegin;
    TNotifyEvent OnTrackEnd;
    TMarkerChangeEvent OnHelpLocatorChanged;
    TMarkerChangeEvent OnLocatorChanged;
    TMarkerChangeEvent OnMarkerAChanged;
    TMarkerChangeEvent OnMarkerBChanged;
    TMarkersChangeEvent OnMarkersChanged;
    TRangeChangeEvent OnRangeChanged;
    /// The press, move and release that no drag took (the arranger's
    /// click-to-locate, rubber band and hover texts hang on these).
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Size, in pixels, as the window has it; the bevel is not part of the
    // time mapping.
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    void SetSize(int32_t Width, int32_t Height);
    int32_t BevelExtent() const { return m_bevelExtent; }
    void SetBevelExtent(int32_t Value) { m_bevelExtent = Value; }

    // The shown range (ms). Stored unchecked: callers order the bounds.
    int32_t DispMin() const { return m_dispMin; }
    int32_t DispMax() const { return m_dispMax; }
    /// Nothing when both are unchanged; else stores both as given,
    /// RangeChanged, repaint.
    virtual void SetDisplayRange(int32_t Min, int32_t Max);
    void SetDispMin(int32_t Value) { SetDisplayRange(Value, m_dispMax); }
    void SetDispMax(int32_t Value) { SetDisplayRange(m_dispMin, Value); }

    // Time and pixel columns: DispMin on column 0, DispMax on column
    // Width - 1. Never raise (see arranger/time_mapping.h).
    int64_t TimeToXRaw(int32_t T) const;
    /// TimeToXRaw held to -16384..16384.
    int32_t TimeToX(int32_t T) const;
    int32_t XToTime(int32_t X) const;
    /// The time of one pixel column: XToTime(1) - XToTime(0).
    int32_t PixelStep() const;

    // Marks (ms; negative: not set). The setters store the value unchecked
    // and repaint the mark at once when its column changed.
    int32_t HelpLocator() const { return m_marks[idx(TMark::HelpLocator)]; }
    int32_t Locator() const { return m_marks[idx(TMark::Locator)]; }
    int32_t MarkerA() const { return m_marks[idx(TMark::MarkerA)]; }
    int32_t MarkerB() const { return m_marks[idx(TMark::MarkerB)]; }
    int32_t MarkValue(TMark Mark) const { return m_marks[idx(Mark)]; }
    void SetHelpLocator(int32_t T) { setMark(TMark::HelpLocator, T); }
    void SetLocator(int32_t T) { setMark(TMark::Locator, T); }
    void SetMarkerA(int32_t T) { setMark(TMark::MarkerA, T); }
    void SetMarkerB(int32_t T) { setMark(TMark::MarkerB, T); }

    /// The column where a mark is drawn: -1 when it is not set (negative)
    /// or lies outside 0..Width - 1. Marker A is drawn at
    /// min(TimeToX(A), TimeToX(B) - 1) and B at max(TimeToX(A) + 1,
    /// TimeToX(B)) when both are set, so they never share a column.
    int32_t MarkColumn(TMark Mark) const;
    /// The window reports where it drew a mark (-1: not drawn).
    void SetDrawnColumn(TMark Mark, int32_t Column) { m_drawn[idx(Mark)] = Column; }
    int32_t DrawnColumn(TMark Mark) const { return m_drawn[idx(Mark)]; }

    /// Attached, not owned; none by default.
    engine::TMMMarkerList* MarkerList() const { return m_markerList; }
    void SetMarkerList(engine::TMMMarkerList* List);
    /// The list markers to draw: from FindIndex(DispMin - 1) - 2 to
    /// FindIndex(DispMax), within the list. False when there are none.
    bool ListMarkerRange(int32_t& First, int32_t& Last) const;

    // Grid.
    float GridWidth() const { return m_gridWidth; }
    /// When different: stores G, or 1.0 when G <= 0; repaint.
    virtual void SetGridWidth(float G);
    bool DrawGrid() const { return m_drawGrid; }
    virtual void SetDrawGrid(bool Value);
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool Value) { m_snapToGrid = Value; }
    /// Grab and snap distance in pixels (5).
    int32_t SnapRange() const { return m_snapRange; }
    void SetSnapRange(int32_t Value) { m_snapRange = Value; }
    /// Columns of the dotted grid lines between FromTime and ToTime: none
    /// unless DrawGrid, and none when there would be more lines than
    /// Width div 2.
    std::vector<int32_t> GridColumns(int32_t FromTime, int32_t ToTime) const;
    /// T := XToTime(X); with SnapToGrid, T moves onto a grid line within
    /// SnapRange pixels and the result is true. Lanes add their own snaps.
    virtual bool SnapTime(int32_t X, int32_t& T);

    // Colours: index 0 help locator, 1 locator, 2 marker A, 3 marker B,
    // 4 grid.
    TColor GetColor(int32_t Index) const;
    /// When different: store and repaint; any other index only repaints.
    void SetColor(int32_t Index, TColor Value);
    TColor HelpLocatorColor() const { return m_colors[0]; }
    TColor LocatorColor() const { return m_colors[1]; }
    TColor MarkerAColor() const { return m_colors[2]; }
    TColor MarkerBColor() const { return m_colors[3]; }
    TColor GridColor() const { return m_colors[4]; }

    // Look of the marks.
    bool UseHelpLocator() const { return m_useHelpLocator; }
    void SetUseHelpLocator(bool Value);
    bool UseMarkers() const { return m_useMarkers; }
    void SetUseMarkers(bool Value);
    /// Locator and markers drawn opaque (true) or by exclusive-or.
    bool DrawSolid() const { return m_drawSolid; }
    void SetDrawSolid(bool Value);
    /// Marks carry a grip (the locator strip).
    bool DrawGriff() const { return m_drawGriff; }
    void SetDrawGriff(bool Value);
    /// Width of the locator grip: odd, at least 3 (11).
    int32_t GriffWidth() const { return m_griffWidth; }
    void SetGriffWidth(int32_t Value);
    /// Read by the lanes: the next element drag copies instead of moving.
    bool DragDuplicate = false;

    // The hit tests (IsOverLocator, IsOverMarkerA, IsOverMarkerB,
    // ListMarkerAt, IsOverListMarker, IsOverMark, DragKindAt) are
    // engine::TMarkHits': every mark reaches a fixed 5 pixels (not
    // SnapRange) and only within 0..Width; the locator is always in use, a
    // hidden list marker counts too.

    // The drag state machine. A press while dragging and the release of
    // another button are ignored; CancelMode ends a drag as a release of
    // its button at the pointer (the grab or the focus was lost).
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void CancelMode(int32_t X, int32_t Y);

    bool Dragging() const { return m_dragging; }
    uint8_t DragKind() const { return m_dragKind; }
    int32_t DragIndex() const { return m_dragIndex; }
    TMouseButton DragButton() const { return m_dragButton; }
    /// The locator grip is drawn pressed while the locator is dragged.
    bool LocatorPressed() const { return m_dragging && m_dragKind == msLocator; }

    /// The pointer shape the model last asked for (cursor slot).
    int32_t Cursor() const { return m_cursor; }

protected:
    // The panel's notifications, in the order of the original's dynamic
    // operations; descendants extend them.
    virtual void TrackBegin();
    virtual void TrackEnd();
    /// Fires OnHelpLocatorChanged, then sets the help locator.
    virtual void HelpLocatorChanged(int32_t T);
    /// Fire their events only: the owner moves the marks.
    virtual void LocatorChanged(int32_t T);
    virtual void MarkerAChanged(int32_t T);
    virtual void MarkerBChanged(int32_t T);
    virtual void MarkersChanged(uint8_t Shift, int32_t A, int32_t B);
    /// Fires OnRangeChanged(DispMin, DispMax).
    virtual void RangeChanged();
    /// The size changed.
    virtual void Resized() {}

    /// The press, move or release that no drag takes: fire the mouse events.
    void InheritedMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void InheritedMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void InheritedMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    void Invalidate();
    void SetCursor(int32_t Cursor);
    TPanelView* View() const { return m_view; }

private:
    static constexpr std::size_t idx(TMark Mark) { return static_cast<std::size_t>(Mark); }
    void setMark(TMark Mark, int32_t T);
    void reportMoved(TMark Mark);
    // The hit tests' view of the strip (engine::TMarkHits).
    engine::TMarkHitState MarkHitState() const override;
    int64_t MarkColumn(int32_t Value) const override { return TimeToX(Value); }
    int32_t ValueAtColumn(int32_t X) const override { return XToTime(X); }
    void trackDrag(int32_t X);

    TPanelView* m_view = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bevelExtent = 0;
    int32_t m_dispMin = 0;
    int32_t m_dispMax = 120000;
    std::array<int32_t, 4> m_marks{-1, -1, -1, -1};
    std::array<int32_t, 4> m_drawn{-1, -1, -1, -1};
    engine::TMMMarkerList* m_markerList = nullptr;
    float m_gridWidth = 100.0f;
    bool m_snapToGrid = false;
    bool m_drawGrid = false;
    int32_t m_snapRange = 5;
    std::array<TColor, 5> m_colors{12632256, 65280, 255, 255, 8421504};
    bool m_useHelpLocator = true;
    bool m_useMarkers = false;
    bool m_drawSolid = true;
    bool m_drawGriff = false;
    int32_t m_griffWidth = 11;
    bool m_dragging = false;
    uint8_t m_dragKind = msNone;
    int32_t m_dragIndex = -1;
    TMouseButton m_dragButton = TMouseButton::mbLeft;
    int32_t m_cursor = crDefaultSlot;
};

} // namespace arranger
