#include "show/cue_list.h"

#include "show/value_list.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace show {

namespace {

/// A transport to another tray section takes at least this long (ms).
constexpr int32_t SectionChangeTime = 10000;
/// A random-access tray moves each further slot in this time (ms).
constexpr int32_t RandomAccessStep = 100;
/// The earliest a transport starts after the previous cue ends (ms).
constexpr int64_t TransportLead = 1500;
/// Same-slot cues further apart than this start their (empty) transport
/// this long before the next cue (ms); closer ones in the middle.
constexpr int64_t SameSlotGap = 4000;
constexpr int64_t SameSlotLead = 2000;

enum : int32_t { TrayModeEarly = 0, TrayModeOptimal = 1, TrayModeLate = 2 };

/// The value clamped between two bounds given in either order.
int64_t clampBetween(int64_t Value, int64_t Bound1, int64_t Bound2) {
    return std::clamp(Value, std::min(Bound1, Bound2), std::max(Bound1, Bound2));
}

/// A time formed in 64 bits, kept inside the 32-bit time line.
int32_t toTime(int64_t Value) {
    return int32_t(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool sameSection(int32_t SlotA, int32_t SlotB) {
    return SlotA / TraySectionSize == SlotB / TraySectionSize;
}

/// The dissolve when both cues snap: centred in the gap between them.
TDissolveWindow centredDissolve(int64_t PrevEnd, int64_t TransportStart, int64_t CueStart) {
    const int64_t gap = CueStart - PrevEnd;
    const int64_t middle = (PrevEnd + CueStart) / 2;
    if (gap > 4000)
        return {toTime(middle - 1000), 2000};
    if (gap > 2000) {
        const int64_t length = gap - 2000;
        return {toTime(middle - length / 2), int16_t(length)};
    }
    return {toTime(TransportStart), 0};
}

/// The dissolve of a snap-in cue: in the time between its transport start and its start.
TDissolveWindow snapInDissolve(int64_t TransportStart, int64_t CueStart) {
    const int64_t gap = CueStart - TransportStart;
    if (gap > 4000)
        return {toTime(CueStart - 3500), 2500};
    if (gap > 1500)
        return {toTime(TransportStart + 500), int16_t(gap - 1500)};
    if (gap > 1000)
        return {toTime(CueStart - 1000), 0};
    return {toTime(TransportStart), 0};
}

/// The dissolve after a snap-out cue: between its end and the next transport start.
TDissolveWindow snapOutDissolve(int64_t PrevEnd, int64_t TransportStart) {
    const int64_t gap = TransportStart - PrevEnd;
    if (gap > 4000)
        return {toTime(PrevEnd + 500), 2500};
    if (gap > 1500)
        return {toTime(PrevEnd + 500), int16_t(gap - 1500)};
    if (gap > 1000)
        return {toTime(TransportStart - 1000), 0};
    return {toTime(TransportStart), 0};
}

} // namespace

TCue* TCueList::GetCue(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TCueList: cue index " + std::to_string(Index) + " out of range");
    return m_items[std::size_t(Index)];
}

void TCueList::Add(TCue* Cue) {
    m_items.push_back(Cue);
}

void TCueList::AddSorted(TCue* Cue) {
    const int32_t index = std::max(IndexOfTime(Cue->Start), 0);
    m_items.insert(m_items.begin() + index, Cue);
}

void TCueList::SetCapacity(int32_t Capacity) {
    m_items.reserve(std::size_t(std::max(Capacity, 0)));
}

void TCueList::SetLastEnd(int32_t Value) {
    LastEnd = Value;
    if (OnChange)
        OnChange(this);
}

void TCueList::SortByStart() {
    ShellSort(m_items, [](const TCue* a, const TCue* b) { return a->Start > b->Start; });
}

int32_t TCueList::IndexOfTime(int32_t t) const {
    return detail::CountStartsBelow(Count(), t,
                                    [this](int32_t i) { return m_items[std::size_t(i)]->Start; });
}

int32_t TCueList::TransportTime(int32_t FromSlot, int32_t ToSlot) const {
    if (FromSlot == ToSlot)
        return 0;
    const bool otherSection = !sameSection(FromSlot, ToSlot);
    int32_t steps = std::abs(FromSlot % TraySectionSize - ToSlot % TraySectionSize);
    if (ProjSettings.Carousel) {
        const int32_t diaMax = ProjSettings.clampedDiaMax();
        // The shorter way round. A position beyond the tray's DiaMax (a
        // settings file that shrank the tray) would go below zero steps.
        if (steps > (diaMax + 1) / 2 || steps > diaMax - 1)
            steps = std::max(diaMax + 1 - steps, 0);
    }
    const int32_t cyclus = ProjSettings.clampedCyclusTime();
    int32_t time =
        ProjSettings.RandomAccess ? (steps - 1) * RandomAccessStep + cyclus : steps * cyclus;
    time = std::max(time, 0);
    if (otherSection)
        time = std::max(SectionChangeTime, time);
    return time;
}

int32_t TCueList::TransportStart(int32_t PrevEnd, int32_t CueStart, int32_t PrevSlot,
                                 int32_t CueSlot) const {
    if (PrevEnd >= CueStart)
        return CueStart;
    // Formed in 64 bits so that sums near the end of the time line do not
    // wrap; every result lies between PrevEnd and CueStart.
    const int64_t a = PrevEnd;
    const int64_t b = CueStart;
    if (PrevSlot == CueSlot)
        return int32_t(b - a > SameSlotGap ? b - SameSlotLead : (a + b) / 2);
    const int64_t transport = TransportTime(PrevSlot, CueSlot);
    const int64_t spare = b - a - transport;
    const int64_t stepDelay = ProjSettings.clampedStepDelay();
    if (stepDelay > spare)
        return int32_t(clampBetween(a + stepDelay, a, b));
    if (spare <= TransportLead)
        return int32_t(clampBetween(a + TransportLead, a, b - transport));
    const int32_t mode = ProjSettings.clampedTrayMode();
    if (mode == TrayModeLate || !sameSection(PrevSlot, CueSlot))
        return int32_t(b - transport);
    if (mode == TrayModeEarly)
        return int32_t(a + TransportLead);
    return int32_t(a + TransportLead + (spare - TransportLead) / 2);
}

TDissolveWindow TCueList::DissolveWindow(int32_t PrevEnd, int32_t CueTransportStart,
                                         int32_t CueStart, bool PrevSnapOut, bool CueSnapIn) {
    if (PrevSnapOut && CueSnapIn)
        return centredDissolve(PrevEnd, CueTransportStart, CueStart);
    if (CueSnapIn)
        return snapInDissolve(CueTransportStart, CueStart);
    if (PrevSnapOut)
        return snapOutDissolve(PrevEnd, CueTransportStart);
    return {};
}

void TCueList::ComputeCueTiming(int32_t Index) {
    if (Index < 0 || Index >= Count())
        return;
    TCue& cue = *m_items[std::size_t(Index)];
    int32_t prevEnd = 0;
    int32_t prevSlot = 0;
    bool prevSnapOut = false;
    if (Index > 0) {
        const TCue& prev = *m_items[std::size_t(Index - 1)];
        prevEnd = prev.End;
        prevSlot = prev.DiaSlot();
        prevSnapOut = prev.SnapOut;
    }
    const int32_t slot = cue.DiaSlot();
    cue.TransportStart = TransportStart(prevEnd, cue.Start, prevSlot, slot);
    cue.SetReadyTime(toTime(int64_t{TransportTime(prevSlot, slot)} + cue.TransportStart));
    const TDissolveWindow window =
        DissolveWindow(prevEnd, cue.TransportStart, cue.Start, prevSnapOut, cue.SnapIn);
    cue.DissolveTime = window.Time;
    cue.DissolveLength = window.Length;
}

void TCueList::SetProjectorSettings(const TProjectorSettings& Settings) {
    ProjSettings = Settings;
    for (int32_t i = 0; i < Count(); ++i)
        ComputeCueTiming(i);
}

TProjectorState TCueList::ProjectorStateAt(int32_t t) const {
    return detail::ProjectorStateOf(*this, t, CurveTable);
}

} // namespace show
