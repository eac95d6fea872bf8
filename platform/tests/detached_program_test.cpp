// Starting a program detached: the argument vector arrives as given, the id
// returned is the child's and can be waited for, errors are the system's,
// and an ended child is collected (no zombie) without anyone waiting for it.
#include "platform/detached_program.h"

#include "platform/error_text.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The process's state letter from /proc ('Z' for a zombie); 0 when it is gone.
char processState(int64_t Id) {
    std::ifstream stat("/proc/" + std::to_string(Id) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// True when the process is gone within 5 s (collected, not left a zombie).
bool goneSoon(int64_t Id) {
    for (int i = 0; i < 500; ++i) {
        if (processState(Id) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The session id field of /proc/<id>/stat.
long sessionOf(int64_t Id) {
    std::ifstream stat("/proc/" + std::to_string(Id) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    long parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return session;
}

TEST(DetachedProgram, ArgumentsWithBlanksArriveWholeAndTheChildCanBeAwaitedByItsId) {
    const fs::path dir = testsupport::useFreshHome() / "card with blanks";
    fs::create_directories(dir);
    const fs::path file = dir / "temp file.mfi";
    const DetachedStart started = startDetachedProgram({"/usr/bin/touch", file.string()});
    ASSERT_EQ(started.Error, 0) << systemErrorText(started.Error);
    ASSERT_GT(started.Id, 0);
    ASSERT_TRUE(waitForProcessEnd(started.Id, 10000));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "one argument, not split at its blanks";
    EXPECT_TRUE(goneSoon(started.Id)) << "left a zombie, state " << processState(started.Id);
}

TEST(DetachedProgram, ChildRunsInASessionOfItsOwnAndIsCollectedWhenItEnds) {
    // Each child reads a pipe of its own until the test closes it, so it
    // still runs while its session is read, however slow the machine is.
    const fs::path dir = testsupport::useFreshHome();
    std::vector<fs::path> pipes;
    std::vector<int64_t> ids;
    for (int i = 0; i < 4; ++i) {
        pipes.push_back(dir / ("pipe" + std::to_string(i)));
        ASSERT_EQ(::mkfifo(pipes.back().c_str(), 0600), 0);
        const DetachedStart started = startDetachedProgram({"/usr/bin/cat", pipes.back().string()});
        ASSERT_EQ(started.Error, 0) << systemErrorText(started.Error);
        ids.push_back(started.Id);
    }
    EXPECT_FALSE(waitForProcessEnd(ids[0], 0)) << "still reading";
    for (const int64_t id : ids) {
        EXPECT_EQ(sessionOf(id), id) << "not cut loose from our terminal's signals";
        EXPECT_NE(sessionOf(id), long(::getsid(0)));
    }
    // Opening a pipe for writing waits for its reader; closing it ends that
    // child.
    for (const fs::path& pipe : pipes)
        std::ofstream{pipe}.close();
    for (const int64_t id : ids) {
        EXPECT_TRUE(waitForProcessEnd(id, 10000));
        EXPECT_TRUE(goneSoon(id)) << "left a zombie, state " << processState(id);
    }
}

TEST(DetachedProgram, FailuresGiveTheSystemsErrorAndStartNothing) {
    const fs::path dir = testsupport::useFreshHome();
    const fs::path plain = dir / "not a program";
    std::ofstream(plain) << "#!/bin/sh\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int error;
    } cases[] = {
        {"no arguments", {}, EINVAL},
        {"a name for a PATH search", {"sleep", "0"}, EINVAL},
        {"a relative path", {"./sonpress", "x"}, EINVAL},
        {"a zero byte inside an argument", {"/usr/bin/true", std::string("a\0b", 3)}, EINVAL},
        {"a missing program", {(dir / "gone" / "sonpress").string()}, ENOENT},
        {"a file that is not executable", {plain.string()}, EACCES},
        {"a folder", {dir.string()}, EACCES},
    };
    for (const auto& c : cases) {
        const DetachedStart started = startDetachedProgram(c.arguments);
        EXPECT_EQ(started.Error, c.error) << c.what;
        EXPECT_EQ(started.Id, 0) << c.what;
        EXPECT_FALSE(systemErrorText(started.Error).empty());
    }
}

} // namespace
} // namespace platform
