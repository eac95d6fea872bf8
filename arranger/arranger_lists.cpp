// TArrangerModel: the cue lists, the aux list, the state at the locator and
// keeping the lists from referring to elements the lanes freed.

#include "arranger/arranger_model.h"

#include "show/settings.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace arranger {

namespace {

/// Relay indicator i (0..11) shows bit i mod 3 + (i div 3) x 4 of the
/// relay mask: the relays A, B, C, E, F, G, I, J, K, M, N, O.
int32_t relayBit(int32_t Indicator) { return Indicator % 3 + (Indicator / 3) * 4; }

} // namespace

void TArrangerModel::BuildAllCueLists() {
    Lists.BuildCueLists(m_parts.SlideLanes);
    m_cueListsStale = false;
    ShowStateAtLocator();
    SendStateAtLocator();
    PaintAllBusyChanges();
}

void TArrangerModel::BuildAuxList() {
    Lists.BuildAuxList(m_parts.AuxLanes);
    m_auxListStale = false;
    ShowStateAtLocator();
}

void TArrangerModel::BuildAllLists() {
    BuildAuxList();
    BuildAllCueLists();
}

void TArrangerModel::PublishShow() {
    // Lists emptied inside an update are published by its rebuild.
    if (m_cueListsStale)
        return;
    Lists.PublishCueLists();
    ShowStateAtLocator();
}

void TArrangerModel::ApplyProjectorSettings() {
    Lists.SetProjectorSettings(show::Settings);
    PublishShow();
}

void TArrangerModel::ShowStateAtLocator() {
    const int32_t t = m_parts.LocatorPanel1->Locator();
    // The published show, never the lists: it cannot refer to freed cues.
    const show::TShowSnapshotReader show(Lists.Store());
    for (int32_t n = 0; n < show::ProjectorCount; ++n) {
        const show::TProjectorState state = show->ProjectorStateAt(n, t);
        m_controller.SetProjectorPos(n, uint16_t(std::clamp(state.Slot, 0, 0xFFFF)));
        m_controller.SetProjectorSnap(n, state.Snap);
        m_controller.SetProjectorHell(n, state.Brightness);
    }
    const int32_t relays = show->Aux.RelayMaskAt(t);
    for (int32_t i = 0; i < 12; ++i)
        m_controller.SetRelaisState(i, (relays >> relayBit(i)) & 1);
    for (int32_t channel = 0; channel < 16; ++channel)
        m_controller.SetDimmerVolt(channel, show->Aux.DimmerLevelAt(t, channel));
}

void TArrangerModel::SendStateAtLocator() {
    m_main.SetStandPosition(Locator());
    m_controller.SendProjectorState();
    m_main.LocatorMoved();
}

void TArrangerModel::PaintAllBusyChanges() {
    for (TDiaPanelModel* lane : m_parts.SlideLanes) {
        int32_t from = INT32_MAX;
        int32_t to = INT32_MIN;
        for (int32_t i = 0; i < lane->GetCount(); ++i) {
            const show::TCue& cue = *lane->GetCue(i);
            if (!cue.Changed)
                continue;
            from = std::min(from, cue.Start);
            to = std::max(to, cue.End);
        }
        if (from <= to)
            lane->RedrawRange(from, to);
    }
}

TArrangerModel::TListUpdate::TListUpdate(TArrangerModel& Model) : m_model(Model) {
    m_model.BeginListUpdate();
}

TArrangerModel::TListUpdate::~TListUpdate() { m_model.EndListUpdate(); }

void TArrangerModel::EndListUpdate() {
    if (m_updateDepth <= 0 || --m_updateDepth > 0)
        return;
    if (m_auxListStale)
        BuildAuxList();
    if (m_cueListsStale)
        BuildAllCueLists();
}

void TArrangerModel::laneCountChanged(TMediaPanelModel& Sender) {
    const auto sum = [](const auto& lanes) {
        int32_t count = 0;
        for (const auto* lane : lanes)
            count += lane->GetCount();
        return count;
    };
    switch (Sender.PanelKind) {
    case lkAudio:
        m_sampleCount = sum(m_parts.AudioLanes);
        showCount(spSamples, m_sampleCount);
        break;
    case lkSlide:
        m_slideCueCount = sum(m_parts.SlideLanes);
        showCount(spCues, m_slideCueCount);
        listElementsChanged(true);
        break;
    case lkAux:
        m_auxCueCount = sum(m_parts.AuxLanes);
        showCount(spAuxCues, m_auxCueCount);
        listElementsChanged(false);
        break;
    default:
        break;
    }
}

void TArrangerModel::listElementsChanged(bool SlideCues) {
    // The list may refer to an element the lane just freed: rebuilt now, or
    // emptied now and rebuilt when the update ends.
    if (m_updateDepth == 0) {
        if (SlideCues)
            BuildAllCueLists();
        else
            BuildAuxList();
    } else if (SlideCues) {
        Lists.ForgetCueLists();
        m_cueListsStale = true;
    } else {
        Lists.ForgetAuxList();
        m_auxListStale = true;
    }
}

void TArrangerModel::showCount(int32_t Panel, int32_t Count) {
    const char* format = Panel == spCues      ? "Events :  %4.4d"
                         : Panel == spSamples ? "Samples :  %4.4d"
                                              : "Aux :  %4.4d";
    char text[48];
    std::snprintf(text, sizeof text, format, Count);
    SetStatusText(Panel, text);
}

void TArrangerModel::laneFinalChange(TMediaPanelModel& Sender) {
    BuildAllLists();
    if (Sender.PanelKind == lkSlide)
        LocateTo(Sender.Locator());
    modified();
}

} // namespace arranger
