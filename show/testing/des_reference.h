#pragma once
// OpenSSL's DES as the tests' independent reference for the line cipher.
// OpenSSL numbers bits from the most significant end of each byte, ours
// from the least significant: reversing the bits of every byte maps our
// blocks onto its blocks and back. Tests only.

#include "show/des.h"

#include <string>
#include <string_view>

namespace show::testing {

/// A text in our bit numbering as OpenSSL's bytes, and back (the map is its
/// own inverse).
std::string Mirrored(std::string_view Bytes);
/// The eight bytes of a block (word 1 first, low byte first).
std::string BlockBytes(const Block64& Block);

/// OpenSSL's single DES with one of our keys, on texts in our numbering.
class TDesReference {
public:
    explicit TDesReference(const Block64& Key);
    TDesReference(const TDesReference&) = delete;
    TDesReference& operator=(const TDesReference&) = delete;
    ~TDesReference();

    /// One 8-byte block enciphered or deciphered.
    std::string Ecb(std::string_view Block, bool Encipher) const;
    /// CBC over the zero-padded text from the start value Iv: every
    /// ciphertext block.
    std::string Cbc(std::string_view Text, std::string_view Iv) const;

private:
    struct Schedule;
    Schedule* m_schedule;
};

} // namespace show::testing
