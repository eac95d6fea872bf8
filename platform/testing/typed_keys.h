#pragma once
// Text typed into a widget as a keyboard gives it: one key event a
// character (a whole surrogate pair for a character beyond 16 bits), with
// the character as the event's text. QTest's key clicks know ASCII only.
// Window tests only.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace platform::testsupport {

inline void TypeCharacters(QWidget& Widget, const QString& Text) {
    for (qsizetype i = 0; i < Text.size();) {
        const qsizetype units = Text.at(i).isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        const QString key = Text.mid(i, units);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(&Widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(&Widget, &release);
        i += units;
    }
}

} // namespace platform::testsupport
