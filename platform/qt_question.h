#pragma once
// A question to the user in a message box (platform/question.h): the box's
// buttons for a question and the answer a closed box gave, in one place for
// every window, whether it waits for the box or opens it and hears the
// answer later.

#include "platform/question.h"

#include <QMessageBox>
#include <QString>

#include <string>

class QWidget;

namespace platform {

/// The message box buttons of a question.
QMessageBox::StandardButtons questionButtons(TButtons Buttons);
/// The answer a message box gave with Button (a standard button): the
/// button chosen; a box closed without one answers No to a Yes/No question
/// and Cancel to the others.
TAnswer questionAnswer(int Button, TButtons Buttons);
/// Asks Text in a modal question box titled Title and returns the answer.
TAnswer askQuestion(QWidget* Parent, const QString& Title, const std::string& Text,
                    TButtons Buttons);

} // namespace platform
