#pragma once
// Where a press on a lane element lands: the hit zones of samples and slide
// cues, and how a slide cue's zone becomes a drag kind through its
// connections, its snaps and a selection on several lanes. Pure functions
// of the element's pixel columns, so the tables are tested without a lane.
//
// Columns are those of the element's start (s), fade-in end (fi), fade-out
// start (fo) and end (e); X and Y are the press, Height the lane's.

#include <cstdint>

namespace arranger {

struct TEdgeColumns {
    int32_t s = 0;
    int32_t fi = 0;
    int32_t fo = 0;
    int32_t e = 0;
};

/// The audio lane's drag kinds.
enum TAudioDragKind : uint8_t {
    adNone = 0,
    adMove = 1,          ///< the sample (start, then end snapped)
    adTrimStart = 2,     ///< play start and start
    adTrimStartFade = 3, ///< play start, start and fade-in end
    adFadeIn = 4,        ///< fade-in end
    adFades = 5,         ///< fade-in end and fade-out start together
    adFadeOut = 6,       ///< fade-out start
    adTrimEndFade = 7,   ///< play end and fade-out start
    adTrimEnd = 8,       ///< play end
    adSelection = 9,     ///< every selected element on all lanes
};

/// The slide lane's zones (1..8) and drag kinds (1..17); the kinds past 8
/// move a connected neighbour's edge along.
enum TSlideDragKind : uint8_t {
    sdNone = 0,
    sdStart = 1,          ///< S
    sdStartFade = 2,      ///< S and FI
    sdFadeIn = 3,         ///< FI
    sdFadeOut = 4,        ///< FO
    sdEndFade = 5,        ///< FO and E
    sdEnd = 6,            ///< E
    sdMove = 7,           ///< all four
    sdStand = 8,          ///< FI and FO
    sdSelection = 9,      ///< every selected element on all lanes
    sdDissolveIn = 10,    ///< FI; the previous cue's end follows
    sdDissolveOut = 11,   ///< FO; the next cue's start follows
    sdStandJoined = 12,   ///< FI and FO; both neighbours follow
    sdDissolveMove = 13,  ///< S and FI; the previous cue's FO and end follow
    sdStandPrev = 14,     ///< FI and FO; the previous cue's end follows
    sdStandNext = 15,     ///< FI and FO; the next cue's start follows
    sdMoveKeepStart = 16, ///< FI, FO and E; the previous cue's end follows
    sdMoveKeepEnd = 17,   ///< S, FI and FO; the next cue's start follows
};

/// The audio drag kind of a press on a sample (0 for a frozen one).
uint8_t AudioHitZone(const TEdgeColumns& C, int32_t X, int32_t Y, int32_t Height, bool Frozen);

/// The zone (1..8) of a press on a slide cue (0 for a frozen one).
uint8_t SlideHitZone(const TEdgeColumns& C, int32_t X, int32_t Y, int32_t Height, bool Frozen);

/// What joins a slide cue to its neighbours when it is pressed.
struct TCueJoins {
    bool Previous = false; ///< the cue is connected to the cue before it
    bool Next = false;     ///< the cue after it is connected to it
    bool SnapIn = false;
    bool SnapOut = false;
};

/// A slide zone remapped by the cue's connections, then by its snaps.
uint8_t SlideDragKind(uint8_t Zone, const TCueJoins& Joins);

/// Whether a slide drag kind becomes the selection move when more than one
/// element is selected on all lanes.
bool SlideKindMovesWithSelection(uint8_t Kind);

} // namespace arranger
