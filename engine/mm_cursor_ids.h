#pragma once
// The numbers of the engine's cursors. Models pick a cursor by number;
// windows turn the number into a shape (engine/ui/mm_cursors.h).

namespace engine {

inline constexpr int crDefault = 0;       ///< the control's ordinary cursor
inline constexpr int crMMGrip = 2001;     ///< over a point or grip that can be dragged
inline constexpr int crMMMark = 2011;     ///< over a mark that can be moved sideways
inline constexpr int crMMAddPoint = 2022; ///< where a click adds a point

/// First and last number of the engine's block of cursors.
inline constexpr int MMCursorFirst = 2001;
inline constexpr int MMCursorLast = 2031;

} // namespace engine
