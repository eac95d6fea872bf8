/*
 * Implements the aux cue's copying, its time edits and its bounds-checked access to the
 * per-channel arrays. Assign copies the cue fields but leaves Lane and the arrays alone; MoveBy
 * goes through StoreTime, which refuses negative times; GetEndTime measures the box through the
 * lane's scale; every per-channel accessor routes Channel through channelIndex.
 */
#include "show/aux_cue.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace show {
namespace {

std::size_t channelIndex(int32_t Channel) {
    if (Channel < 0 || Channel >= AuxChannelCount)
        throw std::out_of_range("aux channel " + std::to_string(Channel) + " outside 0..15");
    return static_cast<std::size_t>(Channel);
}

} // namespace

void TAuxCue::Reset() {
    *this = TAuxCue();
}

void TAuxCue::Assign(const engine::TPersistent* Source) {
    const auto* other = dynamic_cast<const TAuxCue*>(Source);
    if (other == nullptr || other == this)
        return;
    SetTime(other->Time);
    Title = other->Title;
    Active = other->Active;
    Selected = other->Selected;
    Freezed = other->Freezed;
    Group = other->Group;
    RelayMask = other->RelayMask;
    RelayOn = other->RelayOn;
    DimmerMask = other->DimmerMask;
    Rate = other->Rate;
    Level = other->Level;
}

void TAuxCue::SetTime(int32_t t) {
    if (t != Time)
        Time = t;
}

void TAuxCue::StoreTime(int32_t t) {
    if (t >= 0)
        Time = t;
}

void TAuxCue::MoveBy(int32_t Delta) {
    const int64_t moved = int64_t{Time} + Delta;
    // A negative sum becomes -1, which StoreTime refuses, so Time stays: Time 100 with Delta -300
    // leaves 100. A sum past the int32_t maximum is dropped too.
    if (moved <= std::numeric_limits<int32_t>::max())
        StoreTime(static_cast<int32_t>(moved < 0 ? -1 : moved));
}

int32_t TAuxCue::GetEndTime() const {
    // The span is the lane's time at column BoxWidth minus its time at column 0, taken in 64 bits
    // so neither the subtraction nor the sum can overflow before the clamp.
    const int64_t span = Lane ? int64_t{Lane->XToTime(BoxWidth)} - Lane->XToTime(0) : BoxWidth;
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Time} + span,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int16_t TAuxCue::GetStartLevel(int32_t Channel) const {
    return StartLevels[channelIndex(Channel)];
}
void TAuxCue::SetStartLevel(int32_t Channel, int16_t Value) {
    StartLevels[channelIndex(Channel)] = Value;
}
int16_t TAuxCue::GetLevel(int32_t Channel) const {
    return Levels[channelIndex(Channel)];
}
void TAuxCue::SetLevel(int32_t Channel, int16_t Value) {
    Levels[channelIndex(Channel)] = Value;
}
int16_t TAuxCue::GetFadeRate(int32_t Channel) const {
    return FadeRates[channelIndex(Channel)];
}
void TAuxCue::SetFadeRate(int32_t Channel, int16_t Value) {
    FadeRates[channelIndex(Channel)] = Value;
}

} // namespace show
