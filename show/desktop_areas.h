#pragma once
// The desktop as the window manager offers it: one work area per monitor
// (the monitor less what panels and task bars reserve on it), in the
// coordinates of the whole screen. Windows may stand on any of them; every
// rule that fits a window to "the screen" fits it to one work area, the one
// it stands on, and a window that stands on none (its monitor is not there
// now) goes to the nearest. Plain data, no Qt: the rules are tested without
// a display.

#include "engine/mm_rect.h"

#include <cstddef>
#include <vector>

namespace show {

using engine::TRect;

/// The work areas, the primary monitor's first. Never empty where a window
/// system answers; the rules take a 1024 x 768 screen for an empty list.
using TDesktopAreas = std::vector<TRect>;

/// The index of the work area Frame stands on: the one it shares the most
/// pixels with, else the nearest one (by the gap between the rectangles),
/// the earlier of equals; 0 for an empty list.
size_t AreaIndexFor(const TDesktopAreas& Areas, const TRect& Frame);

/// The work area Frame stands on (AreaIndexFor); 1024 x 768 at (0, 0) for
/// an empty list.
TRect AreaFor(const TDesktopAreas& Areas, const TRect& Frame);

/// The rectangle moved by (Dx, Dy).
TRect Shifted(const TRect& Rect, int32_t Dx, int32_t Dy);

} // namespace show
