#include "platform/main_thread.h"
#include "platform/worker_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// With Qt's loop installed, a wait must sleep until work arrives instead of
// returning at once (which would leave a worker's task unrun and make
// waiting loops spin).
TEST(QtMainThread, AWaitSleepsUntilAWorkersTaskArrives) {
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        platform::postToMainThread([&] { ran = true; });
    });
    for (int i = 0; i < 100 && !ran; ++i)
        platform::waitForPostedTasks(5000);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(platform::isMainThread());
}

TEST(QtMainThread, PostedTasksRunOnTheQtLoop) {
    int value = 0;
    platform::postToMainThread([&] { value = 1; });
    EXPECT_EQ(value, 0); // never inline
    QCoreApplication::processEvents();
    EXPECT_EQ(value, 1);
}

// A worker's blocking hand-over reaches a main thread that sits in Qt's loop.
TEST(QtMainThread, AHandOverRunsFromTheQtLoop) {
    bool ran = false;
    bool ranOnMain = false;
    platform::WorkerThread worker;
    worker.start([&] {
        platform::invokeOnMainThread([&] {
            ranOnMain = platform::isMainThread();
            ran = true;
        });
    });
    while (!ran)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(ranOnMain);
}

} // namespace
