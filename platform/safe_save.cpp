#include "platform/safe_save.h"

#include "platform/error_text.h"
#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view TempSuffix = ".save-tmp";

std::function<void(SaveStep)>& stepHook() {
    static std::function<void(SaveStep)> hook;
    return hook;
}

void reach(SaveStep Step) {
    if (stepHook())
        stepHook()(Step);
}

[[noreturn]] void fail(const fs::path& Target, int Error) {
    throw SaveError("Cannot save " + Target.string() + ": " + systemErrorText(Error));
}

/// "." + the target's name + "." + 8 random hex digits + ".save-tmp", in
/// the target's folder: hidden, and recognisable as this target's.
fs::path temporaryName(const fs::path& Target) {
    static std::mt19937 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string unique(8, '0');
    for (char& c : unique)
        c = digits[random() % 16];
    return Target.parent_path() /
           ("." + Target.filename().string() + "." + unique + std::string(TempSuffix));
}

/// Temporary files of an earlier save of the same target that was killed
/// between naming a file and renaming it.
void removeStaleTemporaries(const fs::path& Target) {
    std::error_code ec;
    for (fs::directory_iterator it(Target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        if (isSaveTemporaryName(Target, name) && it->is_regular_file(statError))
            fs::remove(it->path(), statError);
    }
}

/// Writes Size bytes; false with errno set on a failed write.
bool writeRange(int Fd, const char* Data, std::size_t Size) {
    while (Size > 0) {
        const ssize_t written = ::write(Fd, Data, Size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        Data += written;
        Size -= std::size_t(written);
    }
    return true;
}

/// Writes everything, announcing SaveStep::Writing halfway when asked.
bool writeAll(int Fd, std::string_view Contents, bool Announce) {
    const std::size_t half = Contents.size() / 2;
    if (!writeRange(Fd, Contents.data(), half))
        return false;
    if (Announce)
        reach(SaveStep::Writing);
    return writeRange(Fd, Contents.data() + half, Contents.size() - half);
}

/// A named temporary file created exclusively, its descriptor in Fd; an
/// empty path with errno set when none could be created.
fs::path createNamed(const fs::path& Target, TFileDescriptor& Fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = temporaryName(Target);
        Fd.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (Fd.fd >= 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

/// Gives the open temporary file a name of its own (a link to it).
bool linkUnnamed(int Fd, const fs::path& Name) {
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

/// A named copy of Contents beside the target, written and synced; an
/// empty path with errno set on a failure (nothing left behind).
fs::path writeNamedCopy(const fs::path& Target, std::string_view Contents, mode_t Mode,
                        bool KeepMode) {
    TFileDescriptor fd;
    fs::path name = createNamed(Target, fd);
    if (name.empty())
        return name;
    if ((KeepMode && ::fchmod(fd.fd, Mode) != 0) || !writeAll(fd.fd, Contents, false) ||
        ::fsync(fd.fd) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

/// Whether two paths name one file (hard links of it).
bool sameFile(const fs::path& A, const fs::path& B) {
    struct stat a {}, b {};
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

/// Links Existing under a fresh temporary name, then renames that over
/// Name: Name is replaced in one step. False with errno set.
bool linkOver(const fs::path& Target, const fs::path& Existing, const fs::path& Name) {
    // Name already is the file (a save stopped after the backup step): a
    // rename of one link of a file onto another does nothing and reports
    // success, and would leave the temporary link behind.
    if (sameFile(Existing, Name))
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary = temporaryName(Target);
        if (::link(Existing.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(temporary.c_str(), Name.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            errno = error;
            return false;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

/// The volume cannot make hard links.
bool noHardLinks(int Error) {
    return Error == EPERM || Error == EXDEV || Error == ENOSYS || Error == EOPNOTSUPP ||
           Error == EMLINK;
}

} // namespace

bool isSaveTemporaryName(const fs::path& Target, std::string_view FileName) {
    const std::string prefix = "." + Target.filename().string() + ".";
    return FileName.size() == prefix.size() + 8 + TempSuffix.size() &&
           FileName.starts_with(prefix) && FileName.ends_with(TempSuffix);
}

void setSaveStepHook(std::function<void(SaveStep)> Hook) {
    stepHook() = std::move(Hook);
}

void saveFileWithBackup(const fs::path& Name, const fs::path& Backup, std::string_view Contents) {
    fs::path target = fs::absolute(Name);
    std::error_code ec;
    if (fs::is_symlink(target, ec))
        target = fs::weakly_canonical(target, ec);
    const fs::path folder = target.parent_path();
    fs::path backup = Backup.empty() ? fs::path() : fs::absolute(Backup);
    removeStaleTemporaries(target);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(target, errno);
    if (exists && !S_ISREG(old.st_mode))
        throw SaveError("Cannot save " + target.string() + ": not a regular file");
    // A file made read-only is kept from changes: replacing it by a rename
    // would go past that (the folder's permission allows the rename), so
    // it is refused as writing into it would be. No write bit at all counts
    // too, for a user (root) whom the permissions do not stop.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        throw SaveError("Cannot save " + target.string() + ": the file is read-only");
    const mode_t mode = exists ? (old.st_mode & 07777) : 0;

    // The new contents, complete and synced before anything else changes.
    TFileDescriptor file;
    fs::path named;
    file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd < 0) {
        named = createNamed(target, file); // the file system has no unnamed files
        if (named.empty())
            fail(target, errno);
    }
    bool movedAway = false;
    const auto discard = [&](int Error) {
        if (!named.empty())
            ::unlink(named.c_str());
        if (movedAway)
            ::rename(backup.c_str(), target.c_str()); // the old file back under its name
        fail(target, Error);
    };
    if (exists && ::fchmod(file.fd, mode) != 0)
        discard(errno);
    if (exists)
        (void)!::fchown(file.fd, old.st_uid, old.st_gid); // kept where this user may
    if (!writeAll(file.fd, Contents, true) || ::fsync(file.fd) != 0)
        discard(errno);
    reach(SaveStep::Written);

    // The previous file becomes the backup.
    if (exists && !backup.empty() && !linkOver(target, target, backup)) {
        if (!noHardLinks(errno) || ::rename(target.c_str(), backup.c_str()) != 0)
            discard(errno);
        movedAway = true;
    }
    reach(SaveStep::BackedUp);

    // An unnamed file gets a name only now, just before it takes the target's.
    if (named.empty()) {
        const fs::path link = temporaryName(target);
        named = linkUnnamed(file.fd, link) ? link : writeNamedCopy(target, Contents, mode, exists);
        if (named.empty())
            discard(errno);
    }
    if (::rename(named.c_str(), target.c_str()) != 0)
        discard(errno);
    reach(SaveStep::Replaced);
    SyncFolder(folder);
}

} // namespace platform
