// The slide lane's cue drags: the zone a press hits, remapped by the cue's
// dissolves and snaps; what each kind moves (a dissolve's edge moves the
// neighbour's edge along), how far and which edge snaps.
#include "arranger/dia_panel_model.h"

#include "arranger/time_mapping.h"

#include <algorithm>

namespace arranger {

TEdgeColumns TDiaPanelModel::CueColumns(int32_t Index) const {
    const show::TCue& c = cue(Index);
    // The four times mapped through TimeToX.
    return {TimeToX(c.Start), TimeToX(c.FadeInEnd), TimeToX(c.FadeOutStart), TimeToX(c.End)};
}

TCueJoins TDiaPanelModel::CueJoins(int32_t Index) const {
    const show::TCue& c = cue(Index);
    return {IsConnected(Index), nextConnected(Index), c.SnapIn, c.SnapOut};
}

uint8_t TDiaPanelModel::PressKind(int32_t Index, int32_t X, int32_t Y) const {
    // The zone found from the columns is then remapped by the cue's joins and snaps into a drag
    // kind.
    const uint8_t zone = SlideHitZone(CueColumns(Index), X, Y, Height(), cue(Index).Freezed);
    if (zone == sdNone)
        return sdNone;
    return SlideDragKind(zone, CueJoins(Index));
}

int32_t TDiaPanelModel::ApplyDrag(int32_t Delta) {
    const int32_t index = GetActiveIndex();
    show::TCue& c = cue(index);
    show::TCue* prev = IsConnected(index) ? &cue(index - 1) : nullptr;
    show::TCue* next = nextConnected(index) ? &cue(index + 1) : nullptr;
    // The times are taken in 64 bits, so limits such as E - px22 - S cannot overflow.
    const int64_t S = c.Start, FI = c.FadeInEnd, FO = c.FadeOutStart, E = c.End;
    // The start and end drags keep a cue at least 22 pixel steps long; with a step of 10, a cue
    // from 1000 to 3000 can have its start dragged right by at most 1780, and by less when its
    // FadeInEnd is nearer.
    const int64_t px22 = 22 * int64_t{PixelStep()};
    const int64_t L = LeftLimit();
    const int64_t R = RightLimit();
    // The span before the drag, including joined neighbours, is merged with the span after it for
    // the redraw.
    const int32_t from = prev ? prev->Start : c.Start;
    const int32_t to = next ? next->End : c.End;
    const auto edge = [](int64_t t) { return SaturateInt32(t); };
    const auto add = [](int32_t& field, int32_t d) { field = SaturateInt32(int64_t{field} + d); };

    int32_t d = 0;
    // Each case snaps the edges it moves, clamps the distance so that the cue's times keep their
    // order, applies it, and returns the distance actually used.
    switch (ElementDragKind()) {
    case sdStart:
        d = ClampBetween(snapEdges(Delta, {edge(S)}), L, std::min(E - px22 - S, FI - S));
        add(c.Start, d);
        break;
    case sdStartFade:
        d = ClampBetween(snapEdges(Delta, {edge(S), edge(FI)}), L, std::min(E - px22 - S, FO - FI));
        add(c.Start, d);
        add(c.FadeInEnd, d);
        break;
    case sdFadeIn:
    case sdDissolveIn:
        d = ClampBetween(snapEdges(Delta, {edge(FI)}), S - FI, FO - FI);
        add(c.FadeInEnd, d);
        break;
    case sdFadeOut:
    case sdDissolveOut:
        d = ClampBetween(snapEdges(Delta, {edge(FO)}), FI - FO, E - FO);
        add(c.FadeOutStart, d);
        break;
    case sdEndFade:
        d = ClampBetween(snapEdges(Delta, {edge(E), edge(FO)}), std::max(S + px22 - E, FI - FO), R);
        add(c.FadeOutStart, d);
        add(c.End, d);
        break;
    case sdEnd:
        d = ClampBetween(snapEdges(Delta, {edge(E)}), std::max(S + px22 - E, FO - E), R);
        add(c.End, d);
        break;
    case sdMove:
        d = ClampBetween(snapEdges(Delta, {edge(S), edge(E)}), L, R);
        ShiftCue(c, d);
        break;
    case sdStand:
    case sdStandJoined:
        d = ClampBetween(snapEdges(Delta, {edge(FI), edge(FO)}), S - FI, E - FO);
        add(c.FadeInEnd, d);
        add(c.FadeOutStart, d);
        break;
    case sdDissolveMove:
        // The lower bound keeps the new start at or after the predecessor's fade-in end, or at or
        // after 0 with no predecessor; the predecessor's fade-out start follows.
        d = ClampBetween(snapEdges(Delta, {edge(S), edge(FI)}), int64_t{prev ? prev->FadeInEnd : 0} - S, FO - FI);
        add(c.Start, d);
        add(c.FadeInEnd, d);
        if (prev)
            prev->FadeOutStart = c.Start;
        break;
    case sdStandPrev:
    case sdStandNext:
        // These kinds and the two below move without snapping.
        d = ClampBetween(Delta, S - FI, E - FO);
        add(c.FadeInEnd, d);
        add(c.FadeOutStart, d);
        break;
    case sdMoveKeepStart:
        d = ClampBetween(Delta, S - FI, R);
        add(c.FadeInEnd, d);
        add(c.FadeOutStart, d);
        add(c.End, d);
        break;
    case sdMoveKeepEnd:
        d = ClampBetween(Delta, L, E - FO);
        add(c.Start, d);
        add(c.FadeInEnd, d);
        add(c.FadeOutStart, d);
        break;
    default:
        // Unknown kinds change nothing.
        return 0;
    }
    // The dissolves follow the moved edges.
    if (prev)
        prev->End = c.FadeInEnd;
    if (next)
        next->Start = c.FadeOutStart;
    RedrawRange(std::min(from, prev ? prev->Start : c.Start), std::max(to, next ? next->End : c.End));
    return d;
}

int32_t TDiaPanelModel::DraggedEdgeTime() const {
    // -1 when no cue is active; kinds not listed below report the start.
    const show::TCue* c = GetCue(GetActiveIndex());
    if (!c)
        return -1;
    switch (ElementDragKind()) {
    case sdFadeIn:
    case sdStand:
    case sdDissolveIn:
    case sdStandJoined:
    case sdStandPrev:
    case sdStandNext:
    case sdMoveKeepStart:
        return c->FadeInEnd;
    case sdFadeOut:
    case sdDissolveOut:
        return c->FadeOutStart;
    case sdEndFade:
    case sdEnd:
        return c->End;
    default:
        return c->Start;
    }
}

int32_t TDiaPanelModel::TimeInfoTime() const {
    // The edges of the kinds that move one cue alone, as the help locator
    // shows them; nothing for a dissolve's or the selection's drag.
    return ElementDragKind() >= sdStart && ElementDragKind() <= sdStand ? DraggedEdgeTime() : -1;
}

void TDiaPanelModel::DragFinished() {
    // Only the mark is set; nothing is redrawn here.
    if (show::TCue* c = GetCue(GetActiveIndex()))
        c->Changed = true;
}

} // namespace arranger
