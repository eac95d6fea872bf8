#pragma once
// Work that a dialog's answer starts runs after the dialog has returned.
//
// A dialog's finished, accepted or fileSelected signal fires inside its
// accept: below it on the stack lie the button's click or the key press
// that confirmed it, and for a file dialog its name field's completer.
// Work done there that runs the event loop (pending events, a nested
// dialog, a wait) lets the dialog's own deferred delete through, and the
// completer then returns into freed memory. So a dialog hands its answer
// to the event loop, which runs the work once the confirming event has
// been handled to its end. Main thread only.

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace platform {

/// Runs Work from the event loop after the event being handled now has
/// returned. Work is dropped when Context (the window that asked; the
/// application when null) is gone by then.
inline void runAfterDialogReturns(QObject* Context, std::function<void()> Work) {
    QObject* Receiver = Context ? Context : QCoreApplication::instance();
    QTimer::singleShot(0, Receiver, [Work = std::move(Work)] {
        if (Work)
            Work();
    });
}

} // namespace platform
