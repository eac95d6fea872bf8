/*
 * Maps the busy/idle notifications of code without windows to pushing and popping Qt's
 * application-wide override wait cursor.
 */
#include "platform/qt_busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

BusyCursorHandler installQtBusyCursor() {
    return setBusyCursorHandler([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

} // namespace platform
