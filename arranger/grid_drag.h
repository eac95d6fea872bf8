#pragma once
// Where a drag from a slide grid (the tray window or the light table)
// began, for whoever takes the drop: the grids themselves and the slide
// lanes. Set by the grid when the drag starts. Main thread only.

#include <cstdint>

namespace arranger {

/// The tray 0..15 of the place, or -1 for the light table.
extern int32_t GridDragTray;
/// The slot in the tray, or the light-table place.
extern int32_t GridDragSlot;
/// The drop makes a copy of the slide instead of moving it.
extern bool GridDragDuplicate;

} // namespace arranger
