#pragma once
// Texts of times, levels and system errors. Pure; any thread.

#include "platform/error_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// "h:mm:ss.zzz" from one hour up, else "m:ss.zzz" with the total minutes;
/// without WithMs the same without ".zzz". Fields are formed with truncating
/// division, so a negative time gives signed fields.
std::string MsToTimeText(int32_t Ms, bool WithMs);
/// MsToTimeText with milliseconds.
std::string MsToTimeTextMs(int32_t Ms);

/// "HHMMzzzzz": hours, minutes within the hour and milliseconds within the
/// minute (nine digits below 100 hours).
std::string MsToCompactText(int32_t Ms);
/// Reads a text of MsToCompactText back into milliseconds; a text that is
/// not a decimal 32-bit integer gives 0.
int32_t CompactTextToMs(std::string_view Text);

/// 20*log10(|Level| / max(Reference, 1)) with Decimals digits after the
/// point (the count is held to 0..20), or "-Inf" for a level of 0.
std::string LevelToDbText(int32_t Level, int32_t Reference, int32_t Decimals);
/// LevelToDbText followed by " dB".
std::string LevelToDbTextUnit(int32_t Level, int32_t Reference, int32_t Decimals);

/// The system's message for an error number (errno), at most 256
/// characters, without trailing blanks, control characters or full stops.
inline std::string SysErrorText(int Code) {
    return platform::systemErrorText(Code);
}

} // namespace engine
