#pragma once
// The slides visible at a time on the slide lanes, for the picture mixer of
// the virtual screen: each lane shows the slide of the cue at that time
// and, while a dissolve from the cue before still runs, that cue's slide
// too, so 16 lanes give at most 32 entries. Main thread only.

#include "arranger/dia_panel_model.h"
#include "show/dia.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace arranger {

struct TVisibleSlideTable {
    static constexpr int32_t Capacity = 32;

    int32_t Count = 0;
    std::array<uint32_t, Capacity> IDs{};
    std::array<int32_t, Capacity> Screens{};
    /// 0..1000.
    std::array<int32_t, Capacity> Brightness{};
    /// The slide's source bitmap (TDia::GetSourceFileName), empty when gone.
    std::array<std::string, Capacity> FileNames;

    void Clear() { Count = 0; }
    /// Appends an entry with the slide's source bitmap's name; nothing when
    /// the table is full.
    void Add(const show::TDia& Dia, int32_t Level, std::string FileName);
};

/// Fills the table for time T: on each lane not InActive, the cue covering
/// T (Start <= T <= End - 1, a cue starting at T included); when it is connected, the cue before it is
/// active and T lies before that cue's End, the earlier slide first; then
/// the covering cue's slide when it is active. A slide enters only when it
/// has a picture file: its source bitmap with Large pictures, else its
/// cache picture. The brightness is the cue's own profile at T.
void CollectVisibleSlides(TVisibleSlideTable& Table, std::span<TDiaPanelModel* const> Lanes,
                          int32_t T, bool Large);
/// One entry at full brightness for a slide whose ID is not 0; else empty.
void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia);

} // namespace arranger
