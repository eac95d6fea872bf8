#pragma once
// The one place where windows move the mouse pointer (a dragged mark that
// scrolls the view takes the pointer along). Tests install their own
// service to see the moves; on the offscreen platform the default does
// nothing. Main thread.

#include <QPoint>

namespace engine {

class TPointerService {
public:
    virtual ~TPointerService() = default;
    /// Moves the pointer to Global (screen coordinates).
    virtual void MoveTo(const QPoint& Global) = 0;
};

/// The installed service (the system's pointer unless a test installed one).
TPointerService& PointerService();
/// Installs Service (not owned); null restores the system's pointer.
void SetPointerService(TPointerService* Service);

} // namespace engine
