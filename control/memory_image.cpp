/*
 * Turns the compiled event list into what one memory place holds. Dimmer rates are dropped, each
 * event is encoded as a model-specific record, the records are padded to 64-byte blocks, and a
 * 64-byte header is filled with the count, clock, tolerance and a text line. UploadSteps then
 * turns the image into the ordered HEX lines of the upload, each with its wait. Models 7 and 8
 * write from address 0 after an erase, with the header at 7FC0. The other models write at the
 * place's start address, with the data and header bytes XORed with ScrambleTable.
 */
#include "control/memory_image.h"

#include "control/controller_memory_protocol.h"
#include "control/le_bytes.h"
#include "platform/text_encoding.h"
#include "show/dia.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace control {
namespace {

constexpr int32_t FlashRecordSize = 10;
constexpr int32_t PackedRecordSize = 7;
constexpr int32_t PackedAddressDivisor = 7;
/// A packed record marks an automatic stop in bit 21 of its time word.
constexpr uint32_t PackedStopFlag = 0x200000;
/// Header lines carry this many of the header's bytes.
constexpr std::size_t FlashHeaderBytes = 54;
constexpr std::size_t PackedHeaderBytes = 55;

// These are the waits UploadSteps gives each step.
constexpr int32_t StartPauseMs = 200;
constexpr int32_t EraseAckMs = 2000;
constexpr int32_t WriteEnableAckMs = 500;
constexpr int32_t DataAckMs = 500;
constexpr int32_t HeaderAckMs = 200;
constexpr int32_t EndAckMs = 100;

// Header layout.
constexpr std::size_t HeaderTextOffset = 6;
// The text runs from byte 6 through byte 62, which is 57 bytes of room.
constexpr std::size_t HeaderTextLast = 62; // the text never passes this byte
// Offset 41 is the "xx" of "CLK=xxt": 6 + 10 name + 4 count + 6 " Cues " + 9 date + 6 "  CLK=" =
// 41.
constexpr std::size_t HeaderClockOffset = 41;
constexpr std::size_t HeaderMarkOffset = 63;
constexpr std::size_t ProjectNameLength = 8;

constexpr const char* MonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

uint8_t heldParam(uint16_t Param) {
    // A speed code above 255 is stored as 255.
    return uint8_t(std::min<uint16_t>(Param, 0xFF));
}

/// The project's name as the controller shows it: the file name without
/// folder and extension, in single-byte upper case, 8 characters at most.
std::string headerName(const std::string& ProjectFileName) {
    const std::string stem = std::filesystem::path(ProjectFileName).stem().string();
    std::string name = show::Cp1252UpperCase(platform::utf8ToCp1252(stem));
    // "%-10.10s" later pads the cut name to ten columns.
    if (name.size() > ProjectNameLength)
        name.resize(ProjectNameLength);
    return name;
}

} // namespace

bool IsFlashModel(int32_t Model) {
    return Model == 7 || Model == 8;
}

int32_t MemoryRecordSize(int32_t Model) {
    return IsFlashModel(Model) ? FlashRecordSize : PackedRecordSize;
}

int32_t AddressDivisor(int32_t Model) {
    return IsFlashModel(Model) ? 1 : PackedAddressDivisor;
}

std::vector<TControllerEvent> MemoryEvents(const TKlx3List& List) {
    std::vector<TControllerEvent> events;
    events.reserve(std::size_t(List.Count()));
    for (const TControllerEvent& e : List.Events())
        if (e.Kind != ekDimmerRate)
            events.push_back(e);
    return events;
}

void EncodeMemoryRecord(const TControllerEvent& Event, int32_t Model, uint8_t* Out) {
    const uint8_t param = heldParam(Event.Param);
    if (IsFlashModel(Model)) {
        // Layout: time at bytes 0..3, mask at 4..5, then kind, param, value and the stop flag at
        // bytes 6..9.
        putLe32(Out, uint32_t(Event.Time));
        putLe16(Out + 4, Event.Mask);
        Out[6] = Event.Kind;
        Out[7] = param;
        Out[8] = Event.Value;
        Out[9] = Event.Flag != 0 ? 1 : 0;
        return;
    }
    // For example, time 1000, param 3 and a stop give 0x03000000 + 0x200000 + 0x3E8 = 0x032003E8.
    uint32_t word = uint32_t(Event.Time) + (uint32_t(param) << 24);
    if (Event.Flag != 0)
        word += PackedStopFlag;
    // The time word takes bytes 1..4, and byte 0 packs the kind into its low nibble.
    putLe32(Out + 1, word);
    if (Event.Kind == ekCdTrigger) {
        // The cast keeps only the low four bits of the mask in the high nibble. Bytes 5..6 carry
        // param and value in place of the mask.
        Out[0] = uint8_t(ekCdTrigger + (Event.Mask & 0xFF) * 16);
        putLe16(Out + 5, uint32_t(param) * 256 + Event.Value);
    } else {
        Out[0] = uint8_t(Event.Kind + Event.Value * 16);
        putLe16(Out + 5, Event.Mask);
    }
}

std::array<uint8_t, MemoryHeaderSize> MemoryHeader(const TMemHeaderFields& Fields) {
    std::array<uint8_t, MemoryHeaderSize> header{};
    // The count is stored as 16 bits, little-endian.
    header[0] = uint8_t(Fields.Count);
    header[1] = uint8_t(Fields.Count >> 8);
    header[2] = Fields.InternalClock ? 1 : 0;
    header[3] = uint8_t(std::clamp(Fields.TcTol, 0, 0xFF));

    char date[16];
    // The day is held to 0..99 and the month to 1..12. The year is taken modulo 100 and made
    // non-negative, so 2024 gives 24 and -1 gives 99.
    std::snprintf(date, sizeof date, "%02d-%s-%02d", std::clamp(Fields.Date.day, 0, 99),
                  MonthNames[std::clamp(Fields.Date.month, 1, 12) - 1],
                  ((Fields.Date.year % 100) + 100) % 100);
    char tolerance[16];
    if (Fields.TcTol == 0)
        std::snprintf(tolerance, sizeof tolerance, "0R3"); // shown as "0.3"
    else
        std::snprintf(tolerance, sizeof tolerance, "%3d", Fields.TcTol);
    char text[160];
    // With normal fields the text is 56 bytes, so it ends at byte 61 and byte 62 stays zero.
    const int length = std::snprintf(
        text, sizeof text, "%-10.10s%4.4d Cues %s  CLK=xxt  TCT=%-3.3ss%4.4X%4.4X",
        headerName(Fields.ProjectFileName).c_str(), Fields.Count, date, tolerance,
        unsigned(Fields.StartAddress), unsigned(Fields.StartAddress));
    // A count or address wider than its field must not push the text over
    // the header's last byte.
    const std::size_t room = HeaderTextLast - HeaderTextOffset + 1;
    // A negative snprintf result copies nothing.
    std::memcpy(&header[HeaderTextOffset], text,
                std::min<std::size_t>(std::size_t(std::max(length, 0)), room));
    // These two bytes replace the "xx" placeholder, making "int" or "ext".
    header[HeaderClockOffset] = Fields.InternalClock ? 'i' : 'e';
    header[HeaderClockOffset + 1] = Fields.InternalClock ? 'n' : 'x';
    header[HeaderMarkOffset] = 'X';
    return header;
}

int32_t MemoryDataBytes(int32_t Model, int32_t Count) {
    const int64_t bytes = int64_t{MemoryRecordSize(Model)} * std::max(Count, 0);
    // The records are rounded up to whole blocks. For example, 10 packed records are 70 bytes, and
    // (69 | 63) + 1 = 128. A count of 0 gives (-1 | 63) + 1 = 0, so no blocks are sent.
    return int32_t(std::min<int64_t>(((bytes - 1) | (MemoryBlockSize - 1)) + 1, INT32_MAX));
}

bool MemoryDataFits(int32_t Model, int32_t Count, int32_t StartAddress) {
    if (StartAddress < 0 || StartAddress >= AddressSpaceEnd)
        return false;
    const int64_t bytes = MemoryDataBytes(Model, Count);
    // The data of models 7 and 8 starts at address 0 of the sector, so only its length is compared
    // with 7FC0.
    if (IsFlashModel(Model))
        return bytes <= FlashHeaderAddress;
    // For example, start 0xF000 with 128 bytes ends at 0xF080, which fits.
    return StartAddress + bytes <= AddressSpaceEnd;
}

TMemoryImage BuildMemoryImage(const TKlx3List& List, int32_t Model, TMemHeaderFields Fields) {
    const std::vector<TControllerEvent> events = MemoryEvents(List);
    TMemoryImage image;
    image.Model = Model;
    image.Count = int32_t(events.size());
    const int32_t size = MemoryRecordSize(Model);
    const int32_t sent = MemoryDataBytes(Model, image.Count);
    image.Blocks = sent / MemoryBlockSize;
    // The records and the closing zero record, whatever the place holds:
    // the image is sized from the count, never a fixed buffer.
    image.Data.assign(
        std::max<std::size_t>(std::size_t(image.Count + 1) * std::size_t(size), std::size_t(sent)),
        0);
    for (std::size_t i = 0; i < events.size(); ++i)
        EncodeMemoryRecord(events[i], Model, &image.Data[i * std::size_t(size)]);
    // The header's count always comes from the filtered events, whatever the caller passed.
    Fields.Count = image.Count;
    image.Header = MemoryHeader(Fields);
    return image;
}

std::vector<TUploadStep> UploadSteps(TMemoryImage& Image, int32_t Place, int32_t StartAddress) {
    const bool flash = IsFlashModel(Image.Model);
    std::vector<TUploadStep> steps;
    steps.push_back({TUploadStep::Start, flash ? "U1783" : "Q0754", StartPauseMs});
    if (flash)
        steps.push_back({TUploadStep::Erase, PlaceEraseLine(uint16_t(StartAddress)), EraseAckMs});
    steps.push_back({TUploadStep::WriteEnable,
                     std::string(flash ? WriteEnableLineFlash : WriteEnableLineOther),
                     WriteEnableAckMs});
    // Each line's address is cast to 16 bits.
    uint32_t address = flash ? 0 : uint32_t(StartAddress);
    for (int32_t b = 0; b < Image.Blocks; ++b) {
        std::array<uint8_t, MemoryBlockSize> block;
        std::copy_n(&Image.Data[std::size_t(b) * MemoryBlockSize], MemoryBlockSize, block.begin());
        // Byte i of every block is XORed with ScrambleTable[i], so the table index restarts at
        // each block.
        if (!flash)
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] ^= ScrambleTable[i];
        steps.push_back({TUploadStep::Data, HexLine(HexDataRecord, uint16_t(address), block), DataAckMs});
        address += MemoryBlockSize;
    }
    if (flash) {
        steps.push_back({TUploadStep::Header,
                         HexLine(HexDataRecord, uint16_t(FlashHeaderAddress),
                                 std::span(Image.Header).first(FlashHeaderBytes)),
                         HeaderAckMs});
    } else {
        // The header is scrambled in place, so afterwards Image.Header holds the bytes as the
        // controller keeps them.
        for (std::size_t i = 0; i < PackedHeaderBytes; ++i)
            Image.Header[i] ^= ScrambleTable[i];
        steps.push_back({TUploadStep::Header,
                         HexLine(HexDataRecord, uint16_t(HeaderTableAddress + (Place & 3) * 64),
                                 std::span(Image.Header).first(PackedHeaderBytes)),
                         HeaderAckMs});
    }
    steps.push_back({TUploadStep::End, std::string(HexEndLine), EndAckMs});
    return steps;
}

} // namespace control
