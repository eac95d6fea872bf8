#pragma once
// What a projector does at one time of the show, and the rule that derives
// it from the projector's cues. The rule is written once and serves both the
// cue lists over the lanes' cues (main thread) and the published snapshot's
// copies (any thread, show/show_snapshot.h).

#include "show/cue.h"

#include <cstdint>

namespace show {

struct TProjectorState {
    int32_t Slot = 0;       // tray position in front of the lamp
    bool Snap = false;      // the snap shutter is set
    int32_t Brightness = 0; // 0..1000

    bool operator==(const TProjectorState&) const = default;
};

/// EndMode: how a projector homes after the show.
enum : uint8_t { HomeNone = 0, HomeAfterOwnLastCue = 1, HomeAfterShow = 2 };
/// A projector homes this long (ms) after its own or the show's last cue.
inline constexpr int32_t HomeDelay = 5000;

namespace detail {

/// The number of cues whose start is below t, by bisection over cues sorted
/// by start (StartAt(i) gives cue i's start); -1 for no cues.
template <class StartAt> int32_t CountStartsBelow(int32_t Count, int32_t t, StartAt Starts) {
    if (Count <= 0)
        return -1;
    int32_t lo = 0;
    int32_t hi = Count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Starts(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/// The neighbours of t in a projector's cue list: Next is the first cue
/// starting at or after t, Prev the one before it (null when missing).
struct TCueNeighbours {
    const TCueData* Prev = nullptr;
    int32_t PrevSlot = 0;
    const TCueData* Next = nullptr;
    int32_t NextSlot = 0;
};

/// The state at t between the neighbours. SectionSize (DiaMax + 1, at
/// least 2) groups slots into the tray sections that decide whether a
/// tray shows its previous slide or its next section's first slot while
/// it waits for a transport.
TProjectorState StateBetween(int32_t t, const TCueNeighbours& Around, int32_t SectionSize,
                             const TCurveTable& Curves);

/// True when a list homing in EndMode is home at t.
bool IsHomed(int32_t t, uint8_t EndMode, int32_t LastEnd, int32_t ShowEnd);

/// The whole rule over a list that offers Count(), IndexOfTime(t),
/// CueData(i), CueSlot(i), SectionSize() and the fields LastEnd, ShowEnd
/// and EndMode.
template <class List>
TProjectorState ProjectorStateOf(const List& Cues, int32_t t, const TCurveTable& Curves) {
    if (IsHomed(t, Cues.EndMode, Cues.LastEnd, Cues.ShowEnd))
        return {};
    const int32_t n = Cues.IndexOfTime(t);
    if (n < 0)
        return {};
    TCueNeighbours around;
    if (n < Cues.Count()) {
        around.Next = &Cues.CueData(n);
        around.NextSlot = Cues.CueSlot(n);
    }
    if (n >= 1) {
        around.Prev = &Cues.CueData(n - 1);
        around.PrevSlot = Cues.CueSlot(n - 1);
    }
    return StateBetween(t, around, Cues.SectionSize(), Curves);
}

} // namespace detail

} // namespace show
