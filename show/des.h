#pragma once
// The line cipher of the project and block files: DES with a feedback
// register, a chained string mode that steals ciphertext for the last partial
// block, a short-text mode, and the hexadecimal text routines the files are
// written with.
//
// Bits are numbered from the least significant bit of each byte (the first
// text byte's lowest bit is DES bit 1), which is the mirror image of the
// usual big-endian numbering. Stored project files depend on this numbering
// and on the block packing below, so neither may change. The cipher keeps
// lines from being read by eye; it is not presented as protection.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace show {

/// A 64-bit block as two 32-bit words, word 0 and word 1. Eight text bytes
/// b0..b7 pack as word 1 = b0..b3 and word 0 = b4..b7, low byte first.
using Block64 = std::array<uint32_t, 2>;

/// Block from its two words.
Block64 MakeBlock(uint32_t word0, uint32_t word1);

/// Packs up to 8 bytes into a block; missing bytes count as 0.
Block64 packBlock(std::string_view bytes);
/// Writes the block's bytes back over `out`, at most out.size() of them.
void unpackBlock(const Block64& block, char* out, std::size_t size);

/// The block cipher: DES on one block with the key schedule of the current key.
/// Not shared between threads; each file reader or writer owns its own.
class TDesBlock {
public:
    /// Starts with `key` (all zero by default) and its round keys.
    explicit TDesBlock(const Block64& key = {});

    /// Stores the key and computes the 16 round keys; nothing is computed
    /// when the key equals the current one.
    void SetKey(const Block64& key);
    const Block64& key() const { return Key; }

    /// DES on one block in the direction `Decrypt` chooses.
    Block64 CryptBlock(const Block64& block) const;

    /// How often the round keys were computed since construction (the
    /// constructor counts as one).
    uint32_t keySchedules() const { return m_keySchedules; }

    /// false enciphers, true deciphers.
    bool Decrypt = false;

protected:
    uint64_t cryptWord(uint64_t block, bool decrypt) const;

private:
    void computeRoundKeys();

    Block64 Key{};
    /// The 48 bits of each round key as eight 6-bit groups, one per S-box.
    std::array<std::array<uint8_t, 8>, 16> RoundKeys{};
    uint32_t m_keySchedules = 0;
};

/// The block cipher with a feedback register and the string modes.
class TDES : public TDesBlock {
public:
    using TDesBlock::TDesBlock;

    /// Enciphers or deciphers `text` (by `Decrypt`) to a text of the same
    /// length and moves `Register` on. Texts of 8 bytes or more are chained
    /// block by block with the last partial block stolen from the ciphertext;
    /// shorter texts are XORed with the enciphered register, which then takes
    /// in the ciphertext. Enciphering and then deciphering from the same
    /// starting register restores the text and leaves the same register.
    std::string CryptString(std::string_view text);

    /// The feedback block (the chaining value between calls).
    Block64 Register{};

private:
    void chainEncipher(std::string& out, std::size_t blocks, std::size_t tail);
    void chainDecipher(std::string& out, std::size_t blocks, std::size_t tail);
    void cryptShort(std::string& out);
};

/// Two upper-case hexadecimal digits per byte, high nibble first.
std::string StrToHex(std::string_view bytes);
/// One byte from each pair of digits; an odd last digit is ignored.
std::string HexToStr(std::string_view text);
/// 0..15 for 0-9, A-F and a-f; 0 for any other character.
int HexDigitValue(char c);
/// Sixteen upper-case digits: word 0, then word 1.
std::string BlockToHex(const Block64& block);
/// The first 8 digits give word 0, the next 8 word 1; a shorter text counts
/// as padded with zero digits, a longer one is cut.
Block64 HexToBlock(std::string_view text);

/// A local calendar date and time of day.
struct LocalDateTime {
    int year = 1899;
    int month = 12; // 1..12
    int day = 30;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

/// Milliseconds since local midnight now.
int32_t MsOfDay();
/// Days of today's local date since 30 December 1899.
int32_t DayNumber();
/// The same for a given local date and time.
int32_t MsOfDay(const LocalDateTime& t);
int32_t DayNumber(const LocalDateTime& t);

/// The local date and time now, from the source in force.
LocalDateTime currentLocalDateTime();
/// Replaces the source of "now" (nullptr restores the system's local time),
/// so that tests get fixed dates. Set before other threads read it.
void setLocalDateTimeSource(LocalDateTime (*source)());

} // namespace show
