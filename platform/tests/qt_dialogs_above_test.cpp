// A modal dialog opened while a window kept on top is shown stands in the
// top layer itself, transient for the window it opens over; the windows
// kept on top, and one that shows while a dialog is open, are asked to
// leave the top layer until the last modal window closes or goes, and are
// then kept on top as the window itself now asks.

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

TEST_F(DialogsAbove, AModalDialogStandsInTheTopLayerItselfUntilTheLastCloses) {
    QDialog First(&Plain);
    First.setModal(true);
    First.show();
    EXPECT_TRUE(nativeOnTop(First)) << "it would open under the window kept on top";
    EXPECT_FALSE(First.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the widget keeps what it is";
    EXPECT_FALSE(nativeOnTop(Tool));
    EXPECT_TRUE(Tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the widget keeps what it is to be";
    EXPECT_FALSE(nativeOnTop(Plain));

    // A question over the dialog stands there too, transient for it.
    auto Second = std::make_unique<QDialog>(&First);
    Second->setModal(true);
    Second->show();
    EXPECT_TRUE(nativeOnTop(*Second));
    EXPECT_EQ(Second->windowHandle()->transientParent(), First.windowHandle());
    First.hide();
    EXPECT_FALSE(nativeOnTop(Tool)) << "a modal dialog is still open";
    Second.reset(); // gone without closing
    EXPECT_TRUE(nativeOnTop(Tool));
    EXPECT_FALSE(nativeOnTop(Plain));
}

TEST_F(DialogsAbove, WithNoWindowKeptOnTopShownADialogOpensInTheNormalLayer) {
    Tool.hide();
    QDialog Options(&Plain);
    Options.setModal(true);
    Options.show();
    EXPECT_FALSE(nativeOnTop(Options));
    // Shown again once a window kept on top is: in the top layer.
    Options.hide();
    Tool.show();
    Options.show();
    EXPECT_TRUE(nativeOnTop(Options));
}

TEST_F(DialogsAbove, AQuestionWithoutAParentIsTransientForTheWindowItOpensOver) {
    Plain.activateWindow();
    QApplication::setActiveWindow(&Plain);
    ASSERT_EQ(QApplication::activeWindow(), &Plain);
    QDialog Question;
    Question.setModal(true);
    Question.show();
    EXPECT_EQ(Question.windowHandle()->transientParent(), Plain.windowHandle());
    EXPECT_TRUE(nativeOnTop(Question));
}

TEST_F(DialogsAbove, AWindowToldWhileTheDialogWasOpenIsAsItNowAsks) {
    QDialog Options(&Plain);
    Options.setModal(true);
    Options.show();
    Tool.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Tool.show();
    Options.hide();
    EXPECT_FALSE(nativeOnTop(Tool));
}

TEST_F(DialogsAbove, AKeptOnTopWindowShownWhileADialogIsOpenStandsBelowItUntilItCloses) {
    // The dialog opened while no window kept on top was shown.
    Tool.hide();
    QDialog Question(&Plain);
    Question.setModal(true);
    Question.show();
    ASSERT_FALSE(nativeOnTop(Question));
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
    EXPECT_TRUE(nativeOnTop(Question)) << "the dialog goes to the top layer to stay above them";
    Question.hide();
    EXPECT_TRUE(nativeOnTop(Later));
    EXPECT_TRUE(nativeOnTop(Tool));
}

TEST_F(DialogsAbove, AModelessDialogLeavesEveryWindowAsItIs) {
    QDialog Tools(&Plain);
    Tools.show();
    EXPECT_FALSE(nativeOnTop(Tools));
    EXPECT_TRUE(nativeOnTop(Tool));
}

} // namespace
