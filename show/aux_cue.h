#pragma once
// An aux cue: at Time it switches the relays of RelayMask on or off and
// starts the dimmer channels of DimmerMask fading to Level at Rate ms per
// level step. Aux cues belong to their aux lane and are changed on the main
// thread only; players read the published snapshot's copies.
//
// Level, Rate and the masks come from project files unchecked; the rule in
// show/aux_state.h clamps levels where it uses them.

#include "engine/mm_object.h"
#include "show/aux_state.h"

#include <cstdint>
#include <string>

namespace show {

/// The aux lane a cue lies on (implemented by the arranger's aux lanes); the
/// cue only refers to it.
class TAuxLane {
public:
    virtual ~TAuxLane() = default;
    /// The time (ms) at pixel column X of the lane's scale.
    virtual int32_t XToTime(int32_t X) const = 0;
};

class TAuxCue : public engine::TPersistent, public TAuxCueData {
public:
    /// Width of a cue's box on its lane, in pixel columns.
    static constexpr int32_t BoxWidth = 50;

    TAuxLane* Lane = nullptr;
    std::string Title;  // Windows-1252, as stored
    bool Active = true; // takes part in playing and compiling
    bool Selected = false;
    bool Freezed = false;   // cannot be moved or edited on its lane
    int16_t Group = 0;      // cues of one group move together
    int32_t DimmerMask = 0; // channels the cue sets, bit n = channel n (0..15)
    int16_t Level = 0;      // target level of those channels, 0..1000
    int32_t Rate = 0;       // ms per level step of their fade; the low 16 bits are used

    /// Every field back to its default (lane and per-channel arrays included).
    void Reset();

    /// From another aux cue: Time (through SetTime), Title, Active, Selected,
    /// Freezed, Group, RelayMask, RelayOn, DimmerMask, Rate and Level. The
    /// lane and the per-channel arrays stay. Any other source does nothing.
    void Assign(const engine::TPersistent* Source) override;

    /// Stores t when it differs.
    void SetTime(int32_t t);
    /// Stores t unless it is negative.
    void StoreTime(int32_t t);
    /// Stores Time + Delta unless the sum is negative or beyond 32 bits.
    void MoveBy(int32_t Delta);
    /// End of the cue's box: Time plus the time BoxWidth columns of the
    /// lane's scale cover, Time + 50 without a lane (held at the largest
    /// time rather than wrapping).
    int32_t GetEndTime() const;

    // Element access to the per-channel arrays; Channel 0..15, else
    // std::out_of_range.
    int16_t GetStartLevel(int32_t Channel) const;
    void SetStartLevel(int32_t Channel, int16_t Value);
    int16_t GetLevel(int32_t Channel) const;
    void SetLevel(int32_t Channel, int16_t Value);
    int16_t GetFadeRate(int32_t Channel) const;
    void SetFadeRate(int32_t Channel, int16_t Value);

    const TAuxCueData& AuxData() const { return *this; }
};

} // namespace show
