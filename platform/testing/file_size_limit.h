#pragma once
// A full volume for tests without root: the process may not make a file
// larger than a limit (RLIMIT_FSIZE), so a write past it fails with EFBIG
// as a write to a full volume fails with ENOSPC. SIGXFSZ, which the limit
// would send, is ignored while the scope lasts. The limit is the process's:
// threads that write files meanwhile meet it too.

#include <csignal>
#include <sys/resource.h>

namespace platform::testsupport {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{Bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace platform::testsupport
