#pragma once
// TDragManager: the program's one in-process drag of a control onto
// others (a lane button onto another, a lane element onto a lane or the
// waste bin, a slide from a tray onto a lane). It runs on the mouse grab:
// from BeginDrag on, the source holds the grab and the manager sees every
// mouse event of the application; moves ask the target under the pointer
// whether it accepts (entering, moving, leaving), the release drops on it,
// and Escape, a lost grab or a deactivated application end the drag
// without a drop. A drag begun with no button held (from a menu command,
// a chosen wave) grabs the mouse itself and drops at the next left release;
// other buttons do nothing then, and a press on the drag's own source,
// where that takes no drops, ends the drag and is the source's press as
// usual. No platform drag and drop is involved, so the windows tests drive
// it with ordinary mouse events offscreen.
//
// Targets register their handlers once; a destroyed target or source is
// forgotten by itself. Main thread only.

#include <QCursor>
#include <QPoint>
#include <functional>
#include <memory>

class QWidget;

namespace engine {

enum class TDragState : uint8_t { dsDragEnter, dsDragMove, dsDragLeave };

/// What a control that takes drops answers. Pos is in the target's client
/// coordinates.
struct TDropTarget {
    /// Whether the target would take Source at Pos. Asked on entering, on
    /// every move over it and on leaving (that answer is not used).
    std::function<bool(QWidget* Source, QPoint Pos, TDragState State)> DragOver;
    /// Source was dropped at Pos (only after DragOver accepted there).
    std::function<void(QWidget* Source, QPoint Pos)> DragDrop;
    /// Source was let go at Pos where DragOver refused it (optional: a
    /// target that tells the user so). The drag has ended already.
    std::function<void(QWidget* Source, QPoint Pos)> DragRefused = {};
};

class TDragManager {
public:
    /// The source's notice at the end of its drag: Target is the control
    /// that took the drop, null when the drag was cancelled or dropped
    /// where nothing accepted it.
    using TEndDragEvent = std::function<void(QWidget* Source, QWidget* Target)>;

    static TDragManager& Instance();
    ~TDragManager();

    void RegisterTarget(QWidget* Target, TDropTarget Handlers);
    void UnregisterTarget(QWidget* Target);

    /// Starts dragging Source (a drag under way is cancelled first). The
    /// pointer shows Cursor over a target that accepts, the no-drop shape
    /// elsewhere.
    void BeginDrag(QWidget* Source, const QCursor& Cursor, TEndDragEvent OnEndDrag = {});
    bool Dragging() const;
    QWidget* Source() const;
    /// The keyboard modifiers of the mouse event the drag is handling now
    /// (a target's answer may depend on Shift or Ctrl).
    Qt::KeyboardModifiers Modifiers() const;
    /// The registered target under the pointer (null: none) and whether it
    /// accepts there.
    QWidget* Target() const;
    bool Accepted() const;

    /// The pointer is at GlobalPos (screen coordinates).
    void DragTo(const QPoint& GlobalPos);
    /// Drops at GlobalPos and ends the drag; the target that took it, or null.
    QWidget* Drop(const QPoint& GlobalPos);
    /// Ends the drag without a drop.
    void Cancel();

private:
    TDragManager();
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
