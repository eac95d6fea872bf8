#pragma once
// Single-byte texts in stored files are Windows-1252; the windows show UTF-8.
// Convert only at the user interface.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace platform {

std::string cp1252ToUtf8(std::string_view text);
/// Characters without a Windows-1252 form become '?'.
std::string utf8ToCp1252(std::string_view text);

/// Whether the bytes are UTF-8 text: every sequence whole. (A Windows-1252
/// text with a letter beyond ASCII, "Gr\xFC\xDFe", practically never is.)
bool IsUtf8(std::string_view Bytes);

/// A text file's bytes as the readers of line-based files take them: a
/// UTF-8 byte order mark is dropped, a text in UTF-16 with its mark (as
/// editors on other systems save "Unicode" text) becomes UTF-8; other bytes
/// stay as they are. Unicode is set when the text is UTF-8 by its mark.
/// False with a reason, naming no file, for bytes that hold no such text:
/// a NUL byte (another kind of file, or a text in an encoding of several
/// bytes a character without its mark).
struct TDecodedText {
    std::string Text;
    bool Unicode = false;
};
bool DecodeTextFile(std::string_view Bytes, TDecodedText& Decoded, std::string& Error);

/// The text with A..Z as a..z and every other byte as it is: for names
/// compared as the file system of the old program did (".KL5" is ".kl5").
std::string AsciiLowerCase(std::string Text);

/// A text field of a stored file: Windows-1252 characters, one byte each,
/// at most Limit of them. Line breaks belong only to fields that keep them
/// (a comment), as "\n"; no field keeps other control characters.
struct TStoredTextField {
    std::size_t Limit = std::numeric_limits<std::size_t>::max();
    bool LineBreaks = false;
};

/// Whether a field of that kind holds the character: a printable character
/// of Windows-1252, or a line break where LineBreaks.
bool IsStorableCharacter(char32_t Character, bool LineBreaks);

/// What Field holds of a UTF-8 text: the storable characters, no more than
/// Limit of them; the rest is dropped. UTF-8 (what a window shows).
std::string StorableText(std::string_view Utf8, const TStoredTextField& Field);

/// StorableText in the field's own encoding, Windows-1252.
std::string StoredText(std::string_view Utf8, const TStoredTextField& Field);

} // namespace platform
