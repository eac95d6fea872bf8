// The press watch on the offscreen platform: a watched window's press ends
// through its cancel when a popup or a modal dialog takes the pointer, when
// the window loses its grab, or at the latest when the next event shows the
// button up or a press reaches another window; a press whose release comes
// back ends no other way.
#include "engine/ui/press_watch.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace engine {
namespace {

class PressWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 100);
        first->setGeometry(0, 0, 100, 100);
        second->setGeometry(150, 0, 100, 100);
        WatchPresses(*first, [this] { ++firstCancels; });
        WatchPresses(*second, [this] { ++secondCancels; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        // No press is left held for the next test.
        send(*first, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        send(*first, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    }

    /// A mouse event as the window system hands it over: Buttons are the
    /// buttons held after it.
    static void send(QWidget& To, QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        const QPointF at(20, 20);
        QMouseEvent event(Type, at, To.mapToGlobal(at), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(&To, &event);
    }
    static void press(QWidget& To, Qt::MouseButton Button) {
        send(To, QEvent::MouseButtonPress, Button, Button);
    }

    QWidget window;
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);
    int firstCancels = 0;
    int secondCancels = 0;
};

TEST_F(PressWatchTest, APressIsEndedWhenItsReleaseCannotComeBack) {
    struct Case {
        const char* what;
        /// What happens after a left press on the first window.
        std::function<void()> then;
        int atOnce;       ///< cancels right after it
        int afterReturn;  ///< cancels once the event loop ran
    };
    const Case cases[] = {
        {"a popup menu opens (the press's own handler goes on first)",
         [] {
             auto* menu = new QMenu;
             menu->setAttribute(Qt::WA_DeleteOnClose);
             menu->addAction("Item");
             menu->popup(QPoint(40, 40));
             menu->close();
         },
         0, 1},
        {"a modal dialog opens",
         [this] {
             auto* dialog = new QDialog(&window);
             dialog->setAttribute(Qt::WA_DeleteOnClose);
             dialog->setWindowModality(Qt::ApplicationModal);
             dialog->show();
             dialog->close();
         },
         0, 1},
        {"the next move comes with the button up",
         [this] { send(*first, QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }, 1, 1},
        {"the same button is pressed again",
         [this] { press(*first, Qt::LeftButton); }, 1, 1},
        {"the next press reaches another window",
         [this] { press(*second, Qt::LeftButton); }, 1, 1},
        {"the window loses its grab",
         [this] {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(first, &ungrab);
         },
         1, 1},
        {"the window is deactivated",
         [this] {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(first, &deactivate);
         },
         1, 1},
        {"the press is dragged and released as usual",
         [this] {
             send(*first, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
             send(*first, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
         },
         0, 0},
        {"the right button is pressed and let go during the left press",
         [this] {
             send(*first, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
             send(*first, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
             send(*first, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firstCancels = secondCancels = 0;
        press(*first, Qt::LeftButton);
        c.then();
        EXPECT_EQ(firstCancels, c.atOnce);
        QApplication::processEvents();
        EXPECT_EQ(firstCancels, c.afterReturn);
        EXPECT_EQ(secondCancels, 0);
        // Once ended, nothing ends it again.
        send(*first, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        send(*second, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        send(*first, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(firstCancels, c.afterReturn);
    }
}

TEST_F(PressWatchTest, WithoutAHeldPressAPopupEndsNothing) {
    press(*first, Qt::LeftButton);
    send(*first, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(40, 40));
    QApplication::processEvents();
    menu.close();
    EXPECT_EQ(firstCancels, 0);
}

TEST_F(PressWatchTest, AReleaseBeforeTheLoopRunsTakesThePlaceOfTheCancel) {
    press(*first, Qt::RightButton);
    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(40, 40));
    send(*first, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    QApplication::processEvents();
    menu.close();
    EXPECT_EQ(firstCancels, 0);
}

TEST_F(PressWatchTest, AWindowGoneDuringItsPressIsForgotten) {
    QPointer<QWidget> gone = new QWidget(&window);
    int cancels = 0;
    WatchPresses(*gone, [&] { ++cancels; });
    press(*gone, Qt::LeftButton);
    delete gone.data();
    QMenu menu;
    menu.popup(QPoint(40, 40));
    QApplication::processEvents();
    menu.close();
    press(*first, Qt::LeftButton);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(firstCancels, 0);
}

} // namespace
} // namespace engine
