#pragma once
// Qt's own connection to the X server, for what the program asks of X11
// beyond Qt, and the server's replies, freed as they go. Main thread.

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::xcb {

/// The connection Qt shows the program's windows on; none on another
/// window system.
inline xcb_connection_t* connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct TFree {
    void operator()(void* Reply) const { std::free(Reply); }
};
/// A reply of the server's, freed with it.
template <class T> using TReply = std::unique_ptr<T, TFree>;

} // namespace platform::xcb
