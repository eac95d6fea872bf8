#pragma once
// A window that snaps its size (to whole lanes or cells) and a window
// manager that lets the user drag its edges. While the user holds an edge,
// a window manager answers the window's own size requests as it likes: one
// ignores them and keeps the size the pointer gives, and tells nothing
// (the window then draws a size it does not have, and the strip it lacks
// is never painted), another takes them and drags on from there. So the
// window draws whatever size the window system reports, and snaps it once
// the reports have stopped and no pointer button is held; it then sees the
// window system's size and its own agree, else takes the window system's
// and snaps again. Main thread only.

#include <QObject>
#include <QSize>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace show {

class TSnapAfterDrag : public QObject {
public:
    /// Snap: the window's own snapping of the size it has; Window owns this.
    TSnapAfterDrag(QWidget& Window, std::function<void()> Snap);

    /// The window system reported a new place or size (a spontaneous move
    /// or resize event): the window snaps once the reports have stopped
    /// and the user has let go.
    void Reported();
    /// Whether the window is taking the size the window system holds it at:
    /// its resize event is one of the window system's.
    bool Adopting() const { return m_adopting; }
    /// Whether a snap waits for the reports to stop or the user to let go.
    bool Pending() const;

private:
    void quiet();
    void check();

    QWidget& m_window;
    std::function<void()> m_snap;
    QTimer* m_quiet = nullptr;
    QTimer* m_check = nullptr;
    bool m_adopting = false;
    int m_retries = 0;
};

/// Whether a pointer button is held now; false where the window system
/// does not tell (off X11).
bool PointerButtonHeld();
/// The size the window system gives the top-level window's inside now, as
/// opposed to the size the program asked for last, in the window's own
/// (scaled) pixels; none where it does not tell (off X11, no native
/// window).
std::optional<QSize> NativeInsideSize(const QWidget& Window);

} // namespace show
