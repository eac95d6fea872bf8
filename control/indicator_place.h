#pragma once
// Where the controller window puts an indicator the user adds: the first
// free place of its drag raster, row by row from the top left, so that
// every indicator added can be seen and none hides another.

#include "engine/mm_rect.h"

#include <cstdint>
#include <vector>

namespace control {

/// The first place (top-left corner, on the GridX x GridY raster) where an
/// indicator of Width x Height overlaps none of Shown and keeps inside
/// PanelWidth (at least its own width). A full panel gives a place below
/// the indicators shown, where the window has to grow to show it.
engine::TPoint FirstFreeIndicatorPlace(const std::vector<engine::TRect>& Shown, int32_t Width,
                                       int32_t Height, int32_t GridX, int32_t GridY,
                                       int32_t PanelWidth);

} // namespace control
