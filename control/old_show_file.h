#pragma once
// The old show file of earlier program versions, which is also the exchange
// file ".klx" the CompactFlash export puts on the card for the player
// devices: the compiled event list as fixed 32-byte records, little-endian.
//
//   record 0      the magic: "KALEON Data!", CR, CR, LF, 1A hex, 16 zeros
//   records 1..7  zero
//   one record per event:
//     0  Kind          1  Time (int32, ticks of 50 ms)   5  Mask (uint16)
//     7  Param (byte)  8  Value                          9  Flag x 2
//     10 twenty blanks                                   30 two zeros
//
// Dimmer rates are no event of this format: written as the lamp toggle's
// kind, as older files did, they switch lamps on the player devices, so
// they are left out. A speed code beyond a byte is held at 255.

#include "control/controller_events.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace control {

inline constexpr std::size_t OldShowRecordSize = 32;
/// Records before the first event: the magic and seven zero records.
inline constexpr std::size_t OldShowHeaderRecords = 8;
/// The import reads at most this many events.
inline constexpr std::size_t OldShowMaxImportedEvents = 2000;

using TOldShowBytes = std::array<uint8_t, OldShowRecordSize>;

/// One event as the file holds it.
struct TOldShowRecord {
    uint8_t Kind = 0;
    int32_t Time = 0; // ticks of 50 ms
    uint16_t Mask = 0;
    uint8_t Param = 0;
    uint8_t Value = 0;
    uint8_t Flag = 0; // 0 or 2 as written; read as it stands

    bool operator==(const TOldShowRecord&) const = default;
};

/// Record 0 of every old show file.
const TOldShowBytes& OldShowMagic();

/// True for the events the file carries (everything but the dimmer rates).
bool IsOldShowEvent(const TControllerEvent& Event);
/// The file's record of an event.
TOldShowRecord OldShowRecordOf(const TControllerEvent& Event);
TOldShowBytes OldShowRecordBytes(const TOldShowRecord& Record);
TOldShowRecord ParseOldShowRecord(std::span<const uint8_t, OldShowRecordSize> Bytes);

/// The whole file for an event list.
std::vector<uint8_t> OldShowFileBytes(const TKlx3List& List);

/// The events of a file: empty optional when it is shorter than one record
/// or record 0 is not the magic; otherwise up to MaxEvents whole records
/// after the seven zero records (a cut-off record at the end is not read).
std::optional<std::vector<TOldShowRecord>>
ParseOldShowFile(std::span<const uint8_t> Bytes,
                 std::size_t MaxEvents = OldShowMaxImportedEvents);

/// A file that cannot be read or written.
class EOldShowFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes the file for the list (TKlx3List::WriteOldShowFile).
void WriteOldShowFile(const TKlx3List& List, const std::filesystem::path& FileName);

} // namespace control
