/*
 * Builds aux cues and markers from a random generator seeded with the show's seed, sorts the cues
 * and fills their channel arrays, then compiles the generated show's lists, the aux list and the
 * markers into one TKlx3List. AuxCues owns the cues that Aux points to, and Markers is passed to
 * the list by address.
 */
#pragma once
// A generated show with aux cues and trigger markers, compiled into the
// controller's event list, for tests and benchmarks of the list's readers.
// The same options give the same show. Header only: users link
// show_testing.

#include "control/controller_events.h"
#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/aux_list.h"
#include "show/testing/generated_show.h"

#include <memory>
#include <random>
#include <vector>

namespace control::testing {

struct TCompiledShowOptions {
    show::testing::TGeneratedShowOptions Show;
    int32_t AuxCueCount = 0;
    int32_t MarkerCount = 0;
};

class TCompiledShow {
public:
    // Values are drawn in a fixed order, cue by cue and then marker by marker, so changing the
    // order or number of draws changes the whole show for a given seed.
    explicit TCompiledShow(const TCompiledShowOptions& Options) : Show(Options.Show) {
        std::mt19937 Random(Options.Show.Seed);
        const auto between = [&](int32_t Lo, int32_t Hi) {
            return std::uniform_int_distribution<int32_t>(Lo, Hi)(Random);
        };
        const int32_t Duration = Options.Show.Duration;
        for (int32_t n = 0; n < Options.AuxCueCount; ++n) {
            auto Cue = std::make_unique<show::TAuxCue>();
            Cue->SetTime(between(0, Duration));
            // Each mask is zero in about half the cues; otherwise relays are drawn from 1 to
            // 0x0FFF and dimmers from 1 to 0xFFFF.
            Cue->RelayMask = between(0, 1) ? between(1, 0x0FFF) : 0;
            Cue->RelayOn = between(0, 1) == 1;
            Cue->DimmerMask = between(0, 1) ? between(1, 0xFFFF) : 0;
            Cue->Level = int16_t(between(0, 1000));
            Cue->Rate = between(0, 200);
            Aux.Add(Cue.get());
            AuxCues.push_back(std::move(Cue));
        }
        Aux.SortByTime();
        Aux.FillChannelArrays();
        for (int32_t n = 0; n < Options.MarkerCount; ++n) {
            engine::TMMMarker Marker;
            Marker.ID = n + 1;
            Marker.Offset = between(0, Duration);
            // RemoteCode packs a value of 1 or 2 from bit 24 up, 0 to 4 in bits 16 to 23, and 1 to
            // 99 in the low byte.
            Marker.RemoteCode = uint32_t(between(1, 2)) << 24 | uint32_t(between(0, 4)) << 16 |
                                uint32_t(between(1, 99));
            Marker.Flags = engine::MarkerHasRemoteCode;
            Markers.AddMarker(Marker);
        }
        // List is compiled last, after Aux is sorted and filled and every marker is added.
        List = TKlx3List(Show.ListPointers(), Aux, &Markers);
    }

    show::testing::TGeneratedShow Show;
    std::vector<std::unique_ptr<show::TAuxCue>> AuxCues;
    show::TAuxList Aux;
    engine::TMMMarkerList Markers;
    TKlx3List List;
};

} // namespace control::testing
