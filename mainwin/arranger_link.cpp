#include "mainwin/arranger_link.h"

#include "arranger/arranger_parts.h"

#include <algorithm>

namespace mainwin {

void TArrangerLink::ScrollToShow(int32_t T) {
    m_model.ScrollToShow(*m_model.Parts().TimePanel, T, true);
}

void TArrangerLink::ShowTrackPeaks(std::span<const int32_t> Peaks) {
    const size_t n = std::min(Peaks.size(), m_peaks.size());
    std::copy_n(Peaks.begin(), n, m_peaks.begin());
}

void TArrangerLink::SetSlideTrayLimit(int32_t Count) {
    // The slide lanes take slides of all 16 trays: nothing to limit.
}

void TArrangerLink::ClearShow() {
    const bool WasLoading = m_model.Loading;
    m_model.Loading = true;
    {
        arranger::TArrangerModel::TListUpdate Update(m_model);
        for (int32_t i = arranger::LaneCount - 1; i >= 0; --i)
            m_model.Lane(i).Clear();
    }
    m_model.ShowMarkers.Clear();
    // The lanes too, not only their headers: a project saved after New
    // wrote the last project's lane titles, and its mutes kept sounding.
    m_model.ResetLaneSettings();
    m_model.Loading = WasLoading;
    m_model.ShowMarkersAgain();
}

void TArrangerLink::ApplyOptions(const show::TSettings& S) {
    const arranger::TArrangerParts& Parts = m_model.Parts();
    Parts.HorScrollPanel->SetSecMode(S.SecMode);
    Parts.HorScrollPanel->SetRange(Parts.HorScrollPanel->RangeMin(), S.clampedMaxArrangerTime());
    for (int32_t i = 0; i < arranger::LaneCount; ++i) {
        arranger::TLanePanelModel& Lane = m_model.Lane(i);
        Lane.SetSnapToGrid(S.SnapToGrid);
        Lane.SetDrawGrid(S.DrawGrid);
        Lane.SetUseHelpLocator(S.ShowHelpLocator);
    }
    // The ruler's labels, label step and the lanes' grid come from the
    // seconds table or the minutes one.
    Parts.TimePanel->SetSecmode(S.SecMode);
    Parts.TimePanel->SetGridSteps(S.clampedGridSteps());
    Parts.TimePanel->CalcGridWidth();
    for (int32_t n = 0; n < arranger::AudioLaneCount; ++n) {
        m_model.AudioLane(n).SetAlpin(S.Alpin);
        m_model.AudioLane(n).SetWaveForm(!S.WaveFastDisplay);
        m_model.AudioLane(n).SetDisplaySpikes(S.DisplaySpikes);
    }
    for (int32_t n = 0; n < arranger::SlideLaneCount; ++n)
        m_model.SlideLane(n).SetAlpin(S.Alpin);
    // The cue lists take the projectors' settings and home mode; their
    // timing is computed again, published, and the slide lanes redrawn.
    m_model.ApplyProjectorSettings();
    m_model.RepaintSlideLanes();
    Parts.TimePanel->SetUseHelpLocator(S.ShowHelpLocator);
    Parts.LocatorPanel2->SetUseHelpLocator(S.ShowHelpLocator);
    Parts.ArrangerDummy->SetUseHelpLocator(S.ShowHelpLocator);
}

} // namespace mainwin
