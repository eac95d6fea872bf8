#pragma once
// TShowLists: what playing, compiling and exporting read instead of the
// lanes: the 16 per-projector cue lists and the aux list, rebuilt from the
// slide and aux lanes, and their publishing to the players.
//
// The lists hold references to the lanes' cues, so they are rebuilt after
// every change of the lanes and must not be read between a change and the
// rebuild (the arranger model rebuilds or empties them as soon as a lane
// gains or loses an element). Players never read them: every rebuild ends
// by publishing a snapshot (show/show_snapshot.h). A cue-list rebuild
// publishes the new cue lists with the aux list's copy from the current
// snapshot, an aux rebuild the new aux list with the current snapshot's
// cue-list copies, and never the other list itself, which may still refer
// to elements a lane has just deleted. Main thread only.

#include "arranger/aux_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "show/aux_list.h"
#include "show/cue_list.h"
#include "show/settings.h"
#include "show/show_snapshot.h"

#include <array>
#include <cstdint>
#include <span>

namespace arranger {

class TShowLists {
public:
    /// Publishes into Store (the program's ShowSnapshots unless a test
    /// gives its own). Lists start empty with the projector settings of
    /// the global Settings.
    explicit TShowLists(show::TShowSnapshotStore& Store = show::ShowSnapshots);
    TShowLists(const TShowLists&) = delete;
    TShowLists& operator=(const TShowLists&) = delete;

    /// List n holds the active cues of the active slide lanes whose slide
    /// lies in tray n, in ascending Start, with their computed timing.
    std::array<show::TCueList, show::ProjectorCount> ProjectorCueLists;
    /// The active aux cues of the active aux lanes in ascending Time, with
    /// their per-channel levels filled.
    show::TAuxList AuxList;

    /// Empties the 16 lists and fills them from the lanes: on each lane not
    /// InActive, in lane order, a cue whose slide lies on the light table
    /// gets ReadyTime = Start (active or not) and joins no list; an active
    /// cue joins the list of its slide's tray. Each list is sorted (the
    /// shell sort) and timed in order, LastEnd and ShowEnd are set, and the
    /// lists are published.
    void BuildCueLists(std::span<TDiaPanelModel* const> Lanes);
    /// Empties the aux list and fills it with the active cues of the lanes
    /// not InActive, sorts it by time, fills the channel levels and
    /// publishes it.
    void BuildAuxList(std::span<TAuxPanelModel* const> Lanes);

    /// Publishes the cue lists as they stand, with the aux list's copy and
    /// the curves of the current snapshot replaced by CurveTable: after a
    /// cue-list rebuild, a curve edit or new projector settings.
    void PublishCueLists();
    /// Publishes the aux list as it stands with the current snapshot's
    /// cue-list copies and CurveTable.
    void PublishAuxList();
    /// Every list takes its projector's settings and the home mode and its
    /// timing is computed again (publishing is the caller's).
    void SetProjectorSettings(const show::TSettings& Settings);

    /// Forgets the cues of the cue lists or of the aux list (a lane lost
    /// elements they referred to and a rebuild follows later).
    void ForgetCueLists();
    void ForgetAuxList() { AuxList.Clear(); }

    /// The lists in projector order (for the event compiler and snapshots).
    std::array<const show::TCueList*, show::ProjectorCount> ListPointers() const;
    show::TShowSnapshotStore& Store() const { return m_store; }

private:
    void showEndChanged();

    show::TShowSnapshotStore& m_store;
};

} // namespace arranger
