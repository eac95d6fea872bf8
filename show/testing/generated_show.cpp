/*
 * Builds a reproducible test show from one seed: a single Mersenne Twister makes every choice, so
 * the order of the dice calls fixes the show, and an added or reordered call changes every draw
 * after it. The constructor goes projector by projector, giving each its settings, then slides
 * whose slots step through the tray and one cue per slide in consecutive windows of its lane;
 * damaged shows widen the ranges. It then shuffles the cues and calls Rebuild, which groups active
 * cues by their slide's tray, sorts and times each list, and sets one show end on all lists.
 */
#include "show/testing/generated_show.h"

#include <algorithm>
#include <random>

namespace show::testing {

namespace {

// between is inclusive at both ends; chance(p) holds for p of the 100 equal outcomes, so chance(0)
// is never true and chance(100) always is.
class TShowDice {
public:
    explicit TShowDice(uint32_t Seed) : m_rng(Seed) {}
    int32_t between(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(m_rng);
    }
    bool chance(int32_t percent) { return between(1, 100) <= percent; }

private:
    std::mt19937 m_rng;
};

TProjectorSettings projectorSettings(TShowDice& dice, bool damaged) {
    TProjectorSettings settings;
    settings.Carousel = dice.chance(70);
    settings.TrayMode = uint8_t(dice.between(0, damaged ? 255 : 2));
    settings.RandomAccess = dice.chance(30);
    settings.CyclusTime = damaged ? dice.between(-2000, 90000) : dice.between(600, 2500);
    settings.StepDelay = damaged ? dice.between(-2000, 90000) : dice.between(0, 1500);
    settings.DiaMax =
        damaged ? dice.between(-2, 200) : (dice.chance(50) ? 80 : dice.between(20, 80));
    return settings;
}

int16_t level(TShowDice& dice, bool damaged) {
    return int16_t(damaged ? dice.between(-1500, 3000) : dice.between(0, 1000));
}

/// A cue of a projector's lane in the window [from, from + room): fades,
/// standing time and end inside the room, levels, curves, pulse and snaps.
void shapeCue(TCue& cue, TShowDice& dice, int32_t from, int32_t room, bool damaged) {
    // Example with room 1200: the start lies 0 to 300 into the window, the length 400 to 1440,
    // each fade at most a third of the length, so the fades never cross and the four times stay in
    // order.
    const int32_t start = from + dice.between(0, room / 4);
    const int32_t length =
        std::max(1, dice.between(room / 3, room + room / 5)); // may overlap the next
    const int32_t fadeIn = dice.between(0, length / 3);
    const int32_t fadeOut = dice.between(0, length / 3);
    cue.SetTimes(start, start + fadeIn, start + length, start + length - fadeOut);
    if (damaged && dice.chance(5))
        cue.SetTimes(start, start + length, start + fadeIn, start - fadeOut); // out of order
    cue.Brightness = level(dice, damaged);
    cue.StartBrightness = dice.chance(80) ? 0 : level(dice, damaged);
    cue.EndBrightness = dice.chance(80) ? 0 : level(dice, damaged);
    cue.UpCurve = int16_t(dice.chance(50) ? 0 : dice.between(damaged ? -2 : 1, damaged ? 17 : 15));
    cue.DownCurve =
        int16_t(dice.chance(50) ? 0 : dice.between(damaged ? -2 : 1, damaged ? 17 : 15));
    cue.Pulse = dice.chance(5);
    cue.PulseOn = int16_t(dice.between(damaged ? -3 : 0, damaged ? 12 : 9));
    cue.PulseOff = int16_t(dice.between(damaged ? -3 : 0, damaged ? 12 : 9));
    cue.SetSnapIn(dice.chance(20));
    cue.SetSnapOut(dice.chance(20));
}

/// The next slide's slot: mostly the following slot, sometimes a jump within
/// the section, sometimes another section.
int32_t nextSlot(TShowDice& dice, int32_t slot, int32_t diaMax) {
    if (dice.chance(10))
        return dice.between(0, 250);
    // A jump within the section: the section's first slot plus up to DiaMax, clamped to 1..80 so
    // damaged values such as -2 or 200 still give a range; every result stops at 250.
    if (dice.chance(10))
        return std::min(slot / TraySectionSize * TraySectionSize +
                            dice.between(0, std::clamp(diaMax, 1, 80)),
                        250);
    return std::min(slot + 1, 250);
}

} // namespace

TGeneratedShow::TGeneratedShow(const TGeneratedShowOptions& Options) {
    TShowDice dice(Options.Seed);
    const bool damaged = Options.Damaged;
    if (damaged)
        for (TUserCurve& curve : Curves)
            for (uint16_t& value : curve.Values)
                value = uint16_t(dice.between(0, 65535));

    // perProjector is at least 1, so room never divides by zero; room is each cue's window, at
    // least 4 ms, e.g. 300 cues a projector over 7,200,000 ms gives 24,000.
    const int32_t perProjector = std::max(1, Options.CueCount / ProjectorCount);
    const int32_t room = std::max(4, Options.Duration / perProjector);
    for (int32_t p = 0; p < ProjectorCount; ++p) {
        Lists[std::size_t(p)].ProjSettings = projectorSettings(dice, damaged);
        Lists[std::size_t(p)].EndMode = uint8_t(dice.between(0, damaged ? 4 : 2));
        int32_t slot = dice.between(0, 3);
        // The first CueCount % ProjectorCount projectors take one more cue, so the counts add up
        // to CueCount.
        const int32_t count =
            Options.CueCount / ProjectorCount + (p < Options.CueCount % ProjectorCount);
        for (int32_t k = 0; k < count; ++k) {
            // k + 1 keeps the number above 0, and the factor keeps projectors apart while a
            // projector has fewer than 100000 cues.
            auto dia = std::make_shared<TDia>(uint32_t(p * 100000 + k + 1));
            dia->Tray = p;
            dia->Slot = slot;
            slot = nextSlot(dice, slot, Lists[std::size_t(p)].ProjSettings.DiaMax);
            Dias.push_back(dia);

            auto cue = std::make_unique<TCue>();
            shapeCue(*cue, dice, k * room, room, damaged);
            // With k > 0 the last cue pushed is this projector's previous one.
            if (damaged && k > 0 && dice.chance(3))
                cue->MoveBy(Cues.back()->Start - cue->Start); // an equal start
            cue->Active = !dice.chance(3);
            cue->Dia = dia;
            Cues.push_back(std::move(cue));
        }
    }
    // The lanes hand their cues over in lane order, not time order.
    std::shuffle(Cues.begin(), Cues.end(), std::mt19937(Options.Seed));
    Rebuild();
}

void TGeneratedShow::Rebuild() {
    for (TCueList& list : Lists)
        list.Clear();
    for (const auto& cue : Cues)
        if (cue->Active && cue->Dia->Tray >= 0)
            Lists[std::size_t(cue->Dia->Tray)].Add(cue.get());
    int32_t showEnd = 0;
    for (TCueList& list : Lists) {
        // Timing runs only after the sort, in list order, as the arranger does.
        list.SortByStart();
        for (int32_t i = 0; i < list.Count(); ++i)
            list.ComputeCueTiming(i);
        list.SetLastEnd(list.Count() > 0 ? list.GetCue(list.Count() - 1)->End : 0);
        showEnd = std::max(showEnd, list.LastEnd);
    }
    // A second pass, since the show end needs every list's last end first.
    for (TCueList& list : Lists)
        list.ShowEnd = showEnd;
}

std::array<const TCueList*, ProjectorCount> TGeneratedShow::ListPointers() const {
    std::array<const TCueList*, ProjectorCount> lists{};
    for (std::size_t n = 0; n < lists.size(); ++n)
        lists[n] = &Lists[n];
    return lists;
}

} // namespace show::testing
