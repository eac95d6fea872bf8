// Text controls of stored fields on the offscreen platform: typed and
// pasted characters that Windows-1252 lacks are refused where they go in,
// the rest of a paste stays, the field's length holds, and a memo's Tab
// moves on instead of going into the text.
#include "platform/qt_stored_text.h"
#include "platform/testing/typed_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::KeepStorable;
using platform::TStoredTextField;
using platform::testsupport::TypeCharacters;

const QString Greeting =
    QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                      "e \xCE\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC"); // Grüße Ω 😀 €
const QString GreetingHeld = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                               "e   \xE2\x82\xAC");

void paste(QWidget& Edit, const QString& Text) {
    QApplication::clipboard()->setText(Text);
    QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
}

TEST(StoredTextControls, ALineEditRefusesWhatTheFieldLacksAsItIsTypedOrPasted) {
    QLineEdit edit;
    KeepStorable(edit, TStoredTextField{12});
    TypeCharacters(edit, Greeting);
    EXPECT_EQ(edit.text(), GreetingHeld);
    EXPECT_EQ(edit.cursorPosition(), GreetingHeld.size());
    // Into the middle: the cursor stays behind what went in.
    edit.setCursorPosition(2);
    paste(edit, QString::fromUtf8("\xCE\xA9x\ty"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("Grxy\xC3\xBC\xC3\x9F"
                                             "e   \xE2\x82\xAC"));
    EXPECT_EQ(edit.cursorPosition(), 4);
    // One more character fits the field's twelve; the rest is refused.
    QTest::keyClicks(&edit, "abc");
    EXPECT_EQ(edit.text(), QString::fromUtf8("Grxya\xC3\xBC\xC3\x9F"
                                             "e   \xE2\x82\xAC"));
    EXPECT_EQ(edit.cursorPosition(), 5);
}

TEST(StoredTextControls, AMemoKeepsLineBreaksOnlyWhereTheFieldDoesAndMovesOnWithTab) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* memo = new QPlainTextEdit(&window);
    auto* single = new QPlainTextEdit(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(memo);
    layout->addWidget(single);
    layout->addWidget(next);
    KeepStorable(*memo, TStoredTextField{16, true});
    KeepStorable(*single, TStoredTextField{16});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    memo->setFocus(Qt::OtherFocusReason);
    TypeCharacters(*memo, Greeting);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), GreetingHeld + "\n");
    paste(*memo, QString::fromUtf8("a\tb\r\nc \xF0\x9F\x98\x80"
                                   "defghijkl"));
    // 10 characters were there; a, b, the break, c, the blank and d fill it.
    EXPECT_EQ(memo->toPlainText(), GreetingHeld + "\nab\nc d");
    memo->undo();
    EXPECT_EQ(memo->toPlainText(), GreetingHeld + "\n") << "a paste is one step, refusals included";

    single->setPlainText(QString::fromUtf8("one\ntwo"));
    EXPECT_EQ(single->toPlainText(), "onetwo");

    memo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), GreetingHeld + "\n");
    EXPECT_TRUE(single->hasFocus()) << "Tab goes on to the next control";
}

} // namespace
