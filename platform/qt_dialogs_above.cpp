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
            if (std::find(m_modal.begin(), m_modal.end(), Window) == m_modal.end()) {
                m_modal.emplace_back(Window);
                connect(Window, &QObject::destroyed, this, [this] { settle(nullptr); });
            }
            lowerKeptOnTop();
        } else if (Type == QEvent::Show) {
            // A window kept on top that shows while a dialog is open (a
            // layout placing its windows, a window whose flags changed and
            // that is shown again with them) stands in the normal layer too.
            if (!m_modal.empty() && !Window->isModal() && keptOnTop(*Window))
                lower(*Window);
        } else {
            settle(Window);
        }
        return false;
    }

private:
    void lower(QWidget& Window) {
        QWindow* const Native = Window.windowHandle();
        if (!Native)
            return;
        // The native window only: the widget keeps its flags, and with them
        // what it is to be again.
        if (Native->flags().testFlag(Qt::WindowStaysOnTopHint))
            Native->setFlags(Native->flags() & ~Qt::WindowStaysOnTopHint);
        if (std::find(m_lowered.begin(), m_lowered.end(), &Window) == m_lowered.end())
            m_lowered.emplace_back(&Window);
    }

    void lowerKeptOnTop() {
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (Window->isVisible() && !Window->isModal() && keptOnTop(*Window))
                lower(*Window);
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
