#pragma once
// The show as the players see it: plain copies of the 16 projector cue lists
// (each cue's playing data and slide slot), the projector settings they were
// computed with and the user curves, published as one immutable snapshot.
//
// The editors change cues and rebuild the cue lists on the main thread while
// the cue-signal writers and the time-code composer read the show on the
// audio thread (the standing writers even while the show is edited). Readers
// therefore never touch the lists: they hold the current snapshot, which
// cannot change under them, and a rebuild publishes a new one in a single
// atomic swap. A reader sees either the old show or the new one, never a
// half-rebuilt list, and never a cue list computed with other curves.
//
// Everything the players read of the show model belongs in this one
// snapshot (the aux list's copy too), so that the projectors and the aux
// channels of one answer always come from the same build.

#include "show/aux_list.h"
#include "show/cue_list.h"
#include "show/projector_state.h"
#include "show/settings.h"
#include "show/user_curve.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace show {

/// A cue as played: its playing data and the slot of its slide.
struct TPlayedCue : TCueData {
    int32_t Slot = 0;
};

/// A copy of one projector's cue list.
class TCueListSnapshot {
public:
    TProjectorSettings ProjSettings;
    int32_t LastEnd = 0;
    int32_t ShowEnd = 0;
    uint8_t EndMode = HomeNone;

    TCueListSnapshot() = default;
    /// Copies the list as it stands (its cues' computed timing included). Main thread.
    explicit TCueListSnapshot(const TCueList& List);

    int32_t Count() const { return int32_t(m_cues.size()); }
    const TPlayedCue& Cue(int32_t Index) const { return m_cues[std::size_t(Index)]; }
    /// As TCueList::IndexOfTime.
    int32_t IndexOfTime(int32_t t) const;
    /// As TCueList::ProjectorStateAt, with the given curves. Any thread;
    /// allocates nothing.
    TProjectorState ProjectorStateAt(int32_t t, const TCurveTable& Curves) const;

    // What the shared state rule reads (show/projector_state.h).
    const TCueData& CueData(int32_t Index) const { return m_cues[std::size_t(Index)]; }
    int32_t CueSlot(int32_t Index) const { return m_cues[std::size_t(Index)].Slot; }
    int32_t SectionSize() const { return ProjSettings.clampedDiaMax() + 1; }

private:
    std::vector<TPlayedCue> m_cues;
};

struct TShowSnapshot {
    std::array<TCueListSnapshot, ProjectorCount> Projectors;
    TCurveTable Curves = ResetCurveTable();
    /// The relays and dimmer channels (Aux.AuxStateAt and the like).
    TAuxListSnapshot Aux;

    /// What projector 0..15 shows at t; an out-of-range projector is dark
    /// at slot 0. Any thread; allocates nothing.
    TProjectorState ProjectorStateAt(int32_t Projector, int32_t t) const;
};

/// Copies the 16 cue lists (projector n from Lists[n]) and the curves, for a
/// show without aux cues. Main thread.
std::shared_ptr<const TShowSnapshot>
MakeShowSnapshot(const std::array<const TCueList*, ProjectorCount>& Lists,
                 const TCurveTable& Curves);
/// The same with a copy of the aux list (sorted and filled). Main thread.
std::shared_ptr<const TShowSnapshot>
MakeShowSnapshot(const std::array<const TCueList*, ProjectorCount>& Lists, const TAuxList& Aux,
                 const TCurveTable& Curves);

/// Holds the current snapshot. Publishing swaps one atomic pointer; readers
/// announce themselves in a reader count before they load it, and a
/// replaced snapshot is freed on the main thread only once the count has
/// been seen at zero after the swap. A reader never waits, never frees and
/// never allocates; the main thread never waits for a reader either: what
/// it cannot free yet it frees at a later publish or collection.
class TShowSnapshotStore {
public:
    /// Starts with an empty show.
    TShowSnapshotStore();
    TShowSnapshotStore(const TShowSnapshotStore&) = delete;
    TShowSnapshotStore& operator=(const TShowSnapshotStore&) = delete;

    /// Makes a snapshot current (null publishes an empty show) and frees the
    /// replaced ones when no reader is active. Main thread.
    void Publish(std::shared_ptr<const TShowSnapshot> Snapshot);
    /// Frees the replaced snapshots when no reader is active. Main thread;
    /// call it from a periodic timer too, so that snapshots a reader kept
    /// alive through the last publish are not kept until the next one.
    void CollectRetired();
    /// Replaced snapshots not freed yet.
    int32_t RetiredCount() const { return int32_t(m_retired.size()); }
    /// The current snapshot, for main-thread work that keeps it longer than
    /// one buffer (an export). Main thread.
    std::shared_ptr<const TShowSnapshot> Current() const { return m_owner; }

private:
    friend class TShowSnapshotReader;

    std::atomic<const TShowSnapshot*> m_current{nullptr};
    mutable std::atomic<int32_t> m_readers{0};
    std::shared_ptr<const TShowSnapshot> m_owner;                // main thread
    std::vector<std::shared_ptr<const TShowSnapshot>> m_retired; // main thread
};

/// A reader's hold on the snapshot that was current when it was taken: the
/// snapshot stays valid and unchanged while the hold lives. Any thread;
/// wait-free, allocates nothing. Take one per buffer or frame and let it go
/// at the end: while any hold lives, no replaced snapshot can be freed.
class TShowSnapshotReader {
public:
    explicit TShowSnapshotReader(const TShowSnapshotStore& Store);
    ~TShowSnapshotReader();
    TShowSnapshotReader(const TShowSnapshotReader&) = delete;
    TShowSnapshotReader& operator=(const TShowSnapshotReader&) = delete;

    const TShowSnapshot& operator*() const { return *m_snapshot; }
    const TShowSnapshot* operator->() const { return m_snapshot; }

private:
    const TShowSnapshotStore& m_store;
    const TShowSnapshot* m_snapshot;
};

/// The program's published show: the arranger publishes after every cue-list
/// rebuild, the players read it through TShowSnapshotReader.
extern TShowSnapshotStore ShowSnapshots;

} // namespace show
