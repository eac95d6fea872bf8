#pragma once
// Saving a file so that a crash, a kill or a full disk never breaks what was
// there. The new contents go to a temporary file in the target's own folder
// (unnamed where the file system allows, so a killed save leaves nothing;
// else created exclusively under a name the next save clears away) and are
// synced; the previous file becomes the backup, as a hard link so that the
// target never goes missing (by a rename where the volume has no links; a
// backup that already is that file stays as it is); the new file then
// takes the target's name by one rename and the folder is synced. Until
// that rename the target is the old file; after it, the new one. A failure
// removes the temporary file, leaves the target and the backup as they were
// and raises SaveError. The target's permission bits are kept. A target
// that is a symbolic link is saved through the link. A read-only target
// (one this user may not write, or one without any write permission) is
// refused before anything is written: it is never replaced behind the
// permission that keeps it.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace platform {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The points of a save, for tests that stop it there (a child process
/// killed at a chosen point).
enum class SaveStep {
    Writing,  ///< half of the contents written to the temporary file
    Written,  ///< the temporary file is complete and synced
    BackedUp, ///< the previous file is the backup; the target still the old file
    Replaced, ///< the new file has the target's name; the folder not yet synced
};

/// Writes Contents to Target as described above. When Target exists and
/// Backup is not empty, the file that was Target becomes Backup (in the same
/// folder), replacing an older backup. Raises SaveError with the reason
/// ("Cannot save <file>: <system's text>"); a target that exists but is no
/// regular file is refused. Main thread or any one thread per target.
void saveFileWithBackup(const std::filesystem::path& Target, const std::filesystem::path& Backup,
                        std::string_view Contents);

/// Calls Hook at every step of every save (an empty function: none). Tests only.
void setSaveStepHook(std::function<void(SaveStep)> Hook);

/// True for a name a save of Target gives its temporary files.
bool isSaveTemporaryName(const std::filesystem::path& Target, std::string_view FileName);

} // namespace platform
