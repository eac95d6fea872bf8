#pragma once
// An aux list over cues it owns, built a cue at a time, for tests of the
// writers that read the relays and dimmers from it.

#include "show/aux_cue.h"
#include "show/aux_list.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace control::testing {

struct AuxShow {
    std::vector<std::unique_ptr<show::TAuxCue>> Cues;
    show::TAuxList List;

    /// Adds a cue switching RelayMask on and setting DimmerMask to Level
    /// at once, at Time (ms); the list stays sorted and ready to read.
    void add(int32_t Time, int32_t RelayMask, int32_t DimmerMask, int16_t Level) {
        auto cue = std::make_unique<show::TAuxCue>();
        cue->SetTime(Time);
        cue->RelayOn = true;
        cue->RelayMask = RelayMask;
        cue->DimmerMask = DimmerMask;
        cue->Level = Level;
        cue->Rate = 0;
        List.Add(cue.get());
        Cues.push_back(std::move(cue));
        List.SortByTime();
        List.FillChannelArrays();
    }
};

} // namespace control::testing
