#include "arranger/lane_hit_zones.h"

namespace arranger {

namespace {

bool within(int64_t V, int64_t Lo, int64_t Hi) {
    return V >= Lo && V <= Hi;
}

/// The strip of the bottom handles: y in Height - 11 .. Height - 1.
bool inBottomStrip(int32_t Y, int32_t Height) {
    return within(Y, int64_t{Height} - 11, int64_t{Height} - 1);
}

/// The strip of the top handles: y in 1 .. 11.
bool inTopStrip(int32_t Y) {
    return within(Y, 1, 11);
}

} // namespace

// Columns are held to +-16384 by the time mapping, so the sums below fit;
// they are still formed in 64 bits for elements far off the lane.
uint8_t AudioHitZone(const TEdgeColumns& C, int32_t X, int32_t Y, int32_t Height, bool Frozen) {
    const int64_t s = C.s, fi = C.fi, fo = C.fo, e = C.e;
    if (Frozen)
        return adNone;
    if (e - s < 20)
        return adMove;
    if (within(X, s, s + 10) && inBottomStrip(Y, Height))
        return s == fi ? adTrimStartFade : adTrimStart;
    if (within(X, e - 10, e) && inBottomStrip(Y, Height))
        return fo == e ? adTrimEndFade : adTrimEnd;
    if (within(X, s, fi)) {
        if (fi - s < 10)
            return adTrimStartFade;
        return X <= s + 5 ? adTrimStart : X >= fi - 5 ? adFadeIn : adTrimStartFade;
    }
    if (within(X, fo, e)) {
        if (e - fo < 10)
            return adTrimEndFade;
        return X <= fo + 5 ? adFadeOut : X >= e - 5 ? adTrimEnd : adTrimEndFade;
    }
    if (!within(X, fi, fo) || fo - fi <= 19)
        return adMove;
    if (inTopStrip(Y)) {
        if (within(X, fi, fi + 10))
            return adFadeIn;
        if (within(X, fo - 10, fo))
            return adFadeOut;
    }
    if (within(X, fi, fi + 5))
        return fi - s <= 9 ? adTrimStartFade : adFadeIn;
    if (within(X, fo - 5, fo))
        return e - fo <= 9 ? adTrimEndFade : adFadeOut;
    if (inTopStrip(Y) && (s < fi || fo < e))
        return adFades;
    return adMove;
}

uint8_t SlideHitZone(const TEdgeColumns& C, int32_t X, int32_t Y, int32_t Height, bool Frozen) {
    const int64_t s = C.s, fi = C.fi, fo = C.fo, e = C.e;
    if (Frozen)
        return sdNone;
    if (e - s < 20)
        return sdMove;
    if (within(X, s, s + 10) && inBottomStrip(Y, Height))
        return sdStart;
    if (within(X, e - 10, e) && inBottomStrip(Y, Height))
        return sdEnd;
    if (within(X, s, fi)) {
        if (fi - s < 10)
            return sdStartFade;
        return X <= s + 5 ? sdStart : X >= fi - 5 ? sdFadeIn : sdStartFade;
    }
    if (within(X, fo, e)) {
        if (e - fo < 10)
            return sdEndFade;
        return X <= fo + 5 ? sdFadeOut : X >= e - 5 ? sdEnd : sdEndFade;
    }
    if (fo - fi < 20)
        return sdMove;
    if (!inTopStrip(Y)) {
        if (within(X, fi, fi + 5))
            return fi - s <= 9 ? sdStartFade : sdFadeIn;
        if (within(X, fo - 5, fo))
            return e - fo <= 9 ? sdEndFade : sdFadeOut;
        return sdMove;
    }
    if (within(X, fi, fi + 10))
        return sdFadeIn;
    if (within(X, fo - 10, fo))
        return sdFadeOut;
    return sdStand;
}

uint8_t SlideDragKind(uint8_t Zone, const TCueJoins& J) {
    uint8_t kind = Zone;
    switch (Zone) {
    case sdStart:
    case sdStartFade:
        if (J.Previous)
            kind = sdDissolveMove;
        break;
    case sdFadeIn:
        if (J.Previous)
            kind = sdDissolveIn;
        break;
    case sdFadeOut:
        if (J.Next)
            kind = sdDissolveOut;
        break;
    case sdMove:
        kind = J.Previous && J.Next ? sdStandJoined
               : J.Next            ? sdMoveKeepEnd
               : J.Previous        ? sdMoveKeepStart
                                   : sdMove;
        break;
    case sdStand:
        kind = J.Previous && J.Next ? sdStandJoined
               : J.Next            ? sdStandNext
               : J.Previous        ? sdStandPrev
                                   : sdStand;
        break;
    default:
        break;
    }
    if (J.SnapIn && (kind == sdStart || kind == sdFadeIn))
        kind = sdStartFade;
    if (J.SnapOut && (kind == sdFadeOut || kind == sdEnd))
        kind = sdEndFade;
    return kind;
}

bool SlideKindMovesWithSelection(uint8_t Kind) {
    return Kind == sdMove || Kind == sdStandJoined || Kind == sdMoveKeepStart ||
           Kind == sdMoveKeepEnd;
}

} // namespace arranger
