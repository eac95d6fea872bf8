/*
 * Builds the per-projector cue lists and the aux list from the lanes and publishes them as
 * snapshots. The constructor gives each list its projector's settings and home mode and ties each
 * list's changes to showEndChanged. BuildCueLists counts cues first so each list's capacity is set
 * once, then adds, sorts and times them. Each publish copies the other list's part from the
 * current snapshot.
 */
#include "arranger/show_lists.h"

#include "platform/main_thread.h"
#include "show/user_curve.h"

#include <algorithm>
#include <memory>

namespace arranger {

namespace {

/// The tray whose list a cue joins: -1 for the light table (and for a slide
/// outside the 16 trays, which a damaged project may hold).
int32_t trayOf(const show::TCue& Cue) {
    if (!Cue.Dia)
        return -1;
    const int32_t tray = Cue.Dia->Tray;
    return tray >= 0 && tray < show::ProjectorCount ? tray : -1;
}

} // namespace

TShowLists::TShowLists(show::TShowSnapshotStore& Store) : m_store(Store) {
    for (std::size_t n = 0; n < ProjectorCueLists.size(); ++n) {
        show::TCueList& list = ProjectorCueLists[n];
        list.ProjSettings = show::Settings.ProjectorSettings[n];
        list.EndMode = uint8_t(show::Settings.clampedHomeMode());
        // TShowLists can be neither copied nor moved, so the this captured here stays the owner of
        // the lists.
        list.OnChange = [this](engine::TObject*) { showEndChanged(); };
    }
}

// Every list gets the largest LastEnd, never below 0: LastEnds of 5000, 0 and 12000 give each list
// a ShowEnd of 12000.
void TShowLists::showEndChanged() {
    int32_t showEnd = 0;
    for (const show::TCueList& list : ProjectorCueLists)
        showEnd = std::max(showEnd, list.LastEnd);
    for (show::TCueList& list : ProjectorCueLists)
        list.ShowEnd = showEnd;
}

void TShowLists::ForgetCueLists() {
    for (show::TCueList& list : ProjectorCueLists)
        list.Clear();
}

void TShowLists::BuildCueLists(std::span<TDiaPanelModel* const> Lanes) {
    assertMainThread();
    ForgetCueLists();
    // The count uses the same test as the add pass below (active cue, slide in a tray), so each
    // capacity matches its list exactly.
    std::array<int32_t, show::ProjectorCount> counts{};
    for (const TDiaPanelModel* lane : Lanes) {
        if (lane->InActive())
            continue;
        for (int32_t i = 0; i < lane->GetCount(); ++i) {
            const show::TCue& cue = *lane->GetCue(i);
            const int32_t tray = trayOf(cue);
            if (cue.Active && tray >= 0)
                ++counts[std::size_t(tray)];
        }
    }
    for (std::size_t n = 0; n < ProjectorCueLists.size(); ++n)
        ProjectorCueLists[n].SetCapacity(counts[n]);

    for (TDiaPanelModel* lane : Lanes) {
        if (lane->InActive())
            continue;
        for (int32_t i = 0; i < lane->GetCount(); ++i) {
            show::TCue& cue = *lane->GetCue(i);
            const int32_t tray = trayOf(cue);
            // This applies to inactive light-table cues too, since the tray test comes before the
            // Active test.
            if (tray < 0)
                cue.SetReadyTime(cue.Start); // nothing waits for a light-table slide
            else if (cue.Active)
                ProjectorCueLists[std::size_t(tray)].Add(&cue);
        }
    }
    for (show::TCueList& list : ProjectorCueLists) {
        list.SortByStart();
        for (int32_t i = 0; i < list.Count(); ++i)
            list.ComputeCueTiming(i);
    }
    // LastEnd is the End of the cue that starts last, or 0 for an empty list. showEndChanged is
    // also called directly, so ShowEnd is current whether or not SetLastEnd raises OnChange.
    for (show::TCueList& list : ProjectorCueLists)
        list.SetLastEnd(list.Count() > 0 ? list.GetCue(list.Count() - 1)->End : 0);
    showEndChanged();
    PublishCueLists();
}

void TShowLists::BuildAuxList(std::span<TAuxPanelModel* const> Lanes) {
    assertMainThread();
    AuxList.Clear();
    for (TAuxPanelModel* lane : Lanes) {
        if (lane->InActive())
            continue;
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            if (lane->GetCue(i)->Active)
                AuxList.Add(lane->GetCue(i));
    }
    AuxList.SortByTime();
    AuxList.FillChannelArrays();
    PublishAuxList();
}

void TShowLists::PublishCueLists() {
    // The current snapshot is dereferenced here and in PublishAuxList, so the store must already
    // hold one.
    auto snapshot = std::make_shared<show::TShowSnapshot>();
    for (std::size_t n = 0; n < ProjectorCueLists.size(); ++n)
        snapshot->Projectors[n] = show::TCueListSnapshot(ProjectorCueLists[n]);
    snapshot->Curves = show::CurveTable;
    snapshot->Aux = m_store.Current()->Aux;
    m_store.Publish(std::move(snapshot));
}

void TShowLists::PublishAuxList() {
    const std::shared_ptr<const show::TShowSnapshot> current = m_store.Current();
    auto snapshot = std::make_shared<show::TShowSnapshot>();
    snapshot->Projectors = current->Projectors;
    snapshot->Curves = show::CurveTable;
    snapshot->Aux = show::TAuxListSnapshot(AuxList);
    m_store.Publish(std::move(snapshot));
}

// Only the settings change here; the players see them after the caller's next publish.
void TShowLists::SetProjectorSettings(const show::TSettings& Settings) {
    for (std::size_t n = 0; n < ProjectorCueLists.size(); ++n) {
        ProjectorCueLists[n].EndMode = uint8_t(Settings.clampedHomeMode());
        ProjectorCueLists[n].SetProjectorSettings(Settings.ProjectorSettings[n]);
    }
}

// The pointers refer into this object's member array and stay valid as long as it does.
std::array<const show::TCueList*, show::ProjectorCount> TShowLists::ListPointers() const {
    std::array<const show::TCueList*, show::ProjectorCount> lists{};
    for (std::size_t n = 0; n < lists.size(); ++n)
        lists[n] = &ProjectorCueLists[n];
    return lists;
}

} // namespace arranger
