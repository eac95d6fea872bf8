#pragma once
// The system's texts for error numbers, as the programs show them to users.

#include <string>

namespace platform {

/// The system's message for an error number (errno), at most 256
/// characters, without trailing blanks, control characters or full stops.
/// An unknown number still gets a text. Any thread.
std::string systemErrorText(int code);

} // namespace platform
