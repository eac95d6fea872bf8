#pragma once
// The lens calculator's fixed texts and the row captions in the user's
// language. The captions are chosen by a three-letter language code
// ("ITA", "DEU", "NLD", anything else English), which this system derives
// from the user's locale.

#include <array>
#include <string>
#include <string_view>

namespace calc {

inline constexpr std::string_view kMainCaption = " VELMARK AV  Lensor  2.5";
inline constexpr std::string_view kInfoCaption = " Info Lensor 2.5";
inline constexpr std::string_view kInfoOk = "Ok";
inline constexpr std::string_view kFeetCheckedCaption =
    " Uncheck here, to display the results in m/cm ";
inline constexpr std::string_view kFeetUncheckedCaption =
    " Check here, to display the results in feet/inch ";
/// The info box's further lines.
inline constexpr std::array<std::string_view, 4> kInfoLines{
    "Lensor 2.5", "Lens calculator for slide projection",
    "Set two of focal length, distance and screen width:",
    "the third is computed for the slide format chosen."};

/// The language code of a locale name such as "de_DE.UTF-8" or "nl_BE@euro":
/// "ITA", "DEU", "NLD", else "ENU".
std::string languageFromLocale(std::string_view localeName);
/// The language code of the user's locale for messages (LC_ALL, else
/// LC_MESSAGES, else LANG; unset or empty ones are skipped).
std::string userLanguage();

/// Captions of the focal length, distance and screen width rows for a
/// language code (compared without regard to case).
std::array<std::string_view, 3> rowCaptions(std::string_view language);

} // namespace calc
