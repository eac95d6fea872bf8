#include "show/cue.h"

#include "engine/mm_mul_div.h"

#include <algorithm>

namespace show {

namespace {

constexpr int32_t LastPoint = UserCurvePoints - 1;

int32_t clampLevel(int32_t Value) {
    return std::clamp(Value, 0, MaxBrightness);
}

int32_t pulseTime(int16_t Index) {
    return PulseTable[std::size_t(std::clamp<int32_t>(Index, 0, int32_t(PulseTable.size()) - 1))];
}

/// The straight line from Y0 at X0 to Y1 at X1 at X, with X taken into the
/// span; a span of no length (or a reversed one) is at its end, Y1.
int32_t straightFade(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
    if (X1 <= X0)
        return Y1;
    return engine::LinearInterpolate(std::clamp(X, X0, X1), X0, X1, Y0, Y1);
}

/// A fade from T0 to T1 along user curve Number between the levels Low and
/// High (a curve point of 0 is Low, 250 High); a fade-out reads the curve
/// backwards. Between two points the level runs straight.
int32_t curveFade(int32_t t, int32_t T0, int32_t T1, int32_t Number, const TCurveTable& Curves,
                  int32_t Low, int32_t High, bool Backwards) {
    if (Number < 1 || Number > UserCurveCount)
        return 0;
    const TUserCurve& curve = Curves[std::size_t(Number - 1)];
    const auto level = [&](int64_t Point) {
        const int64_t index = Backwards ? LastPoint - Point : Point;
        const int32_t value = std::min<int32_t>(curve.Values[std::size_t(index)], UserCurveTop);
        return engine::LinearInterpolate(value, 0, UserCurveTop, Low, High);
    };
    // At the fade's end (and for a fade of no length) the point index would
    // reach 11 and its segment would read one point past the curve: the
    // level there is the curve's last point.
    const int64_t length = int64_t{T1} - T0;
    if (length <= 0 || t >= T1)
        return level(LastPoint);
    const int64_t elapsed = std::max<int64_t>(int64_t{t} - T0, 0);
    const int64_t i = LastPoint * elapsed / length;
    const int64_t ti = i * length / LastPoint;
    const int64_t ti1 = (i + 1) * length / LastPoint;
    const int64_t yi = level(i);
    const int64_t yi1 = level(i + 1);
    if (ti == ti1)
        return int32_t(yi);
    return int32_t(yi + (elapsed - ti) * (yi1 - yi) / (ti1 - ti));
}

} // namespace

int32_t TCueData::Level() const {
    return clampLevel(Brightness);
}
int32_t TCueData::StartLevel() const {
    return clampLevel(StartBrightness);
}
int32_t TCueData::EndLevel() const {
    return clampLevel(EndBrightness);
}

int32_t TCueData::FadeInAt(int32_t t, const TCurveTable& Curves) const {
    if (UpCurve == 0)
        return straightFade(t, Start, FadeInEnd, StartLevel(), Level());
    return curveFade(t, Start, FadeInEnd, UpCurve, Curves, StartLevel(), Level(), false);
}

int32_t TCueData::FadeOutAt(int32_t t, const TCurveTable& Curves) const {
    if (DownCurve == 0)
        return straightFade(t, FadeOutStart, End, Level(), EndLevel());
    return curveFade(t, FadeOutStart, End, DownCurve, Curves, EndLevel(), Level(), true);
}

bool TCueData::PulseDarkAt(int32_t t) const {
    const int32_t on = pulseTime(PulseOn);
    const int32_t off = pulseTime(PulseOff);
    return (int64_t{t} - Start) % (on + off) > on;
}

int32_t TCueData::BrightnessAt(int32_t t, const TCurveTable& Curves) const {
    if (Pulse && PulseDarkAt(t))
        return 0;
    if (t < FadeInEnd)
        return FadeInAt(t, Curves);
    if (t < FadeOutStart)
        return Level();
    return FadeOutAt(t, Curves);
}

void TCue::Reset() {
    *this = TCue();
}

void TCue::SetTimes(int32_t NewStart, int32_t NewFadeInEnd, int32_t NewEnd,
                    int32_t NewFadeOutStart) {
    Start = NewStart;
    FadeInEnd = NewFadeInEnd;
    End = NewEnd;
    FadeOutStart = NewFadeOutStart;
}

void TCue::MoveBy(int32_t Delta) {
    SetTimes(Start + Delta, FadeInEnd + Delta, End + Delta, FadeOutStart + Delta);
}

void TCue::SetSnapIn(bool Flag) {
    SnapIn = Flag;
    if (Flag)
        FadeInEnd = Start;
}

void TCue::SetSnapOut(bool Flag) {
    SnapOut = Flag;
    if (Flag)
        FadeOutStart = End;
}

void TCue::SetReadyTime(int32_t Time) {
    const int32_t old = ReadyTime;
    ReadyTime = Time;
    if (Time == old)
        return;
    const auto inSpan = [this](int32_t t) { return t >= Start && t <= End; };
    const bool jumpsOver = (Time < Start && old > End) || (Time > End && old < Start);
    if (inSpan(old) || inSpan(Time) || jumpsOver)
        Changed = true;
}

void TCue::CopyFrom(const TCue& Other) {
    SetTimes(Other.Start, Other.FadeInEnd, Other.End, Other.FadeOutStart);
    Group = Other.Group;
    Selected = Other.Selected;
    Freezed = Other.Freezed;
    Brightness = Other.Brightness;
    StartBrightness = Other.StartBrightness;
    EndBrightness = Other.EndBrightness;
    WaitUp = Other.WaitUp;
    WaitDown = Other.WaitDown;
    UpCurve = Other.UpCurve;
    DownCurve = Other.DownCurve;
    Pulse = Other.Pulse;
    PulseOn = Other.PulseOn;
    PulseOff = Other.PulseOff;
    Active = Other.Active;
    Connect = Other.Connect;
    SetSnapIn(Other.SnapIn);
    SetSnapOut(Other.SnapOut);
    Dia = Other.Dia;
}

bool TCue::TryJoin(const TCue& Next) {
    if (Dia != Next.Dia || EndBrightness != Next.StartBrightness || Brightness != Next.Brightness)
        return false;
    if (FadeInEnd == Next.FadeInEnd)
        FadeOutStart = Next.FadeOutStart;
    else if (FadeOutStart != Next.FadeOutStart)
        return false;
    End = Next.End;
    EndBrightness = Next.EndBrightness;
    SnapOut = Next.SnapOut;
    return true;
}

} // namespace show
