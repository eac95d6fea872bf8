/*
 * Formats times as clock texts and as compact digit strings, reads the compact form back, and
 * renders levels as decibels, all through one printf-style helper that writes into a fixed buffer.
 */
#include "engine/mm_text.h"

#include "engine/mm_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
    char buffer[128];
    va_list args;
    va_start(args, pattern);
    const int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    // vsnprintf returns the length it wanted; clamping to 127 cuts longer output to what the
    // buffer holds and turns a negative (failed) result into an empty string.
    return std::string(buffer, static_cast<size_t>(std::clamp(length, 0, int(sizeof buffer) - 1)));
}

constexpr int32_t msPerHour = 3600000;
constexpr int32_t msPerMinute = 60000;

} // namespace

std::string MsToTimeText(int32_t Ms, bool WithMs) {
    // Example: 3723456 ms gives hours 1, minutes 2, seconds 3 and millis 456, so "1:02:03.456".
    const int32_t seconds = Ms % msPerMinute / 1000;
    const int32_t millis = Ms % 1000;
    if (Ms >= msPerHour) {
        const int32_t hours = Ms / msPerHour;
        const int32_t minutes = Ms % msPerHour / msPerMinute;
        return WithMs ? format("%d:%2.2d:%2.2d.%3.3d", hours, minutes, seconds, millis)
                      : format("%d:%2.2d:%2.2d", hours, minutes, seconds);
    }
    const int32_t minutes = Ms / msPerMinute;
    return WithMs ? format("%d:%2.2d.%3.3d", minutes, seconds, millis)
                  : format("%d:%2.2d", minutes, seconds);
}

std::string MsToTimeTextMs(int32_t Ms) {
    return MsToTimeText(Ms, true);
}

std::string MsToCompactText(int32_t Ms) {
    // The same 3723456 ms gives "01", "02" and "03456", so "010203456"; CompactTextToMs reads that
    // as 10203456 and returns 1*3600000 + 2*60000 + 3456.
    return format("%2.2d%2.2d%5.5d", Ms / msPerHour, Ms % msPerHour / msPerMinute,
                  Ms % msPerMinute);
}

int32_t CompactTextToMs(std::string_view Text) {
    const int32_t n = decimalToInt32(Text).value_or(0);
    // Each field is bounded (hours <= 214, minutes < 100, ms < 100000), so
    // the sum stays within 32 bits.
    return (n / 10000000) * msPerHour + (n % 10000000 / 100000) * msPerMinute + n % 100000;
}

std::string LevelToDbText(int32_t Level, int32_t Reference, int32_t Decimals) {
    if (Level == 0)
        return "-Inf";
    // The level's sign is dropped and a Reference below 1 counts as 1: level 16384 against 32768
    // gives ratio 0.5, so "-6.02" with 2 decimals.
    const double ratio = std::fabs(double(Level)) / double(std::max(Reference, 1));
    return format("%2.*f", std::clamp(Decimals, 0, 20), 20.0 * std::log10(ratio));
}

std::string LevelToDbTextUnit(int32_t Level, int32_t Reference, int32_t Decimals) {
    return LevelToDbText(Level, Reference, Decimals) + " dB";
}

} // namespace engine
