#pragma once
// A file descriptor owned by one scope: closed when the scope ends, so no
// early return or exception leaves one open.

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

} // namespace platform
