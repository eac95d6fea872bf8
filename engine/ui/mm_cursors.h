#pragma once
// The engine's cursors by number: the panels and editors pick their drag
// cursors by these numbers from the screen's cursor table, into which
// LoadMMCursors puts them at start. Main thread only.

#include "engine/mm_cursor_ids.h"

#include <QCursor>
#include <functional>

namespace engine {

/// The engine cursor with the given number; the arrow for a number without
/// one of its own.
QCursor MMCursor(int Id);

/// Installs every engine cursor that has a shape of its own under its number
/// through Install (the screen cursor table's setter).
void LoadMMCursors(const std::function<void(int Id, const QCursor& Cursor)>& Install);

} // namespace engine
