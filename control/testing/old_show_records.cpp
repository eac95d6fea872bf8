/*
 * Builds old show files from a list of records and reads them back with its own small parser. A
 * file is a 256-byte head followed by 32-byte event records, each holding a kind, a little-endian
 * time in 50 ms ticks, a 16-bit mask, a parameter and a value. SteadyLevels and RelaySpans both
 * walk the events in file order through forEachRecord, fold them into running state and close a
 * span at each event that concerns them.
 */
#include "control/testing/old_show_records.h"

#include "platform/paths.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace control::testing {

namespace {

// The head holds the magic string at its start and zeros after it, up to the first event record.
constexpr std::size_t FirstEvent = 256;
constexpr std::size_t RecordSize = 32;

struct TReadRecord {
    uint8_t Kind;
    int64_t Ms;
    uint16_t Mask;
    uint8_t Param;
    uint8_t Value;
};

// Calls Function for each whole record from FirstEvent on; a trailing partial record is skipped.
// The time bytes are read as a signed little-endian number and turned into ms, so 20 ticks give
// 1000 ms.
template <class F> void forEachRecord(std::span<const uint8_t> Bytes, F&& Function) {
    for (std::size_t at = FirstEvent; at + RecordSize <= Bytes.size(); at += RecordSize) {
        const uint8_t* r = &Bytes[at];
        const auto ticks = int32_t(r[1] | r[2] << 8 | r[3] << 16 | uint32_t(r[4]) << 24);
        Function(TReadRecord{r[0], int64_t{ticks} * 50, uint16_t(r[5] | r[6] << 8), r[7], r[8]});
    }
}

} // namespace

std::vector<uint8_t> OldShowFileOf(std::span<const TOldShowRec> Records) {
    std::vector<uint8_t> bytes(FirstEvent, 0);
    constexpr std::string_view Magic = "KALEON Data!\r\r\n\x1a";
    std::copy(Magic.begin(), Magic.end(), bytes.begin());
    for (const TOldShowRec& r : Records) {
        uint8_t b[RecordSize] = {};
        b[0] = r.Kind;
        for (int i = 0; i < 4; ++i)
            b[1 + i] = uint8_t(uint32_t(r.Time) >> (8 * i));
        b[5] = uint8_t(r.Mask);
        b[6] = uint8_t(r.Mask >> 8);
        b[7] = r.Param;
        b[8] = r.Value;
        // Bytes 10 to 29 are filled with spaces, while bytes 9, 30 and 31 stay zero.
        std::fill(b + 10, b + 30, uint8_t(' '));
        bytes.insert(bytes.end(), b, b + RecordSize);
    }
    return bytes;
}

std::filesystem::path TestShowFile(std::string_view Name) {
    const std::filesystem::path folder = platform::userDataDir();
    std::filesystem::create_directories(folder);
    return folder / Name;
}

std::filesystem::path WriteFileBytes(const std::filesystem::path& File,
                                     std::span<const uint8_t> Bytes) {
    // A file that cannot be opened is silently not written, and File is returned either way.
    std::ofstream(File, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return File;
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the level the last lamp or fade event aims at, the time its fade ends (steadyFrom), the
// snap flag and the position. Each event of the projector closes the span from the later of
// steadyFrom and the previous event up to itself, so state after the last event gives no span.
std::vector<TSteadyLevel> SteadyLevels(std::span<const uint8_t> FileBytes, int32_t Projector) {
    std::vector<TSteadyLevel> spans;
    int32_t target = 0;
    int64_t steadyFrom = 0;
    bool snap = false;
    int32_t position = 0;
    int64_t last = -1;
    forEachRecord(FileBytes, [&](const TReadRecord& r) {
        if ((r.Mask & (1u << Projector)) == 0)
            return;
        if (r.Kind != 1 && r.Kind != 3 && r.Kind != 6 && r.Kind != 7)
            return; // lamp, fade, snap and position events only
        // Spans of a few ms give no time clearly inside them.
        if (last >= 0 && std::max(steadyFrom, last) < r.Ms - 2)
            spans.push_back({std::max(steadyFrom, last), r.Ms, snap ? 0 : target, position});
        last = r.Ms;
        // Param 200 gives a 200 ms fade, and any other Param gives that many half seconds, so
        // Param 3 gives 1500 ms.
        const int64_t fade = r.Param == 200 ? 200 : r.Param * 500;
        if (r.Kind == 1) {
            target = target != 0 ? 0 : 1000;
            steadyFrom = r.Ms + fade;
        } else if (r.Kind == 3) {
            // Value 7 gives 700, and Value 12 is capped at 1000.
            target = std::min(r.Value * 100, 1000);
            steadyFrom = r.Ms + fade;
        } else if (r.Kind == 6) {
            snap = !snap;
        } else {
            position = r.Param;
        }
    });
    return spans;
}

// Events at one time are folded into one span by XOR on the relays before it. For example, masks
// 0x1 and 0x3 at 1000 ms, starting from none, give 0x2. The next event time sets To, so the last
// span keeps To equal to From.
std::vector<TRelaySpan> RelaySpans(std::span<const uint8_t> FileBytes) {
    std::vector<TRelaySpan> spans;
    uint16_t relays = 0;
    forEachRecord(FileBytes, [&](const TReadRecord& r) {
        if (r.Kind != 8)
            return;
        if (!spans.empty() && spans.back().From == r.Ms) {
            spans.back().Relays ^= r.Mask;
        } else {
            if (!spans.empty())
                spans.back().To = r.Ms;
            spans.push_back({r.Ms, r.Ms, uint16_t(relays ^ r.Mask)});
        }
        relays = spans.back().Relays;
    });
    return spans;
}

} // namespace control::testing
