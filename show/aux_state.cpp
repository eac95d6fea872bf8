#include "show/aux_state.h"

#include <cstdlib>

namespace show::detail {

int32_t AuxFadeLevelAt(const TAuxCueData& Cue, int32_t t, int32_t Channel) {
    const auto ch = static_cast<std::size_t>(Channel);
    const int64_t start = AuxLevelOf(Cue.StartLevels[ch]);
    const int64_t target = AuxLevelOf(Cue.Levels[ch]);
    // The fade length and the time it reaches run past 32 bits for a long
    // fade late in the show, so both are 64-bit here.
    const int64_t length = int64_t{AuxFadeRateOf(Cue.FadeRates[ch])} * std::llabs(target - start);
    const int64_t elapsed = int64_t{t} - Cue.Time;
    if (elapsed >= length)
        return static_cast<int32_t>(target);
    if (elapsed <= 0)
        return static_cast<int32_t>(start);
    // The straight line from the start level at Time to the target at
    // Time + length, truncated toward zero like the integer interpolation of
    // the other fades.
    return static_cast<int32_t>((elapsed * target + (length - elapsed) * start) / length);
}

} // namespace show::detail
