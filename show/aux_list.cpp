/*
 * Implements the aux list over cue pointers held by the lanes, and the snapshot copied from it;
 * both answer through the shared rules in detail. A rebuild must add every cue, then call
 * SortByTime, then FillChannelArrays, because each cue's start levels come from the cue before it
 * in list order. The snapshot copies each cue's data and stores the relay mask after each cue, so
 * its RelayMaskAt is a bisection and a lookup rather than the list's full scan.
 */
#include "show/aux_list.h"

#include "show/projector_state.h"
#include "show/value_list.h"

#include <stdexcept>
#include <string>

namespace show {

TAuxList AuxList;

TAuxCue* TAuxList::GetCue(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("aux list index " + std::to_string(Index) + " outside 0.." +
                                std::to_string(Count() - 1));
    return m_items[std::size_t(Index)];
}

void TAuxList::Add(TAuxCue* Cue) {
    m_items.push_back(Cue);
}

void TAuxList::SortByTime() {
    // IndexOfTime, FillChannelArrays and the snapshot all rely on the order this leaves.
    ShellSort(m_items, [](const TAuxCue* a, const TAuxCue* b) { return a->Time > b->Time; });
}

int32_t TAuxList::IndexOfTime(int32_t t) const {
    return detail::CountStartsBelow(Count(), t,
                                    [this](int32_t i) { return m_items[std::size_t(i)]->Time; });
}

void TAuxList::FillChannelArrays() {
    const TAuxCue* previous = nullptr;
    for (TAuxCue* cue : m_items) {
        for (int32_t ch = 0; ch < AuxChannelCount; ++ch) {
            const auto c = std::size_t(ch);
            if (previous == nullptr) {
                cue->StartLevels[c] = 0;
                cue->Levels[c] = 0;
                cue->FadeRates[c] = 0;
            } else {
                // The previous cue's fade at this cue's Time. For example, a fade from 0 to 100 at
                // rate 10 takes 1000 ms, so a cue 500 ms later starts at 50.
                cue->StartLevels[c] = int16_t(detail::AuxFadeLevelAt(*previous, cue->Time, ch));
                cue->Levels[c] = previous->Levels[c];
                cue->FadeRates[c] = previous->FadeRates[c];
            }
            if ((cue->DimmerMask >> ch) & 1) {
                cue->Levels[c] = cue->Level;
                cue->FadeRates[c] =
                    int16_t(uint16_t(cue->Rate & 0xFFFF)); // only the low 16 bits count
            }
        }
        previous = cue;
    }
}

int32_t TAuxList::RelayMaskAt(int32_t t) const {
    int32_t mask = 0;
    for (const TAuxCue* cue : m_items) {
        // A cue exactly at t does not count yet.
        if (cue->Time < t)
            mask = detail::ApplyRelayCommand(mask, *cue);
    }
    return mask;
}

int32_t TAuxList::DimmerLevelAt(int32_t t, int32_t Channel) const {
    return detail::DimmerLevelOf(*this, t, Channel);
}

TAuxState TAuxList::AuxStateAt(int32_t t) const {
    TAuxState state;
    state.RelayMask = RelayMaskAt(t);
    for (int32_t ch = 0; ch < AuxChannelCount; ++ch)
        state.Levels[std::size_t(ch)] = DimmerLevelAt(t, ch);
    return state;
}

TAuxListSnapshot::TAuxListSnapshot(const TAuxList& List) {
    m_cues.reserve(std::size_t(List.Count()));
    m_relayMasks.reserve(std::size_t(List.Count()));
    int32_t mask = 0;
    for (int32_t i = 0; i < List.Count(); ++i) {
        // A copy by value, so later edits to the lanes' cues do not reach the snapshot.
        m_cues.push_back(List.AuxData(i));
        mask = detail::ApplyRelayCommand(mask, m_cues.back());
        m_relayMasks.push_back(mask);
    }
}

int32_t TAuxListSnapshot::IndexOfTime(int32_t t) const {
    return detail::CountStartsBelow(Count(), t,
                                    [this](int32_t i) { return m_cues[std::size_t(i)].Time; });
}

int32_t TAuxListSnapshot::RelayMaskAt(int32_t t) const {
    // In a sorted list the cues below t are a prefix, so the mask after the
    // last of them is the list's answer.
    const int32_t n = IndexOfTime(t);
    // An empty snapshot gives n = -1, which this test also covers.
    return n < 1 ? 0 : m_relayMasks[std::size_t(n - 1)];
}

int32_t TAuxListSnapshot::DimmerLevelAt(int32_t t, int32_t Channel) const {
    return detail::DimmerLevelOf(*this, t, Channel);
}

TAuxState TAuxListSnapshot::AuxStateAt(int32_t t) const {
    TAuxState state;
    const int32_t n = IndexOfTime(t);
    // Before the first cue the state stays at its default: no relays on and every level 0.
    if (n < 1)
        return state;
    state.RelayMask = m_relayMasks[std::size_t(n - 1)];
    for (int32_t ch = 0; ch < AuxChannelCount; ++ch)
        state.Levels[std::size_t(ch)] = detail::AuxFadeLevelAt(m_cues[std::size_t(n - 1)], t, ch);
    return state;
}

} // namespace show
