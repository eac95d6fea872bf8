#pragma once
// The program's command-line arguments (without the program's own name), for
// code far from main that asks for a switch. Read from the process itself
// unless the program or a test set them.

#include <string>
#include <vector>

namespace platform {

/// The arguments after the program name. Any thread.
std::vector<std::string> programArguments();
/// Puts Arguments in place of what the process was started with (tests).
void setProgramArguments(std::vector<std::string> Arguments);
/// Back to the process's own arguments.
void clearProgramArguments();

} // namespace platform
