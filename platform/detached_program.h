#pragma once
// Starting another program that runs on by itself (the encoder tool after a
// CompactFlash export): by argument vector, never through a shell, from an
// absolute path (no PATH search), in a session of its own, with standard
// input from /dev/null and none of our other descriptors. Nothing waits for
// it; a process-wide reaper collects its exit status when it ends, so no
// zombie stays behind while we run (after our end the system collects it).

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DetachedStart {
    int64_t Id = 0; ///< the child's process id; 0 when it did not start
    int Error = 0;  ///< the system's error number (errno) when it did not start
};

/// Starts Arguments[0], an absolute path, with Arguments as its argument
/// vector (each element one argument, blanks and all). EINVAL for an empty
/// vector, a path that is not absolute or an argument holding a zero byte;
/// otherwise the error of the start itself (ENOENT, EACCES, ...). Any thread.
DetachedStart startDetachedProgram(const std::vector<std::string>& Arguments);

/// Waits up to TimeoutMs (negative: no limit) for the process Id to end;
/// true when it has ended. Works for any process, ours or not; the reaper
/// still collects our children. Any thread; for callers that must know the
/// program is done (tests), never for the show's own flow.
bool waitForProcessEnd(int64_t Id, int TimeoutMs);

} // namespace platform
