#pragma once
// Generated shows for tests and benchmarks: slides in the 16 trays and slide
// cues spread over a time span, gathered into the 16 projector cue lists the
// way the arranger builds them (appended, sorted, timed in list order, last
// and show end set). The same seed gives the same show.
//
// A damaged show also carries what a corrupt or foreign project file may
// hold: levels outside 0..1000, pulse indexes and curve numbers outside
// their tables, curve points above 250, fade times out of order, cues with
// equal starts, and tray settings that are zero, negative or too large.

#include "show/cue.h"
#include "show/cue_list.h"
#include "show/settings.h"
#include "show/user_curve.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace show::testing {

struct TGeneratedShowOptions {
    uint32_t Seed = 1;
    int32_t CueCount = 5000;
    int32_t Duration = 2 * 3600 * 1000; // ms
    bool Damaged = false;
};

class TGeneratedShow {
public:
    explicit TGeneratedShow(const TGeneratedShowOptions& Options);
    TGeneratedShow(const TGeneratedShow&) = delete;
    TGeneratedShow& operator=(const TGeneratedShow&) = delete;

    /// Empties the lists and fills them again from the cues, as after an edit.
    void Rebuild();
    /// The lists in projector order, for MakeShowSnapshot.
    std::array<const TCueList*, ProjectorCount> ListPointers() const;

    std::array<TCueList, ProjectorCount> Lists;
    std::vector<std::unique_ptr<TCue>> Cues; // in generation order, the lanes' order
    std::vector<TDiaRef> Dias;
    TCurveTable Curves = ResetCurveTable();
};

} // namespace show::testing
