#pragma once
// How a controller followed a show, read from the commands it received:
// the runs of the live feed, each a whole state of one moment of the show
// and then the show's commands from that moment on, in order, each once,
// at its time. For end-to-end tests of the feed with the simulated
// controller.

#include "control/controller_events.h"
#include "control/testing/controller_simulator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace control::testing {

struct TFollowedRun {
    /// Where the run's state begins (its first position line), and one past
    /// the last command of the show that followed it.
    size_t StateAt = 0;
    size_t End = 0;
    /// Where the next run may begin: past what the link sent after this one
    /// (the state of a stop, of a locate).
    size_t Next = 0;
    /// The moments (ticks of 50 ms) whose state the run's state is.
    int32_t StateTickFrom = 0;
    int32_t StateTickTo = 0;
    /// A command's arrival (ms of the clock) less its time in the show:
    /// the median over the run. Arrival less this is the play position.
    int64_t OffsetMs = 0;
    /// The play position (ms) at which the link sent a state of its own
    /// after the run (the run was stopped), if it did.
    std::optional<int64_t> StoppedAtMs;
    /// How many of the show's commands after the state came, and how many
    /// the show has from the state's moment on.
    size_t Followed = 0;
    size_t Expected = 0;
    /// The time (ms in the show) of the first command that did not come
    /// though the run reached it; none when every one due came.
    std::optional<int32_t> FirstMissingMs;
    /// The time of the first command of the show after the state that did
    /// not follow in its place (the run stopped, or something else came
    /// there); none when the run followed the show to its last command.
    std::optional<int32_t> FirstNotFollowedMs;
    /// What is wrong with the run; empty when nothing is.
    std::string Wrong;
};

/// The first run from index From on; none when no state comes after it.
/// Commands are due by UntilMs (the show's end, where playback stops) or
/// by the stop; a command that came more than EarlyMs before its time
/// (beyond the feed's lead of 50 ms for each command of its moment) or
/// LateMs after it (unless it waited for the line), or a state of a moment
/// the show had left LateMs before it was sent (or that was 2 s ahead: the
/// sound starts a little after the start's state), is wrong.
std::optional<TFollowedRun> FollowedRun(const std::vector<SimulatedCommand>& Commands, size_t From,
                                        const TKlx3List& Show, int32_t UntilMs,
                                        int32_t EarlyMs = 100, int32_t LateMs = 500);

/// Every run in the commands, in order. A far end that reads late on a
/// busy machine stamps commands late: its tests allow more.
std::vector<TFollowedRun> FollowedRuns(const std::vector<SimulatedCommand>& Commands,
                                       const TKlx3List& Show, int32_t UntilMs, int32_t EarlyMs = 100,
                                       int32_t LateMs = 500);

/// The commands as the controller got them ("text@ms of arrival", in
/// order), for a failure's message.
std::string ListedCommands(const std::vector<SimulatedCommand>& Commands);

} // namespace control::testing
