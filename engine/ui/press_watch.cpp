#include "engine/ui/press_watch.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

class TPressWatch : public QObject {
public:
    explicit TPressWatch(QApplication& App) : QObject(&App) {
        setObjectName(QStringLiteral("pressWatch"));
        App.installEventFilter(this);
    }

    static TPressWatch& Instance() {
        static QPointer<TPressWatch> watch;
        if (!watch)
            watch = new TPressWatch(*qApp);
        return *watch;
    }

    void Watch(QWidget& Window, std::function<void()> Cancel) {
        const bool known = m_cancels.contains(&Window);
        m_cancels[&Window] = std::move(Cancel);
        if (!known)
            connect(&Window, &QObject::destroyed, this, [this](QObject* Gone) { m_cancels.erase(Gone); });
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (!watchedEvent(Event->type()))
            return false; // every event of the program passes here
        auto* const widget = qobject_cast<QWidget*>(Watched);
        if (!widget)
            return false; // the toolkit's windows hand the events on to widgets
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressed(*widget, static_cast<QMouseEvent&>(*Event));
            break;
        case QEvent::MouseButtonRelease:
            released(*widget, static_cast<QMouseEvent&>(*Event));
            break;
        case QEvent::MouseMove:
            // Moves show which buttons are down, wherever they go.
            if (held() && !(static_cast<QMouseEvent*>(Event)->buttons() & m_button))
                cancel();
            break;
        case QEvent::Show:
            // The handler that opens a popup or a modal window may still
            // have work to do after it; the release, if it comes back
            // before the loop runs again, ends the press instead.
            if (held() && widget->isWindow() && (widget->windowType() == Qt::Popup || widget->isModal()))
                cancelLater();
            break;
        case QEvent::FocusOut:
            if (widget == m_held)
                cancelLater(); // a popup opening takes the focus inside the press's handler
            break;
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            if (widget == m_held)
                cancel();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool watchedEvent(QEvent::Type Type) {
        switch (Type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Show:
        case QEvent::FocusOut:
        case QEvent::UngrabMouse:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            return true;
        default:
            return false;
        }
    }

    bool held() const { return !m_held.isNull(); }

    void pressed(QWidget& Window, const QMouseEvent& Press) {
        // A press the window ignored goes on to its parents.
        if (held() && &Window != m_held && Window.isAncestorOf(m_held) && Press.timestamp() == m_pressTime &&
            Press.globalPosition() == m_pressAt)
            return;
        if (held()) {
            if (&Window == m_held && Press.button() != m_button)
                return; // another button during the press: the window ignores it
            // The toolkit hands a double click's second press over twice,
            // as a press and as a double click.
            if (&Window == m_held && Press.type() == QEvent::MouseButtonDblClick)
                return;
            cancel();
        }
        if (!m_cancels.contains(&Window))
            return;
        m_held = &Window;
        m_button = Press.button();
        m_pressTime = Press.timestamp();
        m_pressAt = Press.globalPosition();
        ++m_pressNumber;
    }

    void released(QWidget& Window, const QMouseEvent& Release) {
        if (!held() || Release.button() != m_button)
            return;
        if (&Window == m_held)
            forget();
        else
            cancel(); // another window took the release
    }

    void forget() { m_held = nullptr; }

    void cancel() {
        const QPointer<QWidget> window = m_held;
        forget();
        if (!window)
            return;
        const auto found = m_cancels.find(window.data());
        if (found == m_cancels.end())
            return;
        // A copy: the cancel may watch windows anew.
        const std::function<void()> Cancel = found->second;
        if (Cancel)
            Cancel();
    }

    void cancelLater() {
        QTimer::singleShot(0, this, [this, number = m_pressNumber] {
            if (held() && number == m_pressNumber)
                cancel();
        });
    }

    std::unordered_map<QObject*, std::function<void()>> m_cancels;
    QPointer<QWidget> m_held;
    Qt::MouseButton m_button = Qt::NoButton;
    quint64 m_pressTime = 0;
    QPointF m_pressAt;
    uint64_t m_pressNumber = 0;
};

} // namespace

void WatchPresses(QWidget& Window, std::function<void()> Cancel) {
    TPressWatch::Instance().Watch(Window, std::move(Cancel));
}

} // namespace engine
