/*
 * Converts text between UTF-8 and a single-byte encoding whose bytes 0x80..0x9F come from kHigh,
 * decodes file bytes to UTF-8, and filters text before it is stored. appendUtf8 and nextCodePoint
 * encode and decode one code point for the other functions. kHigh is read in both directions, so
 * editing it changes both conversions. DecodeTextFile chooses the input form from the leading
 * bytes, StorableText keeps only characters the single-byte form can hold, and StoredText chains
 * that with utf8ToCp1252.
 */
#include "platform/text_encoding.h"

#include <cstdint>

namespace platform {
namespace {

// Code points of 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks 1 to 4 bytes by the size of cp. For example, cp 0xE9 becomes 0xC3 (0xC0 | 3) and then 0xA9
// (0x80 | 0x29).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Any cp of 0x10000 or more takes four bytes, with no upper bound checked.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes outside 0x80..0x9F have the same value as their code point.
        uint32_t cp = c;
        if (c >= 0x80 && c < 0xA0)
            cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : c; // unassigned bytes map to C1 controls
        appendUtf8(out, cp);
    }
    return out;
}

namespace {

/// The next code point of Utf8 at At (moved past it); 0xFFFD for a broken
/// sequence, of which one byte is taken.
char32_t nextCodePoint(std::string_view Utf8, std::size_t& At) {
    const auto c = static_cast<unsigned char>(Utf8[At]);
    // The lead byte alone fixes the sequence length, and a stray continuation byte gives 0.
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    if (length == 0 || At + length > Utf8.size()) {
        ++At;
        return 0xFFFD;
    }
    // 0x7F >> length keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
    // for 4.
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto cont = static_cast<unsigned char>(Utf8[At + k]);
        // On a bad continuation byte only the lead byte is consumed, so the next call retries from
        // the following byte.
        if ((cont & 0xC0) != 0x80) {
            ++At;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    At += length;
    return cp;
}

} // namespace

bool IsUtf8(std::string_view Bytes) {
    for (std::size_t at = 0; at < Bytes.size();) {
        const std::size_t from = at;
        // 0xFFFD also comes back for a correctly encoded U+FFFD, so that three-byte sequence is
        // let through.
        if (nextCodePoint(Bytes, at) == 0xFFFD && Bytes.substr(from, at - from) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

bool DecodeTextFile(std::string_view Bytes, TDecodedText& Decoded, std::string& Error) {
    using namespace std::string_view_literals;
    // Clears Decoded first, so a false return never leaves earlier text behind.
    Decoded = {};
    const auto starts = [&](std::string_view Mark) { return Bytes.substr(0, Mark.size()) == Mark; };
    if (starts("\xEF\xBB\xBF"sv)) {
        Decoded.Text = Bytes.substr(3);
        Decoded.Unicode = true;
    } else if ((starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv)) && !starts("\xFF\xFE\0\0"sv)) {
        const bool bigEndian = Bytes[0] == '\xFE';
        // The size includes the two mark bytes, so an odd size means a half unit at the end.
        if (Bytes.size() % 2 != 0) {
            Error = "its text in UTF-16 ends in the middle of a character";
            return false;
        }
        for (std::size_t at = 2; at + 1 < Bytes.size(); at += 2) {
            const auto unit = [&](std::size_t i) {
                const auto a = static_cast<unsigned char>(Bytes[i]), b = static_cast<unsigned char>(Bytes[i + 1]);
                return char32_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
            };
            char32_t cp = unit(at);
            // Pairs a high surrogate with the next unit. For example, 0xD83D with 0xDE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (cp >= 0xD800 && cp <= 0xDBFF && at + 3 < Bytes.size()) {
                const char32_t low = unit(at + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    at += 2;
                }
            }
            // Any surrogate left unpaired becomes U+FFFD.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xFFFD;
            appendUtf8(Decoded.Text, cp);
        }
        Decoded.Unicode = true;
    } else {
        Decoded.Text = Bytes;
    }
    // A zero byte in any of the three forms rejects the whole file.
    if (Decoded.Text.find('\0') != std::string::npos) {
        Error = "it holds no text (a file of another kind, or a text encoding that is not read)";
        Decoded = {};
        return false;
    }
    return true;
}

bool IsStorableCharacter(char32_t Character, bool LineBreaks) {
    if (Character == U'\n')
        return LineBreaks;
    // Other control characters, including tab and carriage return, are never storable.
    if (Character < 0x20 || Character == 0x7F)
        return false;
    if (Character < 0x80 || (Character >= 0xA0 && Character <= 0xFF))
        return true;
    for (char16_t high : kHigh)
        if (high != 0 && high == Character)
            return true;
    return false;
}

std::string StorableText(std::string_view Utf8, const TStoredTextField& Field) {
    std::string out;
    std::size_t count = 0;
    // Limit counts kept characters, not bytes. Broken sequences decode to 0xFFFD, fail the test,
    // and are dropped.
    for (std::size_t at = 0; at < Utf8.size() && count < Field.Limit;) {
        const std::size_t from = at;
        if (IsStorableCharacter(nextCodePoint(Utf8, at), Field.LineBreaks)) {
            out.append(Utf8.substr(from, at - from));
            ++count;
        }
    }
    return out;
}

std::string StoredText(std::string_view Utf8, const TStoredTextField& Field) {
    // Filtering first means every character passed on has a byte of its own in the conversion.
    return utf8ToCp1252(StorableText(Utf8, Field));
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t length;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            length = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off at the end yields one '?' and stops the loop.
        if (i + length > text.size()) {
            out += '?';
            break;
        }
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                valid = false;
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Only the lead byte of an invalid sequence is skipped.
        i += valid ? length : 1;
        if (!valid) {
            out += '?';
            continue;
        }
        char mapped = '?';
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            mapped = static_cast<char>(cp);
        } else {
            // A zero slot maps its own C1 code point back to its byte, so 0x81 round-trips through
            // cp1252ToUtf8 as U+0081 and back.
            for (int k = 0; k < 32; ++k)
                if (kHigh[k] == cp || (kHigh[k] == 0 && cp == 0x80u + k))
                    mapped = static_cast<char>(0x80 + k);
        }
        out += mapped;
    }
    return out;
}

// Changes only A to Z and works on its own copy of Text.
std::string AsciiLowerCase(std::string Text) {
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

} // namespace platform
