#pragma once
// The aux list: references to the active aux cues of all aux lanes in
// ascending Time, with each cue's per-channel start levels, levels and fade
// rates filled in, and the relay and dimmer state it gives at any time.
//
// The list does not own its cues (the aux lanes do). The arranger rebuilds
// it on the main thread after every edit (gather, SortByTime,
// FillChannelArrays) and publishes a TAuxListSnapshot with the show
// snapshot (show/show_snapshot.h); readers on other threads read that copy,
// never the list.

#include "engine/mm_object.h"
#include "show/aux_cue.h"
#include "show/aux_state.h"

#include <cstdint>
#include <vector>

namespace show {

class TAuxList : public engine::TObject {
public:
    TAuxList() = default;
    TAuxList(const TAuxList&) = delete;
    TAuxList& operator=(const TAuxList&) = delete;

    int32_t Count() const { return int32_t(m_items.size()); }
    /// The cue at an index 0..Count - 1; std::out_of_range otherwise.
    TAuxCue* GetCue(int32_t Index) const;
    /// Appends a cue reference (the builder sorts afterwards).
    void Add(TAuxCue* Cue);
    /// Forgets every reference; the cues stay with their lanes.
    void Clear() { m_items.clear(); }

    /// Sorts by Time ascending with the program's shell sort; cues of equal
    /// time keep the order it gives, which decides the order of their relay
    /// commands and which one a later cue continues from.
    void SortByTime();
    /// The number of cues whose Time is below t (bisection over the sorted
    /// list; a cue at t is not counted); -1 for an empty list.
    int32_t IndexOfTime(int32_t t) const;

    /// Fills every cue's StartLevels, Levels and FadeRates in list order:
    /// the first cue starts from 0 on every channel, a later one from the
    /// previous cue's level at its own time; the channels of a cue's
    /// DimmerMask take its Level and Rate, the others keep the previous
    /// cue's (0 and 0 for the first cue). Main thread.
    void FillChannelArrays();

    /// The relays on at t: from 0, every cue with Time below t, in list
    /// order, switches its relays on or off. Main thread.
    int32_t RelayMaskAt(int32_t t) const;
    /// The level (0..1000) of dimmer channel 0..15 at t; 0 before the first
    /// cue and for another channel. Main thread.
    int32_t DimmerLevelAt(int32_t t, int32_t Channel) const;
    /// The relays and all 16 levels at t. Main thread.
    TAuxState AuxStateAt(int32_t t) const;

    // What the shared rule reads (show/aux_state.h).
    const TAuxCueData& AuxData(int32_t Index) const { return *m_items[std::size_t(Index)]; }

private:
    std::vector<TAuxCue*> m_items; // not owned
};

/// A copy of the aux list as it stands, for readers on any thread: it
/// answers as the list did when it was made and never changes. Made from a
/// sorted list.
class TAuxListSnapshot {
public:
    TAuxListSnapshot() = default;
    /// Copies the cues' playing data. Main thread.
    explicit TAuxListSnapshot(const TAuxList& List);

    int32_t Count() const { return int32_t(m_cues.size()); }
    const TAuxCueData& AuxData(int32_t Index) const { return m_cues[std::size_t(Index)]; }
    /// As TAuxList::IndexOfTime.
    int32_t IndexOfTime(int32_t t) const;

    // As the list's answers. Any thread; allocate nothing, and find the cue
    // by bisection rather than a scan.
    int32_t RelayMaskAt(int32_t t) const;
    int32_t DimmerLevelAt(int32_t t, int32_t Channel) const;
    TAuxState AuxStateAt(int32_t t) const;

private:
    std::vector<TAuxCueData> m_cues;
    std::vector<int32_t> m_relayMasks; // the relays on after cue i
};

/// The program's aux list, rebuilt by the arranger. Main thread.
extern TAuxList AuxList;

} // namespace show
