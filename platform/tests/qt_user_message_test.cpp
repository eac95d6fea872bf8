// Messages of code without windows reach the user in a message box.

#include "platform/main_thread.h"
#include "platform/qt_user_message.h"
#include "platform/user_message.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Closes the message box as soon as it is shown, noting its text.
class BoxReader {
public:
    // The timer fires every 5 ms from whichever event loop is running, including the modal loop
    // that showUserMessage blocks in. Each box it finds has its text recorded and is accepted,
    // which lets the blocked call return.
    BoxReader() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts.push_back(box->text());
            // Notes which thread the box was shown on, for the worker test to check.
            onMain = platform::isMainThread();
            box->accept();
        });
        m_timer.start();
    }
    std::vector<QString> texts;
    bool onMain = false;

private:
    QTimer m_timer;
};

class QtUserMessage : public ::testing::Test {
protected:
    // Installs the Qt handler and keeps the one it replaced, so TearDown can put that back and
    // later tests see the handler as it was before.
    void SetUp() override { m_previous = platform::installQtUserMessages(); }
    void TearDown() override { platform::setUserMessageHandler(m_previous); }

private:
    platform::UserMessageHandler m_previous;
};

TEST_F(QtUserMessage, ShowsTheTextInABoxAndReturnsWhenItIsClosed) {
    BoxReader reader;
    platform::showUserMessage("COM1: the port cannot be opened \xc3\xa4");
    ASSERT_EQ(reader.texts.size(), 1u);
    EXPECT_EQ(reader.texts[0], QString::fromUtf8("COM1: the port cannot be opened \xc3\xa4"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtUserMessage, AWorkersMessageIsShownOnTheMainThread) {
    BoxReader reader;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        platform::showUserMessage("from a worker");
        returned = true;
    });
    // The main thread runs posted tasks while it waits, and the test expects the worker's message
    // to be shown from here, after which the worker's call returns and sets returned.
    while (!returned)
        platform::waitForPostedTasks(10);
    worker.join();
    ASSERT_EQ(reader.texts.size(), 1u);
    EXPECT_EQ(reader.texts[0], "from a worker");
    EXPECT_TRUE(reader.onMain);
}

} // namespace
