#include "mainwin/testing/stand_in_arranger.h"

#include "control/hardware.h"
#include "platform/ini_file.h"
#include "show/show_snapshot.h"

namespace mainwin::testing {

TStandInArranger::TStandInArranger() {
    for (int32_t i = 0; i < 8; ++i) {
        m_lanes[size_t(i)] = std::make_unique<arranger::TAudioPanelModel>();
        m_lanes[size_t(i)]->Tag = i;
    }
    SetShow({}, nullptr);
}

TStandInArranger::~TStandInArranger() = default;

void TStandInArranger::SetShow(const std::array<const show::TCueList*, 16>& Lists, const show::TAuxList* Aux,
                               const show::TCurveTable* Curves) {
    for (size_t p = 0; p < 16; ++p)
        m_lists[p] = Lists[p] ? Lists[p] : &m_ownLists[p];
    m_aux = Aux ? Aux : &m_ownAux;
    m_curves = Curves ? Curves : &m_ownCurves;
}

void TStandInArranger::SetLocator(int32_t T) {
    m_locator = T;
    Locators.push_back(T);
    if (Hardware) {
        Hardware->SetClock(T);
        // Sets position, snap and brightness at T for all 16 projectors, even those with empty
        // lists.
        for (int32_t p = 0; p < 16; ++p) {
            const show::TProjectorState State = m_lists[size_t(p)]->ProjectorStateAt(T);
            Hardware->SetProjectorPos(p, uint16_t(State.Slot));
            Hardware->SetProjectorSnap(p, State.Snap);
            Hardware->SetProjectorHell(p, State.Brightness);
        }
    }
    if (OnLocator)
        OnLocator(T);
}

void TStandInArranger::SendStateAtLocator() {
    ++StatesSent;
    if (OnSendState)
        OnSendState(m_locator);
    if (Hardware)
        Hardware->SendProjectorState();
}

void TStandInArranger::BuildAllLists() {
    ++ListBuilds;
    // Publishes whatever SetShow last pointed at.
    show::ShowSnapshots.Publish(show::MakeShowSnapshot(m_lists, *m_aux, *m_curves));
}

void TStandInArranger::ShowTrackPeaks(std::span<const int32_t> Peaks) {
    LastPeaks.assign(Peaks.begin(), Peaks.end());
}

void TStandInArranger::ClearShow() {
    ++Clears;
    m_markers.Clear();
    for (auto& Lane : m_lanes)
        Lane->Clear();
}

void TStandInArranger::SaveSettings(platform::IniFile& Settings) const {
    Settings.writeInteger("Arranger", "Locator", m_locator);
}

void TStandInArranger::LoadSettings(const platform::IniFile& Settings) {
    // Yields -1 when the key is absent, matching LoadedLocator's "none".
    LoadedLocator = Settings.readInteger("Arranger", "Locator", -1);
}

} // namespace mainwin::testing
