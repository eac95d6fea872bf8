#pragma once
// The relays and the 16 dimmer channels (0-10 V outputs of the controllers)
// at one time of the show, and the rule that derives them from the aux cues.
// The rule is written once and serves both the aux list over the lanes' cues
// (main thread) and the published snapshot's copies (any thread,
// show/show_snapshot.h).
//
// Times are ms on the time line. A dimmer level is 0..1000 (1000 = 10 V); a
// fade rate is ms per level step.

#include <array>
#include <cstdint>

namespace show {

inline constexpr int32_t AuxChannelCount = 16;
inline constexpr int32_t MaxAuxLevel = 1000;

struct TAuxState {
    int32_t RelayMask = 0;                         // bit n = relay n is on
    std::array<int32_t, AuxChannelCount> Levels{}; // per dimmer channel, 0..1000

    bool operator==(const TAuxState&) const = default;
};

/// What playing reads of an aux cue. The per-channel arrays are filled by
/// the aux list's builder (TAuxList::FillChannelArrays).
struct TAuxCueData {
    int32_t Time = 0;    // when the cue acts; a cue counts only after it (t > Time)
    bool RelayOn = true; // switches the relays of RelayMask on (true) or off
    int32_t RelayMask = 0;
    // Per channel: the level at Time (reached from the previous cue), the
    // level the cue fades to, and the fade's ms per level step (read
    // unsigned).
    std::array<int16_t, AuxChannelCount> StartLevels{};
    std::array<int16_t, AuxChannelCount> Levels{};
    std::array<int16_t, AuxChannelCount> FadeRates{};
};

/// A stored level as used: clamped to 0..1000. Levels come from project
/// files unchecked; a negative one plays as 0, as the aux editor shows it.
inline int32_t AuxLevelOf(int16_t Stored) {
    return Stored < 0 ? 0 : Stored > MaxAuxLevel ? MaxAuxLevel : Stored;
}

/// A stored fade rate as used: its 16 bits read unsigned (0..65535 ms per step).
inline int32_t AuxFadeRateOf(int16_t Stored) {
    return static_cast<uint16_t>(Stored);
}

namespace detail {

/// The relay mask after a cue's command.
inline int32_t ApplyRelayCommand(int32_t Mask, const TAuxCueData& Cue) {
    return Cue.RelayOn ? Mask | Cue.RelayMask : Mask & ~Cue.RelayMask;
}

/// Channel Channel (0..15) of cue Cue at t: a straight fade from its start
/// level at Time to its level, taking rate x |level - start level| ms, and
/// the level from then on. A t before Time gives the start level.
int32_t AuxFadeLevelAt(const TAuxCueData& Cue, int32_t t, int32_t Channel);

/// The level of a channel at t over a list sorted by Time that offers
/// Count(), IndexOfTime(t) and AuxData(i): 0 with no cue before t (or for a
/// channel outside 0..15), else the fade of the last cue before t.
template <class List> int32_t DimmerLevelOf(const List& Cues, int32_t t, int32_t Channel) {
    if (Channel < 0 || Channel >= AuxChannelCount)
        return 0;
    const int32_t n = Cues.IndexOfTime(t);
    if (n < 1)
        return 0;
    return AuxFadeLevelAt(Cues.AuxData(n - 1), t, Channel);
}

} // namespace detail

} // namespace show
