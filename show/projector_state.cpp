#include "show/projector_state.h"

namespace show::detail {

namespace {

/// After a snap-out cue without a successor, the lamp stays up this long
/// (ms), then fades to dark over the next second; the shutter stays set for 3 s.
constexpr int64_t LastSnapHold = 500;
constexpr int64_t LastSnapFade = 1000;
constexpr int64_t LastSnapShutter = 3000;
/// A tray that must change sections keeps showing its slide this long after
/// the slide's cue ended before it is seen at the new section's first slot.
constexpr int64_t SectionChangeHold = 1500;

/// t between two bounds given in either order, both included. Wide, so
/// bounds near the ends of the time line do not wrap.
bool between(int64_t t, int64_t Bound1, int64_t Bound2) {
    return Bound1 <= Bound2 ? (Bound1 <= t && t <= Bound2) : (Bound2 <= t && t <= Bound1);
}

int32_t slotAt(int32_t t, const TCueNeighbours& Around, int32_t SectionSize) {
    if (!Around.Next)
        return Around.PrevSlot;
    if (t >= Around.Next->TransportStart)
        return Around.NextSlot;
    if (!Around.Prev)
        return 0;
    const bool sameSection = Around.PrevSlot / SectionSize == Around.NextSlot / SectionSize;
    if (sameSection || t < int64_t{Around.Prev->End} + SectionChangeHold)
        return Around.PrevSlot;
    return Around.NextSlot / SectionSize * SectionSize;
}

bool snapAt(int32_t t, const TCueNeighbours& Around) {
    const TCueData* prev = Around.Prev;
    const TCueData* next = Around.Next;
    if (!next)
        return prev->SnapOut && between(t, prev->End, int64_t{prev->End} + LastSnapShutter);
    if (!prev)
        return next->SnapIn && between(t, next->TransportStart, next->Start);
    if (t <= prev->End)
        return false;
    return (prev->SnapOut && between(t, prev->End, next->TransportStart)) ||
           (next->SnapIn && between(t, next->TransportStart, next->Start));
}

/// Before the first cue: the first cue's own dissolve in when it snaps in.
int32_t brightnessBeforeFirst(int32_t t, const TCueData& Next) {
    if (!Next.SnapIn || t <= Next.DissolveTime)
        return 0;
    if (t >= int64_t{Next.DissolveTime} + Next.DissolveLength)
        return Next.Level();
    return int32_t((int64_t{t} - Next.DissolveTime) * Next.Level() / Next.DissolveLength);
}

/// Inside a cue (up to and including its end). A snap-in cue has no fade-in
/// and a snap-out cue no fade-out of its own: the dissolves replace them.
int32_t brightnessInside(int32_t t, const TCueData& Cue, const TCurveTable& Curves) {
    if (Cue.Pulse && Cue.PulseDarkAt(t))
        return 0;
    if (!Cue.SnapIn && t < Cue.FadeInEnd)
        return Cue.FadeInAt(t, Curves);
    if (Cue.SnapOut || t <= Cue.FadeOutStart)
        return Cue.Level();
    return Cue.FadeOutAt(t, Curves);
}

/// After the last cue: a snap-out cue holds, then fades over one second.
int32_t brightnessAfterLast(int32_t t, const TCueData& Prev) {
    if (!Prev.SnapOut)
        return 0;
    const int64_t end = Prev.End;
    if (t < end + LastSnapHold)
        return Prev.Level();
    if (t < end + LastSnapHold + LastSnapFade)
        return int32_t((end + LastSnapHold + LastSnapFade - t) * Prev.Level() / LastSnapFade);
    return 0;
}

/// In the gap between two cues: the dissolve from the previous cue's level
/// (when it snaps out) to the next cue's (when it snaps in).
int32_t brightnessInGap(int32_t t, const TCueData& Prev, const TCueData& Next) {
    const int64_t d = Next.DissolveTime;
    if (d <= 0)
        return 0;
    const int64_t from = Prev.SnapOut ? Prev.Level() : 0;
    const int64_t to = Next.SnapIn ? Next.Level() : 0;
    if (t <= d)
        return int32_t(from);
    if (t >= d + Next.DissolveLength)
        return int32_t(to);
    return int32_t(from + (t - d) * (to - from) / Next.DissolveLength);
}

int32_t brightnessAt(int32_t t, const TCueNeighbours& Around, const TCurveTable& Curves) {
    if (!Around.Prev)
        return brightnessBeforeFirst(t, *Around.Next);
    if (t <= Around.Prev->End)
        return brightnessInside(t, *Around.Prev, Curves);
    if (!Around.Next)
        return brightnessAfterLast(t, *Around.Prev);
    return brightnessInGap(t, *Around.Prev, *Around.Next);
}

} // namespace

bool IsHomed(int32_t t, uint8_t EndMode, int32_t LastEnd, int32_t ShowEnd) {
    return (EndMode == HomeAfterOwnLastCue && t > int64_t{LastEnd} + HomeDelay) ||
           (EndMode == HomeAfterShow && t > int64_t{ShowEnd} + HomeDelay);
}

TProjectorState StateBetween(int32_t t, const TCueNeighbours& Around, int32_t SectionSize,
                             const TCurveTable& Curves) {
    TProjectorState state;
    state.Slot = slotAt(t, Around, SectionSize);
    state.Snap = snapAt(t, Around);
    state.Brightness = brightnessAt(t, Around, Curves);
    return state;
}

} // namespace show::detail
