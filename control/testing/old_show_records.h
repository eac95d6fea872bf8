#pragma once
// The tests' own writer and reader of old show files, from the record table
// rather than the import's code: files built from a few records, and what a
// file says a projector shows while no fade runs, the yardstick for shows
// exported and imported again.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace control::testing {

/// One event record as the tests write it (times in 50 ms ticks).
struct TOldShowRec {
    uint8_t Kind = 0;
    int32_t Time = 0;
    uint16_t Mask = 0;
    uint8_t Param = 0;
    uint8_t Value = 0;
};

/// A whole file: the magic record, seven empty ones, then the events.
std::vector<uint8_t> OldShowFileOf(std::span<const TOldShowRec> Records);

/// The file Name in the test's user data folder, the folder made.
std::filesystem::path TestShowFile(std::string_view Name);
/// Writes Bytes as the whole file File and returns File.
std::filesystem::path WriteFileBytes(const std::filesystem::path& File,
                                     std::span<const uint8_t> Bytes);
/// A whole file's bytes (none for a file that cannot be read).
std::vector<uint8_t> FileBytes(const std::filesystem::path& File);

/// From one of the projector's events to its next one (ms): the level its
/// lamp and fade events leave once their fades have run (0 behind a closed
/// snap shutter), on the slot of its last position event. Spans in which a
/// fade still runs are left out.
struct TSteadyLevel {
    int64_t From = 0;
    int64_t To = 0;
    int32_t Level = 0;
    int32_t Slot = 0;
};

/// The steady spans of projector 0..15 in a whole file.
std::vector<TSteadyLevel> SteadyLevels(std::span<const uint8_t> FileBytes, int32_t Projector);

/// The relays the file's relay events leave switched on, from each event
/// time with relay events to the next (ms).
struct TRelaySpan {
    int64_t From = 0;
    int64_t To = 0;
    uint16_t Relays = 0;
};
std::vector<TRelaySpan> RelaySpans(std::span<const uint8_t> FileBytes);

} // namespace control::testing
