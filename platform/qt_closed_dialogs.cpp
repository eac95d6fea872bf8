#include "platform/qt_closed_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

class TClosedDialogs : public QObject {
public:
    explicit TClosedDialogs(QApplication& App) : QObject(&App) {
        setObjectName(QStringLiteral("closedDialogs"));
        App.installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::Show:
            if (auto* const Window = qobject_cast<QWidget*>(Watched))
                popupShown(*Window);
            return false;
        case QEvent::Hide:
            if (auto* const Window = qobject_cast<QWidget*>(Watched);
                Window && Window->isWindow() && Window->isModal())
                closePopupsOver(*Window);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // The toolkit hands a window's events on to its widgets: only
            // what the window system gave a window counts here.
            if (auto* const Window = qobject_cast<QWindow*>(Watched);
                Window && Event->spontaneous())
                return pressOnClosedWindow(*Window, static_cast<QMouseEvent&>(*Event));
            return false;
        default:
            return false;
        }
    }

private:
    struct TPopup {
        QPointer<QWidget> Modal;
        QPointer<QWidget> Popup;
    };

    void popupShown(QWidget& Window) {
        QWidget* const Modal = QApplication::activeModalWidget();
        if (!Modal || !Window.isWindow() || Window.windowType() != Qt::Popup)
            return;
        std::erase_if(m_popups, [](const TPopup& P) { return !P.Modal || !P.Popup; });
        m_popups.push_back({Modal, &Window});
    }

    void closePopupsOver(const QWidget& Modal) {
        std::vector<QPointer<QWidget>> Closing;
        std::erase_if(m_popups, [&](const TPopup& P) {
            if (P.Modal && P.Modal != &Modal)
                return false;
            Closing.push_back(P.Popup);
            return true;
        });
        for (const QPointer<QWidget>& Popup : Closing)
            if (Popup && Popup->isVisible())
                Popup->close(); // lets go of the mouse and the keyboard
    }

    /// True: the event is taken (given to the window under the pointer, or
    /// dropped where a modal window blocks that one).
    static bool pressOnClosedWindow(QWindow& Window, const QMouseEvent& Mouse) {
        if (Window.isVisible())
            return false;
        const QPointF Global = Mouse.globalPosition();
        QWindow* const Target = QGuiApplication::topLevelAt(Global.toPoint());
        if (!Target || Target == &Window || !Target->isVisible())
            return false;
        if (QWindow* const Modal = QGuiApplication::modalWindow(); Modal && Modal != Target)
            return true;
        // The press that made a double click comes again as the double
        // click, as the toolkit's windows deliver it.
        if (Mouse.type() == QEvent::MouseButtonPress &&
            Mouse.flags().testFlag(Qt::MouseEventCreatedDoubleClick))
            return true;
        const QPointF Local = Target->mapFromGlobal(Global);
        QMouseEvent Moved(Mouse.type(), Local, Local, Global, Mouse.button(), Mouse.buttons(),
                          Mouse.modifiers(), Mouse.pointingDevice());
        Moved.setTimestamp(Mouse.timestamp());
        QCoreApplication::sendEvent(Target, &Moved);
        return true;
    }

    std::vector<TPopup> m_popups;
};

} // namespace

void installClosedDialogs(QApplication& App) {
    if (!App.findChild<TClosedDialogs*>(QStringLiteral("closedDialogs"),
                                        Qt::FindDirectChildrenOnly))
        new TClosedDialogs(App);
}

} // namespace platform
