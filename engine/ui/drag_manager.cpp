/*
 * Runs a single in-process drag through an application-wide event filter. BeginDrag stores the
 * drag state in Impl, installs the filter and shows the override cursor. From then on, mouse moves
 * go through moveTo, which finds the registered target under the pointer and asks its DragOver
 * handler on entering, moving and leaving. A release goes to dropAt, which ends the drag through
 * finish before calling DragDrop or DragRefused; Escape, a lost grab, deactivation or a vanished
 * source call finish with no target. RegisterTarget and UnregisterTarget keep the targets and
 * watches maps in step, and a target's destroyed signal unregisters it.
 */
#include "engine/ui/drag_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <map>

namespace engine {

// Holds the registered targets and the drag under way. As a QObject it serves as the
// application-wide event filter while a drag lasts, and as the context of the destroyed
// connections, so those connections go away with it.
class TDragManager::Impl : public QObject {
public:
    // One drag's state, alive from BeginDrag until finish moves it out. The source and target are
    // QPointers, so a deleted widget reads as null rather than dangling.
    struct Drag {
        QPointer<QWidget> source;
        QCursor cursor;
        TEndDragEvent onEnd;
        // The registered target last found under the pointer, or null when there is none; accepted
        // holds its last DragOver answer.
        QPointer<QWidget> target;
        bool accepted = false;
        // Whether this drag pushed an override cursor, so that finish restores exactly one.
        bool overrideCursor = false;
        // Set when no button was held at BeginDrag; the source then holds the grab itself, and
        // only a left release drops.
        bool grabbed = false;
    };

    // Handlers by widget pointer. Each widget appears once, and a second RegisterTarget replaces
    // its handlers.
    std::map<QWidget*, TDropTarget> targets;
    // The destroyed-signal connection of each registered target, kept so UnregisterTarget can
    // disconnect it.
    std::map<QWidget*, QMetaObject::Connection> watches;
    std::unique_ptr<Drag> drag;
    // Keyboard modifiers of the last mouse move or release handled, or those current at BeginDrag.
    Qt::KeyboardModifiers modifiers;

    // Walks up from the innermost widget under the point, so a child of a registered target counts
    // as that target; the innermost registered ancestor wins.
    QWidget* targetAt(const QPoint& globalPos) const {
        for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget())
            if (targets.count(w))
                return w;
        // Without a window system that answers widgetAt (the offscreen
        // platform before a window is exposed), any visible target under
        // the point.
        for (const auto& [widget, handlers] : targets)
            if (widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(globalPos)))
                return widget;
        return nullptr;
    }

    // Calls DragOver with the point mapped into the target's coordinates. An unregistered target,
    // one without DragOver, or no drag answers false.
    bool ask(QWidget* target, const QPoint& globalPos, TDragState state) {
        const auto it = targets.find(target);
        if (it == targets.end() || !it->second.DragOver || !drag)
            return false;
        return it->second.DragOver(drag->source, target->mapFromGlobal(globalPos), state);
    }

    // The first call pushes an override cursor and later calls replace it, so the cursor stack
    // grows by one per drag however many moves follow.
    void showCursor() {
        const QCursor shape = drag->accepted ? drag->cursor : QCursor(Qt::ForbiddenCursor);
        if (drag->overrideCursor) {
            QApplication::changeOverrideCursor(shape);
        } else {
            QApplication::setOverrideCursor(shape);
            drag->overrideCursor = true;
        }
    }

    // Crossing from A to B sends A a leave and B an enter, and staying over B sends a move. For
    // example, leaving a target for empty space sends only the leave and sets accepted to false,
    // so the forbidden cursor shows.
    void moveTo(const QPoint& globalPos) {
        if (!drag)
            return;
        QWidget* target = targetAt(globalPos);
        if (target != drag->target) {
            if (drag->target)
                ask(drag->target, globalPos, TDragState::dsDragLeave);
            drag->target = target;
            drag->accepted = target && ask(target, globalPos, TDragState::dsDragEnter);
        } else if (target) {
            drag->accepted = ask(target, globalPos, TDragState::dsDragMove);
        }
        // Checked again because a DragOver handler may have cancelled the drag while it ran.
        if (drag)
            showCursor();
    }

    /// Takes the drag out first, so handlers that start a new drag or end
    /// this one find the manager idle.
    void finish(QWidget* target) {
        std::unique_ptr<Drag> ended = std::move(drag);
        if (!ended)
            return;
        // Undoes what BeginDrag set up: the filter, the grab the source took itself, and the one
        // pushed override cursor.
        qApp->removeEventFilter(this);
        if (ended->grabbed && ended->source)
            ended->source->releaseMouse();
        if (ended->overrideCursor)
            QApplication::restoreOverrideCursor();
        // onEnd runs last, with the manager already idle; its target is null for a cancel or a
        // refused drop.
        if (ended->onEnd)
            ended->onEnd(ended->source, target);
    }

    // Sees every event of the application while a drag lasts. Returning true swallows the event,
    // so widgets under the pointer get none of the moves, releases or most presses.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!drag)
            return false;
        if (!drag->source) { // the source went away
            finish(nullptr);
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove:
            // The modifiers are stored before moveTo so DragOver handlers can read them through
            // Modifiers().
            modifiers = static_cast<QMouseEvent*>(event)->modifiers();
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // In a grabbed drag, a right or middle release is swallowed and the drag goes on; in a
            // drag begun with a button held, any release drops.
            if (drag->grabbed && mouse->button() != Qt::LeftButton)
                return true;
            modifiers = mouse->modifiers();
            dropAt(mouse->globalPosition().toPoint());
            return true;
        }
        // A press is swallowed unless it lands on the own source of a grabbed drag.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!pressOnOwnSource(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                return true;
            // The control that began the drag is clicked again: the drag
            // ends and the press is the control's own, as any other.
            finish(nullptr);
            return false;
        case QEvent::KeyPress:
            // Escape cancels and is swallowed; every other key passes through to its widget.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                finish(nullptr);
                return true;
            }
            return false;
        // Switching to another application ends the drag without a drop, and the event still
        // reaches its other receivers.
        case QEvent::ApplicationDeactivate:
            finish(nullptr);
            return false;
        // Only the source losing the grab counts; an UngrabMouse delivered to any other widget is
        // ignored.
        case QEvent::UngrabMouse:
            if (watched == drag->source)
                finish(nullptr);
            return false;
        default:
            return false;
        }
    }

    /// A drag begun without a button, pressed on its own source where that
    /// takes no drops (the Waves button that chose a wave).
    bool pressOnOwnSource(const QPoint& globalPos) const {
        QWidget* const source = drag->source;
        // Only a grabbed drag qualifies, and only while its source is not a registered target;
        // otherwise the press is swallowed.
        if (!drag->grabbed || targets.count(source))
            return false;
        // A press on any child of the source counts as a press on the source.
        if (QWidget* const under = QApplication::widgetAt(globalPos))
            return under == source || source->isAncestorOf(under);
        // Without a window system that answers widgetAt (as targetAt).
        return source->isVisible() && source->rect().contains(source->mapFromGlobal(globalPos));
    }

    // Moves to the drop point first, so the target's DragOver answer there decides. For example, a
    // release over a target whose move answer is false ends as refused.
    QWidget* dropAt(const QPoint& globalPos) {
        if (!drag)
            return nullptr;
        moveTo(globalPos);
        // The drag is checked again because handlers called by moveTo may have ended it.
        QWidget* target = drag && drag->accepted ? drag->target.data() : nullptr;
        if (target) {
            // The handlers and source are copied before finish, so the drop still has them if
            // DragDrop or onEnd unregisters the target.
            const TDropTarget handlers = targets[target];
            const QPointer<QWidget> source = drag->source;
            // The drag ends before the drop runs: a drop may open a question.
            finish(target);
            if (handlers.DragDrop)
                handlers.DragDrop(source, target->mapFromGlobal(globalPos));
            return target;
        }
        // On the refused path, the target under the pointer that answered false, if any, gets
        // DragRefused after the drag has ended; over empty space only onEnd runs, with null.
        QWidget* refusing = drag ? drag->target.data() : nullptr;
        const auto registered = refusing ? targets.find(refusing) : targets.end();
        const std::function<void(QWidget*, QPoint)> refused =
            registered != targets.end() ? registered->second.DragRefused : nullptr;
        const QPointer<QWidget> source = drag ? drag->source : nullptr;
        finish(nullptr);
        if (refused)
            refused(source, refusing->mapFromGlobal(globalPos));
        return nullptr;
    }
};

// A function-local static gives one manager for the process, built on first use.
TDragManager& TDragManager::Instance() {
    static TDragManager manager;
    return manager;
}

TDragManager::TDragManager() : m_impl(std::make_unique<Impl>()) {}
TDragManager::~TDragManager() = default;

// A null target is ignored. Registering again replaces the handlers but keeps the single destroyed
// connection.
void TDragManager::RegisterTarget(QWidget* Target, TDropTarget Handlers) {
    if (!Target)
        return;
    m_impl->targets[Target] = std::move(Handlers);
    if (!m_impl->watches.count(Target))
        m_impl->watches[Target] =
            QObject::connect(Target, &QObject::destroyed, m_impl.get(),
                             [this, Target] { UnregisterTarget(Target); });
}

// Clears both maps. When the widget is the current target, it is also dropped from the drag, so a
// release there no longer drops on it; the drag itself goes on.
void TDragManager::UnregisterTarget(QWidget* Target) {
    m_impl->targets.erase(Target);
    const auto watch = m_impl->watches.find(Target);
    if (watch != m_impl->watches.end()) {
        QObject::disconnect(watch->second);
        m_impl->watches.erase(watch);
    }
    if (m_impl->drag && m_impl->drag->target == Target) {
        m_impl->drag->target = nullptr;
        m_impl->drag->accepted = false;
    }
}

// Cancelling first ends any drag under way with its onEnd(source, null), even when Source is null.
void TDragManager::BeginDrag(QWidget* Source, const QCursor& Cursor, TEndDragEvent OnEndDrag) {
    Cancel();
    if (!Source)
        return;
    auto drag = std::make_unique<Impl::Drag>();
    drag->source = Source;
    drag->cursor = Cursor;
    drag->onEnd = std::move(OnEndDrag);
    // A drag that starts with a button held rides on the press's own grab;
    // one started otherwise (from a menu) takes the mouse itself.
    drag->grabbed = QApplication::mouseButtons() == Qt::NoButton;
    if (drag->grabbed)
        Source->grabMouse();
    // The drag is stored before the filter goes on and the cursor shows, since showCursor reads
    // it.
    m_impl->drag = std::move(drag);
    // Seeded from the keyboard so that Modifiers() has a value before the first mouse event.
    m_impl->modifiers = QApplication::keyboardModifiers();
    qApp->installEventFilter(m_impl.get());
    m_impl->showCursor();
}

bool TDragManager::Dragging() const {
    return m_impl->drag != nullptr;
}

QWidget* TDragManager::Source() const {
    return m_impl->drag ? m_impl->drag->source.data() : nullptr;
}

QWidget* TDragManager::Target() const {
    return m_impl->drag ? m_impl->drag->target.data() : nullptr;
}

Qt::KeyboardModifiers TDragManager::Modifiers() const {
    return m_impl->modifiers;
}

bool TDragManager::Accepted() const {
    return m_impl->drag && m_impl->drag->accepted;
}

// Takes the same path as a filtered mouse move, but leaves the stored modifiers as they are.
void TDragManager::DragTo(const QPoint& GlobalPos) {
    m_impl->moveTo(GlobalPos);
}

// Ends the drag as a release would; returns null when there is no drag.
QWidget* TDragManager::Drop(const QPoint& GlobalPos) {
    return m_impl->dropAt(GlobalPos);
}

// Does nothing when no drag is under way.
void TDragManager::Cancel() {
    m_impl->finish(nullptr);
}

} // namespace engine
