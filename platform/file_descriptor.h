#pragma once
// A file descriptor owned by one scope: closed when the scope ends, so no
// early return or exception leaves one open. And the folder sync that every
// writer putting a file in place by rename ends with.

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

struct TFileDescriptor {
    int fd = -1;
    TFileDescriptor() = default;
    explicit TFileDescriptor(int Fd) : fd(Fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Forces a folder's names (a file renamed into it) to the disk; a folder
/// that cannot be opened is left to the system's own writing.
inline void SyncFolder(const std::filesystem::path& Folder) {
    const TFileDescriptor dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

} // namespace platform
