#pragma once
// The engine's cursors by number: the panels and editors pick their drag
// cursors by these numbers from the screen's cursor table, into which
// LoadMMCursors puts them at start. Main thread only.

#include <QCursor>
#include <functional>

namespace engine {

inline constexpr int crMMGrip = 2001;     ///< over a point or grip that can be dragged
inline constexpr int crMMMark = 2011;     ///< over a mark that can be moved sideways
inline constexpr int crMMAddPoint = 2022; ///< where a click adds a point

/// First and last number of the engine's block of cursors.
inline constexpr int MMCursorFirst = 2001;
inline constexpr int MMCursorLast = 2031;

/// The engine cursor with the given number; the arrow for a number without
/// one of its own.
QCursor MMCursor(int Id);

/// Installs every engine cursor that has a shape of its own under its number
/// through Install (the screen cursor table's setter).
void LoadMMCursors(const std::function<void(int Id, const QCursor& Cursor)>& Install);

} // namespace engine
