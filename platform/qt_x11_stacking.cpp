/*
 * Works on the program's windows straight through the X connection that Qt uses. It can read
 * whether the window manager lists a window as kept above, and it can ask the window manager to
 * put a window at the top of its layer. It can also watch for a pointer press or touch on any of
 * the program's top-level windows. Each call does nothing, or answers false, when there is no X
 * connection or the window has no native window yet.
 */
#include "platform/qt_x11_stacking.h"

#include "platform/qt_xcb.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace platform {

namespace {

using xcb::connection;
using xcb::TReply;

// Names are looked up once per process and kept; a failed lookup is not kept, so the next call
// asks the server again.
xcb_atom_t atom(xcb_connection_t* C, const char* Name) {
    static std::map<std::string, xcb_atom_t> Known;
    if (const auto Found = Known.find(Name); Found != Known.end())
        return Found->second;
    const TReply<xcb_intern_atom_reply_t> Reply(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr));
    return Reply ? Known[Name] = Reply->atom : XCB_ATOM_NONE;
}

/// The X input extension's major opcode: the pointer's presses come as its
/// events where the server has it (Qt asks for them so); 0 without it.
uint8_t inputExtension(xcb_connection_t* C) {
    // Computed with the connection of the first call only; every later call returns that same
    // opcode.
    static const uint8_t Opcode = [C] {
        constexpr const char* Name = "XInputExtension";
        const TReply<xcb_query_extension_reply_t> Reply(xcb_query_extension_reply(
            C, xcb_query_extension(C, uint16_t(std::strlen(Name)), Name), nullptr));
        return Reply && Reply->present ? Reply->major_opcode : uint8_t(0);
    }();
    return Opcode;
}

/// The head of an event of the X input extension's second version that a
/// device sends to a window, as the protocol lays it out.
struct TInputDeviceEvent {
    uint8_t response_type;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t event_type;
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail;
    xcb_window_t root;
    xcb_window_t event;
};
constexpr uint16_t InputButtonPress = 4;
constexpr uint16_t InputTouchBegin = 18;

/// The window a press went down on; none for another event.
xcb_window_t pressedWindow(xcb_connection_t* C, const xcb_generic_event_t& Event) {
    // The high bit only marks an event that a client sent with SendEvent; masking it lets such
    // presses count too.
    const uint8_t Type = Event.response_type & 0x7F;
    if (Type == XCB_BUTTON_PRESS)
        return reinterpret_cast<const xcb_button_press_event_t&>(Event).event;
    if (Type != XCB_GE_GENERIC)
        return XCB_WINDOW_NONE;
    // Only a generic event can be read this way; its extension byte must match the input
    // extension's opcode before the event type is trusted.
    const auto& Device = reinterpret_cast<const TInputDeviceEvent&>(Event);
    if (Device.extension != inputExtension(C) ||
        (Device.event_type != InputButtonPress && Device.event_type != InputTouchBegin))
        return XCB_WINDOW_NONE;
    return Device.event;
}

class TPressWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TPressWatch(std::function<void(QWindow&)> Pressed) : m_pressed(std::move(Pressed)) {
        // The filter's own destructor takes it out again.
        qGuiApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        xcb_connection_t* const C = connection();
        if (!C || Type != "xcb_generic_event_t")
            return false;
        const xcb_window_t Pressed = pressedWindow(C, *static_cast<const xcb_generic_event_t*>(Message));
        if (Pressed == XCB_WINDOW_NONE)
            return false;
        // The handle() test comes first because winId() on a window without a native window would
        // create one.
        for (QWindow* Window : QGuiApplication::topLevelWindows())
            if (Window->handle() && Window->winId() == Pressed) {
                // After the press has gone its way.
                QMetaObject::invokeMethod(
                    this,
                    [this, Window = QPointer<QWindow>(Window)] {
                        if (Window)
                            m_pressed(*Window);
                    },
                    Qt::QueuedConnection);
                break;
            }
        // Always false: the press still reaches Qt and the window it was meant for.
        return false;
    }

private:
    std::function<void(QWindow&)> m_pressed;
};

} // namespace

bool windowManagerKeepsAbove(const QWindow& Window) {
    xcb_connection_t* const C = connection();
    if (!C || !Window.handle())
        return false;
    const xcb_atom_t State = atom(C, "_NET_WM_STATE"), Above = atom(C, "_NET_WM_STATE_ABOVE");
    const TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(
        C, xcb_get_property(C, 0, xcb_window_t(Window.winId()), State, XCB_ATOM_ATOM, 0, 32), nullptr));
    // A missing property, or one of another format, counts as not kept above.
    if (!Reply || Reply->format != 32)
        return false;
    const auto* const States = static_cast<const xcb_atom_t*>(xcb_get_property_value(Reply.get()));
    // The value length is in bytes, so dividing by the atom size gives the number of states. At
    // most 32 states were asked for, so a longer list is read only in part.
    const int Count = xcb_get_property_value_length(Reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(States, States + Count, Above) != States + Count;
}

void restackOnTop(const QWindow& Window) {
    xcb_connection_t* const C = connection();
    if (!C || !Window.handle())
        return;
    const xcb_screen_t* const Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    if (!Screen)
        return;
    xcb_client_message_event_t Message{};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = xcb_window_t(Window.winId());
    Message.type = atom(C, "_NET_RESTACK_WINDOW");
    constexpr uint32_t FromAPager = 2;
    Message.data.data32[0] = FromAPager;
    Message.data.data32[1] = XCB_WINDOW_NONE; // no sibling: the top of its layer
    Message.data.data32[2] = XCB_STACK_MODE_ABOVE;
    // A window manager hears such requests on the root window under these two masks; the message
    // does not go to the window itself.
    xcb_send_event(C, 0, Screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&Message));
    // Flushed so the request leaves now, not at Qt's next flush.
    xcb_flush(C);
}

// The caller owns the watch: destroying the returned object ends it. Pressed runs later from the
// event loop, once per press on a top-level window.
std::unique_ptr<QObject> watchPresses(std::function<void(QWindow& Pressed)> Pressed) {
    return std::make_unique<TPressWatch>(std::move(Pressed));
}

} // namespace platform
