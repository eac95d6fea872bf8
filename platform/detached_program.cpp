#include "platform/detached_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// A descriptor that becomes readable when the process ends; -1 when there is
// none (the process is gone, or the kernel is too old). Through the system
// call itself: the C library's declaration is not usable from C++ in every
// version we build on.
int openProcess(pid_t Pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
}

// Waits for the ends of the children we started and collects them, each by
// its own id (never "any child", which would take children that other code
// waits for). One thread for the process, started with the first child and
// joined at the process's end without waiting for the children.
class DetachedReaper {
public:
    ~DetachedReaper() {
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable())
            m_thread.join();
        for (const Child& child : m_children)
            closeChild(child);
        for (const Child& child : m_added)
            closeChild(child);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    /// Hands over a started child to be collected when it ends. Any thread.
    void add(pid_t Pid) {
        Child child{Pid, openProcess(Pid)};
        std::lock_guard lock(m_lock);
        if (m_stopping) {
            closeChild(child);
            return;
        }
        m_added.push_back(child);
        if (m_wakeFd < 0)
            m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        else
            wake();
    }

private:
    struct Child {
        pid_t pid;
        int pidfd; // -1 where the kernel gives none: then polled
    };
    static constexpr int PollWithoutPidfdMs = 200;

    static void closeChild(const Child& C) {
        if (C.pidfd >= 0)
            ::close(C.pidfd);
    }

    void wake() {
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            bool withoutPidfd = false;
            {
                std::lock_guard lock(m_lock);
                if (m_stopping)
                    return;
                m_children.insert(m_children.end(), m_added.begin(), m_added.end());
                m_added.clear();
            }
            fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
            for (const Child& child : m_children) {
                fds.push_back(pollfd{child.pidfd, POLLIN, 0});
                withoutPidfd = withoutPidfd || child.pidfd < 0;
            }
            // Without a wake-up descriptor the stop is seen at the next turn.
            const bool polling = withoutPidfd || m_wakeFd < 0;
            if (::poll(fds.data(), fds.size(), polling ? PollWithoutPidfdMs : -1) < 0 &&
                errno != EINTR)
                return;
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
            }
            reapEnded();
        }
    }

    // Collects every child that has ended; the rest stay watched.
    void reapEnded() {
        std::size_t kept = 0;
        for (const Child& child : m_children) {
            pid_t done = 0;
            do {
                done = ::waitpid(child.pid, nullptr, WNOHANG);
            } while (done < 0 && errno == EINTR);
            if (done == 0) {
                m_children[kept++] = child;
                continue;
            }
            closeChild(child); // ended and collected, or not ours any more
        }
        m_children.resize(kept);
    }

    std::mutex m_lock;
    std::vector<Child> m_added;    // under m_lock
    bool m_stopping = false;       // under m_lock
    std::vector<Child> m_children; // the reaper thread's own
    int m_wakeFd = -1;             // made before the thread starts, closed after it ended
    std::thread m_thread;
};

DetachedReaper& reaper() {
    static DetachedReaper instance;
    return instance;
}

// Signals the show program may ignore or block; the new program starts with
// each at its default.
constexpr int ResetSignals[] = {SIGPIPE, SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGCHLD,
                                SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP, SIGTTIN, SIGTTOU};

} // namespace

DetachedStart startDetachedProgram(const std::vector<std::string>& Arguments) {
    DetachedStart result;
    if (Arguments.empty() || Arguments[0].empty() || Arguments[0][0] != '/') {
        result.Error = EINVAL;
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& argument : Arguments) {
        if (argument.find('\0') != std::string::npos) {
            result.Error = EINVAL;
            return result;
        }
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : ResetSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.Error = error;
        return result;
    }
    reaper().add(pid);
    result.Id = pid;
    return result;
}

bool waitForProcessEnd(int64_t Id, int TimeoutMs) {
    if (Id <= 0)
        return true;
    const int fd = openProcess(pid_t(Id));
    if (fd < 0)
        return errno == ESRCH; // ended and collected already
    pollfd ready{fd, POLLIN, 0};
    int n = 0;
    do {
        n = ::poll(&ready, 1, TimeoutMs);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == 1;
}

} // namespace platform
