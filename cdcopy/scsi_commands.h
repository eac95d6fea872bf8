#pragma once
// The SCSI command blocks the access layer sends to a drive, the mode
// parameter lists it selects and the read rules of the drive makers. Pure
// functions: the layer sends what they build, the image drive checks it.

#include "cdcopy/cd_types.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cdcopy::scsi {

/// A command block of 6, 10 or 12 bytes.
struct TCdb {
    std::array<uint8_t, 12> Bytes{};
    uint8_t Length = 0;
    std::span<const uint8_t> span() const { return {Bytes.data(), Length}; }
};

inline constexpr uint8_t kOpInquiry = 0x12;
inline constexpr uint8_t kOpModeSelect6 = 0x15;
inline constexpr uint8_t kOpStartStop = 0x1B;
inline constexpr uint8_t kOpPreventAllow = 0x1E;
inline constexpr uint8_t kOpRead10 = 0x28;
inline constexpr uint8_t kOpReadToc = 0x43;
inline constexpr uint8_t kOpReadCd = 0xBE;
inline constexpr uint8_t kOpVendorReadD4 = 0xD4;
inline constexpr uint8_t kOpVendorReadD8 = 0xD8;

inline constexpr uint8_t kInquiryLength = 56;
inline constexpr uint16_t kReadTocLength = 804; ///< header and 100 descriptors
inline constexpr uint8_t kModeSelectListLength = 12;
/// Blocks one read command carries: the transfer count has one byte.
inline constexpr int32_t kMaxBlocksPerCommand = 255;

/// The read commands, by the number the layer keeps.
enum TReadCommand : int32_t { rcRead10 = 0, rcVendorD4 = 1, rcVendorD8 = 2, rcReadCd = 3 };

// Each builder places the LUN in bits 5-7 of byte 1.
TCdb Inquiry(uint8_t Lun);
TCdb ReadToc(uint8_t Lun);
/// READ(10), 0xD4, 0xD8 or READ CD (CD-DA sectors, the whole 2352 bytes) of
/// Count (1..255) blocks at Lba.
TCdb ReadBlocks(TReadCommand Command, uint8_t Lun, int32_t Lba, int32_t Count);
/// MODE SELECT(6) with the page-format bit and a 12-byte list.
TCdb ModeSelect(uint8_t Lun);
TCdb PreventAllow(uint8_t Lun, bool Prevent);
/// START STOP UNIT: load (3) or eject (2).
TCdb StartStop(uint8_t Lun, bool Load);

/// The mode parameter list: density 0x82 and 2368-byte blocks for the
/// drives that read raw blocks, else density 0 and 2352.
std::array<uint8_t, kModeSelectListLength> ModeSelectList(bool RawBlocks);

/// How a drive's sectors are read.
struct TReadParams {
    int32_t BlockSize = kCDSectorSize;
    bool ByteSwap = false;
    TReadCommand Command = rcReadCd;
    bool operator==(const TReadParams&) const = default;
};

/// The makers' rules for a vendor and product (upper case, trimmed): byte
/// swap, block size and read command.
TReadParams VendorReadParams(std::string_view Vendor, std::string_view Product);
/// Whether the vendor's drives read 2368-byte blocks.
bool VendorReadsRawBlocks(std::string_view Vendor);

/// Vendor (bytes 8..15) and product (16..31) of INQUIRY data, each without
/// trailing blanks; NUL bytes count as blanks.
std::string InquiryVendor(std::span<const uint8_t> Inquiry);
std::string InquiryProduct(std::span<const uint8_t> Inquiry);
/// Peripheral device type (byte 0, bits 0-4); 5 is a CD-ROM.
inline uint8_t InquiryDeviceType(std::span<const uint8_t> Inquiry) {
    return Inquiry.empty() ? 0x1F : Inquiry[0] & 0x1F;
}

} // namespace cdcopy::scsi
