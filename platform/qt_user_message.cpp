#include "platform/qt_user_message.h"

#include "platform/main_thread.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <string>

namespace platform {
namespace {

void showBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("UserMessage");
    // Messages name files and folders: the user can select and copy them.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

} // namespace

UserMessageHandler qtUserMessageHandler() {
    return [](std::string_view text) {
        std::string copy(text);
        // Widgets live on the main thread only; a worker waits until the
        // user has seen its message there.
        if (isMainThread())
            showBox(copy);
        else
            invokeOnMainThread([&copy] { showBox(copy); });
    };
}

UserMessageHandler installQtUserMessages() {
    return setUserMessageHandler(qtUserMessageHandler());
}

} // namespace platform
