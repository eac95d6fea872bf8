#pragma once
// Starts a peer program (sox, ffprobe, mpg123, lame, the tools we build) for
// the tests and benchmarks: by argument vector, never through a shell, so
// paths with blanks or quotes reach the program as they are.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {

struct ProgramResult {
    int exitCode = -1; ///< -1 when the program could not start or did not exit normally
    std::string out;   ///< everything it wrote to standard output
};

/// Runs Args[0] (looked up in PATH) with Args as its arguments, collects its
/// standard output, discards its standard error and waits for it to end.
ProgramResult runProgram(const std::vector<std::string>& Args);

/// The same, with what it writes to standard error collected into `out`
/// too (for peers that report on standard error, as sox's "stat" effect).
ProgramResult runProgramWithErrors(const std::vector<std::string>& Args);

/// The same with standard output written into the file Out (created or
/// emptied). Returns the exit code, -1 as above.
int runProgramTo(const std::vector<std::string>& Args, const std::filesystem::path& Out);

} // namespace platform::testsupport
