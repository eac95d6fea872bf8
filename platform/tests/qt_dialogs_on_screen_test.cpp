// A modal dialog's frame lies in the work area of its screen when it
// shows: one placed with its title bar above the screen comes down, one
// larger than the screen is made smaller where it allows it, else keeps
// its top-left corner in the area. A dialog that is not modal keeps the
// place it was given.

#include "platform/qt_dialogs_on_screen.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const QRect& R) {
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
           "x" + std::to_string(R.height());
}

struct DialogsOnScreen : ::testing::Test {
    DialogsOnScreen() {
        platform::installDialogsOnScreen(*qApp);
        platform::installDialogsOnScreen(*qApp); // once only
        Main.setGeometry(Area.left(), Area.top(), Area.width(), 60);
        Main.show();
    }
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget Main;
};

TEST_F(DialogsOnScreen, ADialogWhoseTitleBarWouldStandAboveTheScreenComesDown) {
    QDialog Options(&Main);
    Options.setModal(true);
    Options.setGeometry(Area.left() + 100, Area.top() - 20, 300, 200);
    Options.show();
    EXPECT_TRUE(Area.contains(Options.frameGeometry())) << text(Options.frameGeometry());
    EXPECT_EQ(Options.frameGeometry().top(), Area.top());
    EXPECT_EQ(Options.size(), QSize(300, 200));
}

TEST_F(DialogsOnScreen, ADialogLargerThanTheScreenIsMadeSmallerWhereItAllows) {
    QDialog Files(&Main);
    Files.setModal(true);
    Files.setMinimumSize(200, 150);
    Files.setGeometry(Area.left() + 50, Area.top() + 50, Area.width() + 100, Area.height() + 100);
    Files.show();
    EXPECT_TRUE(Area.contains(Files.frameGeometry())) << text(Files.frameGeometry());
}

TEST_F(DialogsOnScreen, ADialogThatCannotBeMadeSmallKeepsItsTitleBarInTheArea) {
    QDialog Designer(&Main);
    Designer.setModal(true);
    Designer.setFixedSize(Area.width() + 100, Area.height() + 100);
    Designer.move(Area.left() - 30, Area.top() - 30);
    Designer.show();
    EXPECT_EQ(Designer.frameGeometry().topLeft(), Area.topLeft()) << text(Designer.frameGeometry());
}

TEST_F(DialogsOnScreen, AWindowThatIsNoModalDialogKeepsItsPlace) {
    QDialog Notice(&Main);
    Notice.setGeometry(Area.left() + 100, Area.top() - 20, 300, 200);
    Notice.show();
    EXPECT_EQ(Notice.geometry(), QRect(Area.left() + 100, Area.top() - 20, 300, 200));
}

} // namespace
