#pragma once
// Temporary files, created exclusively in a private folder of this user so
// that no other user can plant or read them, and never over an existing file.

#include <filesystem>
#include <string_view>

namespace platform {

/// The private temporary folder (mode 0700): $KALEON_HOME/tmp, else
/// $TMPDIR (or /tmp)/kaleon-<uid>. Created on demand.
std::filesystem::path privateTempDir();

/// Creates a new empty file named prefix + unique part + suffix in
/// privateTempDir() and returns its path. Throws std::runtime_error.
std::filesystem::path createTempFile(std::string_view prefix, std::string_view suffix);

/// Creates `path` only when no file of that name exists; false otherwise.
bool createFileExclusively(const std::filesystem::path& path);

} // namespace platform
