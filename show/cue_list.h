#pragma once
// One projector's cue list: references to the active cues whose slide sits
// in the projector's tray, in ascending Start. From the projector's tray
// data it computes when the tray moves before each cue, when the slide is in
// place and how neighbouring cues dissolve, and it answers what the
// projector shows at any time.
//
// The list does not own its cues (the slide lanes do) and is rebuilt from
// the lanes on the main thread after every edit that affects timing; it must
// not be read between an edit and the rebuild. Readers on other threads read
// the published snapshot instead (show/show_snapshot.h).
//
// Times are ms on the time line; integer divisions truncate toward zero.
// Settings are read through their clamped accessors, so a damaged settings
// file cannot divide by zero or make a transport take negative time.

#include "engine/mm_object.h"
#include "show/cue.h"
#include "show/projector_state.h"
#include "show/settings.h"

#include <cstdint>
#include <vector>

namespace show {

/// Positions in a tray section (magazine): slot div 81 is the section, slot
/// mod 81 the position in it.
inline constexpr int32_t TraySectionSize = 81;

struct TDissolveWindow {
    int32_t Time = -1;  // start of the dissolve; -1 when no snap asks for one
    int16_t Length = 0; // ms; 0 for none

    bool operator==(const TDissolveWindow&) const = default;
};

class TCueList : public engine::TObject {
public:
    TProjectorSettings ProjSettings; // copy of the projector's tray data
    int32_t LastEnd = 0;             // End of the last cue, 0 for none; set by the builder
    int32_t ShowEnd = 0;             // the largest LastEnd of all 16 lists; set by the builder
    uint8_t EndMode = HomeNone;      // the HomeMode setting
    /// Fired by SetLastEnd; the arranger sets every list's ShowEnd there.
    engine::TNotifyEvent OnChange;

    TCueList() = default;
    TCueList(const TCueList&) = delete;
    TCueList& operator=(const TCueList&) = delete;

    int32_t Count() const { return int32_t(m_items.size()); }
    /// The cue at an index 0..Count - 1; std::out_of_range otherwise.
    TCue* GetCue(int32_t Index) const;
    /// Appends a cue reference (the builder sorts afterwards).
    void Add(TCue* Cue);
    /// Inserts the cue before the first cue whose Start is not below its
    /// own, or appends it when there is none.
    void AddSorted(TCue* Cue);
    /// Forgets every reference; the cues stay with their lanes.
    void Clear() { m_items.clear(); }
    /// Room for that many cues, so the builder's appends do not reallocate.
    void SetCapacity(int32_t Capacity);
    /// Stores LastEnd, then fires OnChange.
    void SetLastEnd(int32_t Value);

    /// Sorts by Start ascending with the program's shell sort; equal starts
    /// keep the order it gives, which decides which cue counts as previous.
    void SortByStart();
    /// The number of cues whose Start is below t (bisection; equal starts do
    /// not count); -1 for an empty list.
    int32_t IndexOfTime(int32_t t) const;

    /// The tray's transport time in ms from one slot to another: slots of
    /// the same position in different sections take at least 10 s; a
    /// circular tray goes the shorter way round.
    int32_t TransportTime(int32_t FromSlot, int32_t ToSlot) const;
    /// When the transport before a cue begins, from the previous cue's end
    /// and slot (0 and 0 for the first cue) by the TrayMode rule.
    int32_t TransportStart(int32_t PrevEnd, int32_t CueStart, int32_t PrevSlot,
                           int32_t CueSlot) const;
    /// The dissolve window in the gap before a cue when the previous cue
    /// snaps out or this one snaps in.
    static TDissolveWindow DissolveWindow(int32_t PrevEnd, int32_t CueTransportStart,
                                          int32_t CueStart, bool PrevSnapOut, bool CueSnapIn);
    /// Computes TransportStart, ReadyTime (through SetReadyTime),
    /// DissolveTime and DissolveLength of the cue at Index from its
    /// predecessor; an index outside the list does nothing.
    void ComputeCueTiming(int32_t Index);
    /// Copies the settings and recomputes the timing of every cue in order.
    void SetProjectorSettings(const TProjectorSettings& Settings);

    /// The projector's slot, snap shutter and brightness at t. Main thread
    /// (other threads read the snapshot).
    TProjectorState ProjectorStateAt(int32_t t) const;

    // What the shared state rule reads (show/projector_state.h).
    const TCueData& CueData(int32_t Index) const { return *m_items[std::size_t(Index)]; }
    int32_t CueSlot(int32_t Index) const { return m_items[std::size_t(Index)]->DiaSlot(); }
    /// DiaMax + 1 with DiaMax clamped: the section size of the state rule.
    int32_t SectionSize() const { return ProjSettings.clampedDiaMax() + 1; }

private:
    std::vector<TCue*> m_items; // not owned
};

} // namespace show
