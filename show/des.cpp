/*
 * Implements the DES block cipher, a chained string cipher built on it, hex conversions and a
 * replaceable local clock. The standard's bit permutations become byte lookup tables at compile
 * time, and the S-boxes are merged with permutation P. cryptWord therefore runs an initial
 * permutation, sixteen Feistel rounds over the round keys computed per key, and a final
 * permutation. TDES::CryptString keeps its chaining value in Register between calls, so a sequence
 * of strings must be deciphered in the order it was enciphered, from the same starting Register.
 * The clock functions read a settable source and fall back to the system clock when none is set.
 */
#include "show/des.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace show {

namespace {

// The tables of FIPS 46 with their 1-based entries. Position k of the
// standard is bit k - 1 of a block held as word 1 | word 0 << 32, so every
// entry minus one is a bit position of that 64-bit value (of the 32-bit half
// or the 56-bit and 48-bit key values likewise).

// clang-format off
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10,  2,
    60, 52, 44, 36, 28, 20, 12,  4,
    62, 54, 46, 38, 30, 22, 14,  6,
    64, 56, 48, 40, 32, 24, 16,  8,
    57, 49, 41, 33, 25, 17,  9,  1,
    59, 51, 43, 35, 27, 19, 11,  3,
    61, 53, 45, 37, 29, 21, 13,  5,
    63, 55, 47, 39, 31, 23, 15,  7,
};

// The inverse of kInitialPermutation, applied after the sixteenth round.
constexpr uint8_t kFinalPermutation[64] = {
    40,  8, 48, 16, 56, 24, 64, 32,
    39,  7, 47, 15, 55, 23, 63, 31,
    38,  6, 46, 14, 54, 22, 62, 30,
    37,  5, 45, 13, 53, 21, 61, 29,
    36,  4, 44, 12, 52, 20, 60, 28,
    35,  3, 43, 11, 51, 19, 59, 27,
    34,  2, 42, 10, 50, 18, 58, 26,
    33,  1, 41,  9, 49, 17, 57, 25,
};

// Expands a 32-bit half to 48 bits; only expansionIsRotations reads it, because feistel takes the
// same bits by rotation.
constexpr uint8_t kExpansion[48] = {
    32,  1,  2,  3,  4,  5,
     4,  5,  6,  7,  8,  9,
     8,  9, 10, 11, 12, 13,
    12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21,
    20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29,
    28, 29, 30, 31, 32,  1,
};

// Permutation P, folded into kSPTable by makeSPTable rather than applied at run time.
constexpr uint8_t kPermutationP[32] = {
    16,  7, 20, 21, 29, 12, 28, 17,
     1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9,
    19, 13, 30,  6, 22, 11,  4, 25,
};

// Selects 56 of the 64 key bits; the eight parity positions of the standard are left out.
constexpr uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17,  9,
     1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27,
    19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,
     7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29,
    21, 13,  5, 28, 20, 12,  4,
};

// Picks the 48 bits of one round key from the 56 bits held in c and d.
constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24,  1,  5,
     3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8,
    16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55,
    30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,
    46, 42, 50, 36, 29, 32,
};

// The shifts add up to 28, so each 28-bit half is back at its starting rotation after round 16.
constexpr uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Four rows of 16 per box: the outer two input bits pick the row and the inner four the column, as
// makeSPTable reads them.
constexpr uint8_t kSBoxes[8][64] = {
    {
        14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
         0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
         4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
        15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13,
    },
    {
        15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
         3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
         0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
        13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9,
    },
    {
        10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
        13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
        13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
         1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12,
    },
    {
         7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
        13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
        10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
         3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14,
    },
    {
         2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
        14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
         4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
        11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3,
    },
    {
        12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
        10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
         9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
         4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13,
    },
    {
         4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
        13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
         1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
         6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12,
    },
    {
        13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
         1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
         7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
         2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11,
    },
};
// clang-format on

// Byte-wise lookup for a 64-bit permutation: entry [p][v] is the output for
// input byte p holding v and every other byte zero.
using PermutationTable = std::array<std::array<uint64_t, 256>, 8>;

// For output bit out, every value of input byte in / 8 with bit in % 8 set gets that output bit.
// OR-ing the eight entries picked by a word's bytes therefore equals permuteBits, with 8 lookups
// instead of 64.
constexpr PermutationTable makePermutationTable(const uint8_t (&table)[64]) {
    PermutationTable result{};
    for (int out = 0; out < 64; ++out) {
        const int in = table[out] - 1;
        for (int v = 0; v < 256; ++v)
            if ((v >> (in % 8)) & 1)
                result[in / 8][v] |= uint64_t{1} << out;
    }
    return result;
}

// Both tables are built at compile time, each holding 8 × 256 words.
constexpr PermutationTable kInitialTable = makePermutationTable(kInitialPermutation);
constexpr PermutationTable kFinalTable = makePermutationTable(kFinalPermutation);

// S-box j feeds on six neighbouring bits of the right half (cyclically):
// positions 4j - 1 .. 4j + 4, so a rotation brings them to bits 0..5.
constexpr bool expansionIsRotations() {
    // For j = 0, rotating right by 31 brings bit 31 to bit 0 and bits 0..4 to bits 1..5, matching
    // the expansion entries 32, 1, 2, 3, 4, 5.
    for (int j = 0; j < 8; ++j)
        for (int t = 0; t < 6; ++t)
            if (kExpansion[6 * j + t] - 1 != (4 * j + 31 + t) % 32)
                return false;
    return true;
}
// Stops the build if the expansion no longer matches the rotate-and-mask step that feistel uses.
static_assert(expansionIsRotations());

// S-box and permutation P combined: entry [j][v] is the P-permuted output of
// S-box j for the six input bits v (the box's first input bit in bit 0).
using SPTable = std::array<std::array<uint32_t, 64>, 8>;

constexpr SPTable makeSPTable() {
    SPTable result{};
    for (int j = 0; j < 8; ++j) {
        for (int v = 0; v < 64; ++v) {
            const auto bit = [v](int t) { return (v >> (t - 1)) & 1; };
            // The first and sixth input bits pick the row, the inner four the column; e.g. v =
            // 0b100001 gives row 3, column 0.
            const int row = bit(1) * 2 + bit(6);
            const int column = bit(2) * 8 + bit(3) * 4 + bit(4) * 2 + bit(5);
            const int s = kSBoxes[j][row * 16 + column];
            uint32_t inner = 0;
            // The box's most significant output bit is its first, so it lands at bit 4j, the
            // standard's position 4j + 1.
            for (int t = 1; t <= 4; ++t)
                if ((s >> (4 - t)) & 1)
                    inner |= uint32_t{1} << (4 * j + t - 1);
            uint32_t out = 0;
            // Applies P: output bit o takes inner bit P[o] - 1.
            for (int o = 0; o < 32; ++o)
                if ((inner >> (kPermutationP[o] - 1)) & 1)
                    out |= uint32_t{1} << o;
            result[j][v] = out;
        }
    }
    return result;
}

constexpr SPTable kSPTable = makeSPTable();

uint64_t permuteBytes(const PermutationTable& table, uint64_t x) {
    uint64_t result = 0;
    for (int p = 0; p < 8; ++p)
        result |= table[p][(x >> (8 * p)) & 0xFF];
    return result;
}

// Output bit out takes input bit table[out] - 1; used for the key permutations, whose 56- and
// 48-bit results have no byte table.
template <std::size_t N> uint64_t permuteBits(uint64_t x, const uint8_t (&table)[N]) {
    uint64_t result = 0;
    for (std::size_t out = 0; out < N; ++out)
        result |= ((x >> (table[out] - 1)) & 1) << out;
    return result;
}

// n == 0 is handled apart because shifting a 32-bit value by 32 is undefined.
constexpr uint32_t rotateRight(uint32_t x, int n) {
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

// Each box's six bits are the right half rotated right by (4j + 31) mod 32 and masked. They are
// XORed with the round key piece and index kSPTable. Since P is a permutation of distinct box
// outputs, the eight results share no bits and OR combines them.
uint32_t feistel(uint32_t right, const std::array<uint8_t, 8>& roundKey) {
    uint32_t result = 0;
    for (int j = 0; j < 8; ++j)
        result |= kSPTable[j][(rotateRight(right, (4 * j + 31) % 32) & 0x3F) ^ roundKey[j]];
    return result;
}

// Word 1 is the low half, so the standard's positions 1..32 sit in word 1.
uint64_t toWord(const Block64& block) {
    return uint64_t{block[1]} | uint64_t{block[0]} << 32;
}

Block64 toBlock(uint64_t x) {
    return {uint32_t(x >> 32), uint32_t(x)};
}

// Bytes b0..b(size-1) from the low end; missing bytes are 0.
uint64_t loadBytes(const char* p, std::size_t size) {
    // Byte i goes to bits 8i..8i + 7 whatever the host's byte order.
    uint64_t x = 0;
    for (std::size_t i = 0; i < size; ++i)
        x |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return x;
}

// Writes the low size bytes of x, byte i to p[i]: the inverse of loadBytes for the same size.
void storeBytes(char* p, uint64_t x, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<char>(x >> (8 * i));
}

// The low `size` bytes set (size 0..7).
constexpr uint64_t lowBytesMask(std::size_t size) {
    // Size 8 would shift by 64, which is undefined; the callers pass a tail or short length below
    // 8.
    return (uint64_t{1} << (8 * size)) - 1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

Block64 MakeBlock(uint32_t word0, uint32_t word1) {
    return {word0, word1};
}

// Only the first eight bytes count; e.g. a 2-byte view fills bits 0..15 of word 1 and leaves word
// 0 zero.
Block64 packBlock(std::string_view bytes) {
    return toBlock(loadBytes(bytes.data(), std::min<std::size_t>(bytes.size(), 8)));
}

void unpackBlock(const Block64& block, char* out, std::size_t size) {
    storeBytes(out, toWord(block), std::min<std::size_t>(size, 8));
}

TDesBlock::TDesBlock(const Block64& key) : Key(key) {
    computeRoundKeys();
}

// An unchanged key skips the schedule and does not bump m_keySchedules.
void TDesBlock::SetKey(const Block64& key) {
    if (key == Key)
        return;
    Key = key;
    computeRoundKeys();
}

void TDesBlock::computeRoundKeys() {
    // c is the standard's first 28-bit half in bits 0..27, d the second.
    const uint64_t choice = permuteBits(toWord(Key), kPermutedChoice1);
    constexpr uint32_t mask28 = (uint32_t{1} << 28) - 1;
    uint32_t c = uint32_t(choice) & mask28;
    uint32_t d = uint32_t(choice >> 28) & mask28;
    // A left shift of the standard's halves moves each bit to the next lower
    // position in our numbering.
    const auto rotate28 = [](uint32_t x, int n) { return ((x >> n) | (x << (28 - n))) & mask28; };
    for (int round = 0; round < 16; ++round) {
        c = rotate28(c, kKeyShifts[round]);
        d = rotate28(d, kKeyShifts[round]);
        // Piece j, the six bits at 6j, is what feistel XORs into S-box j's input.
        const uint64_t roundKey = permuteBits(uint64_t{c} | uint64_t{d} << 28, kPermutedChoice2);
        for (int j = 0; j < 8; ++j)
            RoundKeys[round][j] = uint8_t((roundKey >> (6 * j)) & 0x3F);
    }
    ++m_keySchedules;
}

uint64_t TDesBlock::cryptWord(uint64_t block, bool decrypt) const {
    const uint64_t permuted = permuteBytes(kInitialTable, block);
    uint32_t left = uint32_t(permuted);
    uint32_t right = uint32_t(permuted >> 32);
    for (int round = 0; round < 16; ++round) {
        // Deciphering runs the same rounds with the round keys in reverse order.
        const uint32_t next = left ^ feistel(right, RoundKeys[decrypt ? 15 - round : round]);
        left = right;
        right = next;
    }
    // Right goes low and left high, which undoes the swap of the last round before the final
    // permutation.
    return permuteBytes(kFinalTable, uint64_t{right} | uint64_t{left} << 32);
}

Block64 TDesBlock::CryptBlock(const Block64& block) const {
    return toBlock(cryptWord(toWord(block), Decrypt));
}

// Eight bytes or more use CBC chaining with the tail stolen from the last full block, so the
// output is as long as the input; e.g. 10 bytes give blocks 1 and tail 2. Shorter text uses
// cryptShort.
std::string TDES::CryptString(std::string_view text) {
    std::string out(text);
    const std::size_t blocks = out.size() / 8;
    const std::size_t tail = out.size() % 8;
    if (out.empty())
        return out;
    if (blocks == 0)
        cryptShort(out);
    else if (Decrypt)
        chainDecipher(out, blocks, tail);
    else
        chainEncipher(out, blocks, tail);
    return out;
}

// Chains the full blocks, then enciphers the zero-padded tail against the
// last ciphertext block into that block's place and moves the last block's
// first bytes to the tail. With no tail the last block is enciphered twice;
// stored files rely on that.
void TDES::chainEncipher(std::string& out, std::size_t blocks, std::size_t tail) {
    char* data = out.data();
    // Register carries the chaining value over from the previous call.
    uint64_t reg = toWord(Register);
    for (std::size_t i = 0; i < blocks; ++i) {
        reg = cryptWord(loadBytes(data + 8 * i, 8) ^ reg, false);
        storeBytes(data + 8 * i, reg, 8);
    }
    // For 10 bytes: C0 = E(P0 ^ reg) is written to bytes 0..7. Its first two bytes move to bytes
    // 8..9. Bytes 0..7 then become E(C0 ^ the tail zero-padded).
    const uint64_t lastPlain = loadBytes(data + 8 * blocks, tail);
    storeBytes(data + 8 * blocks, reg, tail);
    storeBytes(data + 8 * (blocks - 1), cryptWord(reg ^ lastPlain, false), 8);
    // Register ends as the last full block's ciphertext before it was split, the same value
    // chainDecipher ends with.
    Register = toBlock(reg);
}

void TDES::chainDecipher(std::string& out, std::size_t blocks, std::size_t tail) {
    char* data = out.data();
    uint64_t reg = toWord(Register);
    // Plain CBC up to, but not including, the last full block, which holds the stolen data.
    for (std::size_t i = 0; i + 1 < blocks; ++i) {
        const uint64_t cipher = loadBytes(data + 8 * i, 8);
        storeBytes(data + 8 * i, cryptWord(cipher, true) ^ reg, 8);
        reg = cipher;
    }
    const uint64_t saved = reg;
    // Deciphering the stored last block yields C ^ the padded tail plaintext, where C is the
    // ciphertext that was split.
    const uint64_t stolen = cryptWord(loadBytes(data + 8 * (blocks - 1), 8), true);
    const uint64_t tailCipher = loadBytes(data + 8 * blocks, tail);
    // In the tail bytes C cancels to the plaintext. In the higher bytes the padding was zero, so
    // they hold C's remaining bytes.
    const uint64_t tailPlain = tailCipher ^ stolen;
    storeBytes(data + 8 * blocks, tailPlain, tail);
    // Rebuilds C from the tail's stored bytes and those recovered high bytes.
    const uint64_t lastCipher = tailCipher | (tailPlain & ~lowBytesMask(tail));
    // saved is the ciphertext before C, or the incoming Register, as CBC needs.
    storeBytes(data + 8 * (blocks - 1), cryptWord(lastCipher, true) ^ saved, 8);
    Register = toBlock(lastCipher);
}

// Texts under one block: XOR with the enciphered register (in both
// directions), then shift the ciphertext into the register's low bytes.
void TDES::cryptShort(std::string& out) {
    const std::size_t size = out.size();
    const uint64_t reg = toWord(Register);
    const uint64_t input = loadBytes(out.data(), size);
    const uint64_t output = input ^ cryptWord(reg, false);
    storeBytes(out.data(), output, size);
    const uint64_t cipher = Decrypt ? input : output;
    // E.g. size 3: the register moves up three bytes and the three ciphertext bytes fill its low
    // end. Deciphering takes input, enciphering takes output, so both directions keep equal
    // registers.
    Register = toBlock((reg << (8 * size)) | (cipher & lowBytesMask(size)));
}

// Upper-case digits, high nibble first, two per byte.
std::string StrToHex(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        result += kHexDigits[b >> 4];
        result += kHexDigits[b & 0xF];
    }
    return result;
}

// Any other character counts as 0.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// An odd trailing character is dropped.
std::string HexToStr(std::string_view text) {
    std::string result(text.size() / 2, '\0');
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] =
            static_cast<char>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
    return result;
}

// Always 16 digits: word 0 first, each word from its most significant nibble.
std::string BlockToHex(const Block64& block) {
    std::string result(16, '0');
    for (int w = 0; w < 2; ++w)
        for (int n = 0; n < 8; ++n)
            result[8 * w + n] = kHexDigits[(block[w] >> (28 - 4 * n)) & 0xF];
    return result;
}

// Missing digits count as 0, and digits past the sixteenth are ignored.
Block64 HexToBlock(std::string_view text) {
    Block64 result{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int digit = i < text.size() ? HexDigitValue(text[i]) : 0;
        result[i / 8] = (result[i / 8] << 4) | uint32_t(digit);
    }
    return result;
}

namespace {

// Atomic so the source can be swapped while other threads call currentLocalDateTime; null means
// the system clock.
std::atomic<LocalDateTime (*)()> g_localDateTimeSource{nullptr};

LocalDateTime systemLocalDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r is the POSIX form that writes into the caller's struct.
    localtime_r(&seconds, &local);
    // In C++ a negative count gives a negative remainder, hence the +1000 for times before the
    // epoch.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            int(ms < 0 ? ms + 1000 : ms)};
}

} // namespace

LocalDateTime currentLocalDateTime() {
    const auto source = g_localDateTimeSource.load();
    return source ? source() : systemLocalDateTime();
}

// Passing nullptr restores the system clock.
void setLocalDateTimeSource(LocalDateTime (*source)()) {
    g_localDateTimeSource.store(source);
}

// Milliseconds since local midnight; e.g. 01:02:03.004 gives (62 × 60 + 3) × 1000 + 4 = 3723004.
int32_t MsOfDay(const LocalDateTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Days counted from the origin below: the origin itself gives 0, the next day 1, earlier days
// negative.
int32_t DayNumber(const LocalDateTime& t) {
    using namespace std::chrono;
    const sys_days date{year{t.year} / month{unsigned(t.month)} / day{unsigned(t.day)}};
    const sys_days origin{year{1899} / December / day{30}};
    return int32_t((date - origin).count());
}

int32_t MsOfDay() {
    return MsOfDay(currentLocalDateTime());
}

int32_t DayNumber() {
    return DayNumber(currentLocalDateTime());
}

} // namespace show
