/*
 * Parses the controller's directory reply. The clock-tick bytes are dropped, the last marker byte
 * sets whether there are three or four entries, and the remaining bytes are cut into 62-byte
 * entries. Each entry's start address is read from its two hexadecimal copies, and the capacities
 * come from the distances between successive start addresses. MemoryRow cuts fixed positions of an
 * entry into the grid's cells.
 */
#include "control/memory_directory.h"

#include "control/memory_image.h"
#include "show/language_texts.h"

#include <cstdio>

namespace control {
namespace {

// If the reply contains several markers, the last one seen sets the count.
constexpr uint8_t FourEntries = 12; // form feed
constexpr uint8_t ThreeEntries = 13; // CR
constexpr int32_t LastAddress = 0xFFFF;
/// A place keeps room for two records of its own.
constexpr int32_t ReservedRecords = 2;

/// The text at 1-based positions From..To of an entry.
std::string positions(std::string_view Entry, std::size_t From, std::size_t To) {
    // A start position past the end gives an empty text, and substr shortens a range that runs
    // past the end.
    if (From > Entry.size())
        return {};
    return std::string(Entry.substr(From - 1, To - From + 1));
}

int32_t hex4(std::string_view Digits) {
    // Exactly four digits are required, in either letter case; anything else gives -1.
    if (Digits.size() != 4)
        return -1;
    int32_t value = 0;
    for (char c : Digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return -1;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

int32_t PlaceStartAddress(std::string_view Entry) {
    const int32_t first = hex4(positions(Entry, 54, 57));
    const int32_t second = hex4(positions(Entry, 58, 61));
    // The two copies must agree. For example, "8100" and "8100" give 0x8100, while "8100" and
    // "8101" give -1.
    return first == second ? first : -1;
}

std::vector<int32_t> PlaceCapacities(std::span<const int32_t> A, int32_t Model) {
    const int32_t places = int32_t(A.size());
    const int32_t divisor = AddressDivisor(Model);
    std::vector<int32_t> capacities(A.size(), 0);
    // Place i reaches up to `to`; both ends must be addresses received.
    auto set = [&](int32_t i, int32_t to) {
        if (i >= places || A[std::size_t(i)] < 0 || to < 0)
            return;
        // Worked example with divisor 7: places at 0x0000 and 0x4000 give 16384 / 7 = 2340, minus
        // the 2 reserved records = 2338. A negative result is held at 0.
        capacities[std::size_t(i)] = std::max((to - A[std::size_t(i)]) / divisor - ReservedRecords, 0);
    };
    auto address = [&](int32_t i) { return i < places ? A[std::size_t(i)] : -1; };
    // Models 7 and 8 have a fourth place that reaches to 0xFFFF. For the other models, place 2 is
    // the last one and place 3's capacity stays 0.
    if (IsFlashModel(Model)) {
        set(3, LastAddress);
        set(2, address(3));
    } else {
        set(2, LastAddress);
    }
    set(1, address(2));
    set(0, address(1));
    return capacities;
}

std::optional<TMemDirectory> ParseMemoryDirectory(std::span<const uint8_t> Reply, int32_t Model) {
    int32_t count = 4;
    std::string collected;
    // Only the first MaxReplyBytes bytes are read.
    for (uint8_t b : Reply.first(std::min<std::size_t>(Reply.size(), TMemDirectory::MaxReplyBytes))) {
        if (b == FourEntries)
            count = 4;
        else if (b == ThreeEntries)
            count = 3;
        else if (b != ',' && b != '.')
            collected.push_back(char(b));
    }
    // Any surplus or missing byte rejects the whole reply.
    if (collected.size() != std::size_t(count * TMemDirectory::EntrySize))
        return std::nullopt;
    TMemDirectory directory;
    for (int32_t i = 0; i < count; ++i) {
        directory.Entries.push_back(
            collected.substr(std::size_t(i * TMemDirectory::EntrySize), TMemDirectory::EntrySize));
        directory.StartAddresses.push_back(PlaceStartAddress(directory.Entries.back()));
    }
    directory.Capacities = PlaceCapacities(directory.StartAddresses, Model);
    return directory;
}

std::vector<std::string> MemoryGridHeaders() {
    return {"Nr", show::LLStr(356), "Cues", show::LLStr(357), "Clk", "TCT", "Max."};
}

TMemRow MemoryRow(const TMemDirectory& Directory, int32_t Index) {
    if (Index < 0 || Index >= Directory.Count())
        return {};
    std::string entry = Directory.Entries[std::size_t(Index)];
    // The tolerance's decimal point travels as "R" (a "." would read as a tick).
    if (entry.size() >= 50 && entry[49] == 'R')
        entry[49] = '.';
    char max[16];
    // "%4d" right-aligns the capacity in four columns, for example "  42".
    std::snprintf(max, sizeof max, "%4d", Directory.Capacities[std::size_t(Index)]);
    // The 1-based positions give Nr 1, Name 5..12, Cues 15..18, Date 25..33, Clk 40..43 and Tct
    // 49..52.
    return {positions(entry, 1, 1),   positions(entry, 5, 12),  positions(entry, 15, 18),
            positions(entry, 25, 33), positions(entry, 40, 43), positions(entry, 49, 52), max};
}

} // namespace control
