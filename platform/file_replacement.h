#pragma once
// Writing a file in place of one that may exist, so that the file is always
// either the old one or the whole new one: the contents go to a part file
// beside it (".name-<8 hex>.part", platform/temp_file.h), its folder held
// for as long as the part file exists, and only a whole part file takes the
// file's name, by one rename after it was synced. A cancel, a failure, a
// full volume or a kill leave the old file as it was; a kill leaves at most
// the part file, which the next replacement of that file (or whoever clears
// the folder's leftovers) removes.
//
// The new file gets the permissions of the file it replaces (and its owner
// where this user may set it); a file that did not exist gets what every
// program's new files get: read and write for all, less the user's umask.
// A read-only file is refused before anything is written: a rename would go
// past the permission that keeps it.
//
// Failures name the file and their cause; a full volume, a used-up quota and
// a file larger than the volume or the system takes are said as a full
// volume, with the system's own words after it.
//
// Threads: one object is used by one thread at a time.

#include "platform/temp_file.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

/// Writing a file failed. The text names the file and the cause.
class ReplaceError : public std::runtime_error {
public:
    ReplaceError(const std::string& Text, int Error) : std::runtime_error(Text), m_error(Error) {}
    /// The system's error number (0 when the cause is no system error).
    int Error() const { return m_error; }

private:
    int m_error;
};

/// Whether an error number means there is no room for the file: a full
/// volume, a used-up quota or a file past the largest size allowed.
bool IsNoRoomError(int Error);

/// The cause of a failed write in the user's words: "the volume is full (No
/// space left on device)" for no room, else the system's text.
std::string WriteErrorCause(int Error);

/// "Cannot write <file>: <cause>".
std::string WriteFailureText(const std::filesystem::path& File, int Error);

/// The mode of a file this program creates: 0666 less the user's umask.
mode_t NewFileMode();

class TFileReplacement {
public:
    /// Prepares writing Target (made absolute; a symbolic link is followed to
    /// the file it names): leftover part files of Target that no running
    /// copy holds go, Target's folder is held, and a new empty part file is
    /// made beside it. Raises ReplaceError naming Target when Target is no
    /// regular file, is read-only, or no part file can be made there.
    explicit TFileReplacement(const std::filesystem::path& Target);
    /// Discards a part file that was not committed.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    /// The file to replace, absolute.
    const std::filesystem::path& Target() const { return m_target; }
    /// Where the new contents go, beside Target.
    const std::filesystem::path& Part() const { return m_part; }
    /// For a writer that makes its file itself (a wave writer, which would
    /// read a file it found there): the empty part file goes and its name is
    /// returned. The name stays this replacement's while its folder is held;
    /// a Commit needs the writer to have made the file.
    const std::filesystem::path& PartForWriter();
    /// The part file exists and has not taken Target's place.
    bool Pending() const { return m_pending; }
    /// Target existed when the part file was made: a commit replaces it.
    bool Replaces() const { return m_exists; }

    /// The part file takes Target's place: synced, given Target's
    /// permissions (or a new file's), renamed over Target; the folder is
    /// synced. Raises ReplaceError naming Target (the part file is then
    /// removed and Target left as it was). Nothing when not pending.
    void Commit();
    /// Removes the part file; Target stays as it was. Nothing when not pending.
    void Discard();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_part;
    std::unique_ptr<TPartFolderHold> m_hold;
    bool m_exists = false; ///< Target existed when the part file was made
    mode_t m_mode = 0;     ///< the mode the new file gets
    uid_t m_owner = 0;
    gid_t m_group = 0;
    bool m_pending = false;
};

/// Writes Contents to Target through a TFileReplacement: Target is the old
/// file or the whole new one. Raises ReplaceError naming Target.
void ReplaceFileContents(const std::filesystem::path& Target, std::string_view Contents);

/// Copies Source to Target through a TFileReplacement: Target is the old
/// file or the whole copy. The copy keeps Source's modification time, so
/// what was made for Source (an overview, an export's check) holds for it.
/// Raises ReplaceError naming Target, or the copy's filesystem_error.
void ReplaceWithCopy(const std::filesystem::path& Source, const std::filesystem::path& Target);

} // namespace platform
