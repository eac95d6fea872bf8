/*
 * Turns a question's button set into message box buttons and a pressed standard button back into
 * an answer, so askQuestion and any window that opens the box itself and reads the button later
 * map both ways alike.
 */
#include "platform/qt_question.h"

namespace platform {

QMessageBox::StandardButtons questionButtons(TButtons Buttons) {
    switch (Buttons) {
    case TButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    }
    // Reached only for a value outside the three cases above.
    return QMessageBox::Ok;
}

TAnswer questionAnswer(int Button, TButtons Buttons) {
    switch (Button) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    case QMessageBox::Ok:
        return TAnswer::Ok;
    case QMessageBox::Cancel:
        return TAnswer::Cancel;
    default:
        // Example: Escape or the close button on a Yes/No box gives neither Yes nor No here, so
        // the answer is No.
        return Buttons == TButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
    }
}

TAnswer askQuestion(QWidget* Parent, const QString& Title, const std::string& Text,
                    TButtons Buttons) {
    return questionAnswer(
        QMessageBox::question(Parent, Title, QString::fromStdString(Text), questionButtons(Buttons)),
        Buttons);
}

} // namespace platform
