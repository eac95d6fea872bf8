/*
 * Storage for the drag origin: tray 0, slot 0, move until set.
 */
#include "arranger/grid_drag.h"

namespace arranger {

int32_t GridDragTray = 0;
int32_t GridDragSlot = 0;
bool GridDragDuplicate = false;

} // namespace arranger
