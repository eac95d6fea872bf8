/*
 * Converts times in milliseconds to and from the text of the editors' masked fields. Times are
 * shown as zero-padded digit groups, cut at the largest time the chosen digit count holds, and the
 * mask's literals are then inserted. Reading strips the literals and leading blanks, accepts at
 * most nine digits, and scales them by 10, taking the minutes apart in minutes mode.
 */
#include "arranger/edit_time_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace arranger {

namespace {

constexpr int32_t MinuteMs = 60000;
constexpr int32_t HundredMinutesMs = 100 * MinuteMs;

std::string digits(int64_t Value, int Width) {
    char buffer[32];
    // Zero-padded to Width: digits(90, 4) gives "0090".
    std::snprintf(buffer, sizeof buffer, "%0*lld", Width, static_cast<long long>(Value));
    return buffer;
}

int minuteDigits(TEditTimeFormat Format) {
    return Format.ThreeDigitMinutes ? 3 : 2;
}

} // namespace

TEditTimeFormat TEditTimeFormat::FromSettings(const show::TSettings& Settings) {
    TEditTimeFormat format;
    format.SecMode = Settings.SecMode;
    // Three minute digits are only used in minutes mode, for a time line of at least 6000000 ms.
    format.ThreeDigitMinutes =
        !Settings.SecMode && Settings.clampedMaxArrangerTime() >= HundredMinutesMs;
    return format;
}

std::string EditTimeMask(TEditTimeFormat Format) {
    if (Format.SecMode)
        return "  99999.99;0;";
    return Format.ThreeDigitMinutes ? "  999:99.99;0;" : "  99:99.99;0;";
}

std::string FadeTimeMask() {
    return "     99.99;0;";
}

int32_t EditTimeMax(TEditTimeFormat Format) {
    if (Format.SecMode)
        return 9999999 * 10 + 9;
    // The largest minutes the digits hold, 59.99 seconds.
    const int32_t minutes = Format.ThreeDigitMinutes ? 999 : 99;
    // Two digits give 99 × 60000 + 59999 = 5999999 ms.
    return minutes * MinuteMs + 59999;
}

std::string EditTimeDigits(int32_t Ms, TEditTimeFormat Format) {
    const int32_t ms = std::clamp(Ms, 0, EditTimeMax(Format));
    if (Format.SecMode)
        return digits(ms / 10, 7);
    // For 90500 ms: 1 minute gives "01", and 9050 mod 6000 = 3050 gives "3050".
    return digits(ms / MinuteMs, minuteDigits(Format)) + digits((ms / 10) % 6000, 4);
}

std::string EditTimeText(int32_t Ms, TEditTimeFormat Format) {
    const std::string d = EditTimeDigits(Ms, Format);
    if (Format.SecMode)
        return "  " + d.substr(0, 5) + "." + d.substr(5);
    const std::size_t m = std::size_t(minuteDigits(Format));
    // "013050" becomes "  01:30.50".
    return "  " + d.substr(0, m) + ":" + d.substr(m, 2) + "." + d.substr(m + 2);
}

std::string FadeTimeDigits(int32_t Ms) {
    return digits(std::clamp(Ms, 0, 99990) / 10, 4);
}

std::string FadeTimeText(int32_t Ms) {
    const std::string d = FadeTimeDigits(Ms);
    return "     " + d.substr(0, 2) + "." + d.substr(2);
}

std::optional<int64_t> FieldDigits(std::string_view Text) {
    std::string kept;
    for (char c : Text)
        if (c != ':' && c != '.')
            kept += c;
    const std::size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    kept.erase(0, first);
    // Nine digits keep the later × 10 well within int64.
    if (kept.size() > 9)
        return std::nullopt;
    int64_t value = 0;
    for (char c : kept) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int32_t> ParseEditTime(std::string_view Text, bool SecMode) {
    const std::optional<int64_t> d = FieldDigits(Text);
    if (!d)
        return std::nullopt;
    int64_t ms = *d * 10;
    if (!SecMode)
        ms = ms % 100000 + ms / 100000 * MinuteMs;
    if (ms > INT32_MAX)
        return std::nullopt;
    return int32_t(ms);
}

std::optional<int32_t> ParseFadeTime(std::string_view Text) {
    const std::optional<int64_t> d = FieldDigits(Text);
    if (!d || *d * 10 > INT32_MAX)
        return std::nullopt;
    return int32_t(*d * 10);
}

} // namespace arranger
