#include "platform/temp_file.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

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

fs::path privateRuntimeDir() {
    if (const char* home = std::getenv("KALEON_HOME"); home && *home)
        return ensurePrivateFolder(fs::path(home) / "run");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return ensurePrivateFolder(fs::path(runtime) / "kaleon");
    return ensurePrivateFolder(privateTempDir() / "run");
}

bool createFileExclusively(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

fs::path createTempFile(std::string_view prefix, std::string_view suffix) {
    const fs::path dir = privateTempDir();
    std::random_device random;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(random()));
        fs::path candidate = dir / (std::string(prefix) + unique + std::string(suffix));
        if (createFileExclusively(candidate))
            return candidate;
        if (errno != EEXIST)
            break;
    }
    throw std::runtime_error("Cannot create a temporary file in " + dir.string());
}

} // namespace platform
