// The single-instance guard: a later copy is handed over to the first one,
// which comes forward; a lock left by a copy that is gone, or a holder that
// does not answer, never keeps the program from starting.

#include "mainwin/single_instance.h"

#include "platform/main_thread.h"
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using mainwin::TSingleInstance;
using Outcome = TSingleInstance::TOutcome;

namespace {

constexpr const char* Title = " KALEON  5.23";

/// Check of a later copy on its own thread while the main thread runs the
/// first copy's answer.
Outcome laterCopy(const std::string& ItsTitle, int32_t AnswerMs = 3000) {
    auto Later = std::async(std::launch::async, [&] {
        TSingleInstance Copy("SemaphoreName", ItsTitle);
        return Copy.Check(AnswerMs);
    });
    while (Later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        platform::waitForPostedTasks(5);
    return Later.get();
}

} // namespace

TEST(SingleInstance, ALaterCopyIsHandedToTheFirstWhichComesForward) {
    TSingleInstance First("SemaphoreName", Title);
    int Activated = 0;
    First.OnActivate = [&] {
        EXPECT_TRUE(platform::isMainThread());
        ++Activated;
    };
    ASSERT_EQ(First.Check(), Outcome::First);
    // The lock and the socket live in the private runtime folder.
    struct stat Folder {};
    ASSERT_EQ(::stat(First.LockPath().parent_path().c_str(), &Folder), 0);
    EXPECT_EQ(Folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(First.SocketPath()));

    EXPECT_EQ(laterCopy(Title), Outcome::Handed);
    // Titles match without regard to case.
    EXPECT_EQ(laterCopy(" kaleon  5.23"), Outcome::Handed);
    EXPECT_EQ(Activated, 2);
    EXPECT_EQ(First.Activations(), 2);
    // Another title is another program.
    EXPECT_EQ(laterCopy(" KALEON  4.27"), Outcome::First);
}

TEST(SingleInstance, ALockAndSocketLeftBehindBlockNothing) {
    TSingleInstance Probe("SemaphoreName", Title);
    std::ofstream(Probe.LockPath()) << "left by a crash";
    std::ofstream(Probe.SocketPath()) << "not a socket";
    TSingleInstance Next("SemaphoreName", Title);
    ASSERT_EQ(Next.Check(), Outcome::First);
    EXPECT_EQ(laterCopy(Title), Outcome::Handed);
}

TEST(SingleInstance, AHolderThatDoesNotAnswerLetsTheCopyStart) {
    TSingleInstance Probe("SemaphoreName", Title);
    // Something holds the lock and never listens.
    const int Fd = ::open(Probe.LockPath().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::flock(Fd, LOCK_EX | LOCK_NB), 0);
    TSingleInstance Copy("SemaphoreName", Title);
    EXPECT_EQ(Copy.Check(200), Outcome::Alone);
    ::close(Fd);
}

TEST(SingleInstance, TheGuardGoesWithItsCopy) {
    {
        TSingleInstance First("SemaphoreName", Title);
        ASSERT_EQ(First.Check(), Outcome::First);
    }
    TSingleInstance Again("SemaphoreName", Title);
    EXPECT_EQ(Again.Check(), Outcome::First);
    EXPECT_TRUE(std::filesystem::exists(Again.SocketPath()));
}
