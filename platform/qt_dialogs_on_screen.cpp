#include "platform/qt_dialogs_on_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

const QString CheckName = QStringLiteral("frameOnScreenCheck");

/// The margins of the frame the window manager drew around Window; none
/// while it drew none.
std::optional<QMargins> drawnFrame(const QWindow* Window) {
    if (!Window)
        return std::nullopt;
    const QMargins Margins = Window->frameMargins();
    return Margins.isNull() ? std::nullopt : std::optional(Margins);
}

/// The frame Dialog is to get: its own when it was framed before, else the
/// frame of the window it opens over or of another of the program's
/// windows; none without a window manager.
QMargins expectedFrame(const QWidget& Dialog) {
    const QWindow* const Own = Dialog.windowHandle();
    if (const std::optional<QMargins> Margins = drawnFrame(Own))
        return *Margins;
    if (const std::optional<QMargins> Margins = drawnFrame(Own ? Own->transientParent() : nullptr))
        return *Margins;
    for (const QWidget* Window : QApplication::topLevelWidgets())
        if (Window != &Dialog && Window->isVisible())
            if (const std::optional<QMargins> Margins = drawnFrame(Window->windowHandle()))
                return *Margins;
    return {};
}

/// Where a dialog that Qt places goes: its frame's middle over the middle of
/// the window it opens over (its parent's window, else the window it is
/// transient for or the active one), else of its screen's work area.
QRect centredFrame(const QWidget& Dialog, const QMargins& Margins) {
    QRect Over;
    const QWindow* const Transient = Dialog.windowHandle() ? Dialog.windowHandle()->transientParent() : nullptr;
    const QWidget* const Active = QApplication::activeWindow();
    if (const QWidget* const Parent = Dialog.parentWidget())
        Over = Parent->window()->frameGeometry();
    else if (Transient)
        Over = Transient->frameGeometry();
    else if (Active && Active != &Dialog)
        Over = Active->frameGeometry();
    else if (const QScreen* const Screen = Dialog.screen())
        Over = Screen->availableGeometry();
    QRect Frame(QPoint(), Dialog.size().grownBy(Margins));
    Frame.moveCenter(Over.center());
    return Frame;
}

/// Frame moved into Area, and made smaller down to Smallest where it is
/// larger: its top-left corner stays in the area, so its title bar can be
/// grabbed however large it is.
QRect fittedInto(QRect Frame, const QRect& Area, const QSize& Smallest) {
    Frame.setWidth(std::max(std::min(Frame.width(), Area.width()), Smallest.width()));
    Frame.setHeight(std::max(std::min(Frame.height(), Area.height()), Smallest.height()));
    Frame.moveLeft(std::max(std::min(Frame.left(), Area.left() + Area.width() - Frame.width()), Area.left()));
    Frame.moveTop(std::max(std::min(Frame.top(), Area.top() + Area.height() - Frame.height()), Area.top()));
    return Frame;
}

/// Where Dialog's frame (Frame, with Margins) fits the work area of the
/// screen it opens on: the screen under the frame's middle, else the one Qt
/// gave the dialog.
QRect fittedFrame(const QWidget& Dialog, const QRect& Frame, const QMargins& Margins) {
    const QScreen* Screen = QGuiApplication::screenAt(Frame.center());
    if (!Screen)
        Screen = Dialog.screen();
    if (!Screen)
        return Frame;
    const QSize Smallest = Dialog.minimumSize().expandedTo(Dialog.minimumSizeHint()) +
                           QSize(Margins.left() + Margins.right(), Margins.top() + Margins.bottom());
    return fittedInto(Frame, Screen->availableGeometry(), Smallest);
}

/// Looks at a dialog's frame once the window manager has framed it, and
/// at every event of its window for a while after (the window manager's
/// answer to the place asked for, or to a move, may come late: until then
/// the widget holds the place asked for), and moves a frame that leaves the
/// work area back into it; a few times at most, so that a window manager
/// that keeps a window where it wants it is not fought. Goes when the
/// while has passed or when the dialog hides.
class TFrameCheck : public QObject {
public:
    explicit TFrameCheck(QWidget& Dialog) : QObject(&Dialog), m_dialog(Dialog) {
        setObjectName(CheckName);
        Dialog.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // The frame's margins come in a property a moment after the window
        // maps, with no event of their own: every event of the window looks
        // again. The look runs after the event is handled.
        if (!m_queued && drawnFrame(m_dialog.windowHandle())) {
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    static constexpr int MaxMoves = 3;
    static constexpr int WatchMs = 5000;

    void check() {
        m_queued = false;
        QWindow* const Native = m_dialog.windowHandle();
        const std::optional<QMargins> Margins = drawnFrame(Native);
        if (!Margins || !m_dialog.isVisible())
            return;
        if (!m_framed) {
            m_framed = true;
            QTimer::singleShot(WatchMs, this, [this] { deleteLater(); });
        }
        // The widget's inside follows a move of the window manager's at
        // once; Qt's own frame geometry only at the widget's next move.
        const QRect Frame = m_dialog.geometry().marginsAdded(*Margins);
        const QRect Fitted = fittedFrame(m_dialog, Frame, *Margins);
        if (Fitted == Frame || m_moves >= MaxMoves)
            return;
        ++m_moves;
        // The inside, where the frame the window manager states puts it:
        // the native window, as Qt's conversion of a frame's place may
        // still go by the frame it knew before.
        Native->setGeometry(Fitted.marginsRemoved(*Margins));
    }

    QWidget& m_dialog;
    bool m_queued = false;
    bool m_framed = false;
    int m_moves = 0;
};

class TDialogsOnScreen : public QObject {
public:
    explicit TDialogsOnScreen(QApplication& App) : QObject(&App) {
        setObjectName(QStringLiteral("dialogsOnScreen"));
        App.installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::Show && Type != QEvent::Hide)
            return false;
        auto* const Window = qobject_cast<QWidget*>(Watched);
        if (!Window || !Window->isWindow() || !Window->isModal())
            return false;
        delete Window->findChild<TFrameCheck*>(CheckName, Qt::FindDirectChildrenOnly);
        // A widget's show event comes before its native window maps: the
        // window manager is asked for the fitted place from the start.
        if (Type == QEvent::Show && Window->windowHandle()) {
            place(*Window);
            new TFrameCheck(*Window);
        }
        return false;
    }

private:
    static void place(QWidget& Dialog) {
        const QMargins Margins = expectedFrame(Dialog);
        // A dialog the program did not place is centred here: Qt would
        // centre it in its own show event, which comes after this one, by
        // its inside.
        const bool Centred = qobject_cast<QDialog*>(&Dialog) && !Dialog.testAttribute(Qt::WA_Moved);
        if (!Centred && !Dialog.testAttribute(Qt::WA_Moved))
            return; // the window manager places it
        const QRect Frame =
            Centred ? centredFrame(Dialog, Margins) : Dialog.geometry().marginsAdded(Margins);
        const QRect Fitted = fittedFrame(Dialog, Frame, Margins);
        if (!Centred && Fitted == Frame)
            return;
        // As its inside: Qt takes a place so while it does not know the
        // frame.
        const bool Resized = Dialog.testAttribute(Qt::WA_Resized);
        Dialog.setGeometry(Fitted.marginsRemoved(Margins));
        Dialog.setAttribute(Qt::WA_Resized, Resized);
        // Placed now, Qt's show event leaves it there; it is still a dialog
        // placed anew at its next opening.
        if (Centred)
            QMetaObject::invokeMethod(
                &Dialog, [&Dialog] { Dialog.setAttribute(Qt::WA_Moved, false); }, Qt::QueuedConnection);
    }
};

} // namespace

void installDialogsOnScreen(QApplication& App) {
    if (!App.findChild<TDialogsOnScreen*>(QStringLiteral("dialogsOnScreen"), Qt::FindDirectChildrenOnly))
        new TDialogsOnScreen(App);
}

} // namespace platform
