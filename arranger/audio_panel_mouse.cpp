// The audio lane's sample drags: the zone a press hits, what each kind
// moves, how far (22 pixels of sound at least, nothing before the wave's
// start or past its end, nothing past a neighbour or a fade) and which edge
// snaps.
#include "arranger/audio_panel_model.h"

#include "arranger/time_mapping.h"

#include <algorithm>

namespace arranger {

// In edit mode presses go to envelope point editing; otherwise the lanes' shared flow handles
// them.
void TAudioPanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (EditMode())
        editMouseDown(Button, Shift, X, Y);
    else
        TLanePanelModel::MouseDown(Button, Shift, X, Y);
}

void TAudioPanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (EditMode())
        editMouseMove(Shift, X, Y);
    else
        TLanePanelModel::MouseMove(Shift, X, Y);
}

void TAudioPanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // This also goes to edit handling while an edit press is under way, so a press begun in edit
    // mode ends there even if edit mode was switched off meanwhile.
    if (EditMode() || m_edit.pressed)
        editMouseUp(Button, Shift, X, Y);
    else
        TLanePanelModel::MouseUp(Button, Shift, X, Y);
}

void TAudioPanelModel::CancelMode(int32_t X, int32_t Y) {
    if (m_edit.pressed) {
        // No click: no menu opens, the selection stays.
        m_edit.moved = true;
        m_edit.clickedOnSelected = false;
        // The press ends through the normal up handler, with no shift keys and with the button
        // that started it.
        editMouseUp(m_edit.button, 0, X, Y);
    }
    else
        TLanePanelModel::CancelMode(X, Y);
}

TEdgeColumns TAudioPanelModel::SampleColumns(int32_t Index) const {
    const show::TSample& s = sample(Index);
    return {TimeToX(s.Start()), TimeToX(s.FadeInEnd()), TimeToX(s.FadeOutStart()),
            TimeToX(s.GetEndTime())};
}

uint8_t TAudioPanelModel::PressKind(int32_t Index, int32_t X, int32_t Y) const {
    // AudioHitZone picks the drag kind from the four columns, the pointer, the lane height and the
    // sample's Freezed flag.
    return AudioHitZone(SampleColumns(Index), X, Y, Height(), sample(Index).Freezed);
}

// Returns the delta actually applied, which may differ from Delta after snapping and clamping. The
// limits are worked out in 64 bits and saturated back to 32 bits when stored.
int32_t TAudioPanelModel::ApplyDrag(int32_t Delta) {
    show::TSample& s = sample(GetActiveIndex());
    const int64_t S = s.Start();
    const int64_t FI = s.FadeInEnd();
    const int64_t FO = s.FadeOutStart();
    const int64_t E = s.GetEndTime();
    const int64_t playStart = s.GetStartPosMs();
    const int64_t playEnd = s.GetEndPosMs();
    // A range kept past the end of a wave that became shorter may shrink
    // but not grow: its end is as far as the wave reaches for now.
    const int64_t length = std::max<int64_t>(s.GetEditedLengthMs(), playEnd);
    // The least sound a trim leaves, in ms. For example, PixelStep 10 gives 220 ms.
    const int64_t px22 = 22 * int64_t{PixelStep()};
    const int64_t L = LeftLimit();
    const int64_t R = RightLimit();
    const auto edge = [](int64_t t) { return SaturateInt32(t); };

    int32_t d = 0;
    switch (ElementDragKind()) {
    case adMove:
        // A move is held only by LeftLimit and RightLimit.
        d = ClampBetween(snapEdges(Delta, {edge(S), edge(E)}), L, R);
        s.MoveBy(d);
        break;
    case adTrimStart:
        // d may go back to the wave's start (-playStart) and forward until 22 pixels of sound
        // remain or the fade-in end is reached. Example: playStart 1000, playEnd 5000, PixelStep
        // 10 and FI - S 500 give an upper limit of min(3780, 500) = 500.
        d = ClampBetween(snapEdges(Delta, {edge(S)}), std::max(-playStart, L),
                         std::min(std::max<int64_t>(playEnd - px22 - playStart, 0), FI - S));
        // The wave position and the start time move by the same d, so the sound stays where it was
        // on the time line.
        s.SetStartPosMs(edge(playStart + d));
        s.SetStartTime(edge(S + d));
        break;
    case adTrimStartFade:
        // Here the fade-in end moves with the start, so the upper limit is the gap to the fade-out
        // start instead.
        d = ClampBetween(snapEdges(Delta, {edge(S), edge(FI)}), std::max(-playStart, L),
                         std::min(std::max<int64_t>(playEnd - px22 - playStart, 0), FO - FI));
        s.SetStartPosMs(edge(playStart + d));
        s.SetTimes(edge(S + d), edge(FI + d), edge(FO));
        break;
    case adFadeIn:
        // The fade-in end stays between the sample's start and the fade-out start.
        d = ClampBetween(snapEdges(Delta, {edge(FI)}), S - FI, FO - FI);
        s.SetFadeInEnd(edge(FI + d));
        break;
    case adFades:
        // Both fade edges shift together, held by the start on the left and the end on the right.
        d = ClampBetween(snapEdges(Delta, {edge(FI), edge(FO)}), S - FI, E - FO);
        s.SetTimes(edge(S), edge(FI + d), edge(FO + d));
        break;
    case adFadeOut:
        d = ClampBetween(snapEdges(Delta, {edge(FO)}), FI - FO, E - FO);
        s.SetFadeOutStart(edge(FO + d));
        break;
    case adTrimEndFade:
        d = ClampBetween(snapEdges(Delta, {edge(E), edge(FO)}),
                         std::max(playStart + px22 - playEnd, FI - FO), std::min(length - playEnd, R));
        s.SetEndPosMs(edge(playEnd + d));
        s.SetFadeOutStart(edge(FO + d));
        break;
    case adTrimEnd:
        // Without the fade-out moving along, the end cannot pass back over the fade-out start.
        d = ClampBetween(snapEdges(Delta, {edge(E)}), std::max(playStart + px22 - playEnd, FO - E),
                         std::min(length - playEnd, R));
        s.SetEndPosMs(edge(playEnd + d));
        break;
    default:
        return 0;
    }
    // A move keeps the sample's shape, so only the other kinds rebuild the envelope here.
    if (ElementDragKind() != adMove)
        s.BuildEnvelope();
    // The redraw covers the old and the new span together, so the area the sample left is
    // repainted too.
    RedrawRange(edge(std::min<int64_t>(S, s.Start())), edge(std::max<int64_t>(E, s.GetEndTime())));
    return d;
}

int32_t TAudioPanelModel::DraggedEdgeTime() const {
    // Gives -1 when no sample is active. Otherwise it gives the time of the edge this drag kind
    // moves, which is the start for a move and for both start trims.
    const show::TSample* s = GetSample(GetActiveIndex());
    if (!s)
        return -1;
    switch (ElementDragKind()) {
    case adFadeIn:
    case adFades:
        return s->FadeInEnd();
    case adFadeOut:
        return s->FadeOutStart();
    case adTrimEndFade:
    case adTrimEnd:
        return s->GetEndTime();
    default:
        return s->Start();
    }
}

int32_t TAudioPanelModel::TimeInfoTime() const {
    switch (ElementDragKind()) {
    case adMove:
    case adTrimStart:
    case adTrimStartFade:
    case adFadeIn:
    case adFades:
    case adFadeOut:
    case adTrimEndFade:
    case adTrimEnd:
        return DraggedEdgeTime();
    // Any other kind, such as a selection move, reports no time.
    default:
        return -1;
    }
}

void TAudioPanelModel::DragFinished() {
    if (show::TSample* s = GetSample(GetActiveIndex())) {
        // The envelope is rebuilt here for every kind, including moves, which ApplyDrag skips.
        s->BuildEnvelope();
        RedrawRange(s->Start(), s->GetEndTime());
    }
}

} // namespace arranger
