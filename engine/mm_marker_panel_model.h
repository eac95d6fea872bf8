#pragma once
// TMMMarkerPanelModel: everything a marker panel decides, without a window.
// A marker panel shows a window (the display range) onto a two-dimensional
// value range and lets the user place and drag marks on the horizontal
// axis: a locator, a help locator, markers A and B and the markers of an
// attached marker list. The model converts between values and pixels,
// keeps the ranges consistent, snaps to the grid, corrals the marks, scrolls
// the display range when a dragged mark reaches the edge and runs the drag
// state machine, fed with (button, x, y, modifiers, double click) by its
// window (engine/ui/mm_marker_panel.h), which only forwards and paints.
//
// Values are 32-bit integers whose meaning the owner chooses (samples of a
// wave, envelope coordinates); a negative mark value means "not set".
// Pixels are client coordinates of the window. Main thread only.

#include "engine/mark_hits.h"
#include "engine/mm_color.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_mouse.h"
#include "engine/mm_object.h"
#include "engine/mm_rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// What a marker panel asks of the window that shows it. Every call has an
/// empty default, so a model runs without a window.
class TMMMarkerPanelView {
public:
    virtual ~TMMMarkerPanelView() = default;
    /// Repaint when the window system gets round to it.
    virtual void Invalidate() {}
    /// Repaint before returning.
    virtual void RepaintNow() {}
    /// A mark moved to another column: draw the marks again.
    virtual void MarksMoved() {}
    /// The cursor to show over the panel (an engine cursor number, 0 the
    /// default arrow).
    virtual void CursorChanged(int32_t Cursor) {}
    /// The hint to show (UTF-8) and whether hints show at all.
    virtual void HintChanged(const std::string& Hint, bool ShowHint) {}
    /// Hide a hint that is showing now.
    virtual void CancelHint() {}
    /// Move the mouse pointer to client column X, keeping its row.
    virtual void MovePointerX(int32_t X) {}
};

/// Where the dotted grid lines go.
class TMMGridCanvas {
public:
    virtual ~TMMGridCanvas() = default;
    /// Every third pixel of column X from min(Y1, Y2) up to max(Y1, Y2),
    /// exclusive; Color is a plain colour (no scheme colour).
    virtual void DrawVertDots(int32_t X, int32_t Y1, int32_t Y2, TColor Color) = 0;
    /// The same along row Y.
    virtual void DrawHorzDots(int32_t X1, int32_t X2, int32_t Y, TColor Color) = 0;
};

/// One mark as the window draws it over the composed picture.
struct TMarkDrawing {
    enum TKind { mkListMarker, mkMarkerA, mkMarkerB, mkLocator, mkHelpLocator };
    TKind Kind = mkLocator;
    int32_t X = -1;           ///< the column of the mark's line
    TColor Color = 0;         ///< colour reference of the mark
    bool Xor = false;         ///< combine with the picture by exclusive-or
    std::vector<TRect> Shape; ///< pixels drawn in Color
    std::vector<TRect> Glyph; ///< pixels drawn in black (list marker tabs)
};

class TMMMarkerPanelModel : public TObject, public TMarkHits {
public:
    using TMarkerChangeEvent = std::function<void(TObject* Sender, int32_t& Value)>;
    using TMarkersChangeEvent =
        std::function<void(TObject* Sender, int32_t Shift, int32_t& ValueA, int32_t& ValueB)>;
    using TRangeChangeEvent = std::function<void(TObject* Sender, int32_t Min, int32_t Max)>;
    using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                           int32_t X, int32_t Y)>;
    using TMouseMoveEvent =
        std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

    /// Positions are clamped to this magnitude before they become pixels.
    static constexpr int32_t MaxPixel = 16384;

    TMMMarkerPanelModel();
    ~TMMMarkerPanelModel() override;
    TMMMarkerPanelModel(const TMMMarkerPanelModel&) = delete;
    TMMMarkerPanelModel& operator=(const TMMMarkerPanelModel&) = delete;

    /// The window; null (the default) talks to nobody. Not owned.
    void SetView(TMMMarkerPanelView* View);
    TMMMarkerPanelView& View() const { return *m_view; }

    // Geometry, pushed by the window.

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    /// The panel's size in pixels.
    virtual void SetBounds(int32_t Width, int32_t Height);
    /// Pixels the bevel takes on every side.
    int32_t BevelExtent() const { return m_extent; }
    void SetBevelExtent(int32_t Extent);
    /// Set by the owner while stored properties are restored: no range
    /// events and no change notices then.
    bool Loading() const { return m_loading; }
    void SetLoading(bool Value) { m_loading = Value; }

    // Ranges.

    int32_t RangeMinX() const { return m_rangeMinX; }
    int32_t RangeMaxX() const { return m_rangeMaxX; }
    int32_t RangeMinY() const { return m_rangeMinY; }
    int32_t RangeMaxY() const { return m_rangeMaxY; }
    int32_t BaseY() const { return m_baseY; }
    int32_t DispMinX() const { return m_dispMinX; }
    int32_t DispMaxX() const { return m_dispMaxX; }
    int32_t DispMinY() const { return m_dispMinY; }
    int32_t DispMaxY() const { return m_dispMaxY; }

    /// Sets the value ranges (reversed pairs are swapped; each range holds
    /// at least two values, BaseY is held inside the Y range) and moves the
    /// display range into them.
    virtual void SetRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY, int32_t BaseY);
    void SetRangeMinX(int32_t V) { SetRange(V, m_rangeMaxX, m_rangeMinY, m_rangeMaxY, m_baseY); }
    void SetRangeMaxX(int32_t V) { SetRange(m_rangeMinX, V, m_rangeMinY, m_rangeMaxY, m_baseY); }
    void SetRangeMinY(int32_t V) { SetRange(m_rangeMinX, m_rangeMaxX, V, m_rangeMaxY, m_baseY); }
    void SetRangeMaxY(int32_t V) { SetRange(m_rangeMinX, m_rangeMaxX, m_rangeMinY, V, m_baseY); }
    void SetBaseY(int32_t V) { SetRange(m_rangeMinX, m_rangeMaxX, m_rangeMinY, m_rangeMaxY, V); }

    /// Shows the given part of the ranges (see AdjustRange); fires
    /// OnRangeChanged when anything changed.
    virtual void SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY);
    void SetDisplayRangeX(int32_t Min, int32_t Max) {
        SetDisplayRange(Min, Max, m_dispMinY, m_dispMaxY);
    }
    void SetDisplayRangeY(int32_t Min, int32_t Max) {
        SetDisplayRange(m_dispMinX, m_dispMaxX, Min, Max);
    }
    /// Orders Min and Max, widens the span to MinSpan (at least 1) and
    /// shifts it into LimitMin..LimitMax, shrinking it only at the limits:
    /// a value range narrower than the panel is shown whole.
    virtual void AdjustRange(int32_t& Min, int32_t& Max, int32_t LimitMin, int32_t LimitMax,
                             int32_t MinSpan) const;

    // Mapping (pixels of the client area).

    /// The column of V before clamping; DispMinX lands on the first inner
    /// column, DispMaxX on the last. A panel too narrow to show a range, or
    /// an empty display range, maps with a divisor of 1.
    virtual int32_t ValueToXRaw(int32_t V) const;
    /// ValueToXRaw clamped to -MaxPixel..MaxPixel.
    virtual int32_t ValueToX(int32_t V) const;
    virtual int32_t XToValue(int32_t X) const;
    /// Values grow upwards: DispMinY lands on the last inner row.
    virtual int32_t ValueToYRaw(int32_t V) const;
    virtual int32_t ValueToY(int32_t V) const;
    virtual int32_t YToValue(int32_t Y) const;
    /// V := XToValue(X), moved onto a grid line within SnapRange pixels when
    /// SnapToGrid is on and V lies in the display range; true when snapped.
    virtual bool SnapX(int32_t X, int32_t& V) const;
    virtual bool SnapY(int32_t Y, int32_t& V) const;

    // Grid.

    float GridWidthX() const { return m_gridWidthX; }
    float GridWidthY() const { return m_gridWidthY; }
    /// A width of 0 or less (or not a number) stores 1.0.
    virtual void SetGridWidthX(float Value);
    virtual void SetGridWidthY(float Value);
    bool DrawGridX() const { return m_drawGridX; }
    bool DrawGridY() const { return m_drawGridY; }
    virtual void SetDrawGridX(bool Value);
    virtual void SetDrawGridY(bool Value);
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool Value) { m_snapToGrid = Value; }
    int32_t SnapRange() const { return m_snapRange; }
    void SetSnapRange(int32_t Value) { m_snapRange = Value; }
    /// The vertical grid lines between the values From and To (none with
    /// more lines than half the panel's width).
    virtual void PaintGridX(TMMGridCanvas& Canvas, int32_t From, int32_t To) const;
    virtual void PaintGridY(TMMGridCanvas& Canvas, int32_t From, int32_t To) const;

    // Marks.

    int32_t HelpLocator() const { return m_helpLocator; }
    int32_t Locator() const { return m_locator; }
    int32_t MarkerA() const { return m_markerA; }
    int32_t MarkerB() const { return m_markerB; }
    /// Stores V; the window redraws the mark when its column changed.
    void SetHelpLocator(int32_t V);
    /// With UseMarkers and CorralLocator the locator is held between the set
    /// markers.
    void SetLocator(int32_t V);
    /// With UseLocator and CorralLocator marker A stays left of a locator
    /// above 0, else left of a marker B above 0.
    void SetMarkerA(int32_t V);
    /// Marker B stays right of a set locator (corralled), else of a set
    /// marker A.
    void SetMarkerB(int32_t V);

    enum TColorIndex : int32_t {
        ciHelpLocator = 0,
        ciLocator = 1,
        ciMarkerA = 2,
        ciMarkerB = 3,
        ciGrid = 4,
    };
    TColor GetColor(int32_t Index) const;
    void SetColor(int32_t Index, TColor Value);
    TColor LocatorColor() const { return m_colors[ciLocator]; }
    TColor MarkerAColor() const { return m_colors[ciMarkerA]; }
    TColor MarkerBColor() const { return m_colors[ciMarkerB]; }
    TColor GridColor() const { return m_colors[ciGrid]; }

    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool Value) { m_autoScroll = Value; }
    bool CorralLocator() const { return m_corralLocator; }
    void SetCorralLocator(bool Value) { m_corralLocator = Value; }
    bool UseHelpLocator() const { return m_useHelpLocator; }
    bool UseLocator() const { return m_useLocator; }
    bool UseMarkers() const { return m_useMarkers; }
    bool DrawSolid() const { return m_drawSolid; }
    bool DrawGriff() const { return m_drawGriff; }
    void SetUseHelpLocator(bool Value);
    void SetUseLocator(bool Value);
    void SetUseMarkers(bool Value);
    void SetDrawSolid(bool Value);
    void SetDrawGriff(bool Value);

    /// The attached list (not owned); null for none.
    TMMMarkerList* MarkerList() const { return m_markerList; }
    void SetMarkerList(TMMMarkerList* List);

    /// The marks to draw, in drawing order, for the present size and ranges;
    /// remembers the columns drawn (-1 for a mark not drawn). A mark is
    /// drawn only inside the inner area.
    std::vector<TMarkDrawing> DrawMarks();
    /// The column where each mark was last drawn, -1 when it was not.
    int32_t DrawnLocatorX() const { return m_drawnLocatorX; }
    int32_t DrawnHelpLocatorX() const { return m_drawnHelpLocatorX; }
    int32_t DrawnMarkerAX() const { return m_drawnMarkerAX; }
    int32_t DrawnMarkerBX() const { return m_drawnMarkerBX; }

    // Hints and cursors.

    /// The user's hint setting and cursor; the panel's own changes over the
    /// marks are temporary and never overwrite them.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool Value);
    int32_t Cursor() const { return m_cursor; }
    void SetCursor(int32_t Value);
    const std::string& DefaultHint() const { return m_defaultHint; }
    void SetDefaultHint(const std::string& Value);
    /// Set by the owner while it is busy: no drags, no mark hints.
    bool Locked() const { return m_locked; }
    void SetLocked(bool Value) { m_locked = Value; }
    /// "Locator", "Marker A", "Marker B", a list marker's name (UTF-8) or
    /// the default hint.
    virtual std::string GetHintAt(TPoint Point) const;
    /// The drag cursor over a mark (over markers A and B even when locked),
    /// else the user's cursor.
    virtual int32_t GetCursorAt(TPoint Point) const;

    // The hit tests (IsOverLocator, IsOverMarkerA, IsOverMarkerB,
    // ListMarkerAt, IsOverListMarker, IsOverMark, DragKindAt) are TMarkHits':
    // a mark reaches SnapRange pixels, marker A one more to the left and B
    // one more to the right; only visible list markers count.

    // Mouse messages from the window (client pixels).

    /// While one button is held, the other button's messages are swallowed.
    void ButtonDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ButtonUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ButtonMove(TShiftState Shift, int32_t X, int32_t Y);
    /// The window lost the mouse or the focus: a held button is released
    /// where the pointer was last seen, which ends a drag.
    void CancelMode();

    bool Dragging() const { return m_dragging; }
    TMarkerShift DragKind() const { return m_dragKind; }
    bool LeftDown() const { return m_leftDown; }
    bool RightDown() const { return m_rightDown; }
    /// Whether a mouse button is held over any marker panel of the program.
    static bool MouseButtonDown();

    /// Brings a value back into view when its column is within 5 pixels of
    /// the inner edge, then moves the pointer onto it; true when it scrolled.
    virtual bool ScrollToValue(int32_t V);

    // Events. Handlers of the change events may alter the value before it
    // is applied.
    TNotifyEvent OnTrackBegin;
    TNotifyEvent OnTrack;
    TNotifyEvent OnTrackEnd;
    TMarkerChangeEvent OnHelpLocatorChanged;
    TMarkerChangeEvent OnLocatorChanged;
    TMarkerChangeEvent OnMarkerAChanged;
    TMarkerChangeEvent OnMarkerBChanged;
    TMarkersChangeEvent OnMarkersChanged;
    TRangeChangeEvent OnRangeChanged;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    /// A left release inside the panel; a left double click (before the
    /// press is handled).
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    // The panel's own handling of a mouse message; descendants extend it.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    virtual void TrackBegin();
    virtual void Track();
    virtual void TrackEnd();
    virtual void HelpLocatorChanged(int32_t V);
    virtual void LocatorChanged(int32_t V);
    virtual void MarkerAChanged(int32_t V);
    virtual void MarkerBChanged(int32_t V);
    virtual void MarkersChanged(int32_t Shift, int32_t A, int32_t B);
    virtual void RangeChanged();
    /// Something that changes the look: repaint (descendants also announce
    /// the change).
    virtual void Changed();
    /// Repaint when the window system gets round to it.
    void Repaint() { m_view->Invalidate(); }
    /// Stores a property that changes the look and repaints when it differs.
    template <class T> void setLook(T& Field, const T& Value) {
        if (Field == Value)
            return;
        Field = Value;
        Repaint();
    }

    /// While a press is followed the pointer stays in Rect (client pixels,
    /// Right and Bottom exclusive): messages are clamped into it.
    void ConfinePointer(const TRect& Rect);
    void FreePointer();

    /// Both corralling markers are in use (UseMarkers and CorralLocator).
    bool Corralled() const { return m_useMarkers && m_corralLocator; }
    /// V held between the set markers when corralled, else between Lower
    /// and Upper; an unset marker leaves its side to Lower or Upper.
    int32_t CorralValue(int32_t V, int32_t Lower, int32_t Upper) const;
    /// Whether V lies between the set markers (always when not corralled).
    bool InsideCorral(int32_t V) const;

private:
    // The hit tests' view of the panel (TMarkHits).
    TMarkHitState MarkHitState() const override;
    int64_t MarkColumn(int32_t Value) const override { return ValueToX(Value); }
    int32_t ValueAtColumn(int32_t X) const override { return XToValue(X); }

    double pixelX(double V) const;
    double pixelY(double V) const;
    int32_t shownColumn(int32_t X) const;
    void expectedColumns(int32_t& Help, int32_t& Locator, int32_t& A, int32_t& B) const;
    void marksMaybeMoved();
    /// Holds a message's position inside the confinement and remembers it.
    void pointerAt(int32_t& X, int32_t& Y);
    void dragTo(int32_t X);
    bool dragMarkers(TMarkerShift Kind, int32_t V, int64_t Step);
    /// Scrolls to V (AutoScroll), lets the event change it, then sets it.
    void markChanged(const TMarkerChangeEvent& Event, void (TMMMarkerPanelModel::*Set)(int32_t),
                     int32_t V);
    void releaseDrag();
    void applyHintAndCursor(int32_t X, int32_t Y);

    TMMMarkerPanelView m_noView;
    TMMMarkerPanelView* m_view = &m_noView;

    int32_t m_width = 185;
    int32_t m_height = 41;
    int32_t m_extent = 1;
    bool m_loading = false;

    TMMMarkerList* m_markerList = nullptr;
    int32_t m_dragIndex = -1;
    bool m_showHint = false;
    int32_t m_cursor = 0;
    bool m_autoScroll = true;
    TMarkerShift m_dragKind = msNone;
    float m_gridWidthX = 100.0f;
    float m_gridWidthY = 100.0f;
    bool m_snapToGrid = false;
    int32_t m_helpLocator = -1;
    int32_t m_locator = -1;
    int32_t m_markerA = -1;
    int32_t m_markerB = -1;
    int32_t m_drawnHelpLocatorX = -1;
    int32_t m_drawnLocatorX = -1;
    int32_t m_drawnMarkerAX = -1;
    int32_t m_drawnMarkerBX = -1;
    TColor m_colors[5] = {12632256, 65280, 255, 255, 8421504};
    bool m_drawSolid = false;
    bool m_drawGriff = false;
    bool m_useHelpLocator = true;
    bool m_useLocator = true;
    bool m_useMarkers = false;
    bool m_corralLocator = true;
    int32_t m_rangeMinX = 0;
    int32_t m_rangeMaxX = 1000;
    int32_t m_rangeMinY = 0;
    int32_t m_rangeMaxY = 1000;
    int32_t m_baseY = 500;
    int32_t m_dispMinX = 0;
    int32_t m_dispMaxX = 1000;
    int32_t m_dispMinY = 0;
    int32_t m_dispMaxY = 1000;
    std::string m_defaultHint;
    bool m_locked = false;
    bool m_leftDown = false;
    bool m_rightDown = false;
    int32_t m_snapRange = 3;
    bool m_drawGridX = false;
    bool m_drawGridY = false;
    TMouseButton m_dragButton = TMouseButton::mbLeft;
    bool m_dragging = false;

    bool m_confined = false;
    TRect m_confineRect;
    TPoint m_lastPointer{-1, -1};
};

} // namespace engine
