#pragma once
// The show as the dissolve controller keeps it in one of its memory places:
// the compiled events as fixed records in the controller model's form, a
// 64-byte header naming the show, and the Intel HEX lines of the upload.
//
// Models 7 and 8 keep 10-byte records from address 0 of the place's sector
// (erased first) and the header at 7FC0; the others keep 7-byte records at
// the place's start address, scrambled with the controller's table, and the
// header at 8A00 + place x 64. Dimmer rates are no event of the memory (the
// lamp toggle's code would switch lamps); a speed code beyond a byte is held
// at 255, so a 7-byte record's Param never carries out of its 32 bits.
//
// Everything here is computed; sending is control/memory_transfer.h.

#include "control/controller_events.h"
#include "show/des.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace control {

inline constexpr int32_t MemoryBlockSize = 64;
inline constexpr int32_t MemoryHeaderSize = 64;
/// Where the header of models 7 and 8 lies; their data must end before it.
inline constexpr int32_t FlashHeaderAddress = 0x7FC0;
/// Headers of the other models lie at this address + place x 64.
inline constexpr int32_t HeaderTableAddress = 0x8A00;
/// The others' data must end within the 16-bit address space.
inline constexpr int32_t AddressSpaceEnd = 0x10000;

/// Models 7 and 8 keep their places in erasable sectors.
bool IsFlashModel(int32_t Model);
/// Bytes of one event record: 10 for models 7 and 8, else 7.
int32_t MemoryRecordSize(int32_t Model);
/// What a place's address distance is divided by for its capacity: 1 for
/// models 7 and 8, else 7.
int32_t AddressDivisor(int32_t Model);

/// The events the memory takes, in list order (every event but the
/// dimmer rates).
std::vector<TControllerEvent> MemoryEvents(const TKlx3List& List);
/// The event's record in the model's form (MemoryRecordSize bytes at Out).
void EncodeMemoryRecord(const TControllerEvent& Event, int32_t Model, uint8_t* Out);

/// What the header says of the show.
struct TMemHeaderFields {
    std::string ProjectFileName; // the project's file, any folder and extension (UTF-8)
    int32_t Count = 0;           // events
    show::LocalDateTime Date;
    bool InternalClock = false;
    int32_t TcTol = 1;        // time-code tolerance setting
    int32_t StartAddress = 0; // the place's
};
/// The 64 header bytes: the count, the clock flag, the tolerance, and from
/// byte 6 the text "NAME      0100 Cues 05-MAR-24  CLK=int  TCT=  1s81008100",
/// cut so that it never passes byte 62; byte 63 is "X".
std::array<uint8_t, MemoryHeaderSize> MemoryHeader(const TMemHeaderFields& Fields);

/// The records and header of one place.
struct TMemoryImage {
    int32_t Model = 0;
    int32_t Count = 0; // events written
    /// Count + 1 records (the last all zero), padded with zeros to whole
    /// blocks; Blocks of them are sent.
    std::vector<uint8_t> Data;
    int32_t Blocks = 0;
    std::array<uint8_t, MemoryHeaderSize> Header{};

    /// Bytes sent as data: Blocks x 64.
    int32_t DataBytes() const { return Blocks * MemoryBlockSize; }
};
/// The image of the list for the model. Fields.Count is set from the list.
TMemoryImage BuildMemoryImage(const TKlx3List& List, int32_t Model, TMemHeaderFields Fields);
/// Bytes the controller gets as data for Count events: the records rounded
/// up to whole blocks ((record size x Count - 1) or 63) + 1, so the closing
/// zero record goes only as far as the last block reaches.
int32_t MemoryDataBytes(int32_t Model, int32_t Count);
/// True when Count events fit the place's memory from StartAddress: for
/// models 7 and 8 the data ends at 7FC0 at the latest, for the others at
/// FFFF. A start address below 0 (unreadable) fits nothing.
bool MemoryDataFits(int32_t Model, int32_t Count, int32_t StartAddress);

/// One line of the upload and how long the controller may take to answer it.
struct TUploadStep {
    enum Kind { Start, Erase, WriteEnable, Data, Header, End };
    Kind What = Data;
    std::string Line; // without the closing CR
    /// For Start: the pause before received bytes are discarded; otherwise
    /// how long to wait for the controller's "Y".
    int32_t WaitMs = 0;
};
/// Every line of the upload of the image into place Place (0..3) starting
/// at StartAddress, in order: start, erase (models 7 and 8), write enable,
/// the data blocks, the header, the end. For the scrambling models the
/// image's header becomes the scrambled one, as the controller keeps it.
std::vector<TUploadStep> UploadSteps(TMemoryImage& Image, int32_t Place, int32_t StartAddress);

} // namespace control
