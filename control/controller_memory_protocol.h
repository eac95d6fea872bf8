#pragma once
// What the dissolve controller's memory upload speaks: Intel HEX lines, and
// the few values that belong to the controller itself. The show program and
// the simulated controller of the tests read these from here, so a value
// replaced here is replaced for both.
//
// PLACEHOLDERS: the place-erase record type, the two write-enable lines and
// the scramble table below are ours, with valid checksums, standing in for
// the values of the controller's documentation, which we do not have. A
// program that talks to real controllers needs the documented values here.
// They are protocol, not secrets: no setting changes them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace control {

/// Intel HEX record types of the standard.
inline constexpr uint8_t HexDataRecord = 0x00;
inline constexpr uint8_t HexEndRecord = 0x01;

/// The two's complement of the byte sum (length, address, type and data).
uint8_t HexChecksum(std::span<const uint8_t> Bytes);
/// ":" + length, address, type and data as upper-case hexadecimal, then the
/// checksum. At most 255 data bytes.
std::string HexLine(uint8_t Type, uint16_t Address, std::span<const uint8_t> Data);
/// The end line ":00000001FF".
inline constexpr std::string_view HexEndLine = ":00000001FF";

// ---------------------------------------------------------------------------
// Values to replace with the controller's documented ones (see above).

/// PLACEHOLDER. The controller's own record type that erases a memory place
/// of models 7 and 8; its two data bytes are the place's sector address,
/// which we take to be the place's start address.
inline constexpr uint8_t PlaceEraseRecordType = 0x10;
/// The erase line of the place whose sector starts at SectorAddress.
std::string PlaceEraseLine(uint16_t SectorAddress);

/// PLACEHOLDER. The write-enable line of models 7 and 8.
inline constexpr std::string_view WriteEnableLineFlash = ":02000011574551";
/// PLACEHOLDER. The write-enable line of every other model.
inline constexpr std::string_view WriteEnableLineOther = ":02000012574550";

/// PLACEHOLDER. Models other than 7 and 8 take each byte of a 64-byte data
/// block (and of the header) combined (exclusive or) with the byte at the
/// same position of this table.
inline constexpr std::array<uint8_t, 64> ScrambleTable = {
    0x3B, 0xD8, 0x75, 0x12, 0xAF, 0x4C, 0xE9, 0x86, 0x23, 0xC0, 0x5D, 0xFA, 0x97,
    0x34, 0xD1, 0x6E, 0x0B, 0xA8, 0x45, 0xE2, 0x7F, 0x1C, 0xB9, 0x56, 0xF3, 0x90,
    0x2D, 0xCA, 0x67, 0x04, 0xA1, 0x3E, 0xDB, 0x78, 0x15, 0xB2, 0x4F, 0xEC, 0x89,
    0x26, 0xC3, 0x60, 0xFD, 0x9A, 0x37, 0xD4, 0x71, 0x0E, 0xAB, 0x48, 0xE5, 0x82,
    0x1F, 0xBC, 0x59, 0xF6, 0x93, 0x30, 0xCD, 0x6A, 0x07, 0xA4, 0x41, 0xDE,
};

} // namespace control
