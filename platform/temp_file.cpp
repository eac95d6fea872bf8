/*
 * Creates files and folders only this user can reach: folders are made with mode 0700 and refused
 * unless they are this user's directories closed to others, and files are created with O_EXCL
 * under random hex names. Part files carry their target's name so PartFileTarget can read it back.
 * A shared flock held by TPartFolderHold marks a folder in use; RemoveLeftoverPartFiles deletes
 * part files only when it gets the exclusive lock without waiting.
 */
#include "platform/temp_file.h"

#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Parent errors are ignored; an existing folder is accepted, and lstat makes a symbolic link in
// its place fail the directory check.
fs::path ensurePrivateFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    // A folder that someone else owns, or that others may write, is not private.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        throw std::runtime_error("Folder " + dir.string() + " is not private");
    return dir;
}

} // namespace

fs::path privateTempDir() {
    fs::path dir;
    // An empty KALEON_HOME or TMPDIR counts as unset; e.g. uid 1000 with neither gives
    // /tmp/kaleon-1000.
    if (const char* home = std::getenv("KALEON_HOME"); home && *home) {
        dir = fs::path(home) / "tmp";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kaleon-" + std::to_string(::getuid()));
    }
    return ensurePrivateFolder(dir);
}

fs::path privateCacheDir(std::string_view name) {
    return ensurePrivateFolder(cacheDir() / fs::path(name));
}

// The last fallback nests inside privateTempDir, which is checked as private before run is.
fs::path privateRuntimeDir() {
    if (const char* home = std::getenv("KALEON_HOME"); home && *home)
        return ensurePrivateFolder(fs::path(home) / "run");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return ensurePrivateFolder(fs::path(runtime) / "kaleon");
    return ensurePrivateFolder(privateTempDir() / "run");
}

bool createFileExclusively(const fs::path& path) {
    // O_EXCL fails with EEXIST when the name exists, a dangling link included; open's errno is
    // left for the caller.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

// A new file Dir / (Prefix + unique + Suffix), created exclusively; empty
// with errno set when none could be made.
fs::path createUnique(const fs::path& Dir, std::string_view Prefix, std::string_view Suffix) {
    std::random_device random;
    // Any failure other than a name clash ends the search with that errno; 1000 clashes end it
    // with EEXIST.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char unique[16];
        // Always exactly 8 lowercase hex digits, the form PartFileTarget checks.
        std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(random()));
        fs::path candidate = Dir / (std::string(Prefix) + unique + std::string(Suffix));
        if (createFileExclusively(candidate))
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

fs::path createTempFile(std::string_view prefix, std::string_view suffix) {
    const fs::path dir = privateTempDir();
    fs::path made = createUnique(dir, prefix, suffix);
    if (made.empty())
        throw std::runtime_error("Cannot create a temporary file in " + dir.string());
    return made;
}

fs::path createFileBeside(const fs::path& Target, std::string_view Suffix) {
    // A target without a folder uses the current one: "song.wav" with ".part" makes
    // "./.song.wav-1a2b3c4d.part".
    const fs::path folder = Target.parent_path().empty() ? fs::path(".") : Target.parent_path();
    return createUnique(folder, "." + Target.filename().string() + "-", Suffix);
}

std::optional<std::string> PartFileTarget(std::string_view FileName) {
    // "." + target + "-" + 8 hexadecimal digits (createUnique's) + ".part".
    constexpr std::size_t Unique = 8;
    // Trace ".x.wav-0123abcd.part": ".part" is cut, "0123abcd" checked as hex, the dash before it
    // checked, and "x.wav" between the dot and dash returned. The size check demands at least one
    // target character, so ".-0123abcd.part" (15 characters) is refused; uppercase hex is too.
    if (FileName.size() < 1 + 1 + 1 + Unique + PartFileSuffix.size() || FileName.front() != '.' ||
        !FileName.ends_with(PartFileSuffix))
        return std::nullopt;
    const std::string_view rest = FileName.substr(0, FileName.size() - PartFileSuffix.size());
    const std::string_view hex = rest.substr(rest.size() - Unique);
    if (rest[rest.size() - Unique - 1] != '-' || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return std::nullopt;
    return std::string(rest.substr(1, rest.size() - Unique - 2));
}

namespace {

int openFolder(const fs::path& Folder) {
    return ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// A folder that cannot be opened leaves m_fd at -1; the lock is retried after signals, and any
// other failure leaves the hold unlocked.
TPartFolderHold::TPartFolderHold(const fs::path& Folder) : m_fd(openFolder(Folder)) {
    // A shared lock: held by every copy with part files there; a removal of
    // leftovers (the exclusive lock) takes only a moment, so waiting is short.
    if (m_fd >= 0) {
        int result;
        do {
            result = ::flock(m_fd, LOCK_SH);
        } while (result != 0 && errno == EINTR);
    }
}

// Closing the descriptor lets go of this hold's lock.
TPartFolderHold::~TPartFolderHold() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int RemoveLeftoverPartFiles(const fs::path& Folder,
                            const std::function<bool(std::string_view Target)>& Wanted) {
    const int fd = openFolder(Folder);
    if (fd < 0)
        return 0;
    int removed = 0;
    // Only with the folder to ourselves: a copy that holds it may be writing
    // its part files this moment.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ec;
        // An iteration error ends the scan; files already removed stay counted.
        for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::optional<std::string> target = PartFileTarget(name);
            std::error_code statError;
            // Name, then Wanted, then type: is_regular_file follows links, so is_symlink catches a
            // link to a regular file; a stat error just skips the entry.
            if (!target || !Wanted(*target) || !it->is_regular_file(statError) ||
                it->is_symlink(statError))
                continue;
            // Removed through the locked descriptor, so the name goes from the folder that was
            // locked.
            if (::unlinkat(fd, name.c_str(), 0) == 0)
                ++removed;
        }
    }
    ::close(fd);
    return removed;
}

} // namespace platform
