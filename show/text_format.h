#pragma once
// A checked formatter for texts that come from outside the program (the
// language texts): it substitutes only the placeholders a call expects, each
// checked against the type of its value, and otherwise shows the text raw.
// Such a text is never handed to printf as a format, so "%n" or a missing
// value cannot write memory or read past the arguments.
//
// Placeholders: "%%" and %[flags][width][.precision]conversion with the
// conversions d i u x X (integers), f F e E g G (floating point) and
// s (texts), with the printf meaning of flags, width and precision. Width and
// precision are at most 1024. Flags are those printf defines for the
// conversion ("-+ 0" for d i u, "-+ #0" for x X and floating point, "-" for
// s). Anything else (%n, %p, %c, "*", length modifiers, positions, a
// lone "%") makes the text raw. u, x and X show a negative value that fits
// 32 bits as its 32-bit two's complement, as the stored formats expect.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace show {

/// The integer types a placeholder takes (a bool or a char is no number).
template <class T>
concept FormatInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

/// One value for FormatText. Holds a view of a text: use it within the
/// call's full expression.
class FormatArg {
public:
    template <FormatInteger T> FormatArg(T Value) : m_value(static_cast<int64_t>(Value)) {}
    FormatArg(double Value) : m_value(Value) {}
    FormatArg(std::string_view Value) : m_value(Value) {}
    FormatArg(const char* Value) : m_value(std::string_view(Value ? Value : "")) {}
    FormatArg(const std::string& Value) : m_value(std::string_view(Value)) {}

    const std::variant<int64_t, double, std::string_view>& value() const { return m_value; }

private:
    std::variant<int64_t, double, std::string_view> m_value;
};

/// Format with each placeholder filled from Args in order; Format itself,
/// unchanged, when the placeholders are not exactly one per value with
/// matching types, or any placeholder is not allowed. Any thread; allocates.
std::string FormatText(std::string_view Format, std::span<const FormatArg> Args);
inline std::string FormatText(std::string_view Format, std::initializer_list<FormatArg> Args) {
    return FormatText(Format, std::span<const FormatArg>(Args.begin(), Args.size()));
}

} // namespace show
