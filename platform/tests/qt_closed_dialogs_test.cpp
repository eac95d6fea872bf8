// A press that comes as a dialog closes counts where the user made it: the
// completion list of a dialog's name field closes with the dialog when
// Enter takes its answer (the list held the mouse), and a double click
// right after Enter that the window system still handed to the closed
// dialog or to its list lands on the window under the pointer, unless a
// modal window blocks that one.

#include "platform/qt_closed_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

/// A window that counts the double clicks it gets.
class Slots : public QWidget {
public:
    int DoubleClicks = 0;
    QPoint LastAt;

protected:
    void mouseDoubleClickEvent(QMouseEvent* Event) override {
        ++DoubleClicks;
        LastAt = Event->position().toPoint();
    }
};

/// The slots, and over them the picture dialog as it closes with Enter: a
/// modal dialog whose name field shows its completion list.
struct ClosedDialogs : ::testing::Test {
    ClosedDialogs() {
        platform::installClosedDialogs(*qApp);
        platform::installClosedDialogs(*qApp); // once only
        Below.setGeometry(0, 0, 600, 400);
        Below.show();
        openDialog();
    }
    /// Enter in the name field while its completion list is open.
    void pressEnter() {
        QTest::keyClick(Dialog->findChild<QLineEdit*>(), Qt::Key_Return);
        ASSERT_FALSE(Dialog->isVisible());
    }
    void openDialog() {
        Dialog = std::make_unique<QDialog>();
        Dialog->setWindowModality(Qt::ApplicationModal);
        Dialog->setGeometry(100, 50, 300, 200);
        auto* Field = new QLineEdit(Dialog.get());
        (new QVBoxLayout(Dialog.get()))->addWidget(Field);
        auto* Completer = new QCompleter(QStringList{"picture1.bmp", "picture2.bmp"}, Field);
        Field->setCompleter(Completer);
        // Enter in the name field takes the dialog's answer, as in the
        // toolkit's file dialog.
        QObject::connect(Field, &QLineEdit::returnPressed, Dialog.get(), &QDialog::accept);
        Dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
        Field->setFocus();
        Field->setText("/pictures/picture1.bmp");
        Completer->setCompletionPrefix("pic");
        Completer->complete();
        List = Completer->popup();
        EXPECT_TRUE(List->isVisible());
    }
    /// The point on the slots under the dialog, in Window's coordinates.
    QPoint slotIn(const QWindow& Window) const {
        return Window.mapFromGlobal(Below.mapToGlobal(SlotAt));
    }

    const QPoint SlotAt{200, 120};
    Slots Below;
    std::unique_ptr<QDialog> Dialog;
    QWidget* List = nullptr;
};

TEST_F(ClosedDialogs, TheCompletionListClosesWithItsDialog) {
    ASSERT_EQ(QApplication::activePopupWidget(), List);
    pressEnter();
    EXPECT_FALSE(List->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list still holds the mouse";
}

TEST_F(ClosedDialogs,
       ADoubleClickRightAfterEnterLandsUnderThePointerThoughHandedToTheDialogOrItsList) {
    const struct {
        const char* Name;
        bool ToList;       // handed to the completion list (it held the mouse), else to the dialog
        bool AnotherModal; // a new dialog is open by the time the click is handled
        int DoubleClicks;
    } Cases[] = {
        {"to the dialog", false, false, 1},
        {"to its list", true, false, 1},
        {"to the dialog while another dialog is open", false, true, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        openDialog();
        QWindow* const Handed = C.ToList ? List->windowHandle() : Dialog->windowHandle();
        ASSERT_NE(Handed, nullptr);
        pressEnter();
        QDialog Next;
        if (C.AnotherModal) {
            Next.setWindowModality(Qt::ApplicationModal);
            Next.setGeometry(650, 50, 100, 100);
            Next.show();
        }
        Below.DoubleClicks = 0;
        QTest::mouseDClick(Handed, Qt::LeftButton, {}, slotIn(*Handed));
        EXPECT_EQ(Below.DoubleClicks, C.DoubleClicks);
        if (C.DoubleClicks > 0)
            EXPECT_EQ(Below.LastAt, SlotAt);
    }
}

} // namespace
