/*
 * Replaces a file's contents in stages. The constructor checks the target, clears that file's
 * leftover part files, holds its folder and creates an empty part file. A writer then fills
 * Part(), or makes the file itself after PartForWriter(). Commit syncs the part file and renames
 * it over the target; Discard or the destructor removes it otherwise. The pending flag is set only
 * once a part file exists and is cleared by a commit or a discard, and it decides whether anything
 * is left to remove. Failures become ReplaceError with the text from WriteFailureText and the
 * error number.
 */
#include "platform/file_replacement.h"

#include "platform/error_text.h"
#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& File, int Error) {
    throw ReplaceError(WriteFailureText(File, Error), Error);
}

} // namespace

bool IsNoRoomError(int Error) {
    return Error == ENOSPC || Error == EDQUOT || Error == EFBIG;
}

std::string WriteErrorCause(int Error) {
    const std::string system = systemErrorText(Error);
    // EFBIG is tested before IsNoRoomError, which also accepts it, so a file that is too large
    // gets its own wording.
    if (Error == EFBIG)
        return "the volume is full or takes no file this large (" + system + ")";
    if (IsNoRoomError(Error))
        return "the volume is full (" + system + ")";
    return system;
}

std::string WriteFailureText(const fs::path& File, int Error) {
    return "Cannot write " + File.string() + ": " + WriteErrorCause(Error);
}

mode_t NewFileMode() {
    // The umask cannot be read without setting it, which would race with
    // other threads creating files; the kernel shows it here.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // The Umask field is octal after its six-character label, and a line that does not
                // parse keeps 022. Umask 027 gives 0666 & ~027 = 0640; the default 022 gives 0644.
                mask = mode_t(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
            }
            break;
        }
    return 0666 & ~mask;
}

TFileReplacement::TFileReplacement(const fs::path& Target) {
    std::error_code ec;
    m_target = fs::absolute(Target, ec);
    if (ec)
        fail(Target, ec.value());
    // A link is written through: the file it names is what the user means.
    if (fs::is_symlink(m_target, ec))
        m_target = fs::weakly_canonical(m_target, ec);
    m_target = m_target.lexically_normal();
    const fs::path folder = m_target.parent_path();

    struct stat old {};
    // Only a missing file (ENOENT) may be created; any other stat failure, such as EACCES on the
    // folder, stops here.
    m_exists = ::stat(m_target.c_str(), &old) == 0;
    if (!m_exists && errno != ENOENT)
        fail(m_target, errno);
    if (m_exists && !S_ISREG(old.st_mode))
        throw ReplaceError("Cannot write " + m_target.string() + ": it is no file", 0);
    // No write bit at all counts too, for a user (root) whom the
    // permissions do not stop.
    if (m_exists && (::access(m_target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        throw ReplaceError("Cannot write " + m_target.string() + ": the file is read-only", EACCES);
    // An existing file's setuid, setgid and sticky bits are kept along with its permissions. Owner
    // and group are used only when the file existed.
    m_mode = m_exists ? old.st_mode & 07777 : NewFileMode();
    m_owner = old.st_uid;
    m_group = old.st_gid;

    const std::string name = m_target.filename().string();
    RemoveLeftoverPartFiles(folder, [&name](std::string_view Of) { return Of == name; });
    m_hold = std::make_unique<TPartFolderHold>(folder);
    m_part = createFileBeside(m_target, PartFileSuffix);
    if (m_part.empty())
        fail(m_target, errno);
    // This is set only after the part file exists, so Discard and the destructor never remove a
    // file this object did not make.
    m_pending = true;
}

TFileReplacement::~TFileReplacement() {
    Discard();
}

const fs::path& TFileReplacement::PartForWriter() {
    ::unlink(m_part.c_str());
    return m_part;
}

void TFileReplacement::Discard() {
    if (!m_pending)
        return;
    // The flag is cleared before the unlink, so a second Discard, or the destructor after one,
    // does nothing.
    m_pending = false;
    ::unlink(m_part.c_str());
}

void TFileReplacement::Commit() {
    if (!m_pending)
        return;
    const auto failed = [this](int Error) {
        Discard();
        fail(m_target, Error);
    };
    {
        // O_NOFOLLOW refuses a symbolic link found at the part file's name. The descriptor closes
        // at the end of this block, before the rename.
        const TFileDescriptor part(::open(m_part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (part.fd < 0)
            failed(errno);
        // fchmod sets the mode exactly, without the umask that applied when the part file was
        // created.
        if (::fchmod(part.fd, m_mode) != 0)
            failed(errno);
        if (m_exists)
            (void)!::fchown(part.fd, m_owner, m_group); // kept where this user may
        // Syncing before the rename means the target's name never points at contents that are not
        // yet on disk.
        if (::fsync(part.fd) != 0)
            failed(errno);
    }
    if (::rename(m_part.c_str(), m_target.c_str()) != 0)
        failed(errno);
    // The part file's name is gone after the rename, so the destructor must not unlink it.
    // SyncFolder then makes the rename itself durable.
    m_pending = false;
    SyncFolder(m_target.parent_path());
}

void ReplaceFileContents(const fs::path& Target, std::string_view Contents) {
    TFileReplacement replacement(Target);
    {
        const TFileDescriptor fd(::open(replacement.Part().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
        if (fd.fd < 0)
            fail(replacement.Target(), errno);
        const char* data = Contents.data();
        std::size_t left = Contents.size();
        while (left > 0) {
            const ssize_t written = ::write(fd.fd, data, left);
            // An interrupted write is retried. A short write advances the position: of 10 bytes, a
            // write of 4 leaves 6 to send from data + 4.
            if (written < 0 && errno == EINTR)
                continue;
            // A write of zero bytes makes no progress and is reported as a full volume (ENOSPC).
            // On any throw, the replacement's destructor removes the part file.
            if (written <= 0)
                fail(replacement.Target(), written < 0 ? errno : ENOSPC);
            data += written;
            left -= std::size_t(written);
        }
    }
    replacement.Commit();
}

void ReplaceWithCopy(const fs::path& Source, const fs::path& Target) {
    TFileReplacement replacement(Target);
    // overwrite_existing is needed because the constructor has already created the empty part file
    // under this name.
    fs::copy_file(Source, replacement.Part(), fs::copy_options::overwrite_existing);
    fs::last_write_time(replacement.Part(), fs::last_write_time(Source));
    replacement.Commit();
}

} // namespace platform
