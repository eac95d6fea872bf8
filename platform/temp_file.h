#pragma once
// Temporary files, created exclusively in a private folder of this user so
// that no other user can plant or read them, and never over an existing file.

#include <filesystem>
#include <string_view>

namespace platform {

/// The private temporary folder (mode 0700): $KALEON_HOME/tmp, else
/// $TMPDIR (or /tmp)/kaleon-<uid>. Created on demand.
std::filesystem::path privateTempDir();

/// A private folder (mode 0700) below the user's cache folder (cacheDir()),
/// created on demand. Throws std::runtime_error when it cannot be created
/// or is not private (another owner, others may enter it, a link).
std::filesystem::path privateCacheDir(std::string_view name);

/// The private folder (mode 0700) for this user's running programs (locks
/// and local sockets): $KALEON_HOME/run, else $XDG_RUNTIME_DIR/kaleon, else
/// run/ inside privateTempDir(). Created on demand; throws std::runtime_error
/// when it cannot be created or is not private.
std::filesystem::path privateRuntimeDir();

/// Creates a new empty file named prefix + unique part + suffix in
/// privateTempDir() and returns its path. Throws std::runtime_error.
std::filesystem::path createTempFile(std::string_view prefix, std::string_view suffix);

/// Creates `path` only when no file of that name exists; false otherwise.
bool createFileExclusively(const std::filesystem::path& path);

} // namespace platform
