#include "platform/qt_dialogs_above.h"

#include "platform/qt_x11_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

namespace {

bool keptOnTop(const QWidget& Window) {
    // Tool tips and popups are the toolkit's own and close by themselves.
    const Qt::WindowType Type = Window.windowType();
    return Window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !Window.isModal() &&
           Type != Qt::ToolTip && Type != Qt::Popup;
}

bool keptOnTopShown() {
    const QWidgetList Windows = QApplication::topLevelWidgets();
    return std::any_of(Windows.begin(), Windows.end(),
                       [](const QWidget* W) { return W->isVisible() && keptOnTop(*W); });
}

/// The native window only: the widget keeps its flags, and with them what
/// it is to be again. Asked before the window maps, the window manager
/// reads it as it maps the window; asked of a shown window, it is a request
/// the window manager may refuse (icewm refuses to take a window out of the
/// top layer, never to put one in).
void setNativeOnTop(QWidget& Window, bool OnTop) {
    QWindow* const Native = Window.windowHandle();
    if (!Native)
        return;
    const Qt::WindowFlags Flags = Native->flags();
    if (Flags.testFlag(Qt::WindowStaysOnTopHint) != OnTop)
        Native->setFlags(Flags ^ Qt::WindowStaysOnTopHint);
}

class TDialogsAbove : public QObject {
public:
    explicit TDialogsAbove(QApplication& App) : QObject(&App) {
        setObjectName(QStringLiteral("dialogsAbove"));
        App.installEventFilter(this);
        m_presses = watchPresses([this](QWindow& Pressed) { pressed(Pressed); });
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::Show && Type != QEvent::Hide)
            return false;
        auto* const Window = qobject_cast<QWidget*>(Watched);
        if (!Window || !Window->isWindow())
            return false;
        // A widget's show event comes before its native window maps.
        if (Type == QEvent::Show && Window->isModal())
            openAbove(*Window);
        else if (Type == QEvent::Show && !m_modal.empty() && keptOnTop(*Window))
            keepBelow(*Window);
        else if (Type == QEvent::Hide)
            settle(Window);
        return false;
    }

private:
    void openAbove(QWidget& Dialog) {
        if (std::find(m_modal.begin(), m_modal.end(), &Dialog) == m_modal.end()) {
            m_modal.emplace_back(&Dialog);
            connect(&Dialog, &QObject::destroyed, this, [this] { settle(nullptr); });
        }
        QWindow* const Native = Dialog.windowHandle();
        if (!Native)
            return;
        // A question without a parent is the active window's: transient
        // for none, the window manager stacks it by the program's other
        // windows alone.
        if (!Native->transientParent())
            if (const QWidget* Over = QApplication::activeWindow();
                Over && Over != &Dialog && Over->windowHandle())
                Native->setTransientParent(Over->windowHandle());
        setNativeOnTop(Dialog,
                       Dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint) || keptOnTopShown());
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (Window->isVisible() && keptOnTop(*Window))
                lower(*Window);
    }

    /// A window kept on top asked to leave the top layer while a modal
    /// window is open, so that a click on it, which raises it within its
    /// layer, cannot bring it over the dialog where the window manager
    /// does as asked (openbox, xfwm4).
    void lower(QWidget& Window) {
        setNativeOnTop(Window, false);
        if (std::find(m_lowered.begin(), m_lowered.end(), &Window) == m_lowered.end())
            m_lowered.emplace_back(&Window);
    }

    /// A window kept on top that shows while a modal window is open (a
    /// layout placing its windows, a window shown again with new flags)
    /// maps in the normal layer; the open modal windows go to the top
    /// layer, if they are not there yet, to stay above it.
    void keepBelow(QWidget& Window) {
        lower(Window);
        for (const QPointer<QWidget>& Modal : m_modal)
            if (Modal && Modal->isVisible())
                setNativeOnTop(*Modal, true);
    }

    /// A press on a window kept on top that a dialog blocks: a window
    /// manager that kept it in the top layer, whatever it was asked
    /// (icewm), raised it within that layer, over the dialog. The open
    /// modal windows go back to the top of the layer, the newest last.
    void pressed(const QWindow& Window) {
        const bool Lowered = std::any_of(m_lowered.begin(), m_lowered.end(),
                                         [&](const QPointer<QWidget>& W) { return W && W->windowHandle() == &Window; });
        if (m_modal.empty() || !Lowered || !windowManagerKeepsAbove(Window))
            return;
        for (const QPointer<QWidget>& Modal : m_modal)
            if (Modal && Modal->isVisible() && Modal->windowHandle())
                restackOnTop(*Modal->windowHandle());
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
    std::unique_ptr<QObject> m_presses;
};

} // namespace

void installDialogsAbove(QApplication& App) {
    if (!App.findChild<TDialogsAbove*>(QStringLiteral("dialogsAbove"), Qt::FindDirectChildrenOnly))
        new TDialogsAbove(App);
}

} // namespace platform
