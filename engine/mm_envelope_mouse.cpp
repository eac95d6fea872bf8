// The envelope panel's mouse: inserting and deleting points, selecting,
// the rubber band and dragging the selection.
#include "engine/mm_cursor_ids.h"
#include "engine/mm_envelope_model.h"

#include <algorithm>

namespace engine {

// A right press starts a rubber band at once, a middle press goes to the marker panel, and a left
// press either works on empty space (a double-click inserts, a single press starts a band) or
// hands a point to pressPoint.
void TMMEnvelopeModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Locked() || m_tracking) {
        TMMMarkerPanelModel::MouseDown(Button, Shift, X, Y);
        return;
    }
    m_pressButton = Button;
    // While the button is held the pointer stays inside the bevel.
    const int32_t e = BevelExtent();
    ConfinePointer({e, e, Width() + 1 - e, Height() + 1 - e});
    if (Button == TMouseButton::mbRight) {
        m_tracking = true;
        m_bandAnchor = {X, Y};
        m_bandRect = {X, Y, X, Y};
        return;
    }
    if (Button == TMouseButton::mbMiddle) {
        TMMMarkerPanelModel::MouseDown(Button, Shift, X, Y);
        return;
    }
    m_pressedPoint = PointAtPos(X, Y);
    const bool doubleClick = (Shift & ssDouble) != 0;
    if (m_pressedPoint < 0) {
        if (doubleClick) {
            // A double-click outside the corral adds nothing.
            if (!InsideCorral(XToValue(X)))
                return;
            TrackBegin();
            m_scratch.SetPoint(XToValue(X), YToValue(Y), false);
            // With Shift or Ctrl the new point takes the level of the line it lands on instead of
            // the pointer's Y.
            InsertPoint(m_scratch, (Shift & (ssShift | ssCtrl)) != 0);
            SelectAll(false);
        } else {
            m_tracking = true;
            m_bandAnchor = {X, Y};
            m_bandRect = {X, Y, X, Y};
            SelectAll(false);
        }
        View().RepaintNow();
        return;
    }
    // End points that may not move, and presses outside the corral, start neither a drag nor a
    // delete.
    if ((m_pressedPoint == 0 && !m_moveFirstPoint) ||
        (m_pressedPoint == PointCount() - 1 && !m_moveLastPoint) || !InsideCorral(XToValue(X)))
        return;
    if (doubleClick) {
        // Only inner points can be deleted; a double-click on an end point does nothing.
        if (m_pressedPoint > 0 && m_pressedPoint < PointCount() - 1) {
            TrackBegin();
            DeletePoint(m_pressedPoint);
            m_pressedPoint = -1;
            View().RepaintNow();
        }
        return;
    }
    pressPoint(Shift, X, Y);
}

void TMMEnvelopeModel::pressPoint(TShiftState Shift, int32_t X, int32_t Y) {
    const int32_t pressed = m_pressedPoint;
    // Shift selects from the last plain or Ctrl press to this point, replacing the old selection;
    // Ctrl toggles the point; a plain press on an unselected point makes it the only selection.
    if (Shift & ssShift) {
        SelectAll(false);
        SelectRange(m_rangeAnchor, pressed, true);
    } else {
        m_rangeAnchor = pressed;
        if (Shift & ssCtrl) {
            SelectPoint(pressed, !IsPointSelected(pressed));
        } else if (IsPointSelected(pressed)) {
            // A click without a move will make it the only selection.
            m_selectOnRelease = true;
        } else {
            SelectAll(false);
            SelectPoint(pressed, true);
        }
    }
    View().RepaintNow();
    m_tracking = true;
    m_pointDrag = true;
    // The limits start at the 32-bit extremes, and LimitSelectionMove narrows them to what every
    // selected point allows.
    m_leastDX = m_leastDY = -2147483647;
    m_mostDX = m_mostDY = 2147483647;
    // Moves are measured from the pressed point's own value, so it follows the snapped pointer and
    // the rest of the selection keeps its offsets.
    m_dragX = at(pressed).X;
    m_dragY = at(pressed).Y;
    LimitSelectionMove(m_leastDX, m_mostDX, m_leastDY, m_mostDY);
    LocatorChanged(XToValue(X));
    // The marker panel finds the locator under the pointer and drags it, so
    // the locator follows the point.
    TMMMarkerPanelModel::MouseDown(TMouseButton::mbLeft, Shift, X, Y);
}

void TMMEnvelopeModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (Locked()) {
        TMMMarkerPanelModel::MouseMove(Shift, X, Y);
        return;
    }
    if (!m_tracking) {
        TMMMarkerPanelModel::MouseMove(Shift, X, Y);
        // While idle, the pointer shows whether a press would grab a point or add one.
        View().CursorChanged(PointAtPos(X, Y) >= 0 ? crMMGrip : crMMAddPoint);
        return;
    }
    if (m_pointDrag && m_pressButton == TMouseButton::mbLeft) {
        dragPoints(Shift, X, Y);
        return;
    }
    if (m_pressButton == TMouseButton::mbMiddle)
        return;
    // The rubber band; it catches the points whose box it touches.
    m_bandRect = {m_bandAnchor.X, m_bandAnchor.Y, X, Y};
    TRect band = BandRect();
    const int32_t h = m_pointSize / 2;
    // The band grows by half a point on each side, so with PointSize 6 a point whose 6-pixel box
    // the band touches is caught even when its centre lies 3 pixels outside.
    InflateRect(band, h, h);
    // The selection is rebuilt on each move, so shrinking the band releases points again.
    SelectAll(false);
    SelectInRect(band, true);
    View().RepaintNow();
}

void TMMEnvelopeModel::dragPoints(TShiftState Shift, int32_t X, int32_t Y) {
    m_selectOnRelease = false;
    // The pointer's value is held to the X range, and its pixel is recomputed from it before
    // snapping.
    const int32_t value = CorralValue(XToValue(X), RangeMinX(), RangeMaxX());
    X = ValueToX(value);
    // Shift holds the points' X, Ctrl their Y.
    int64_t dx = 0;
    int64_t dy = 0;
    if (!(Shift & ssShift)) {
        int32_t v = 0;
        SnapX(X, v);
        dx = std::clamp(v - m_dragX, m_leastDX, m_mostDX);
    }
    if (!(Shift & ssCtrl)) {
        int32_t v = 0;
        SnapY(Y, v);
        dy = std::clamp(v - m_dragY, m_leastDY, m_mostDY);
    }
    MoveSelected(dx, dy);
    View().RepaintNow();
    m_dragX += dx;
    // The limits shift by each step, so the total travel stays inside the first limits: with
    // -10..50, a step of 20 leaves -30..30.
    m_leastDX -= dx;
    m_mostDX -= dx;
    m_dragY += dy;
    m_leastDY -= dy;
    m_mostDY -= dy;
    TMMMarkerPanelModel::MouseMove(Shift, X, Y);
}

void TMMEnvelopeModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Only the release of the button that began the action ends it.
    if (Locked() || Button != m_pressButton) {
        TMMMarkerPanelModel::MouseUp(Button, Shift, X, Y);
        return;
    }
    FreePointer();
    if (Button == TMouseButton::mbLeft && m_pointDrag) {
        if (m_selectOnRelease) {
            SelectAll(false);
            SelectPoint(m_pressedPoint, true);
            m_selectOnRelease = false;
        }
        m_tracking = false;
        m_pointDrag = false;
        MoveSelected(0, 0);
        // One notice for the whole drag.
        Changed();
        TMMMarkerPanelModel::MouseUp(Button, Shift, X, Y);
        return;
    }
    // A band, or a left press that started none, ends here; the repaint removes the band's frame.
    if (Button == TMouseButton::mbLeft || (Button == TMouseButton::mbRight && m_tracking)) {
        m_tracking = false;
        Repaint();
        TrackEnd();
        return;
    }
    TMMMarkerPanelModel::MouseUp(Button, Shift, X, Y);
}

} // namespace engine
