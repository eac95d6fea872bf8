#include "platform/qt_main_thread.h"

#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>

namespace platform {

void installQtMainThread(QCoreApplication& app) {
    setMainThread();
    QCoreApplication* target = &app;
    setMainThreadPoster(
        [target](MainThreadTask task) {
            QMetaObject::invokeMethod(target, std::move(task), Qt::QueuedConnection);
        },
        [](int timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, timeoutMs > 0 ? timeoutMs : 0);
        });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { setApplicationTerminating(true); });
}

} // namespace platform
