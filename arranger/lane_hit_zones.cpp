/*
 * Maps a press on a sample or slide cue to a zone by testing column ranges in a fixed order, where
 * the first match wins: frozen, too narrow, the bottom trim handles, the fade areas, then the body
 * with its top strip. SlideDragKind then rewrites a slide zone by the cue's joins and snaps.
 * SlideKindMovesWithSelection tells which of the resulting kinds the lane turns into the selection
 * move. All range tests include both ends, so a column shared by two ranges goes to the earlier
 * test.
 */
#include "arranger/lane_hit_zones.h"

namespace arranger {

namespace {

// Both ends are included; with Lo above Hi nothing is within.
bool within(int64_t V, int64_t Lo, int64_t Hi) {
    return V >= Lo && V <= Hi;
}

/// The strip of the bottom handles: y in Height - 11 .. Height - 1.
bool inBottomStrip(int32_t Y, int32_t Height) {
    // The bounds are formed in 64 bits so Height - 11 cannot overflow; for Height 40 the strip is
    // rows 29..39.
    return within(Y, int64_t{Height} - 11, int64_t{Height} - 1);
}

/// The strip of the top handles: y in 1 .. 11.
bool inTopStrip(int32_t Y) {
    return within(Y, 1, 11);
}

/// A press within a fade area A..B: Short when the area is under 10 pixels
/// wide, else NearA within 5 pixels of A, NearB within 5 pixels of B, and
/// Middle between.
uint8_t fadeAreaZone(int64_t X, int64_t A, int64_t B, uint8_t Short, uint8_t NearA, uint8_t Middle,
                     uint8_t NearB) {
    if (B - A < 10)
        return Short;
    // Example: A 100, B 130: X 104 is NearA, 126 is NearB and 115 is Middle. Since B - A is at
    // least 10 here, the bands up to 105 and from 125 do not overlap.
    return X <= A + 5 ? NearA : X >= B - 5 ? NearB : Middle;
}

} // namespace

// Columns are held to +-16384 by the time mapping, so the sums below fit;
// they are still formed in 64 bits for elements far off the lane.
uint8_t AudioHitZone(const TEdgeColumns& C, int32_t X, int32_t Y, int32_t Height, bool Frozen) {
    const int64_t s = C.s, fi = C.fi, fo = C.fo, e = C.e;
    if (Frozen)
        return adNone;
    // Under 20 pixels the element is too narrow for handles, so any press moves it.
    if (e - s < 20)
        return adMove;
    // The bottom handles are tested before the fade areas, so a press there trims even inside a
    // fade; with no fade-in (s == fi) the trim takes the fade-in end along.
    if (within(X, s, s + 10) && inBottomStrip(Y, Height))
        return s == fi ? adTrimStartFade : adTrimStart;
    if (within(X, e - 10, e) && inBottomStrip(Y, Height))
        return fo == e ? adTrimEndFade : adTrimEnd;
    if (within(X, s, fi))
        return fadeAreaZone(X, s, fi, adTrimStartFade, adTrimStart, adTrimStartFade, adFadeIn);
    if (within(X, fo, e))
        return fadeAreaZone(X, fo, e, adTrimEndFade, adFadeOut, adTrimEndFade, adTrimEnd);
    // A body under 20 pixels wide has no handles of its own, so the press moves the sample.
    if (!within(X, fi, fo) || fo - fi <= 19)
        return adMove;
    if (inTopStrip(Y)) {
        if (within(X, fi, fi + 10))
            return adFadeIn;
        if (within(X, fo - 10, fo))
            return adFadeOut;
    }
    // Example: s 100, fi 105, press at 107 below the top strip: it lies within fi..fi+5 and fi - s
    // is 5, so the result is adTrimStartFade.
    if (within(X, fi, fi + 5))
        return fi - s <= 9 ? adTrimStartFade : adFadeIn;
    if (within(X, fo - 5, fo))
        return e - fo <= 9 ? adTrimEndFade : adFadeOut;
    // Only when there is a fade at either end does the top strip drag both fades; otherwise the
    // press moves the sample.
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
    // Unlike on a sample, the bottom handles move only the edge itself; the fade ends stay where
    // they are.
    if (within(X, s, s + 10) && inBottomStrip(Y, Height))
        return sdStart;
    if (within(X, e - 10, e) && inBottomStrip(Y, Height))
        return sdEnd;
    if (within(X, s, fi))
        return fadeAreaZone(X, s, fi, sdStartFade, sdStart, sdStartFade, sdFadeIn);
    if (within(X, fo, e))
        return fadeAreaZone(X, fo, e, sdEndFade, sdFadeOut, sdEndFade, sdEnd);
    if (fo - fi < 20)
        return sdMove;
    // Below the top strip only the 5-pixel bands at fi and fo are handles; the rest of the body
    // moves the cue.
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
    // The top strip between the two fade handles drags the stand, FI and FO together.
    return sdStand;
}

// Connections are applied first, then snaps. Example: sdFadeIn with Previous set becomes
// sdDissolveIn, which the snap step leaves alone; without Previous but with SnapIn it becomes
// sdStartFade.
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
        // With both joins a move becomes sdStandJoined; with one join it becomes the keep-start or
        // keep-end kind, whose neighbour follows.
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
    // Snaps apply only to the plain edge and fade kinds, so a dissolve kind stays as it is; the
    // snapped fade takes its outer edge along.
    if (J.SnapIn && (kind == sdStart || kind == sdFadeIn))
        kind = sdStartFade;
    if (J.SnapOut && (kind == sdFadeOut || kind == sdEnd))
        kind = sdEndFade;
    return kind;
}

// The joined stand and the keep kinds count as moves too; sdStand, the dissolves and the edge
// kinds stay single-element drags.
bool SlideKindMovesWithSelection(uint8_t Kind) {
    return Kind == sdMove || Kind == sdStandJoined || Kind == sdMoveKeepStart ||
           Kind == sdMoveKeepEnd;
}

} // namespace arranger
