// The audio lane in edit mode: the volume points of a sample (its wave's
// volume fades) are selected, dragged, inserted and deleted with the mouse.
// A sample with cuts is not edited (its points do not map onto the lane one
// to one). While a press lasts the pointer is held to the pressed sample's
// columns and the lane's inner height: the coordinates are clamped there.
#include "arranger/audio_panel_model.h"

#include "arranger/time_mapping.h"

#include <algorithm>
#include <limits>

namespace arranger {

namespace {

constexpr int32_t PointReach = 3; ///< pixels around a point that grab it
// Top of the level scale: PointY and LevelAtY map levels 0..MaxLevel onto the lane's height.
constexpr int32_t MaxLevel = 32768;


} // namespace

bool TAudioPanelModel::editable(int32_t Index) const {
    // Also false for an index outside the lane, so callers need no separate range check.
    return validIndex(Index) && sample(Index).Cuts().Count() == 0;
}

engine::TMMFadeList& TAudioPanelModel::points() const {
    // Reads m_edit.sample without a check, so a press must already have set a valid sample.
    return sample(m_edit.sample).VolumeFades();
}

int32_t TAudioPanelModel::PointX(int32_t Index, int32_t Point) const {
    const show::TSample& s = sample(Index);
    // Lane time of a point is the sample's start, minus its start position in the wave, plus the
    // point's position in ms. Example: Start 10000, start position 2000, point at 3000 ms gives
    // 11000.
    const int64_t ms = int64_t{s.Start()} - s.GetStartPosMs() +
                       s.SamplesToMs(s.VolumeFades().Points(Point).Position);
    return TimeToX(SaturateInt32(ms));
}

int32_t TAudioPanelModel::PointY(int32_t Level) const {
    const int64_t v = std::clamp(Level, 0, MaxLevel);
    // Levels map linearly onto Height() - 6 pixels: level 0 sits 4 pixels above the bottom and
    // MaxLevel 2 pixels below the top. Example: Height 70 and level 16384 give 70 - 32 - 4 = 34.
    return SaturateInt32(int64_t{Height()} - v * (int64_t{Height()} - 6) / MaxLevel - 4);
}

int32_t TAudioPanelModel::LevelAtY(int32_t Y) const {
    // Inverse of PointY, clamped to 0..MaxLevel. Example: Height 70 and Y 34 give 32 * 32768 / 64
    // = 16384. A lane 6 pixels high or less returns 0 instead of dividing by a span that is not
    // positive.
    const int64_t span = int64_t{Height()} - 6;
    if (span <= 0)
        return 0;
    return SaturateInt32(std::clamp<int64_t>((int64_t{Height()} - Y - 4) * MaxLevel / span, 0, MaxLevel));
}

int32_t TAudioPanelModel::PointAt(int32_t Index, int32_t X, int32_t Y) const {
    if (!validIndex(Index))
        return -1;
    const show::TSample& s = sample(Index);
    const engine::TMMFadeList& list = s.VolumeFades();
    if (list.Count() == 0)
        return -1;
    // The points from two before the shown range to its end.
    const auto positionAt = [&](int32_t t) {
        // Lane time to a sample position in the wave, the inverse of PointX's mapping.
        return s.MsToSamples(SaturateInt32(int64_t{t} - s.Start() + s.GetStartPosMs()));
    };
    const int32_t firstShown = list.FindIndex(SaturateInt32(int64_t{positionAt(DispMin())} - 1));
    const int32_t from = std::max(firstShown - 2, 0);
    const int32_t to = std::min(list.FindIndex(positionAt(DispMax())), list.Count() - 1);
    int32_t best = -1;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int32_t i = from; i <= to; ++i) {
        const int64_t dx = int64_t{PointX(Index, i)} - X;
        const int64_t dy = int64_t{PointY(list.Points(i).Level)} - Y;
        // Only points within PointReach pixels on both axes are candidates. The nearest by squared
        // distance wins; on a tie the strict < keeps the earlier index.
        if (dx < -PointReach || dx > PointReach || dy < -PointReach || dy > PointReach)
            continue;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    return best;
}

engine::TRect TAudioPanelModel::BandRect() const {
    // Only the press column is clamped to the lane's width. The box grows by PointReach on every
    // side, so points a few pixels outside the dragged box are still caught.
    const int32_t x1 = std::clamp(m_edit.pressX, 0, std::max(Width() - 1, 0));
    return engine::TRect{std::min(x1, m_edit.bandX) - PointReach,
                         std::min(m_edit.pressY, m_edit.bandY) - PointReach,
                         std::max(x1, m_edit.bandX) + PointReach,
                         std::max(m_edit.pressY, m_edit.bandY) + PointReach};
}

void TAudioPanelModel::confine(int32_t& X, int32_t& Y) const {
    // Without a valid pressed sample the coordinates stay unchanged.
    if (!validIndex(m_edit.sample))
        return;
    const show::TSample& s = sample(m_edit.sample);
    // X stays within the sample's columns; the max keeps the range non-empty when the end column
    // maps left of the start. Y stays within 1..Height()-2.
    X = std::clamp(X, TimeToX(s.Start()), std::max(TimeToX(s.Start()), TimeToX(s.GetEndTime())));
    Y = std::clamp(Y, 1, std::max(Height() - 2, 1));
}

void TAudioPanelModel::editMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // A press that comes while another is held is ignored, as is a press LanePress resolves to no
    // element.
    if (m_edit.pressed)
        return;
    const int32_t index = LanePress(Button, Shift, X, Y);
    if (index < 0)
        return;
    // The Shift range anchor survives only when the same sample is pressed again; otherwise it
    // restarts at point 0.
    const int32_t anchor = index == m_edit.sample ? m_edit.anchor : 0;
    m_edit = TEditState{};
    m_edit.sample = index;
    m_edit.anchor = anchor;
    m_edit.pressed = true;
    m_edit.button = Button;
    m_edit.pressTime = XToTime(X);
    m_edit.pressX = m_edit.bandX = X;
    m_edit.pressY = m_edit.bandY = Y;
    SetActiveIndex(index);
    if (Button == TMouseButton::mbRight) {
        // A right press picks no point. It arms a band only on an editable sample; the popup comes
        // at release when the pointer has not moved.
        m_edit.band = editable(index);
        return;
    }
    if (Button != TMouseButton::mbLeft || !editable(index))
        return;
    confine(X, Y);
    const int32_t point = PointAt(index, X, Y);
    // A double click deletes or inserts a point, then fires OnDblClick; no drag starts.
    if (Shift & ssDouble) {
        doubleClickOnSample(point, X, Y, Shift);
        if (OnDblClick)
            OnDblClick(*this);
        return;
    }
    // A press on a point selects by the modifiers and drags every selected point; a press on empty
    // space clears the selection and starts a band.
    if (point >= 0) {
        pressOnPoint(point, Shift);
        startPointDrag();
    } else {
        clearPointSelection();
        m_edit.band = true;
    }
    RedrawRange(sample(index).Start(), sample(index).GetEndTime());
}

void TAudioPanelModel::pressOnPoint(int32_t Point, TShiftState Shift) {
    engine::TMMFadeList& list = points();
    m_edit.point = Point;
    // Shift selects every point from the anchor to Point and keeps the anchor; anchor 2 and a
    // Shift press on 5 select 2..5. Ctrl toggles one point and moves the anchor. A plain press on
    // a selected point leaves the selection so a group can be dragged; release narrows it.
    if (Shift & ssShift) {
        const int32_t lo = std::min(m_edit.anchor, Point);
        const int32_t hi = std::max(m_edit.anchor, Point);
        for (int32_t i = 0; i < list.Count(); ++i)
            list.Points(i).Selected = i >= lo && i <= hi;
    } else if (Shift & ssCtrl) {
        list.Points(Point).Selected = !list.Points(Point).Selected;
        m_edit.anchor = Point;
    } else if (list.Points(Point).Selected) {
        m_edit.clickedOnSelected = true;
    } else {
        for (int32_t i = 0; i < list.Count(); ++i)
            list.Points(i).Selected = i == Point;
        m_edit.anchor = Point;
    }
}

void TAudioPanelModel::startPointDrag() {
    const show::TSample& s = sample(m_edit.sample);
    const engine::TMMFadeList& list = s.VolumeFades();
    const engine::TMMFadePoint& grabbed = list.Points(m_edit.point);
    m_edit.pointDrag = true;
    m_edit.timeOrigin = s.SamplesToMs(grabbed.Position);
    m_edit.valueOrigin = grabbed.Level;
    // Limits in samples of the wave, then in ms.
    int64_t lo = std::numeric_limits<int32_t>::min();
    int64_t hi = std::numeric_limits<int32_t>::max();
    int64_t valueLo = -MaxLevel;
    int64_t valueHi = MaxLevel;
    const int32_t last = list.Count() - 1;
    bool any = false;
    for (int32_t i = 0; i <= last; ++i) {
        const engine::TMMFadePoint& p = list.Points(i);
        if (!p.Selected)
            continue;
        any = true;
        if (i == 0) {
            lo = std::max<int64_t>(lo, -int64_t{p.Position});
            hi = std::min<int64_t>(hi, p.Position);
        } else if (i == last) {
            lo = std::max<int64_t>(lo, 0);
            hi = std::min<int64_t>(hi, 0);
        } else {
            if (!list.Points(i - 1).Selected)
                lo = std::max<int64_t>(lo, int64_t{list.Points(i - 1).Position} + 1 - p.Position);
            if (!list.Points(i + 1).Selected)
                hi = std::min<int64_t>(hi, int64_t{list.Points(i + 1).Position} - 1 - p.Position);
        }
        valueLo = std::max<int64_t>(valueLo, -int64_t{p.Level});
        valueHi = std::min<int64_t>(valueHi, int64_t{MaxLevel} - p.Level);
    }
    // With no selected point every limit is 0, so a drag moves nothing.
    if (!any)
        lo = hi = valueLo = valueHi = 0;
    // One ms in from each side, so that rounding ms to samples never lands
    // on a neighbour; a side that is 0 stays 0.
    const int32_t loMs = s.SamplesToMs(SaturateInt32(lo));
    const int32_t hiMs = s.SamplesToMs(SaturateInt32(hi));
    // Example: loMs -12 gives timeLo -11, and hiMs 1 gives timeHi 0.
    m_edit.timeLo = loMs < 0 ? std::min(loMs + 1, 0) : 0;
    m_edit.timeHi = hiMs > 0 ? std::max(hiMs - 1, 0) : 0;
    // The min and max with 0 keep a zero level offset always within the limits.
    m_edit.valueLo = SaturateInt32(std::min<int64_t>(valueLo, 0));
    m_edit.valueHi = SaturateInt32(std::max<int64_t>(valueHi, 0));
}

void TAudioPanelModel::doubleClickOnSample(int32_t Point, int32_t X, int32_t Y, TShiftState Shift) {
    show::TSample& s = sample(m_edit.sample);
    engine::TMMFadeList& list = s.VolumeFades();
    // Only an inner point is deleted; the first and last points are always kept. A miss inserts a
    // point at the clicked time and level, with Shift or Ctrl passed as InsertPoint's flag.
    if (Point >= 0) {
        if (Point > 0 && Point < list.Count() - 1)
            list.Delete(Point);
    } else {
        engine::TMMFadePoint p;
        p.Position = s.MsToSamples(SaturateInt32(int64_t{XToTime(X)} - s.Start() + s.GetStartPosMs()));
        p.Level = LevelAtY(Y);
        list.InsertPoint(p, (Shift & (ssShift | ssCtrl)) != 0);
        clearPointSelection();
    }
    // After either change no point is current, and OnFinalChange reports a finished edit.
    m_edit.point = -1;
    pointsChanged();
    if (OnFinalChange)
        OnFinalChange(*this);
}

void TAudioPanelModel::editMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_edit.pressed) {
        PanelMouseMove(Shift, X, Y);
        if (!IsOverMark(X))
            editHover(X, Y);
        return;
    }
    // Moved is set by a change of time or of Y; a sideways move that stays within the same ms does
    // not count.
    if (XToTime(X) != m_edit.pressTime || Y != m_edit.pressY)
        m_edit.moved = true;
    // Only a left press is confined; a right band follows the pointer freely.
    if (m_edit.button == TMouseButton::mbLeft)
        confine(X, Y);
    if (m_edit.pointDrag) {
        // Any drag cancels the narrowing that a plain press on a selected point left for the
        // release.
        m_edit.clickedOnSelected = false;
        dragPoints(Shift, X, Y);
    } else if (m_edit.band) {
        dragBand(X, Y);
    }
}

void TAudioPanelModel::editHover(int32_t X, int32_t Y) {
    // Cursor: default off any sample, no-drop on a sample with cuts, grip over a point, add-point
    // elsewhere on the sample.
    const int32_t index = CoveringIndex(XToTime(X));
    if (index < 0)
        SetCursor(crDefaultSlot);
    else if (!editable(index))
        SetCursor(crNoDropSlot);
    else
        SetCursor(PointAt(index, X, Y) >= 0 ? engine::crMMGrip : engine::crMMAddPoint);
}

void TAudioPanelModel::dragPoints(TShiftState Shift, int32_t X, int32_t Y) {
    show::TSample& s = sample(m_edit.sample);
    int32_t t = 0;
    SnapTime(X, t);
    const int64_t rawTime = int64_t{t} + s.GetStartPosMs() - s.Start() - m_edit.timeOrigin;
    // Shift freezes time and Ctrl freezes level. dt is measured from timeOrigin and held within
    // the remaining limits.
    const int32_t dt = (Shift & ssShift) ? 0 : ClampBetween(rawTime, m_edit.timeLo, m_edit.timeHi);
    const int32_t dv = (Shift & ssCtrl)
                           ? 0
                           : ClampBetween(int64_t{LevelAtY(Y)} - m_edit.valueOrigin, m_edit.valueLo,
                                          m_edit.valueHi);
    const int32_t shift = s.MsToSamples(dt);
    engine::TMMFadeList& list = s.VolumeFades();
    for (int32_t i = 0; i < list.Count(); ++i) {
        engine::TMMFadePoint& p = list.Points(i);
        if (!p.Selected)
            continue;
        p.Position = SaturateInt32(int64_t{p.Position} + shift);
        p.Level = SaturateInt32(int64_t{p.Level} + dv);
    }
    // The origin moves by dt and the limits shrink by dt, so the next move is measured from the
    // new spot. Example: timeLo -11 and timeHi 20 after a move of 5 become -16 and 15.
    m_edit.timeOrigin = SaturateInt32(int64_t{m_edit.timeOrigin} + dt);
    m_edit.timeLo = SaturateInt32(int64_t{m_edit.timeLo} - dt);
    m_edit.timeHi = SaturateInt32(int64_t{m_edit.timeHi} - dt);
    m_edit.valueOrigin = SaturateInt32(int64_t{m_edit.valueOrigin} + dv);
    m_edit.valueLo = SaturateInt32(int64_t{m_edit.valueLo} - dv);
    m_edit.valueHi = SaturateInt32(int64_t{m_edit.valueHi} - dv);
    // shown is the grabbed point's lane time; a negative time skips TimeInfo.
    const int32_t shown = SaturateInt32(int64_t{s.Start()} - s.GetStartPosMs() + m_edit.timeOrigin);
    HelpLocatorChanged(shown);
    if (shown >= 0)
        TimeInfo(shown);
    pointsChanged();
}

void TAudioPanelModel::dragBand(int32_t X, int32_t Y) {
    if (OnCheckRange)
        OnCheckRange(*this, XToTime(X));
    // The band replaces the selection: each point is selected exactly when it lies inside
    // BandRect.
    m_edit.bandX = X;
    m_edit.bandY = Y;
    const engine::TRect r = BandRect();
    engine::TMMFadeList& list = points();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const int32_t x = PointX(m_edit.sample, i);
        const int32_t y = PointY(list.Points(i).Level);
        list.Points(i).Selected = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    }
    pointsChanged();
}

void TAudioPanelModel::editMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (!m_edit.pressed) {
        PanelMouseUp(Button, Shift, X, Y);
        return;
    }
    // Only the button that started the press ends it; a release of any other button is ignored.
    if (Button != m_edit.button)
        return;
    m_edit.pressed = false;
    const bool wasDragging = m_edit.pointDrag;
    const bool hadBand = m_edit.band;
    m_edit.pointDrag = false;
    m_edit.band = false;
    if (!validIndex(m_edit.sample))
        return;
    if (Button == TMouseButton::mbRight) {
        // A right release opens the popup only when the pointer did not move, and redraws when a
        // band was armed.
        if (!m_edit.moved)
            Popup(X, Y);
        if (hadBand)
            pointsChanged();
        return;
    }
    if (Button != TMouseButton::mbLeft || !editable(m_edit.sample))
        return;
    // A plain press on a selected point that was never dragged now selects that point alone.
    if (m_edit.clickedOnSelected) {
        m_edit.clickedOnSelected = false;
        engine::TMMFadeList& list = points();
        for (int32_t i = 0; i < list.Count(); ++i)
            list.Points(i).Selected = i == m_edit.point;
    }
    pointsChanged();
    HelpLocatorChanged(-1);
    // OnFinalChange fires only after a point drag that actually moved.
    if (wasDragging && m_edit.moved && OnFinalChange)
        OnFinalChange(*this);
}

void TAudioPanelModel::clearPointSelection() {
    engine::TMMFadeList& list = points();
    for (int32_t i = 0; i < list.Count(); ++i)
        list.Points(i).Selected = false;
}

void TAudioPanelModel::pointsChanged() {
    show::TSample& s = sample(m_edit.sample);
    // The envelope is rebuilt from the points before the sample's whole span is redrawn.
    s.BuildEnvelope();
    RedrawRange(s.Start(), s.GetEndTime());
}

bool TAudioPanelModel::LaneDragging() const {
    // A point drag counts as dragging alongside the lane's own element drags.
    return TLanePanelModel::LaneDragging() || m_edit.pointDrag;
}

} // namespace arranger
