#pragma once
// A slide cue: a projector shows a slide from Start to End, fading in to
// Brightness by FadeInEnd, standing until FadeOutStart and fading out by End,
// along a straight line or one of the user curves. Times are milliseconds on
// the time line, levels 0 (dark) to 1000 (full).
//
// TCueData holds what playing reads of a cue (times, levels, curves, pulse,
// snaps and the timing the cue list computes); the show snapshot keeps plain
// copies of it, so the players never look at a cue the editors may change.
// TCue adds the lane's editing state and the slide. Cues belong to their
// slide lane and are changed on the main thread only.
//
// Levels, curve numbers and pulse indexes come from project files unchecked:
// the readers below clamp levels to 0..1000, pulse indexes to the table and
// curve points to 0..250, and take an unknown curve number as dark, so a
// damaged file cannot push a level out of range or read outside a table.

#include "show/dia.h"
#include "show/user_curve.h"

#include <array>
#include <cstdint>

namespace show {

inline constexpr int32_t MaxBrightness = 1000;

/// Lit and dark times of a pulsing cue by index 0..9, in ms.
inline constexpr std::array<int32_t, 10> PulseTable{50,  100, 200, 300, 400,
                                                    500, 600, 700, 800, 900};

struct TCueData {
    int32_t Start = 0;         // the slide becomes visible
    int32_t DissolveTime = -1; // computed: start of the dissolve before the cue; -1 without snaps
    int32_t FadeInEnd = 1000;
    int32_t FadeOutStart = 2000;
    int32_t End = 3000;
    int32_t ReadyTime = 0;     // computed: the slide is in place (transport start + transport time)
    int16_t Brightness = 1000; // while standing
    int16_t UpCurve = 0;       // 0 straight, 1..15 a user curve; any other number is dark
    int16_t DownCurve = 0;
    bool Pulse = false;
    int16_t PulseOn = 0;         // index into PulseTable: lit time
    int16_t PulseOff = 0;        // index into PulseTable: dark time
    bool SnapIn = false;         // comes in by a dissolve in the gap before it
    bool SnapOut = false;        // goes out by a dissolve in the gap after it
    int32_t TransportStart = 0;  // computed: the tray starts moving to this slide
    int16_t StartBrightness = 0; // at Start, where the fade-in begins
    int16_t EndBrightness = 0;   // at End, where the fade-out ends
    int16_t DissolveLength = 0;  // computed: length of the dissolve window, 0 for none

    /// The cue's own brightness profile at t (0..1000), defined for
    /// Start <= t < End: the fade-in, the standing level or the fade-out,
    /// dark while a pulse is off. Any thread, with the curves it was given.
    int32_t BrightnessAt(int32_t t, const TCurveTable& Curves) const;
    /// The fade-in part of the profile (from StartBrightness to Brightness
    /// over Start..FadeInEnd); t is taken into that span. A fade of no
    /// length gives Brightness.
    int32_t FadeInAt(int32_t t, const TCurveTable& Curves) const;
    /// The fade-out part (from Brightness to EndBrightness over
    /// FadeOutStart..End); t is taken into that span. A fade of no length
    /// gives EndBrightness.
    int32_t FadeOutAt(int32_t t, const TCurveTable& Curves) const;
    /// True when a pulsing cue is dark at t: (t - Start) mod (on + off) > on.
    bool PulseDarkAt(int32_t t) const;
    /// Brightness, StartBrightness and EndBrightness as used: 0..1000.
    int32_t Level() const;
    int32_t StartLevel() const;
    int32_t EndLevel() const;
};

/// The slide lane a cue lies on (implemented by the arranger's lanes); the
/// cue only refers to it.
class TCueLane {
public:
    virtual ~TCueLane() = default;
};

class TCue : public TCueData {
public:
    bool Active = true; // takes part in playing and compiling
    bool Selected = false;
    bool Freezed = false; // cannot be moved or edited on its lane
    int32_t Group = 0;    // cues of one group are selected and moved together
    bool Connect = false; // joined to its left neighbour by a dissolve
    TCueLane* Lane = nullptr;
    bool WaitUp = false;   // the controller stops at the fade-in
    bool WaitDown = false; // the controller stops at the fade-out
    TDiaRef Dia;           // the slide shown; its Tray is the projector
    bool Changed = true;   // the ready time moved into, out of or across the span

    /// All fields back to their defaults (lane and slide included).
    void Reset();
    /// Sets the four times, in this argument order.
    void SetTimes(int32_t Start, int32_t FadeInEnd, int32_t End, int32_t FadeOutStart);
    void SetStart(int32_t Value) { Start = Value; }
    void SetFadeInEnd(int32_t Value) { FadeInEnd = Value; }
    void SetFadeOutStart(int32_t Value) { FadeOutStart = Value; }
    void SetEnd(int32_t Value) { End = Value; }
    /// Adds the delta to all four times.
    void MoveBy(int32_t Delta);
    /// A snap-in cue has no fade-in of its own: FadeInEnd becomes Start.
    void SetSnapIn(bool Flag);
    /// A snap-out cue has no fade-out of its own: FadeOutStart becomes End.
    void SetSnapOut(bool Flag);
    /// Stores the ready time; marks the cue Changed when the new time differs
    /// and the old or new one lies in Start..End or the move jumps the span.
    void SetReadyTime(int32_t Time);
    /// Copies the times, flags, levels, curves, pulse and slide of another
    /// cue; the computed timing, the lane and Changed stay.
    void CopyFrom(const TCue& Other);
    /// Extends this cue by the directly following one when the two read as
    /// one: the same slide, this cue's end level is Next's start level and
    /// both stand at the same Brightness. With equal fade-in ends this cue
    /// takes Next's fade-out start; otherwise the fade-out starts must be
    /// equal already. Then End, EndBrightness and SnapOut become Next's.
    /// False, and nothing changed, when the cues do not read as one.
    bool TryJoin(const TCue& Next);

    /// The slot of the slide (0 without one): the tray position it needs.
    int32_t DiaSlot() const { return Dia ? Dia->Slot : 0; }

    using TCueData::BrightnessAt;
    /// The profile with the program's curves. Main thread.
    int32_t BrightnessAt(int32_t t) const { return BrightnessAt(t, CurveTable); }
};

} // namespace show
