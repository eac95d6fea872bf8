#pragma once
// The projector cue lists built from slide lanes as the arranger builds
// them (cues of tray slides only, sorted, timed in list order, last and
// show end set), for the tests and benchmarks of what works beside the
// builder. Counts its builds.

#include "arranger/dia_panel_model.h"
#include "show/cue_list.h"
#include "show/settings.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

namespace arranger::testing {

struct TCueListBuilder {
    std::array<show::TCueList, show::ProjectorCount> Lists;
    int32_t Builds = 0;

    explicit TCueListBuilder(const show::TSettings& Settings = show::Settings) {
        for (int32_t n = 0; n < show::ProjectorCount; ++n)
            Lists[std::size_t(n)].ProjSettings = Settings.ProjectorSettings[std::size_t(n)];
    }

    void Build(std::span<TDiaPanelModel* const> Lanes) {
        ++Builds;
        for (show::TCueList& list : Lists)
            list.Clear();
        for (TDiaPanelModel* lane : Lanes) {
            if (lane->InActive())
                continue;
            for (int32_t i = 0; i < lane->GetCount(); ++i) {
                show::TCue* c = lane->GetCue(i);
                if (c->Dia && c->Dia->Tray < 0)
                    c->SetReadyTime(c->Start);
                else if (c->Active && c->Dia)
                    Lists[std::size_t(c->Dia->Tray)].Add(c);
            }
        }
        int32_t showEnd = 0;
        for (show::TCueList& list : Lists) {
            list.SortByStart();
            for (int32_t i = 0; i < list.Count(); ++i)
                list.ComputeCueTiming(i);
            list.LastEnd = list.Count() ? list.GetCue(list.Count() - 1)->End : 0;
            showEnd = std::max(showEnd, list.LastEnd);
        }
        for (show::TCueList& list : Lists)
            list.ShowEnd = showEnd;
    }
};

/// Sixteen slide lanes, lane n for projector n.
struct TSlideLanes {
    std::array<std::unique_ptr<TDiaPanelModel>, show::ProjectorCount> Owned;
    std::array<TDiaPanelModel*, show::ProjectorCount> Lanes{};

    TSlideLanes() {
        for (int32_t n = 0; n < show::ProjectorCount; ++n) {
            Owned[std::size_t(n)] = std::make_unique<TDiaPanelModel>();
            Owned[std::size_t(n)]->Tag = 8 + n;
            Lanes[std::size_t(n)] = Owned[std::size_t(n)].get();
        }
    }
    TDiaPanelModel& operator[](int32_t n) { return *Lanes[std::size_t(n)]; }
};

} // namespace arranger::testing
