#include "engine/ui/mm_cursors.h"

namespace engine {

namespace {

// The desktop's own shapes, so the cursors match the rest of the program.
Qt::CursorShape shapeOf(int id) {
    switch (id) {
    case crMMGrip:
        return Qt::SizeAllCursor;
    case crMMMark:
        return Qt::SizeHorCursor;
    case crMMAddPoint:
        return Qt::CrossCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

QCursor MMCursor(int Id) {
    return QCursor(shapeOf(Id));
}

void LoadMMCursors(const std::function<void(int Id, const QCursor& Cursor)>& Install) {
    for (int id = MMCursorFirst; id <= MMCursorLast; ++id)
        if (shapeOf(id) != Qt::ArrowCursor)
            Install(id, MMCursor(id));
}

} // namespace engine
