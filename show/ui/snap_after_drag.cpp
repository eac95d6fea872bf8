#include "show/ui/snap_after_drag.h"

#include "platform/qt_xcb.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace show {

namespace {

/// How long the window system's reports of a new place and size may lie
/// apart (ms): a drag's edge is judged once they have stopped for so long.
constexpr int QuietMs = 150;
/// How often a held pointer button is looked at again (ms).
constexpr int HeldLookMs = 100;
/// How long the window manager may take to answer a snap (ms).
constexpr int CheckMs = 300;
/// Snaps the window manager did not take, and the window took its size
/// again for, before the window keeps the window manager's size.
constexpr int MaxRetries = 8;

using platform::xcb::connection;
using platform::xcb::TReply;

} // namespace

bool PointerButtonHeld() {
    xcb_connection_t* const c = connection();
    if (!c)
        return false;
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    const TReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr));
    constexpr uint16_t Buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                 XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                 XCB_KEY_BUT_MASK_BUTTON_5;
    return pointer && (pointer->mask & Buttons) != 0;
}

std::optional<QSize> NativeInsideSize(const QWidget& Window) {
    xcb_connection_t* const c = connection();
    if (!c || !Window.isWindow() || !Window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(Window.winId())), nullptr));
    if (!geometry)
        return std::nullopt;
    // The window system counts the screen's pixels, the window Qt's, of
    // which a scale factor (a larger font's 1.25) makes each larger: taken
    // to Qt's as Qt takes the sizes the window system reports.
    return QSize(geometry->width, geometry->height) * (qreal(1) / Window.devicePixelRatioF());
}

TSnapAfterDrag::TSnapAfterDrag(QWidget& Window, std::function<void()> Snap)
    : QObject(&Window), m_window(Window), m_snap(std::move(Snap)) {
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, [this] { quiet(); });
    m_check = new QTimer(this);
    m_check->setSingleShot(true);
    m_check->setInterval(CheckMs);
    connect(m_check, &QTimer::timeout, this, [this] { check(); });
}

void TSnapAfterDrag::Reported() {
    m_check->stop();
    m_quiet->start(QuietMs);
}

bool TSnapAfterDrag::Pending() const {
    return m_quiet->isActive();
}

void TSnapAfterDrag::quiet() {
    // The user still holds the edge: the window manager would not take a
    // snap, or would drag on from it.
    if (PointerButtonHeld()) {
        m_quiet->start(HeldLookMs);
        return;
    }
    m_snap();
    m_check->start();
}

void TSnapAfterDrag::check() {
    const std::optional<QSize> Native = NativeInsideSize(m_window);
    if (!Native || *Native == m_window.size() || !m_window.isVisible()) {
        m_retries = 0;
        return;
    }
    // Not taken: the window draws the size it has, and snaps it again
    // while the window manager may still take that.
    m_adopting = true;
    m_window.resize(*Native);
    m_adopting = false;
    if (++m_retries <= MaxRetries)
        Reported();
    else
        m_retries = 0;
}

} // namespace show
