#pragma once
// Small integer and memory routines, the device-id texts of stored
// properties, and the start-up flags that tell the device components how to
// wait and call back on this machine.
//
// The integer and memory routines are pure and may be called from any
// thread, including the audio thread. Counts are bytes; a count of 0 or less
// does nothing (CompareBytes then reports equal).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

namespace detail {
// The clamps of the integer and floating-point routines: lo wins over hi
// when the bounds are crossed, unless the value lies below lo.
template <typename T> constexpr T limit(T value, T lo, T hi) {
    if (value < lo)
        return lo;
    return value < hi ? value : hi;
}
template <typename T> constexpr T limitRange(T value, T a, T b) {
    return a < b ? limit(value, a, b) : limit(value, b, a);
}
template <typename T> constexpr bool inRangeRange(T value, T a, T b) {
    return a < b ? a <= value && value <= b : b <= value && value <= a;
}
} // namespace detail

inline void SwapInt16(int16_t& a, int16_t& b) {
    std::swap(a, b);
}
inline void SwapInt32(int32_t& a, int32_t& b) {
    std::swap(a, b);
}
inline int32_t MinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t MaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}
/// lo when value < lo, else the smaller of value and hi.
inline int32_t LimitInt(int32_t value, int32_t lo, int32_t hi) {
    return detail::limit(value, lo, hi);
}
/// value clamped into the range between a and b, given in either order.
inline int32_t LimitIntRange(int32_t value, int32_t a, int32_t b) {
    return detail::limitRange(value, a, b);
}
/// value held to the 32-bit range.
constexpr int32_t SaturateInt32(int64_t value) {
    return int32_t(detail::limit<int64_t>(value, INT32_MIN, INT32_MAX));
}
/// value clamped into the range between a and b, given in either order, in
/// 64 bits (for bounds formed from 32-bit sums and differences).
constexpr int64_t LimitInt64Range(int64_t value, int64_t a, int64_t b) {
    return detail::limitRange(value, a, b);
}
/// lo <= value <= hi.
inline bool InRangeInt(int32_t value, int32_t lo, int32_t hi) {
    return lo <= value && value <= hi;
}
/// value lies between a and b inclusive, given in either order.
inline bool InRangeIntRange(int32_t value, int32_t a, int32_t b) {
    return detail::inRangeRange(value, a, b);
}
/// x := x + n, wrapping around on overflow as 32-bit registers do.
void IncBy(int32_t& x, int32_t n);

void FillBytes(void* dest, int32_t count, uint8_t value);
/// Fills count bytes with the 32-bit value as it lies in memory, four bytes
/// at a time; the last count mod 4 bytes get its low byte.
void FillLongs(void* dest, int32_t count, uint32_t value);
/// Copies count bytes; the areas may overlap.
void MoveBytes(const void* source, void* dest, int32_t count);
/// True when the two areas hold the same count bytes.
bool CompareBytes(const void* p, const void* q, int32_t count);

/// A text that is exactly a decimal 32-bit integer with an optional sign;
/// nullopt for anything else (blanks, other characters, overflow).
std::optional<int32_t> decimalToInt32(std::string_view text);

// Device ids of stored device properties: the wave mapper and "no device".
inline constexpr int32_t MapperDeviceId = -1;
inline constexpr int32_t BadDeviceId = -2;

/// "MapperId" for -1, "badDeviceId" for -2, else the decimal number.
std::string deviceIdToText(int32_t id);
/// The two words (in any case) or a decimal integer; nullopt for anything else.
std::optional<int32_t> deviceIdFromText(std::string_view text);

/// What the device components learn about the machine at start-up.
struct StartupFlags {
    bool windows95 = false;
    bool windows98 = false;
    bool nt3 = false;
    bool nt4OrLater = false;
    bool nt = false;
    int32_t cpuFamily = 0; // CPUID family minus 5 (0 for a family-5 processor or without CPUID)
    bool mmx = false;
};

/// The flags, taken from the machine once (on first use or by InitMMUtils)
/// and read-only afterwards. Any thread.
const StartupFlags& startupFlags();

/// Takes the start-up flags from the machine. Called once when the program
/// starts; later calls change nothing.
void InitMMUtils();

} // namespace engine
