// The line cipher is checked against OpenSSL's DES (show/testing/des_reference.h).
#include "show/des.h"
#include "show/testing/des_reference.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace show;
using show::testing::BlockBytes;
using Oracle = show::testing::TDesReference;

namespace {

// Every comparison with the oracle goes through this wrapper, so the cipher under test and OpenSSL
// see a block as the same eight bytes in the same order.
std::string blockBytes(const Block64& block) {
    return BlockBytes(block);
}

// Both results a CryptString call must match: the ciphertext, always as long as the text, and the
// register it leaves behind.
struct Expected {
    std::string cipher;
    std::string registerAfter;
};

// What the string mode must produce, built from standard modes: CBC with
// ciphertext stealing (the last two blocks swapped, the stolen block cut to
// the tail's length; a text of whole blocks gets an all-zero tail block), or
// for short texts the register enciphered and XORed, then shifted in.
Expected expectedCipher(const Oracle& oracle, std::string_view text, const Block64& reg) {
    // The register's bytes are the CBC IV for texts of eight bytes or more, and the block
    // enciphered into a keystream for shorter ones.
    const std::string iv = blockBytes(reg);
    const std::size_t size = text.size();
    if (size < 8) {
        // Ecb's flag means encipher, so this is the register enciphered; only its first size bytes
        // are XORed into the text.
        const std::string key = oracle.Ecb(iv, true);
        std::string cipher(text);
        for (std::size_t i = 0; i < size; ++i)
            cipher[i] = static_cast<char>(cipher[i] ^ key[i]);
        // The new register is the ciphertext followed by the first 8 - size bytes of the old one.
        // For example, 5 cipher bytes plus 3 register bytes, as
        // ShortTextShiftsItsCiphertextIntoTheRegister checks.
        const std::string shifted = cipher + iv.substr(0, 8 - size);
        return {cipher, shifted};
    }
    std::string padded(text);
    // Pads to the multiple of 8 just above size, not the nearest one. Size 12 becomes 16, and size
    // 16 becomes 24, so a text of whole blocks gains one all-zero block.
    padded.resize(size / 8 * 8 + 8, '\0');
    const std::string chain = oracle.Cbc(padded, iv);
    // last is the index of the last full block. For size 12: last is 0, the chain has 16 bytes,
    // and the cipher is chain[8..16) plus chain[0..4). For size 16: last is 1, and the cipher is
    // chain[0..8) plus chain[16..24), with no tail.
    const std::size_t last = size / 8 - 1;
    const std::string lastFull = chain.substr(8 * last, 8);
    std::string cipher =
        chain.substr(0, 8 * last) + chain.substr(8 * (last + 1), 8) + lastFull.substr(0, size % 8);
    // The register ends as the last full block's ciphertext; when size is a multiple of 8, that
    // block never appears in the output.
    return {cipher, lastFull};
}

// Each byte is the low 8 bits of one draw; the fixed seeds in the tests make every run draw the
// same bytes.
std::string randomBytes(std::mt19937_64& rng, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

Block64 randomBlock(std::mt19937_64& rng) {
    // Two draws, each cut to 32 bits, fill word 0 and then word 1.
    return MakeBlock(static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()));
}

TEST(DesCore, StandardWorkedExampleGivesTheKnownCiphertextInOurNumbering) {
    // Key 133457799BBCDFF1, plain text 0123456789ABCDEF, cipher text
    // 85E813540F0AB405 in the standard's numbering, written here with every
    // byte's bits reversed and word 0 first.
    TDesBlock des(HexToBlock("8FFB3DD99EEA2CC8"));
    const Block64 plain = HexToBlock("F7B3D591E6A2C480");
    const Block64 cipher = des.CryptBlock(plain);
    EXPECT_EQ(BlockToHex(cipher), "A02D50F02AC817A1");
    // The same object, switched to deciphering without a new key, must take the ciphertext back to
    // the plain block.
    des.Decrypt = true;
    EXPECT_EQ(des.CryptBlock(cipher), plain);
}

TEST(DesCore, MatchesOpenSslOnRandomKeysAndBlocksInBothDirections) {
    std::mt19937_64 rng(1234);
    for (int n = 0; n < 300; ++n) {
        const Block64 key = randomBlock(rng);
        const Block64 block = randomBlock(rng);
        TDesBlock des(key);
        const Oracle oracle(key);
        // The oracle's flag means encipher, so it is passed !decrypt. Each block is checked both
        // ways under a fresh random key.
        for (const bool decrypt : {false, true}) {
            des.Decrypt = decrypt;
            // ASSERT stops at the first mismatch, and the message gives the key and block in hex
            // so the failing case can be rerun alone.
            ASSERT_EQ(blockBytes(des.CryptBlock(block)), oracle.Ecb(blockBytes(block), !decrypt))
                << "key " << BlockToHex(key) << " block " << BlockToHex(block) << " decrypt "
                << decrypt;
        }
    }
}

TEST(DesCore, SettingTheSameKeyAgainSkipsTheKeySchedule) {
    TDesBlock des(MakeBlock(1, 2));
    // keySchedules counts schedule computations. SetKey with the key already in force leaves the
    // count at 1.
    EXPECT_EQ(des.keySchedules(), 1u);
    des.SetKey(MakeBlock(1, 2));
    EXPECT_EQ(des.keySchedules(), 1u);
    const Block64 key = MakeBlock(0x01234567, 0x89ABCDEF);
    des.SetKey(key);
    des.SetKey(key);
    // A new key costs one schedule, and repeating it costs none, so the count is 2.
    EXPECT_EQ(des.keySchedules(), 2u);
    EXPECT_EQ(des.key(), key);
    // The new key is in force, not the old schedule.
    const Block64 block = MakeBlock(7, 9);
    EXPECT_EQ(blockBytes(des.CryptBlock(block)), Oracle(key).Ecb(blockBytes(block), true));
}

// Lengths 1 to 7 take the short-text path, and 8, 16, 24, 32 and 40 get the all-zero tail block.
// The rest steal a partial tail. The empty text has its own test.
TEST(DesString, MatchesCbcWithCiphertextStealingForEveryLengthUpToForty) {
    std::mt19937_64 rng(99);
    for (std::size_t size = 1; size <= 40; ++size) {
        const Block64 key = randomBlock(rng);
        const Block64 start = randomBlock(rng);
        const std::string text = randomBytes(rng, size);
        const Expected expected = expectedCipher(Oracle(key), text, start);

        TDES des(key);
        // CryptString both reads and updates Register, so it is set before each call.
        des.Register = start;
        // Compared as hex so a failure prints readable bytes.
        ASSERT_EQ(StrToHex(des.CryptString(text)), StrToHex(expected.cipher)) << "length " << size;
        EXPECT_EQ(StrToHex(blockBytes(des.Register)), StrToHex(expected.registerAfter))
            << "length " << size;
    }
}

TEST(DesString, DecipheringRestoresTheTextAndLeavesTheSameRegisterForEveryLength) {
    std::mt19937_64 rng(7);
    // This loop starts at 0, so the empty text is covered here too.
    for (std::size_t size = 0; size <= 40; ++size) {
        const Block64 key = randomBlock(rng);
        const Block64 start = randomBlock(rng);
        const std::string text = randomBytes(rng, size);
        TDES encipher(key);
        TDES decipher(key);
        decipher.Decrypt = true;
        encipher.Register = decipher.Register = start;
        const std::string cipher = encipher.CryptString(text);
        // The ciphertext is never longer than the text, which is what lets ciphertext stealing
        // store a line at its own length.
        ASSERT_EQ(cipher.size(), size);
        EXPECT_EQ(StrToHex(decipher.CryptString(cipher)), StrToHex(text)) << "length " << size;
        // Equal registers on both sides are what let the next line decipher.
        EXPECT_EQ(encipher.Register, decipher.Register) << "length " << size;
    }
}

TEST(DesString, ASequenceOfLinesDeciphersWithTheRegisterCarriedAcrossLines) {
    std::mt19937_64 rng(42);
    const Block64 key = randomBlock(rng);
    std::vector<std::string> lines;
    // The lengths mix empty, short, whole-block and partial-tail lines. Each line deciphers only
    // if every earlier one left both registers equal.
    for (const std::size_t size : {12, 3, 0, 8, 1, 40, 7, 16, 25, 5, 64})
        lines.push_back(randomBytes(rng, size));
    TDES encipher(key);
    TDES decipher(key);
    decipher.Decrypt = true;
    encipher.Register = decipher.Register = MakeBlock(0x11223344, 0x55667788);
    for (const std::string& line : lines)
        EXPECT_EQ(StrToHex(decipher.CryptString(encipher.CryptString(line))), StrToHex(line));
    EXPECT_EQ(encipher.Register, decipher.Register);
}

// Rebuilds the expected output from single blocks. CBC over both blocks gives c0 and c1. The zero
// tail block, XORed with c1, is just c1, so the second output block is c1 enciphered again. The
// register keeps c1.
TEST(DesString, SixteenBytesEncipherTheSecondBlockTwice) {
    const auto xorBlocks = [](const Block64& a, const Block64& b) {
        return MakeBlock(a[0] ^ b[0], a[1] ^ b[1]);
    };
    TDES des(MakeBlock(0xA5A5A5A5, 0x0F1E2D3C));
    des.Register = MakeBlock(0x12345678, 0x9ABCDEF0);
    const std::string text = "Slide 17 bright!";
    // A separate block cipher under the same key, from des.key(), builds the expected blocks.
    const TDesBlock core(des.key());
    const Block64 c0 = core.CryptBlock(xorBlocks(packBlock(text.substr(0, 8)), des.Register));
    const Block64 c1 = core.CryptBlock(xorBlocks(packBlock(text.substr(8)), c0));
    EXPECT_EQ(des.CryptString(text), blockBytes(c0) + blockBytes(core.CryptBlock(c1)));
    EXPECT_EQ(des.Register, c1);
}

// "hello" is 5 bytes. The register becomes those 5 cipher bytes followed by "ABC", the first three
// bytes of the old register.
TEST(DesString, ShortTextShiftsItsCiphertextIntoTheRegister) {
    TDES des(MakeBlock(3, 4));
    des.Register = packBlock("ABCDEFGH");
    const std::string cipher = des.CryptString("hello");
    EXPECT_EQ(blockBytes(des.Register), cipher + "ABC");

    // Deciphering takes the same ciphertext into the register.
    TDES back(MakeBlock(3, 4));
    back.Decrypt = true;
    back.Register = packBlock("ABCDEFGH");
    EXPECT_EQ(back.CryptString(cipher), "hello");
    // Both directions shift the ciphertext, not the plain text, so the registers agree.
    EXPECT_EQ(back.Register, des.Register);
}

// An empty text returns empty and takes neither path that changes the register.
TEST(DesString, EmptyTextLeavesTheRegisterAlone) {
    TDES des(MakeBlock(5, 6));
    des.Register = MakeBlock(8, 9);
    EXPECT_EQ(des.CryptString(""), "");
    EXPECT_EQ(des.Register, MakeBlock(8, 9));
}

TEST(DesBlocks, PackingPutsTheFirstFourBytesInWordOneLowByteFirst) {
    const Block64 block = packBlock(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // The first four bytes fill word [1], the second argument, with the lowest byte first; the
    // next four fill word [0].
    EXPECT_EQ(block, MakeBlock(0x08070605, 0x04030201));
    // Bytes the input lacks are zero.
    EXPECT_EQ(packBlock("\x01\x02\x03"), MakeBlock(0, 0x030201));
    std::string out = "xy";
    // unpackBlock writes only the count it is given, here 2, so the rest of the buffer is
    // untouched.
    unpackBlock(block, out.data(), out.size());
    EXPECT_EQ(out, "\x01\x02");
}

struct HexCase {
    const char* name;
    std::string input;
    std::string expected;
};

// StrToHex writes upper case, high nibble first. HexToStr ignores case, reads non-hex characters
// as 0, and drops an odd last digit. HexToBlock reads 16 digits with word 0 first; it pads short
// text with zeros on the right and cuts long text.
TEST(DesHex, TextRoutinesGiveTheStoredForms) {
    const std::vector<HexCase> toHex = {
        {"zero and 255, upper case", std::string("\x00\xFF", 2), "00FF"},
        {"high nibble first", "\x4A\x0B", "4A0B"},
        {"empty", "", ""},
    };
    for (const auto& c : toHex)
        EXPECT_EQ(StrToHex(c.input), c.expected) << c.name;

    const std::vector<HexCase> fromHex = {
        {"mixed case", "4a4B", "\x4A\x4B"},
        {"non-hex characters count as 0", "zz", std::string(1, '\0')},
        {"odd last digit ignored", "41F", "A"},
        {"one digit gives nothing", "7", ""},
        {"non-hex in one half", "g1", "\x01"},
    };
    for (const auto& c : fromHex)
        EXPECT_EQ(HexToStr(c.input), c.expected) << c.name;

    const std::vector<std::pair<std::string, Block64>> blocks = {
        {"0000000100000002", MakeBlock(1, 2)},
        {"89ABCDEF01234567", MakeBlock(0x89ABCDEF, 0x01234567)},
    };
    for (const auto& [hex, block] : blocks) {
        EXPECT_EQ(BlockToHex(block), hex);
        EXPECT_EQ(HexToBlock(hex), block);
    }
    EXPECT_EQ(HexToBlock("89abcdef01234567"), MakeBlock(0x89ABCDEF, 0x01234567));
    EXPECT_EQ(HexToBlock("1A"), MakeBlock(0x1A000000, 0)) << "short text padded with zeros";
    EXPECT_EQ(HexToBlock("0000000100000002FFFF"), MakeBlock(1, 2)) << "long text cut";
}

// All 256 byte values must come back unchanged.
TEST(DesHex, EveryByteSurvivesTheHexRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(HexToStr(StrToHex(all)), all);
}

TEST(DayTime, DayNumberCountsFromTheLastDaysOf1899) {
    // Day 0 is 30 December 1899. 1900-01-01 is 2, and 2 + 31 + 28 = 61 gives 1 March, so 1900 has
    // no 29 February. Days before the start are negative.
    const std::vector<std::pair<LocalDateTime, int32_t>> cases = {
        {{1899, 12, 30}, 0}, {{1899, 12, 29}, -1},  {{1900, 1, 1}, 2},
        {{1900, 3, 1}, 61},  {{2000, 1, 1}, 36526}, {{2024, 2, 29}, 45351},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(DayNumber(date), expected) << date.year << "-" << date.month << "-" << date.day;
}

// The result is ((h*60 + m)*60 + s)*1000 + ms. For 1:02:03.004 that is 3723*1000 + 4 = 3,723,004.
TEST(DayTime, MsOfDayCountsFromMidnight) {
    EXPECT_EQ(MsOfDay(LocalDateTime{2020, 5, 6, 0, 0, 0, 0}), 0);
    EXPECT_EQ(MsOfDay(LocalDateTime{2020, 5, 6, 23, 59, 59, 999}), 86'399'999);
    EXPECT_EQ(MsOfDay(LocalDateTime{2020, 5, 6, 1, 2, 3, 4}), 3'723'004);
}

// A fixed local time for the next test to install as its clock.
LocalDateTime fixedNow() {
    return {2021, 7, 14, 12, 30, 15, 250};
}

TEST(DayTime, NowComesFromTheInstalledSource) {
    setLocalDateTimeSource(&fixedNow);
    EXPECT_EQ(DayNumber(), 44391);
    // 12:30:15.250 gives (43200 + 1800 + 15)*1000 + 250 = 45,015,250, and 14 July 2021 gives day
    // 44391.
    EXPECT_EQ(MsOfDay(), 45'015'250);
    setLocalDateTimeSource(nullptr);
}

} // namespace
