#include "arranger/visible_slides.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace arranger {

namespace {

void enter(TVisibleSlideTable& Table, const show::TCue& Cue, int32_t T, bool Large) {
    if (!Cue.Dia)
        return;
    const show::TDia& dia = *Cue.Dia;
    if (!Large && dia.GetPictureFileName().empty())
        return;
    std::string source = dia.GetSourceFileName().string();
    if (Large && source.empty())
        return;
    Table.Add(dia, Cue.BrightnessAt(T), std::move(source));
}

/// The cue with Start <= T <= End - 1. The lanes' own lookup (the cue
/// before the first that starts at or after T) passes over a cue that
/// starts exactly at T, which would leave the screen black at the start of
/// a show whose first slide starts at 0.
int32_t coveringCue(const TDiaPanelModel& Lane, int32_t T) {
    if (Lane.GetCount() == 0)
        return -1;
    const int32_t i =
        (T == std::numeric_limits<int32_t>::max() ? Lane.GetCount() : Lane.FirstIndexAtOrAfter(T + 1)) - 1;
    if (i < 0)
        return -1;
    return Lane.CueStart(i) <= T && int64_t{T} <= int64_t{Lane.CueEnd(i)} - 1 ? i : -1;
}

} // namespace

void TVisibleSlideTable::Add(const show::TDia& Dia, int32_t Level, std::string FileName) {
    if (Count >= Capacity)
        return;
    const std::size_t i = std::size_t(Count++);
    IDs[i] = Dia.ID;
    Screens[i] = Dia.Screen;
    Brightness[i] = Level;
    FileNames[i] = std::move(FileName);
}

void CollectVisibleSlides(TVisibleSlideTable& Table, std::span<TDiaPanelModel* const> Lanes,
                          int32_t T, bool Large) {
    Table.Clear();
    for (const TDiaPanelModel* lane : Lanes) {
        if (lane->InActive())
            continue;
        const int32_t a = coveringCue(*lane, T);
        if (a < 0)
            continue;
        const show::TCue& cue = *lane->GetCue(a);
        if (lane->IsConnected(a)) {
            const show::TCue& previous = *lane->GetCue(a - 1);
            if (previous.Active && T < previous.End)
                enter(Table, previous, T, Large); // the dissolve from it still runs
        }
        if (cue.Active)
            enter(Table, cue, T, Large);
    }
}

void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) {
    Table.Clear();
    if (Dia && Dia->ID != 0)
        Table.Add(*Dia, show::MaxBrightness, Dia->GetSourceFileName().string());
}

} // namespace arranger
