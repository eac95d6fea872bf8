#pragma once
// Temporary files, created exclusively in a private folder of this user so
// that no other user can plant or read them, and never over an existing file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

/// Creates a new empty file (mode 0600) in Target's folder, named "." +
/// Target's file name + "-" + a unique part + Suffix, never over an existing
/// file or through a link, and returns its path; an empty path with errno
/// set when none could be made. For contents that take Target's place by a
/// rename once they are whole.
std::filesystem::path createFileBeside(const std::filesystem::path& Target, std::string_view Suffix);

/// Creates `path` only when no file of that name exists; false otherwise.
bool createFileExclusively(const std::filesystem::path& path);

/// The suffix of part files: contents that createFileBeside made for a file
/// and that take its place once whole.
inline constexpr std::string_view PartFileSuffix = ".part";

/// The file a part file stands in for: the name "x.wav" of
/// ".x.wav-0123abcd.part"; nothing for any other name.
std::optional<std::string> PartFileTarget(std::string_view FileName);

/// A running copy's claim on a folder where it keeps part files, from
/// before it makes them until they are renamed or removed: no copy removes
/// part files of a held folder as leftovers. Several copies may hold one
/// folder. The claim is an advisory lock on the folder, which the system
/// lets go when the process ends in any way, a kill included. A folder that
/// cannot be locked (a file system without locks) is held by nobody.
class TPartFolderHold {
public:
    explicit TPartFolderHold(const std::filesystem::path& Folder);
    ~TPartFolderHold();
    TPartFolderHold(const TPartFolderHold&) = delete;
    TPartFolderHold& operator=(const TPartFolderHold&) = delete;

private:
    int m_fd = -1;
};

/// Removes from Folder the part files (regular files, not links) whose
/// target Wanted picks, when no running copy holds the folder: a copy that
/// was killed left them. Returns how many went; 0 when the folder is held,
/// cannot be locked or read.
int RemoveLeftoverPartFiles(const std::filesystem::path& Folder,
                            const std::function<bool(std::string_view Target)>& Wanted);

} // namespace platform
