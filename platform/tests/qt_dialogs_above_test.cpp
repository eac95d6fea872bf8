// While a modal dialog is shown, the windows kept on top are no longer kept
// on top (the window manager would stack them over it); once the last
// modal window closes or goes, each is kept on top again as the window
// itself now asks.

#include "platform/qt_dialogs_above.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

bool nativeOnTop(const QWidget& Window) {
    return Window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

struct DialogsAbove : ::testing::Test {
    DialogsAbove() {
        platform::installDialogsAbove(*qApp);
        platform::installDialogsAbove(*qApp); // once only
        Tool.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        Tool.show();
        Plain.show();
    }
    QWidget Tool;
    QWidget Plain;
};

TEST_F(DialogsAbove, AModalDialogTakesTheKeptOnTopWindowsOutOfTheTopLayerUntilTheLastCloses) {
    QDialog First;
    First.setModal(true);
    First.show();
    EXPECT_FALSE(nativeOnTop(Tool));
    EXPECT_TRUE(Tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the widget keeps what it is to be";
    EXPECT_FALSE(nativeOnTop(Plain));

    auto Second = std::make_unique<QDialog>();
    Second->setModal(true);
    Second->show();
    First.hide();
    EXPECT_FALSE(nativeOnTop(Tool)) << "a modal dialog is still open";
    Second.reset(); // gone without closing
    EXPECT_TRUE(nativeOnTop(Tool));
    EXPECT_FALSE(nativeOnTop(Plain));
}

TEST_F(DialogsAbove, AWindowToldWhileTheDialogWasOpenIsAsItNowAsks) {
    QDialog Options;
    Options.setModal(true);
    Options.show();
    Tool.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Tool.show();
    Options.hide();
    EXPECT_FALSE(nativeOnTop(Tool));
}

TEST_F(DialogsAbove, AKeptOnTopWindowShownWhileADialogIsOpenIsNotOnTopUntilItCloses) {
    QDialog Question;
    Question.setModal(true);
    Question.show();
    // A window that opens meanwhile, and one shown again with its flags
    // changed (its native window made anew).
    QWidget Later;
    Later.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    Later.show();
    Tool.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Tool.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Tool.show();
    EXPECT_FALSE(nativeOnTop(Later));
    EXPECT_FALSE(nativeOnTop(Tool));
    Question.hide();
    EXPECT_TRUE(nativeOnTop(Later));
    EXPECT_TRUE(nativeOnTop(Tool));
}

TEST_F(DialogsAbove, AModelessDialogLeavesTheKeptOnTopWindowsAlone) {
    QDialog Tools;
    Tools.show();
    EXPECT_TRUE(nativeOnTop(Tool));
}

} // namespace
