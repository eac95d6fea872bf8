#include "platform/qt_main_thread.h"

#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace platform {

void installQtMainThread(QCoreApplication& app) {
    setMainThread();
    QCoreApplication* target = &app;
    setMainThreadPoster(
        [target](MainThreadTask task) {
            QMetaObject::invokeMethod(target, std::move(task), Qt::QueuedConnection);
        },
        [](int timeoutMs) {
            // processEvents with a time limit returns at once when nothing is
            // pending; a waiting caller must sleep until an event or the
            // deadline arrives instead of spinning.
            if (timeoutMs > 0) {
                QTimer wake;
                wake.setSingleShot(true);
                wake.start(timeoutMs);
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { setApplicationTerminating(true); });
}

} // namespace platform
