#pragma once
// The dissolve controller's directory of memory places, as it answers the
// directory request: three or four entries of 62 bytes (a form feed before
// four, a CR after three), with clock ticks of the running controller mixed
// in. Each entry names the show a place holds and, at positions 54..57 and
// 58..61 (counted from 1), the place's start address twice in hexadecimal.
// A place holds as many events as the distance to the next place's start
// (or to the end of memory) allows, divided by the model's divisor.
//
// The reply is outside input: an address whose two copies differ, or that
// is not hexadecimal, makes the place unusable (-1, capacity 0), and no
// capacity uses an address the controller did not send.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace control {

struct TMemDirectory {
    static constexpr int32_t EntrySize = 62;
    /// Bytes read of the reply at most.
    static constexpr int32_t MaxReplyBytes = 299;

    /// The entries as received (Windows-1252), EntrySize bytes each.
    std::vector<std::string> Entries;
    /// Each place's start address, -1 when unusable.
    std::vector<int32_t> StartAddresses;
    /// Events each place holds (0 when unusable).
    std::vector<int32_t> Capacities;

    int32_t Count() const { return int32_t(Entries.size()); }
};

/// The directory in the bytes read: a form feed (12) means four entries, a
/// CR (13) three, four when neither comes; "," and "." (clock ticks) are
/// skipped. Nothing when the other bytes are not exactly that many entries.
/// Model is the controller's model number (for the capacities).
std::optional<TMemDirectory> ParseMemoryDirectory(std::span<const uint8_t> Reply, int32_t Model);

/// The start address an entry names: positions 54..57 and 58..61 as
/// hexadecimal, -1 when they differ or are not hexadecimal.
int32_t PlaceStartAddress(std::string_view Entry);
/// The capacities of places with these start addresses (see the file comment).
std::vector<int32_t> PlaceCapacities(std::span<const int32_t> StartAddresses, int32_t Model);

/// One row of the memory dialog's grid (texts as the controller sent them).
struct TMemRow {
    std::string Nr, Name, Cues, Date, Clk, Tct, Max;
};
/// The grid's column headers.
std::vector<std::string> MemoryGridHeaders();
/// The row of place Index; position 50 "R" reads as ".".
TMemRow MemoryRow(const TMemDirectory& Directory, int32_t Index);

} // namespace control
