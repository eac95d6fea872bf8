/*
 * Builds SCSI command blocks and decides per drive maker how CD-DA sectors are read. make fills
 * the length, the opcode and the LUN of every block, and putLba writes the address for ReadBlocks.
 * VendorReadParams applies the maker rules in order, so a later match replaces the read command
 * chosen by an earlier one. field pulls the text fields out of INQUIRY data.
 */
#include "cdcopy/scsi_commands.h"

#include <algorithm>
#include <initializer_list>

namespace cdcopy::scsi {

namespace {

TCdb make(uint8_t Length, uint8_t Op, uint8_t Lun) {
    TCdb cdb;
    cdb.Length = Length;
    cdb.Bytes[0] = Op;
    // Only the low three bits of Lun are kept, e.g. Lun 9 is sent as 1.
    cdb.Bytes[1] = static_cast<uint8_t>((Lun & 0x07) << 5);
    return cdb;
}

void putLba(TCdb& Cdb, int32_t Lba) {
    // Big-endian in bytes 2..5, e.g. LBA 0x12345 is written as 00 01 23 45. A negative LBA becomes
    // its two's-complement pattern.
    const auto v = static_cast<uint32_t>(Lba);
    Cdb.Bytes[2] = static_cast<uint8_t>(v >> 24);
    Cdb.Bytes[3] = static_cast<uint8_t>(v >> 16);
    Cdb.Bytes[4] = static_cast<uint8_t>(v >> 8);
    Cdb.Bytes[5] = static_cast<uint8_t>(v);
}

bool startsWith(std::string_view Text, std::string_view Prefix) {
    return Text.substr(0, Prefix.size()) == Prefix;
}

bool startsWithAny(std::string_view Text, std::initializer_list<std::string_view> Prefixes) {
    return std::any_of(Prefixes.begin(), Prefixes.end(),
                       [&](std::string_view p) { return startsWith(Text, p); });
}

// Reads bytes [From, To), cut short by the span's end, so truncated INQUIRY data gives a shorter
// string instead of a read past the end.
std::string field(std::span<const uint8_t> Inquiry, std::size_t From, std::size_t To) {
    std::string text;
    for (std::size_t i = From; i < To && i < Inquiry.size(); ++i)
        text += Inquiry[i] == 0 ? ' ' : static_cast<char>(Inquiry[i]);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

TCdb Inquiry(uint8_t Lun) {
    TCdb cdb = make(6, kOpInquiry, Lun);
    cdb.Bytes[4] = kInquiryLength;
    return cdb;
}

TCdb ReadToc(uint8_t Lun) {
    TCdb cdb = make(10, kOpReadToc, Lun);
    // The allocation length 804 (0x0324) is written big-endian into bytes 7 and 8.
    cdb.Bytes[7] = static_cast<uint8_t>(kReadTocLength >> 8);
    cdb.Bytes[8] = static_cast<uint8_t>(kReadTocLength & 0xFF);
    return cdb;
}

TCdb ReadBlocks(TReadCommand Command, uint8_t Lun, int32_t Lba, int32_t Count) {
    // Count is clamped to 0..255 to fit one byte, e.g. 300 is sent as 255.
    const auto count = static_cast<uint8_t>(std::clamp(Count, 0, kMaxBlocksPerCommand));
    TCdb cdb;
    switch (Command) {
    case rcRead10:
        cdb = make(10, kOpRead10, Lun);
        cdb.Bytes[8] = count;
        break;
    case rcVendorD4:
        cdb = make(10, kOpVendorReadD4, Lun);
        cdb.Bytes[8] = count;
        break;
    case rcVendorD8:
        cdb = make(12, kOpVendorReadD8, Lun);
        // The 12-byte 0xD8 block carries the count in byte 9; the 10-byte forms use byte 8.
        cdb.Bytes[9] = count;
        break;
    case rcReadCd:
        cdb = make(12, kOpReadCd, Lun);
        cdb.Bytes[1] |= 0x04; // expected sector type: CD-DA
        cdb.Bytes[8] = count;
        cdb.Bytes[9] = 0xF0; // sync, headers, user data and EDC/ECC: all 2352 bytes
        break;
    }
    putLba(cdb, Lba);
    return cdb;
}

TCdb ModeSelect(uint8_t Lun) {
    TCdb cdb = make(6, kOpModeSelect6, Lun);
    cdb.Bytes[1] |= 0x10; // page format
    cdb.Bytes[4] = kModeSelectListLength;
    return cdb;
}

TCdb PreventAllow(uint8_t Lun, bool Prevent) {
    TCdb cdb = make(6, kOpPreventAllow, Lun);
    cdb.Bytes[4] = Prevent ? 1 : 0;
    return cdb;
}

TCdb StartStop(uint8_t Lun, bool Load) {
    TCdb cdb = make(6, kOpStartStop, Lun);
    cdb.Bytes[4] = Load ? 3 : 2;
    return cdb;
}

std::array<uint8_t, kModeSelectListLength> ModeSelectList(bool RawBlocks) {
    if (RawBlocks)
        return {0x00, 0x00, 0x00, 0x08, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x40};
    return {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x30};
}

bool VendorReadsRawBlocks(std::string_view Vendor) {
    return startsWithAny(Vendor, {"TOSHIBA", "IBM", "DEC"});
}

TReadParams VendorReadParams(std::string_view Vendor, std::string_view Product) {
    TReadParams p;
    // These makers get READ(10), with byte swap unless the product starts with "MP" or "MS".
    if (startsWithAny(Vendor, {"HP", "PHILIPS", "KODAK", "MITSUMI", "GRUNDIG", "PLASMON", "IMS", "RICOH"})) {
        p.ByteSwap = !startsWithAny(Product, {"MP", "MS"});
        p.Command = rcRead10;
    }
    if (VendorReadsRawBlocks(Vendor)) {
        p.BlockSize = kCDRawSectorSize;
        p.Command = rcRead10;
    }
    // This chain runs last and overrides the command set above. RICOH matches both lists, so it
    // ends with 0xD8 but keeps its byte swap. A vendor that matches no rule keeps READ CD and 2352
    // bytes.
    if (startsWith(Vendor, "NEC"))
        p.Command = rcVendorD4;
    else if (startsWithAny(Vendor, {"SONY", "HITACHI", "PIONEER", "PLEXTOR", "TEAC", "RICOH"}))
        p.Command = rcVendorD8;
    else if (startsWithAny(Vendor, {"MATSHITA", "CYBER"}))
        p.Command = rcRead10;
    return p;
}

std::string InquiryVendor(std::span<const uint8_t> Inquiry) {
    return field(Inquiry, 8, 16);
}

std::string InquiryProduct(std::span<const uint8_t> Inquiry) {
    return field(Inquiry, 16, 32);
}

} // namespace cdcopy::scsi
