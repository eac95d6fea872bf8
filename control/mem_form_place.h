#pragma once
// Where the controller memory dialog opens: centred over the window that
// opened it, but wholly on the screen, title bar included. Centred over the
// main window, a thin strip at the top of the screen, it would reach above
// the screen and its title bar could not be taken to move it.

#include "engine/mm_rect.h"

#include <cstdint>

namespace control {

/// The dialog's frame (title bar and borders included, Width x Height)
/// centred over Owner and moved into Screen (the screen's free area); a
/// frame larger than Screen keeps its top left corner on it.
engine::TRect MemFormPlace(const engine::TRect& Owner, int32_t Width, int32_t Height,
                           const engine::TRect& Screen);

} // namespace control
