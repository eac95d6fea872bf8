#pragma once
// The screen's cursor slots and the show program's own three cursors: the
// lanes and rulers pick a cursor by slot number. Main thread only.

#include <QCursor>

namespace show {

inline constexpr int crMarker = 10;  // dragging a marker
inline constexpr int crZoom = 11;    // zooming on a ruler
inline constexpr int crBtnDrag = 12; // dragging a lane button

/// Puts the three cursors into slots 10, 11 and 12 (done at start, and by
/// ScreenCursor when it has not happened yet).
void LoadShowCursors();

/// The cursor in a slot; the arrow for an empty slot.
QCursor ScreenCursor(int slot);
void SetScreenCursor(int slot, const QCursor& cursor);

} // namespace show
