#pragma once
// Single-byte texts in stored files are Windows-1252; the windows show UTF-8.
// Convert only at the user interface.

#include <string>
#include <string_view>

namespace platform {

std::string cp1252ToUtf8(std::string_view text);
/// Characters without a Windows-1252 form become '?'.
std::string utf8ToCp1252(std::string_view text);

} // namespace platform
