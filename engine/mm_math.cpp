/*
 * Thin wrappers over <cmath> that give the engine's float helpers their declared behaviour; only
 * FloorInt checks its range and raises, while the clamped conversions pin the result to the 32-bit
 * or given range instead.
 */
#include "engine/mm_math.h"

#include "engine/mm_mul_div.h"
#include "engine/mm_utils.h"

#include <cmath>

namespace engine {

double MinFloat(double a, double b) {
    return a < b ? a : b;
}

double MaxFloat(double a, double b) {
    return a > b ? a : b;
}

double LimitFloat(double value, double lo, double hi) {
    return detail::limit(value, lo, hi);
}

double LimitFloatRange(double value, double a, double b) {
    return detail::limitRange(value, a, b);
}

double FloatMod(double x, double y) {
    // Example: FloatMod(-7, 3) = -7 - 3*trunc(-2.33) = -7 + 6 = -1, so the sign follows x.
    return x - y * std::trunc(x / y);
}

int32_t FloorInt(double x) {
    const double floored = std::floor(x);
    // A NaN fails both comparisons, so it raises as well.
    if (!(floored >= INT32_MIN && floored <= INT32_MAX))
        detail::raiseResultOverflow("FloorInt");
    return static_cast<int32_t>(floored);
}

int32_t NearestIntClamped(double x, int32_t lo, int32_t hi) {
    // Written as !(x >= lo) so that a NaN, which fails every comparison, returns lo.
    if (!(x >= lo))
        return lo;
    if (x >= hi)
        return hi;
    return static_cast<int32_t>(std::nearbyint(x));
}

int32_t TruncIntClamped(double x) {
    if (std::isnan(x))
        return 0;
    return static_cast<int32_t>(std::trunc(LimitFloat(x, INT32_MIN, INT32_MAX)));
}

double LnFloat(double x) {
    return std::log(x);
}

double Log2Float(double x) {
    return std::log2(x);
}

double Log10Float(double x) {
    return std::log10(x);
}

double PowerFloat(double base, double exponent) {
    return std::exp2(exponent * std::log2(base));
}

} // namespace engine
