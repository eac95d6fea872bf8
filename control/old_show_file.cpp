/*
 * Writes and reads the old fixed-record show file. Each event becomes a 32-byte little-endian
 * record, and the records follow eight header records, of which the first holds the magic.
 * OldShowRecordOf maps an event to a record, OldShowRecordBytes lays it out, and OldShowFileBytes
 * joins the records behind the header. ParseOldShowFile checks the magic and reads back whole
 * records, and WriteOldShowFile replaces the target file in one step.
 */
#include "control/old_show_file.h"

#include "control/le_bytes.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <string_view>

namespace control {
namespace {

constexpr std::size_t TextOffset = 10;
constexpr std::size_t TextLength = 20;

} // namespace

const TOldShowBytes& OldShowMagic() {
    // The magic is built once; the bytes after the signature stay zero.
    static const TOldShowBytes Magic = [] {
        TOldShowBytes Bytes{};
        constexpr std::string_view Signature = "KALEON Data!\r\r\n\x1a";
        std::copy(Signature.begin(), Signature.end(), Bytes.begin());
        return Bytes;
    }();
    return Magic;
}

bool IsOldShowEvent(const TControllerEvent& Event) {
    return Event.Kind != ekDimmerRate;
}

TOldShowRecord OldShowRecordOf(const TControllerEvent& Event) {
    TOldShowRecord Record;
    Record.Kind = Event.Kind;
    Record.Time = Event.Time;
    Record.Mask = Event.Mask;
    // A speed code too slow for the byte is held at the slowest the byte
    // says, as the live feed sends it, rather than wrapping to a fast fade.
    Record.Param = uint8_t(std::min<uint16_t>(Event.Param, 0xFF));
    Record.Value = Event.Value;
    // Any nonzero flag is written as 2.
    Record.Flag = Event.Flag != 0 ? 2 : 0;
    return Record;
}

TOldShowBytes OldShowRecordBytes(const TOldShowRecord& Record) {
    TOldShowBytes Bytes{};
    Bytes[0] = Record.Kind;
    // A negative time keeps its bit pattern through the unsigned cast.
    putLe32(&Bytes[1], uint32_t(Record.Time));
    putLe16(&Bytes[5], Record.Mask);
    Bytes[7] = Record.Param;
    Bytes[8] = Record.Value;
    Bytes[9] = Record.Flag;
    // Bytes 10..29 are blanks, and bytes 30 and 31 stay zero.
    std::fill_n(Bytes.begin() + TextOffset, TextLength, uint8_t(' '));
    return Bytes;
}

TOldShowRecord ParseOldShowRecord(std::span<const uint8_t, OldShowRecordSize> Bytes) {
    TOldShowRecord Record;
    Record.Kind = Bytes[0];
    Record.Time = int32_t(le32(&Bytes[1]));
    Record.Mask = uint16_t(Bytes[5] | Bytes[6] << 8);
    Record.Param = Bytes[7];
    Record.Value = Bytes[8];
    Record.Flag = Bytes[9];
    return Record;
}

std::vector<uint8_t> OldShowFileBytes(const TKlx3List& List) {
    std::vector<uint8_t> Bytes;
    // The reservation is an upper bound, because dimmer rates are skipped below.
    Bytes.reserve((OldShowHeaderRecords + std::size_t(List.Count())) * OldShowRecordSize);
    Bytes.insert(Bytes.end(), OldShowMagic().begin(), OldShowMagic().end());
    // Pads the header to eight records (256 bytes): the magic, then seven zero records.
    Bytes.resize((OldShowHeaderRecords)*OldShowRecordSize, 0);
    for (const TControllerEvent& Event : List.Events()) {
        if (!IsOldShowEvent(Event))
            continue;
        const TOldShowBytes Record = OldShowRecordBytes(OldShowRecordOf(Event));
        Bytes.insert(Bytes.end(), Record.begin(), Record.end());
    }
    return Bytes;
}

std::optional<std::vector<TOldShowRecord>> ParseOldShowFile(std::span<const uint8_t> Bytes,
                                                            std::size_t MaxEvents) {
    if (Bytes.size() < OldShowRecordSize ||
        !std::equal(OldShowMagic().begin(), OldShowMagic().end(), Bytes.begin()))
        return std::nullopt;
    std::vector<TOldShowRecord> Records;
    const std::size_t First = OldShowHeaderRecords * OldShowRecordSize;
    // Only whole records are read, up to MaxEvents. For example, a file of 256 + 40 bytes yields
    // one record, and its last 8 bytes are ignored.
    for (std::size_t At = First;
         At + OldShowRecordSize <= Bytes.size() && Records.size() < MaxEvents;
         At += OldShowRecordSize)
        Records.push_back(
            ParseOldShowRecord(Bytes.subspan(At).first<OldShowRecordSize>()));
    return Records;
}

void WriteOldShowFile(const TKlx3List& List, const std::filesystem::path& FileName) {
    const std::vector<uint8_t> Bytes = OldShowFileBytes(List);
    try {
        // A full card or a pulled one must not leave half a show under the
        // name the player devices read: the file is written beside it and
        // renamed over it once it is whole on the disk.
        platform::writeFileAtomically(
            FileName, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    } catch (const std::exception& Error) {
        // Any write failure reaches callers as EOldShowFileError, carrying the original message.
        throw EOldShowFileError(Error.what());
    }
}

void TKlx3List::WriteOldShowFile(const std::filesystem::path& FileName) const {
    control::WriteOldShowFile(*this, FileName);
}

} // namespace control
