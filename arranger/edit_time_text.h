#pragma once
// Times in the editors' masked fields (the slide cue editor and the marker
// editor): what a field shows for a time and which time a field's text
// stands for.
//
// A field holds digits under a mask of literals. In seconds mode it holds
// hundredths of a second as seven digits, "  99999.99"; in minutes mode
// minutes and hundredths, "  99:99.99". Entered digits d read as 10 d ms,
// and in minutes mode that number is taken apart again: its last five
// digits are seconds and hundredths, the digits above them minutes, so
// 01:30.50 is 90500 ms.
//
// A time line may be up to 180 minutes long; two minute digits show 100
// minutes and more wrongly. When the time line is 100 minutes or longer
// the minutes therefore take three digits ("  999:99.99"); the reading
// rule is the same. Shorter time lines keep two.
//
// Fade lengths always show hundredths as four digits, "     99.99".

#include "show/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arranger {

struct TEditTimeFormat {
    bool SecMode = false;           ///< hundredths of a second instead of minutes
    bool ThreeDigitMinutes = false; ///< minutes mode on a time line of 100 minutes or more

    /// The format the settings ask for (SecMode, MaxArrangerTime).
    static TEditTimeFormat FromSettings(const show::TSettings& Settings);

    bool operator==(const TEditTimeFormat&) const = default;
};

/// The mask as the program stores it: "  99999.99;0;", "  99:99.99;0;" or
/// "  999:99.99;0;" ('9' a digit, the other characters literals, not kept
/// in the field's digits).
std::string EditTimeMask(TEditTimeFormat Format);
/// The fade length mask "     99.99;0;".
std::string FadeTimeMask();

/// The field's digits for a time: "%7.7d" of Ms div 10, or the minutes
/// ("%2.2d", "%3.3d") and "%4.4d" of (Ms div 10) mod 6000. Ms is held to
/// what the field can show (0 .. its largest time).
std::string EditTimeDigits(int32_t Ms, TEditTimeFormat Format);
/// The same with the mask's literals, as the field shows it ("  01:30.50").
std::string EditTimeText(int32_t Ms, TEditTimeFormat Format);
/// The largest time the field can show.
int32_t EditTimeMax(TEditTimeFormat Format);

/// "%4.4d" of Ms div 10 (Ms held to 0..99990) and its masked text "     12.34".
std::string FadeTimeDigits(int32_t Ms);
std::string FadeTimeText(int32_t Ms);

/// The digits of a field's text: the mask's literals (':' and '.') are
/// dropped and leading blanks skipped; the rest must be digits (at most
/// nine). Empty when unreadable (a blank left inside, no digit at all).
std::optional<int64_t> FieldDigits(std::string_view Text);
/// The time a time field's text stands for: 10 d ms, taken apart into
/// minutes in minutes mode; empty when unreadable.
std::optional<int32_t> ParseEditTime(std::string_view Text, bool SecMode);
/// The time a fade length field's text stands for (10 d ms); empty when
/// unreadable.
std::optional<int32_t> ParseFadeTime(std::string_view Text);

} // namespace arranger
