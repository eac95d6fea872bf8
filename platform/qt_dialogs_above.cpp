#include "platform/qt_dialogs_above.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

bool keptOnTop(const QWidget& Window) {
    // Tool tips and popups are the toolkit's own and close by themselves.
    const Qt::WindowType Type = Window.windowType();
    return Window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && Type != Qt::ToolTip && Type != Qt::Popup;
}

class TDialogsAbove : public QObject {
public:
    explicit TDialogsAbove(QApplication& App) : QObject(&App) {
        setObjectName(QStringLiteral("dialogsAbove"));
        App.installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::Show && Type != QEvent::Hide)
            return false;
        auto* const Window = qobject_cast<QWidget*>(Watched);
        if (!Window || !Window->isWindow())
            return false;
        if (Type == QEvent::Show && Window->isModal()) {
            // Before the dialog's own window maps: the window manager takes
            // the others out of the top layer first.
            if (m_modal.empty())
                lowerKeptOnTop(Window);
            m_modal.emplace_back(Window);
            connect(Window, &QObject::destroyed, this, [this] { settle(nullptr); });
        } else if (Type == QEvent::Hide) {
            settle(Window);
        }
        return false;
    }

private:
    void lowerKeptOnTop(const QWidget* Modal) {
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (Window != Modal && Window->isVisible() && keptOnTop(*Window) && Window->windowHandle()) {
                // The native window only: the widget keeps its flags, and
                // with them what it is to be again.
                QWindow* const Native = Window->windowHandle();
                Native->setFlags(Native->flags() & ~Qt::WindowStaysOnTopHint);
                m_lowered.emplace_back(Window);
            }
    }

    /// Hidden has closed (or a modal window went without closing).
    void settle(const QWidget* Hidden) {
        std::erase_if(m_modal, [Hidden](const QPointer<QWidget>& Modal) { return !Modal || Modal == Hidden; });
        if (m_modal.empty())
            restoreKeptOnTop();
    }

    void restoreKeptOnTop() {
        // As the widget is now: an options dialog may have changed whether
        // the virtual screen stays on top while it was open.
        for (const QPointer<QWidget>& Window : m_lowered)
            if (Window && Window->windowHandle())
                Window->windowHandle()->setFlags(Window->windowFlags());
        m_lowered.clear();
    }

    std::vector<QPointer<QWidget>> m_modal;
    std::vector<QPointer<QWidget>> m_lowered;
};

} // namespace

void installDialogsAbove(QApplication& App) {
    if (!App.findChild<TDialogsAbove*>(QStringLiteral("dialogsAbove"), Qt::FindDirectChildrenOnly))
        new TDialogsAbove(App);
}

} // namespace platform
