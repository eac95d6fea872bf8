// Starts a peer program by argument vector (never through a shell) and
// collects its standard output; shared by the tests and the benchmark.
#pragma once

#include <string>
#include <vector>

namespace mpegtest {

struct ToolResult {
    int exitCode = -1; // -1 when the program could not be started or did not exit
    std::string out;
};

/// Runs args[0] (looked up in PATH) with its standard error discarded.
ToolResult runTool(const std::vector<std::string>& args);

} // namespace mpegtest
