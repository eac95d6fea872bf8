#include "platform/testing/run_program.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::testsupport {
namespace {

// Starts the program with the prepared file actions (standard error goes to
// /dev/null unless the actions took it) and returns its process id, or -1.
pid_t spawn(const std::vector<std::string>& Args, posix_spawn_file_actions_t& Actions,
            bool KeepErrors = false) {
    if (Args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!KeepErrors)
        posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &Actions, nullptr, argv.data(), environ);
    return spawned == 0 ? pid : -1;
}

int waitForExit(pid_t Pid) {
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramResult capture(const std::vector<std::string>& Args, bool WithErrors) {
    ProgramResult result;
    int out[2];
    // Close-on-exec, so that a program started by another thread at the same
    // time does not hold the pipe open and keep the read below waiting.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (WithErrors)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    const pid_t pid = spawn(Args, actions, WithErrors);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.out.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    if (pid > 0)
        result.exitCode = waitForExit(pid);
    return result;
}

} // namespace

ProgramResult runProgram(const std::vector<std::string>& Args) {
    return capture(Args, false);
}

ProgramResult runProgramWithErrors(const std::vector<std::string>& Args) {
    return capture(Args, true);
}

int runProgramTo(const std::vector<std::string>& Args, const std::filesystem::path& Out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = spawn(Args, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid > 0 ? waitForExit(pid) : -1;
}

} // namespace platform::testsupport
