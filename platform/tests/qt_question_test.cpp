// A question box offers the question's buttons and answers with the one
// chosen; a box closed without a button answers No to Yes/No and Cancel to
// the others.

#include "platform/qt_question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::TAnswer;
using platform::TButtons;

// Pure mappings, with no box shown: questionButtons gives the standard buttons for each TButtons
// choice, and questionAnswer turns a clicked button's code back into a TAnswer for that choice.
TEST(QuestionBox, ButtonsAndAnswersOfEachQuestion) {
    EXPECT_EQ(platform::questionButtons(TButtons::YesNo), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(platform::questionButtons(TButtons::YesNoCancel),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(platform::questionButtons(TButtons::OkCancel), QMessageBox::Ok | QMessageBox::Cancel);
    struct Case {
        int button;
        TButtons buttons;
        TAnswer answer;
    };
    // NoButton is the code for a box closed with no button. Traced through these cases, YesNo
    // gives No, while YesNoCancel and OkCancel give Cancel.
    for (const Case& c : {Case{QMessageBox::Yes, TButtons::YesNoCancel, TAnswer::Yes},
                          Case{QMessageBox::No, TButtons::YesNoCancel, TAnswer::No},
                          Case{QMessageBox::Cancel, TButtons::YesNoCancel, TAnswer::Cancel},
                          Case{QMessageBox::Ok, TButtons::OkCancel, TAnswer::Ok},
                          Case{QMessageBox::NoButton, TButtons::YesNo, TAnswer::No},
                          Case{QMessageBox::NoButton, TButtons::YesNoCancel, TAnswer::Cancel},
                          Case{QMessageBox::NoButton, TButtons::OkCancel, TAnswer::Cancel}})
        EXPECT_EQ(platform::questionAnswer(c.button, c.buttons), c.answer) << c.button;
}

// askQuestion blocks in the box's modal loop, so the box is answered by a timer that fires every 5
// ms inside that loop. Ticks that come before the box is the active modal widget find nothing and
// return.
TEST(QuestionBox, AsksInAModalBoxWithItsTitle) {
    QString title;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        // Clicking No ends the modal loop, so askQuestion can only return No because of this
        // click.
        box->button(QMessageBox::No)->click();
    });
    timer.start();
    // The title passed here must be the one read from the box's windowTitle inside the timer.
    EXPECT_EQ(platform::askQuestion(nullptr, "Cutter", "Save?", TButtons::YesNoCancel), TAnswer::No);
    EXPECT_EQ(title, "Cutter");
}

} // namespace
