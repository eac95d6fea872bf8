// The mouse flow the three lanes share: which press a lane takes, the
// selection a press and its release make, the element drag with its limits,
// the switch to drag and drop, and the snaps to marks and element edges.
#include "arranger/lane_panel_model.h"

#include "arranger/time_mapping.h"
#include "show/settings.h"

#include <algorithm>
#include <cstdlib>

namespace arranger {

// Works with the bounds in either order: Value 50 with bounds 30 and -10 is held at 30. The 64-bit
// result is then saturated to int32.
int32_t ClampBetween(int64_t Value, int64_t Bound1, int64_t Bound2) {
    return SaturateInt32(std::clamp(Value, std::min(Bound1, Bound2), std::max(Bound1, Bound2)));
}

// This applies only while the panel itself drags the locator, with no element drag, and both
// buttons are down. The locator drag ends as a left release, then OnTriplePlay fires.
bool TLanePanelModel::triplePlayPress(TShiftState Shift, int32_t X, int32_t Y) {
    if (!(Dragging() && DragKind() == msLocator && m_dragKind == 0 && (Shift & ssLeft) &&
          (Shift & ssRight)))
        return false;
    PanelMouseUp(TMouseButton::mbLeft, Shift, X, Y);
    if (OnTriplePlay)
        OnTriplePlay(*this);
    return true;
}

int32_t TLanePanelModel::LanePress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    m_pressX = X;
    if (triplePlayPress(Shift, X, Y))
        return -1;
    // A left press on a panel grip goes to the panel even over an element, and a panel drag under
    // way keeps every press.
    const int32_t index = CoveringIndex(XToTime(X));
    const bool onGrip = Button == TMouseButton::mbLeft && DragKindAt(TMouseButton::mbLeft, X) != msNone;
    if (Dragging() || onGrip || index < 0) {
        PanelMouseDown(Button, Shift, X, Y);
        // A double click the panel takes still reaches OnDblClick.
        if ((Shift & ssDouble) && OnDblClick)
            OnDblClick(*this);
        return -1;
    }
    return index;
}

void TLanePanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (m_pressed)
        return; // another button during a press of the lane is ignored
    const int32_t index = LanePress(Button, Shift, X, Y);
    if (index < 0)
        return;
    m_pressed = true;
    m_pressButton = Button;
    // The active element is set before any selection change, so the double click, the drag and the
    // popup all act on it.
    SetActiveIndex(index);
    if (Shift & ssDouble) {
        // The double click opens an editor: no drag begins.
        m_dragKind = 0;
        RedrawRange(ElementStart(index), ElementEnd(index));
        if (OnDblClick)
            OnDblClick(*this);
        return;
    }
    // With Shift held, the selection is left exactly as it was.
    if (!(Shift & ssShift)) {
        if (Shift & ssCtrl) {
            SelectElement(index, !GetSelected(index));
        } else if (GetSelected(index)) {
            m_clickedOnSelected = true;
        } else {
            selectAlone(index);
        }
    }
    // Any button other than left or right only selects.
    if (Button == TMouseButton::mbLeft)
        startElementDrag(index, X, Y);
    else if (Button == TMouseButton::mbRight)
        Popup(X, Y);
}

void TLanePanelModel::selectAlone(int32_t Index) {
    if (OnGlobalSelect)
        OnGlobalSelect(*this, false, Index);
    else
        SelectAll(false, Index);
    SelectElement(Index, true);
}

void TLanePanelModel::startElementDrag(int32_t Index, int32_t X, int32_t Y) {
    // m_dragKind is set at once, so a kind of 0 returns with no drag running.
    uint8_t kind = PressKind(Index, X, Y);
    m_dragKind = kind;
    if (kind == 0)
        return;
    TimeInfo(TimeInfoTime());
    int32_t count = 0;
    int32_t left = MoveLimitMin;
    int32_t right = MoveLimitMax;
    // The limits start as the widest moves. OnPolyMoveQuery gathers the selected count and the
    // limits over all lanes; GetMoveLimits gathers them for this lane alone.
    if (OnPolyMoveQuery)
        OnPolyMoveQuery(*this, count, left, right);
    else
        GetMoveLimits(count, left, right);
    m_selectedAtPress = count;
    // With more than one element selected, the gathered limits stand; a frozen single element gets
    // limits 0..0 and cannot move.
    if (count > 1 && MovesWithSelection(kind)) {
        kind = SelectionMoveKind();
    } else if (ElementFrozen(Index)) {
        left = right = 0;
    } else {
        // The element's own gaps; limits from elements that overlap (a
        // damaged project) are held at 0 rather than forcing a jump.
        const int64_t before = Index > 0 ? ElementRightBound(Index - 1) : 0;
        const int64_t after = Index + 1 < GetCount() ? ElementLeftBound(Index + 1) : MoveLimitMax;
        left = SaturateInt32(std::min<int64_t>(before - ElementLeftBound(Index), 0));
        right = SaturateInt32(std::max<int64_t>(after - ElementRightBound(Index), 0));
    }
    m_dragKind = kind;
    m_leftLimit = left;
    m_rightLimit = right;
    // The origin is a time in ms and advances with every applied step, so each move hands on only
    // the delta since the last.
    m_origin = XToTime(X);
}

void TLanePanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (m_pressed && m_dragKind != 0)
        dragElement(Shift, X, Y);
    else
        PanelMouseMove(Shift, X, Y);
}

void TLanePanelModel::dragElement(TShiftState, int32_t X, int32_t Y) {
    m_clickedOnSelected = false;
    const int32_t h = Height();
    // More than a third of the lane's height above or below it counts as outside; for height 60
    // that is Y below -20 or above 80. A selection of several elements never turns into a drag and
    // drop.
    const bool insideLane = Y >= -h / 3 && Y <= h + h / 3;
    if (!insideLane && m_selectedAtPress <= 1) {
        beginDragDrop();
        return;
    }
    const int32_t t = XToTime(X);
    // OnCheckRange sees the pointer's time before any step is applied.
    if (OnCheckRange)
        OnCheckRange(*this, t);
    HideHelpLocator();
    const int32_t raw = SaturateInt32(int64_t{t} - m_origin);
    int32_t applied;
    // The selection move is clamped here against the gathered limits; the single-element kinds get
    // the raw delta and ApplyDrag does their snapping and clamping.
    if (m_dragKind == SelectionMoveKind()) {
        applied = clampToLimits(raw);
        if (OnPolyMove)
            OnPolyMove(*this, applied, true);
        else
            MoveSelected(applied, true);
    } else {
        applied = ApplyDrag(raw);
    }
    // Origin and limits shift by the applied delta, not the raw one, so when a limit holds the
    // move the origin stays behind the pointer. Example: limits -200..300 and 120 applied give
    // limits -320..180.
    m_origin = SaturateInt32(int64_t{m_origin} + applied);
    m_leftLimit = SaturateInt32(int64_t{m_leftLimit} - applied);
    m_rightLimit = SaturateInt32(int64_t{m_rightLimit} - applied);
    HelpLocatorChanged(DraggedEdgeTime());
    TimeInfo(TimeInfoTime());
}

void TLanePanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_pressed) {
        PanelMouseUp(Button, Shift, X, Y);
        return;
    }
    // A release of a button other than the one that pressed is ignored, and the press continues.
    if (Button != m_pressButton)
        return;
    m_pressed = false;
    // This is still set only for a press that never took a drag step, since dragElement clears it.
    if (m_clickedOnSelected) {
        m_clickedOnSelected = false;
        selectAlone(GetActiveIndex());
    }
    if (m_dragKind != 0)
        endElementDrag();
}

void TLanePanelModel::CancelMode(int32_t X, int32_t Y) {
    // A press whose release went elsewhere (mostly to the popup or editor
    // it opened) is no click: the selection stays for their commands.
    m_clickedOnSelected = false;
    if (m_pressed)
        MouseUp(m_pressButton, 0, X, Y);
    else
        TElementLaneModel::CancelMode(X, Y);
}

void TLanePanelModel::endElementDrag() {
    // The closing call with delta 0 and false ends the move, through OnPolyMove for a selection
    // move when it is set, else through this lane's MoveSelected.
    if (m_dragKind == SelectionMoveKind() && OnPolyMove)
        OnPolyMove(*this, 0, false);
    else
        MoveSelected(0, false);
    // The kind is cleared before DragFinished and OnFinalChange, so LaneDragging already reports
    // no drag to them and snapping returns to element edges.
    m_dragKind = 0;
    HelpLocatorChanged(-1);
    RestoreHelpLocator();
    DragFinished();
    if (OnFinalChange)
        OnFinalChange(*this);
    TimeInfo(-1);
}

void TLanePanelModel::beginDragDrop() {
    // What the drag did so far stays, finished as a release finishes it;
    // the arranger then moves the element onto the lane it is dropped on.
    m_clickedOnSelected = false;
    endElementDrag();
    // With m_pressed cleared and the kind already 0, later moves and the release go to the panel.
    m_pressed = false;
    // The drag and drop starts as a move, not a copy.
    DragDuplicate = false;
    if (OnStartDrag)
        OnStartDrag(*this);
    if (m_laneView)
        m_laneView->BeginDragDrop();
}

void TLanePanelModel::Popup(int32_t X, int32_t Y) {
    if (m_laneView)
        m_laneView->ShowPopup(X, Y);
}

void TLanePanelModel::HideHelpLocator() {
    // The guard keeps a second hide in the same drag from saving the already-cleared setting over
    // the one to restore.
    if (m_helpLocatorHidden)
        return;
    m_savedUseHelpLocator = UseHelpLocator();
    SetUseHelpLocator(false);
    m_helpLocatorHidden = true;
}

void TLanePanelModel::RestoreHelpLocator() {
    if (!m_helpLocatorHidden)
        return;
    SetUseHelpLocator(m_savedUseHelpLocator);
    m_helpLocatorHidden = false;
}

void TLanePanelModel::TimeInfo(int32_t Time) {
    if (OnTimeInfo)
        OnTimeInfo(*this, Time);
}

int32_t TLanePanelModel::clampToLimits(int64_t Delta) const {
    return ClampBetween(Delta, m_leftLimit, m_rightLimit);
}

int32_t TLanePanelModel::snapEdges(int32_t Delta, std::initializer_list<int32_t> Edges) {
    for (const int32_t edge : Edges) {
        // Each edge is moved by Delta and turned into a pixel; the first edge that snaps decides,
        // and the returned delta lands that edge exactly on the snap time. Example: edge 1000,
        // Delta 37, snapped to 1040: returns 40.
        const int64_t x = TimeToXRaw(SaturateInt32(int64_t{edge} + Delta));
        // An edge far off the lane has nothing to snap to on it.
        if (x < -SnapRange() || x > int64_t{Width()} + SnapRange())
            continue;
        int32_t t = 0;
        if (SnapTime(int32_t(x), t))
            return SaturateInt32(int64_t{t} - edge);
    }
    return Delta;
}

bool TLanePanelModel::SnapTime(int32_t X, int32_t& T) {
    // The grid snap takes precedence over marks and element edges.
    if (TElementLaneModel::SnapTime(X, T))
        return true;
    // Marks apply only during this lane's element drag and element edges only outside one, so a
    // dragged element is not snapped to lane element edges.
    if (LaneDragging() && show::Settings.SnapToMarker)
        return snapToMarks(X, T);
    if (!LaneDragging() && show::Settings.SnapToEvent)
        return snapToElements(X, T);
    return false;
}

bool TLanePanelModel::snapToMarks(int32_t X, int32_t& T) const {
    const auto near = [&](int32_t time) {
        // Marks at negative times are skipped.
        return time >= 0 && std::llabs(TimeToXRaw(time) - X) <= SnapRange();
    };
    // Locator, then marker A, then marker B: the first within range wins even when a later one is
    // nearer.
    for (const int32_t mark : {Locator(), MarkerA(), MarkerB()})
        if (near(mark)) {
            T = mark;
            return true;
        }
    int32_t first = 0;
    int32_t last = -1;
    if (!ListMarkerRange(first, last))
        return false;
    // Starting one past the range means T is written only for a marker within SnapRange pixels and
    // is left untouched otherwise; the nearest list marker wins, the first one on a tie.
    int64_t best = int64_t{SnapRange()} + 1;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t offset = MarkerList()->Markers(i).Offset;
        const int64_t distance = std::llabs(TimeToXRaw(offset) - X);
        if (distance < best) {
            best = distance;
            T = offset;
        }
    }
    return best <= SnapRange();
}

bool TLanePanelModel::snapToElements(int32_t X, int32_t& T) const {
    const int32_t range = SnapRange();
    const auto near = [&](int32_t time) { return std::llabs(TimeToXRaw(time) - X) <= range; };
    // Ends are tried before starts. The end checked is that of the element covering X - range, and
    // the start that of the element covering X + range. Example: range 8 at X 200 checks the
    // element under pixel 192 for its end.
    if (SnapsToEnds()) {
        const int32_t i = CoveringIndex(XToTime(SaturateInt32(int64_t{X} - range)));
        if (i >= 0 && near(ElementEnd(i))) {
            T = ElementEnd(i);
            return true;
        }
    }
    const int32_t i = CoveringIndex(XToTime(SaturateInt32(int64_t{X} + range)));
    if (i >= 0 && near(ElementStart(i))) {
        T = ElementStart(i);
        return true;
    }
    return false;
}

} // namespace arranger
