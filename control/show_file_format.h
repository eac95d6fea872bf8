#pragma once
// The bytes of project (".kl5") and block (".kb5") files below the records'
// meaning: the line cipher with its fixed key derivation, the enciphered
// lines, and the big-endian fields at 1-based byte positions of a record.
//
// Every line after the first is enciphered with the line cipher
// (show/des.h), the feedback register chaining on from line to line through
// the whole file, and written as upper-case hexadecimal text; lines end in
// CR LF (a bare LF is read too). Line 1 is the register's start value,
// enciphered with the DES core, as 16 hexadecimal digits. The key and the
// register's factors below are part of the file format: every machine must
// open every project, so they are fixed here and nowhere else, never taken
// from a user or a settings file. They keep lines from being read by eye;
// they are no protection.

#include "show/des.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace control {

// --- The fixed values of the line cipher ------------------------------------

/// ResetLineCipher: the starting key, and the block it enciphers three
/// times in a row; the last result is the key of every file.
inline constexpr uint32_t LineCipherStartKey[2] = {0x3C5A9E17, 0xB4D2F068};
inline constexpr uint32_t LineCipherStartBlock[2] = {0x6E1F4A92, 0x0D7C35E8};
/// The register's start value: word 0 = day number * DayFactor, word 1 =
/// milliseconds of the day * MsFactor (both modulo 2^32).
inline constexpr uint32_t LineCipherDayFactor = 40503;
inline constexpr uint32_t LineCipherMsFactor = 2654435761u;

/// The key every file is enciphered with (derived from the values above).
show::Block64 LineCipherKey();
/// The register's start value for a local date and time.
show::Block64 LineCipherStartRegister(const show::LocalDateTime& Now);

/// One file's line cipher: a TDES in one direction with the file's key.
class TLineCipher {
public:
    explicit TLineCipher(bool Decrypt);

    /// Sets the key by the fixed derivation. The key is the same every time,
    /// so the register chains on unchanged; the reader and the writer call
    /// it where the files have always done so (after "EAUX", "EDIA" and,
    /// writing, "EAUD").
    void ResetLineCipher();

    /// Writing: the register starts from Start; returns line 1 (Start
    /// enciphered with the DES core, 16 hexadecimal digits).
    std::string StartWriting(const show::Block64& Start);
    /// Reading: the register is line 1 deciphered with the DES core.
    void StartReading(std::string_view FirstLine);

    /// A plain line enciphered and written as hexadecimal text.
    std::string EncipherLine(std::string_view Plain);
    /// A hexadecimal line deciphered (non-hexadecimal characters count as 0,
    /// an odd last digit is ignored, as the text routines do).
    std::string DecipherLine(std::string_view Hex);

    const show::TDES& Des() const { return m_des; }

private:
    show::TDES m_des;
};

/// The line's end in the files.
inline constexpr std::string_view LineEnd = "\r\n";

/// The file's lines one by one: CR LF or LF ends a line; a last line
/// without an end counts. Reads through the stream given.
class TLineReader {
public:
    explicit TLineReader(std::istream& In) : m_in(In) {}
    /// The next line without its end, nullopt at the end of the file.
    std::optional<std::string> Next();

private:
    std::istream& m_in;
};

/// WriteCryptLine: Text enciphered, with the line end, appended to Out.
void WriteCryptLine(std::string& Out, TLineCipher& Cipher, std::string_view Text);
/// ReadCryptLine: the next line deciphered; nullopt at the end of the file.
std::optional<std::string> ReadCryptLine(TLineReader& In, TLineCipher& Cipher);

// --- Fields at 1-based positions ---------------------------------------------

/// The byte at position P (1-based); 0 beyond the end of the line.
uint8_t GetByte(std::string_view Line, int32_t P);
/// The 32-bit value at P..P+3, most significant byte first; 0 when it does
/// not lie wholly inside the line. Signed values are two's complement.
int32_t GetBE32(std::string_view Line, int32_t P);
/// The 16-bit value at P, P+1 (0..65535); 0 beyond the line.
uint16_t GetBE16(std::string_view Line, int32_t P);
/// Write at P (the line must hold the field: callers size their records).
void PutByte(std::string& Line, int32_t P, uint8_t Value);
void PutBE32(std::string& Line, int32_t P, int32_t Value);
void PutBE16(std::string& Line, int32_t P, uint16_t Value);

/// The record's tag: its first four bytes as a big-endian number (0 for a
/// shorter line).
uint32_t RecordTag(std::string_view Line);
/// A tag from four characters.
constexpr uint32_t MakeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

} // namespace control
