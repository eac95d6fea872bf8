// The busy cursor of code without windows becomes the application's wait
// cursor for as long as the outermost scope lasts.

#include "platform/qt_busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(QtBusyCursor, NestedScopesShowTheWaitCursorUntilTheOutermostEnds) {
    const platform::BusyCursorHandler previous = platform::installQtBusyCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        platform::BusyCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { platform::BusyCursor inner; }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "the inner scope ended the wait";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    platform::setBusyCursorHandler(previous);
}

} // namespace
