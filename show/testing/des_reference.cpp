/*
 * Runs OpenSSL's single DES for the tests on texts in our bit numbering: every byte going in and
 * coming out has its bits reversed, and the constructor builds the key schedule once from the
 * mirrored key bytes, for Ecb and Cbc to share. The schedule sits behind an owned pointer, so the
 * header needs no OpenSSL types; the define keeps OpenSSL's deprecation marks off these DES calls.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "show/testing/des_reference.h"

#include <openssl/des.h>

#include <algorithm>

namespace show::testing {

namespace {

// Bit i goes to bit 7 - i: 0x01 becomes 0x80, 0x06 becomes 0x60.
unsigned char reverseBits(unsigned char b) {
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= static_cast<unsigned char>(0x80 >> i);
    return r;
}

} // namespace

std::string Mirrored(std::string_view Bytes) {
    std::string result(Bytes);
    for (char& c : result)
        c = static_cast<char>(reverseBits(static_cast<unsigned char>(c)));
    return result;
}

std::string BlockBytes(const Block64& Block) {
    std::string bytes(8, '\0');
    unpackBlock(Block, bytes.data(), bytes.size());
    return bytes;
}

struct TDesReference::Schedule {
    DES_key_schedule keys{};
};

TDesReference::TDesReference(const Block64& Key) : m_schedule(new Schedule) {
    DES_cblock raw;
    const std::string bytes = Mirrored(BlockBytes(Key));
    std::copy(bytes.begin(), bytes.end(), raw);
    // Unchecked: parity and weak keys are not tested, so the key is used as given.
    DES_set_key_unchecked(&raw, &m_schedule->keys);
}

TDesReference::~TDesReference() {
    delete m_schedule;
}

std::string TDesReference::Ecb(std::string_view Block, bool Encipher) const {
    const std::string in = Mirrored(Block.substr(0, 8));
    DES_cblock input{}, output;
    std::copy(in.begin(), in.end(), input);
    DES_ecb_encrypt(&input, &output, &m_schedule->keys, Encipher ? DES_ENCRYPT : DES_DECRYPT);
    return Mirrored(std::string(reinterpret_cast<char*>(output), 8));
}

std::string TDesReference::Cbc(std::string_view Text, std::string_view Iv) const {
    std::string in = Mirrored(Text);
    // Zero padding to whole blocks, 13 bytes to 16; padding after mirroring changes nothing, since
    // a zero byte mirrors to zero.
    in.resize((in.size() + 7) / 8 * 8, '\0');
    std::string out(in.size(), '\0');
    const std::string ivBytes = Mirrored(Iv);
    DES_cblock ivec;
    std::copy(ivBytes.begin(), ivBytes.end(), ivec);
    DES_ncbc_encrypt(reinterpret_cast<const unsigned char*>(in.data()),
                     reinterpret_cast<unsigned char*>(out.data()), static_cast<long>(in.size()),
                     &m_schedule->keys, &ivec, DES_ENCRYPT);
    return Mirrored(out);
}

} // namespace show::testing
