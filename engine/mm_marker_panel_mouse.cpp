// The marker panel's drag state machine.
#include "engine/mm_marker_panel_model.h"

#include "engine/mm_utils.h"

#include <algorithm>

namespace engine {

namespace {

// Shared by every marker panel of the program: whether a mouse button is
// held, and how deep the click-to-locate step is nested (main thread only).
bool g_buttonDown = false;
// Every panel shares this count. MouseDown starts a click-to-locate step only while it is zero, so
// the press that the step issues from inside itself cannot start another one.
int32_t g_locateNesting = 0;

// Raises the count for the life of a scope and lowers it on every way out, including a handler
// that throws.
class LocateNesting {
public:
    LocateNesting() { ++g_locateNesting; }
    ~LocateNesting() { --g_locateNesting; }
    LocateNesting(const LocateNesting&) = delete;
    LocateNesting& operator=(const LocateNesting&) = delete;
};

} // namespace

// Set by a left or right press on any panel and cleared by any such release; the middle button
// never touches it.
bool TMMMarkerPanelModel::MouseButtonDown() {
    return g_buttonDown;
}

// Only records the rectangle; pointerAt clamps each later message into it until FreePointer.
void TMMMarkerPanelModel::ConfinePointer(const TRect& Rect) {
    m_confined = true;
    m_confineRect = Rect;
}

void TMMMarkerPanelModel::FreePointer() {
    m_confined = false;
}

// ------------------------------------------------------------- messages

void TMMMarkerPanelModel::pointerAt(int32_t& X, int32_t& Y) {
    if (m_confined) {
        // The upper end is never below the lower one, because std::clamp needs lo <= hi. An empty
        // rectangle (Right == Left) then pins X to Left.
        X = std::clamp(X, m_confineRect.Left,
                       std::max(m_confineRect.Left, m_confineRect.Right - 1));
        Y = std::clamp(Y, m_confineRect.Top, std::max(m_confineRect.Top, m_confineRect.Bottom - 1));
    }
    // Remembered so that CancelMode can release a held button where the pointer was last seen.
    m_lastPointer = {X, Y};
}

void TMMMarkerPanelModel::ButtonDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    pointerAt(X, Y);
    switch (Button) {
    case TMouseButton::mbLeft:
        if (m_rightDown)
            return;
        m_leftDown = true;
        break;
    case TMouseButton::mbRight:
        if (m_leftDown)
            return;
        m_rightDown = true;
        break;
    case TMouseButton::mbMiddle:
        break;
    }
    if (Button != TMouseButton::mbMiddle)
        g_buttonDown = true;
    // Fired before MouseDown handles the press.
    if (Button == TMouseButton::mbLeft && (Shift & ssDouble) && OnDblClick)
        OnDblClick(this);
    MouseDown(Button, Shift, X, Y);
}

void TMMMarkerPanelModel::ButtonUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    pointerAt(X, Y);
    switch (Button) {
    case TMouseButton::mbLeft:
        // Drops a left release only while the right button alone is held, matching the left press
        // that was swallowed then. A release with neither flag set still passes through.
        if (m_rightDown && !m_leftDown)
            return;
        m_leftDown = false;
        break;
    case TMouseButton::mbRight:
        if (m_leftDown && !m_rightDown)
            return;
        m_rightDown = false;
        break;
    case TMouseButton::mbMiddle:
        break;
    }
    if (Button != TMouseButton::mbMiddle)
        g_buttonDown = false;
    // Tested after confinement, so a clamped release counts as inside.
    if (Button == TMouseButton::mbLeft && X >= 0 && X < m_width && Y >= 0 && Y < m_height &&
        OnClick)
        OnClick(this);
    MouseUp(Button, Shift, X, Y);
}

void TMMMarkerPanelModel::ButtonMove(TShiftState Shift, int32_t X, int32_t Y) {
    pointerAt(X, Y);
    MouseMove(Shift, X, Y);
}

void TMMMarkerPanelModel::CancelMode() {
    if (m_leftDown)
        ButtonUp(TMouseButton::mbLeft, 0, m_lastPointer.X, m_lastPointer.Y);
    if (m_rightDown)
        ButtonUp(TMouseButton::mbRight, 0, m_lastPointer.X, m_lastPointer.Y);
}

// ---------------------------------------------------------- the machine

void TMMMarkerPanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // While a drag runs or the panel is locked, every press goes straight to OnMouseDown.
    if (!m_dragging && !m_locked) {
        const TMarkerShift kind = DragKindAt(Button, X);
        if (kind == msNone) {
            // The nested ButtonDown comes back here with the count at 1. If the locator is now
            // under X, it starts a locator drag; if not, it only reaches OnMouseDown. The outer
            // press then also reaches OnMouseDown below, after the nested up, move and down.
            if (g_locateNesting == 0) {
                LocateNesting nesting;
                m_dragButton = Button;
                if (Button == TMouseButton::mbLeft && m_useLocator) {
                    // The new locator stays inside the display range and, when corralled, between
                    // the set markers.
                    LocatorChanged(CorralValue(XToValue(X), m_dispMinX, m_dispMaxX));
                    // Release, move and press again where the locator now
                    // is, so that the nested press grabs it and the user
                    // drags on without letting go.
                    const TShiftState plain = TShiftState(Shift & ~ssDouble);
                    ButtonUp(TMouseButton::mbLeft, plain, X, Y);
                    ButtonMove(plain, X, Y);
                    ButtonDown(TMouseButton::mbLeft, plain, X, Y);
                }
            }
        } else if (Button == TMouseButton::mbLeft ||
                   (Button == TMouseButton::mbRight && kind != msLocator)) {
            if (kind == msListMarker)
                m_dragIndex = ListMarkerAt(X);
            m_dragButton = Button;
            m_dragKind = kind;
            m_dragging = true;
            TrackBegin();
            return;
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TMMMarkerPanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (m_dragging) {
        dragTo(X);
        return;
    }
    applyHintAndCursor(X, Y);
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TMMMarkerPanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Only the release of the button that started the drag ends it, and that release is not passed
    // to OnMouseUp.
    if (!m_dragging || Button != m_dragButton) {
        if (OnMouseUp)
            OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    releaseDrag();
}

void TMMMarkerPanelModel::releaseDrag() {
    // Cleared first so that the HelpLocatorChanged(-1) below does not auto-scroll.
    m_dragging = false;
    if (m_dragKind == msListMarker) {
        const bool valid = m_markerList && m_dragIndex >= 0 && m_dragIndex < m_markerList->Count();
        // During a list marker drag the help locator shows where the marker is going. If it is
        // unset, the target is the marker's own offset, so nothing moves.
        const int32_t target = m_helpLocator >= 0
                                   ? m_helpLocator
                                   : (valid ? m_markerList->Markers(m_dragIndex).Offset : -1);
        // This runs the help locator event, which may change the list; hence the count is checked
        // again before writing.
        HelpLocatorChanged(-1);
        // The list may have changed under the drag; then nothing moves.
        if (valid && m_dragIndex < m_markerList->Count())
            m_markerList->SetOffset(m_dragIndex, target);
    }
    m_dragKind = msNone;
    TrackEnd();
}

void TMMMarkerPanelModel::dragTo(int32_t X) {
    // The value of one pixel column.
    const int64_t step = int64_t{XToValue(1)} - XToValue(0);
    int32_t v = 0;
    // The return value is ignored: v is the snapped value when it snapped and the plain value when
    // it did not.
    SnapX(X, v);
    const bool locatorCorrals = m_useLocator && m_corralLocator && m_locator >= 0;
    switch (m_dragKind) {
    case msLocator:
        LocatorChanged(CorralValue(v, m_dispMinX, m_dispMaxX));
        break;
    case msMarkerA: {
        // An unset neighbour sets no bound.
        const int64_t upper = locatorCorrals   ? m_locator - step
                              : m_markerB >= 0 ? m_markerB - step
                                               : int64_t{m_dispMaxX};
        v = SaturateInt32(LimitInt64Range(v, m_dispMinX, upper));
        // A drag that stays on the same value fires no event and no scroll.
        if (v != m_markerA)
            MarkerAChanged(v);
        break;
    }
    case msMarkerB: {
        const int64_t lower = locatorCorrals   ? m_locator + step
                              : m_markerA >= 0 ? m_markerA + step
                                               : int64_t{m_dispMinX};
        v = SaturateInt32(LimitInt64Range(v, lower, m_dispMaxX));
        if (v != m_markerB)
            MarkerBChanged(v);
        break;
    }
    case msMarkersAtA:
    case msMarkersAtB:
        // False means the snapped pair landed back where it was; then Track is skipped.
        if (!dragMarkers(m_dragKind, v, step))
            return;
        break;
    case msListMarker:
        // The preview is held to the whole value range, not only to the display range.
        HelpLocatorChanged(std::clamp(v, m_rangeMinX, m_rangeMaxX));
        break;
    case msNone:
        break;
    }
    Track();
}

// Moves both markers keeping their distance; false when the move ends
// without a track notice.
bool TMMMarkerPanelModel::dragMarkers(TMarkerShift Kind, int32_t V, int64_t Step) {
    // Computed in 64 bits so that extreme or unset (-1) markers cannot overflow.
    const int64_t distance = int64_t{m_markerB} - m_markerA;
    const bool locatorCorrals = m_useLocator && m_corralLocator && m_locator >= 0;
    int64_t lower, upper;
    if (Kind == msMarkersAtA) {
        if (locatorCorrals) {
            // Example: locator 500, distance 200, step 5, DispMinX 0, RangeMaxX 1000. Then A may
            // take 305..495, so B takes 505..695 and the locator stays between them.
            lower = std::max<int64_t>(m_dispMinX, m_locator + Step - distance);
            upper = std::min<int64_t>(m_locator - Step, m_rangeMaxX - distance);
        } else {
            lower = m_dispMinX;
            upper = m_rangeMaxX - distance;
        }
    } else {
        if (locatorCorrals) {
            lower = std::max<int64_t>(m_rangeMinX + distance, m_locator + Step);
            // With the same numbers B may take max(200, 505)..min(DispMaxX, 495 + 200), that is
            // 505..695, matching the A case.
            upper =
                std::min<int64_t>(m_dispMaxX, std::max<int64_t>(m_locator - Step, 0) + distance);
        } else {
            lower = m_rangeMinX + distance;
            upper = m_dispMaxX;
        }
    }
    const int32_t held = Kind == msMarkersAtA ? m_markerA : m_markerB;
    int64_t v = LimitInt64Range(V, lower, upper);
    // An unmoved pair still returns true, so Track fires.
    if (v == held)
        return true;
    // The other marker snaps as well: it is the one the user may be aiming at.
    const int64_t other = Kind == msMarkersAtA ? v + distance : v - distance;
    int32_t snapped = 0;
    // The partner is snapped at its own column, and the dragged marker is derived back from it and
    // bounded again.
    if (SnapX(ValueToX(SaturateInt32(other)), snapped)) {
        v = LimitInt64Range(Kind == msMarkersAtA ? snapped - distance : snapped + distance, lower,
                            upper);
        if (v == held)
            return false;
    }
    const int64_t a = Kind == msMarkersAtA ? v : v - distance;
    MarkersChanged(Kind, SaturateInt32(a), SaturateInt32(a + distance));
    return true;
}

// ---------------------------------------------------------------- events

void TMMMarkerPanelModel::TrackBegin() {
    if (OnTrackBegin)
        OnTrackBegin(this);
}

void TMMMarkerPanelModel::Track() {
    if (OnTrack)
        OnTrack(this);
}

void TMMMarkerPanelModel::TrackEnd() {
    if (OnTrackEnd)
        OnTrackEnd(this);
}

void TMMMarkerPanelModel::HelpLocatorChanged(int32_t V) {
    // Auto-scroll applies only while a list marker is dragged.
    if (m_autoScroll && m_dragging && m_dragKind == msListMarker)
        ScrollToValue(V);
    if (OnHelpLocatorChanged)
        OnHelpLocatorChanged(this, V);
    // Stores V as the handler may have changed it.
    SetHelpLocator(V);
}

void TMMMarkerPanelModel::markChanged(const TMarkerChangeEvent& Event,
                                      void (TMMMarkerPanelModel::*Set)(int32_t), int32_t V) {
    // The scroll uses V from before the handler runs; the setter then stores the handler's value.
    if (m_autoScroll)
        ScrollToValue(V);
    if (Event)
        Event(this, V);
    (this->*Set)(V);
}

void TMMMarkerPanelModel::LocatorChanged(int32_t V) {
    markChanged(OnLocatorChanged, &TMMMarkerPanelModel::SetLocator, V);
}

void TMMMarkerPanelModel::MarkerAChanged(int32_t V) {
    markChanged(OnMarkerAChanged, &TMMMarkerPanelModel::SetMarkerA, V);
}

void TMMMarkerPanelModel::MarkerBChanged(int32_t V) {
    markChanged(OnMarkerBChanged, &TMMMarkerPanelModel::SetMarkerB, V);
}

void TMMMarkerPanelModel::MarkersChanged(int32_t Shift, int32_t A, int32_t B) {
    if (Shift != msMarkersAtA && Shift != msMarkersAtB)
        return;
    if (m_autoScroll)
        ScrollToValue(Shift == msMarkersAtA ? A : B);
    if (OnMarkersChanged)
        OnMarkersChanged(this, Shift, A, B);
    // The marker ahead in the direction of the move goes first, so that
    // neither is held back by the other's old place.
    if (A > m_markerA) {
        SetMarkerB(B);
        SetMarkerA(A);
    } else {
        SetMarkerA(A);
        SetMarkerB(B);
    }
}

} // namespace engine
