/*
 * Implements FormatText in two passes. parse splits the format into placeholders and gives up on
 * any it does not allow. FormatText then checks every value-taking placeholder against the next
 * argument's type, and the argument count, before it writes anything. Only after that does it copy
 * the literal text between placeholders and append each value. Any failure returns the format
 * unchanged. appendValue rebuilds each printf directive from checked flags, width, precision and a
 * length modifier, so snprintf never sees a directive that came from the format text itself.
 */
#include "show/text_format.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace show {
namespace {

// Upper limit for both width and precision; readNumber enforces it.
constexpr int32_t MaxFieldSize = 1024;

enum class ValueKind { Integer, Real, Text };

/// One placeholder: the printf directive we rebuild from the checked parts.
struct Placeholder {
    // Begin and End bound the span of the format that the placeholder replaces.
    std::size_t Begin = 0; // position of the '%'
    std::size_t End = 0;   // one past the conversion letter
    std::string Flags;
    // -1 means absent; readNumber sets 0 or more.
    int32_t Width = -1;
    int32_t Precision = -1;
    // Stays 0 for "%%", which FormatText uses to skip argument matching and emit a plain '%'.
    char Conversion = 0;
};

// Only called after allowedFlags accepted the letter, so the default branch covers just f F e E g
// G.
ValueKind kindOf(char Conversion) {
    switch (Conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
        return ValueKind::Integer;
    case 's':
        return ValueKind::Text;
    default:
        return ValueKind::Real;
    }
}

/// The flags printf defines for a conversion, or null for a conversion we
/// do not fill.
const char* allowedFlags(char Conversion) {
    switch (Conversion) {
    case 'd':
    case 'i':
    case 'u':
        return "-+ 0";
    case 'x':
    case 'X':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return "-+ #0";
    case 's':
        return "-";
    default:
        return nullptr;
    }
}

/// Reads up to four digits at Pos into Value; false when the number is
/// longer or above MaxFieldSize.
bool readNumber(std::string_view Text, std::size_t& Pos, int32_t& Value) {
    Value = 0;
    std::size_t digits = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
        // Failing on the fifth digit before multiplying keeps Value at most 9999, so it cannot
        // overflow. For example, "1024" passes and "1025" fails the limit below.
        if (++digits > 4)
            return false;
        Value = Value * 10 + (Text[Pos] - '0');
        ++Pos;
    }
    // No digits leaves Value 0 and succeeds, so "%.f" gets precision 0, as in printf.
    return Value <= MaxFieldSize;
}

/// The placeholders of Format in order, or nothing when one is not allowed.
std::optional<std::vector<Placeholder>> parse(std::string_view Format) {
    std::vector<Placeholder> found;
    std::size_t pos = 0;
    while ((pos = Format.find('%', pos)) != std::string_view::npos) {
        Placeholder p;
        p.Begin = pos++;
        if (pos < Format.size() && Format[pos] == '%') {
            p.End = ++pos;
            found.push_back(p); // "%%": no value
            continue;
        }
        while (pos < Format.size() &&
               std::string_view("-+ #0").find(Format[pos]) != std::string_view::npos)
            p.Flags += Format[pos++];
        // A width cannot start with 0, because the flag loop has already taken any leading zeros.
        if (pos < Format.size() && Format[pos] >= '1' && Format[pos] <= '9') {
            if (!readNumber(Format, pos, p.Width))
                return std::nullopt;
        }
        if (pos < Format.size() && Format[pos] == '.') {
            ++pos;
            if (!readNumber(Format, pos, p.Precision))
                return std::nullopt;
        }
        // A lone '%' at the end, or one followed only by flags and numbers, rejects the whole
        // text.
        if (pos >= Format.size())
            return std::nullopt;
        // Any character is taken here; allowedFlags rejects unknown letters, which also catches
        // '*', 'l' and other length modifiers.
        p.Conversion = Format[pos++];
        const char* flags = allowedFlags(p.Conversion);
        // Each flag must belong to the conversion: for example "%#d" fails because '#' is not
        // among d's flags.
        if (flags == nullptr || p.Flags.find_first_not_of(flags) != std::string::npos)
            return std::nullopt;
        p.End = pos;
        found.push_back(p);
    }
    return found;
}

// No conversion between kinds: an integer argument for %f, or a double for %d, makes FormatText
// return the format raw.
bool matches(const Placeholder& p, const FormatArg& Arg) {
    switch (kindOf(p.Conversion)) {
    case ValueKind::Integer:
        return std::holds_alternative<int64_t>(Arg.value());
    case ValueKind::Real:
        return std::holds_alternative<double>(Arg.value());
    case ValueKind::Text:
        return std::holds_alternative<std::string_view>(Arg.value());
    }
    return false;
}

// A first call with a null buffer measures the output. Out then grows by that length plus one,
// because snprintf writes a terminating zero, and that extra byte is trimmed afterwards. A length
// of zero or less appends nothing.
template <class T> void appendPrintf(std::string& Out, const std::string& Directive, T Value) {
    const int length = std::snprintf(nullptr, 0, Directive.c_str(), Value);
    if (length <= 0)
        return;
    const std::size_t at = Out.size();
    Out.resize(at + static_cast<std::size_t>(length) + 1);
    std::snprintf(Out.data() + at, static_cast<std::size_t>(length) + 1, Directive.c_str(), Value);
    Out.resize(at + static_cast<std::size_t>(length));
}

/// Appends one filled placeholder. The directive handed to snprintf is rebuilt
/// from checked parts with a length modifier that matches the value passed.
void appendValue(std::string& Out, const Placeholder& p, const FormatArg& Arg) {
    std::string directive = "%" + p.Flags;
    if (p.Width >= 0)
        directive += std::to_string(p.Width);
    if (p.Precision >= 0)
        directive += "." + std::to_string(p.Precision);
    switch (kindOf(p.Conversion)) {
    case ValueKind::Integer: {
        const int64_t value = std::get<int64_t>(Arg.value());
        if (p.Conversion == 'd' || p.Conversion == 'i') {
            // "lld" matches the long long actually passed, whatever integer type the caller used.
            appendPrintf(Out, directive + "lld", static_cast<long long>(value));
        } else {
            // A negative value that fits 32 bits is shown in 32 bits: -1 with %x gives ffffffff.
            // Smaller values are reinterpreted as 64 bits.
            const unsigned long long bits = value < 0 && value >= INT32_MIN
                                                ? static_cast<uint32_t>(value)
                                                : static_cast<unsigned long long>(value);
            appendPrintf(Out, directive + "ll" + p.Conversion, bits);
        }
        break;
    }
    case ValueKind::Real:
        appendPrintf(Out, directive + p.Conversion, std::get<double>(Arg.value()));
        break;
    case ValueKind::Text: {
        // Our own width and precision handling: the value need not be
        // zero-terminated.
        std::string_view text = std::get<std::string_view>(Arg.value());
        // Precision and width count bytes, not characters.
        if (p.Precision >= 0 && text.size() > static_cast<std::size_t>(p.Precision)) {
            // Cut at a character boundary of the UTF-8 text.
            std::size_t cut = static_cast<std::size_t>(p.Precision);
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so no character is split. A
            // two-byte character cut at precision 1 backs up to 0 and leaves nothing.
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text = text.substr(0, cut);
        }
        const std::size_t pad = p.Width > 0 && text.size() < static_cast<std::size_t>(p.Width)
                                    ? p.Width - text.size()
                                    : 0;
        const bool left = p.Flags.find('-') != std::string::npos;
        if (!left)
            Out.append(pad, ' ');
        Out.append(text);
        if (left)
            Out.append(pad, ' ');
        break;
    }
    }
}

} // namespace

// First pass: placeholders and argument types are all checked before any output is built.
std::string FormatText(std::string_view Format, std::span<const FormatArg> Args) {
    const std::optional<std::vector<Placeholder>> placeholders = parse(Format);
    if (!placeholders)
        return std::string(Format);
    std::size_t valueCount = 0;
    for (const Placeholder& p : *placeholders) {
        if (p.Conversion == 0)
            continue;
        if (valueCount >= Args.size() || !matches(p, Args[valueCount]))
            return std::string(Format);
        ++valueCount;
    }
    // Extra arguments are rejected as well as missing ones.
    if (valueCount != Args.size())
        return std::string(Format);

    std::string out;
    std::size_t copied = 0;
    std::size_t next = 0;
    for (const Placeholder& p : *placeholders) {
        // Copies the literal text between the previous placeholder's End and this one's Begin.
        out.append(Format.substr(copied, p.Begin - copied));
        if (p.Conversion == 0)
            out += '%';
        else
            appendValue(out, p, Args[next++]);
        copied = p.End;
    }
    // The text after the last placeholder, or the whole format when it has none.
    out.append(Format.substr(copied));
    return out;
}

} // namespace show
