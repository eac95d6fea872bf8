/*
 * Maps a slider position to a pixel offset along its travel and back, either linearly or on the
 * curve log10(1 + 9u), whose inverse is (10^f − 1) / 9. Both directions hold their input to range,
 * and a range that is empty or has no travel gives a fixed result.
 */
#include "engine/mm_slider_scale.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// log10(1 + 9u) runs from 0 to 1 as u does.
double logCurve(double u) {
    return std::log10(1.0 + 9.0 * u);
}
double logInverse(double f) {
    return (std::pow(10.0, f) - 1.0) / 9.0;
}

} // namespace

int32_t SliderPositionToOffset(int32_t Position, int32_t Min, int32_t Max, int32_t Travel,
                               bool Logarithmic) {
    if (Max <= Min || Travel <= 0)
        return 0;
    const double span = double(Max) - Min;
    const double u = (double(std::clamp(Position, Min, Max)) - Min) / span;
    // For example, position 25 on 0..100 gives u = 0.25; on a logarithmic scale f = log10(3.25) ≈
    // 0.512, so a travel of 200 gives offset 102.
    const double f = Logarithmic ? logCurve(u) : u;
    return int32_t(std::lround(f * Travel));
}

int32_t SliderOffsetToPosition(int32_t Offset, int32_t Min, int32_t Max, int32_t Travel,
                               bool Logarithmic) {
    if (Max <= Min || Travel <= 0)
        return Min;
    const double f = double(std::clamp(Offset, 0, Travel)) / Travel;
    const double u = Logarithmic ? logInverse(f) : f;
    // Going back, offset 102 gives f = 0.51 and u ≈ 0.248, which rounds to position 25.
    const double position = Min + std::round(u * (double(Max) - Min));
    return int32_t(std::clamp(position, double(Min), double(Max)));
}

} // namespace engine
