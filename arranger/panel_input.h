#pragma once
// What the time-line panels' models are fed with instead of window messages
// (the engine's mouse button and shift state, engine/mm_mouse.h) and the
// cursor slots they ask for.

#include "engine/mm_cursor_ids.h"
#include "engine/mm_mouse.h"

#include <cstdint>

namespace arranger {

using engine::TMouseButton;
using engine::TShiftState;
using engine::ssAlt;
using engine::ssCtrl;
using engine::ssDouble;
using engine::ssLeft;
using engine::ssMiddle;
using engine::ssRight;
using engine::ssShift;

/// Pointer shapes by screen cursor slot: 0 is the control's own default;
/// 10, 11 and 12 are the show program's marker, zoom and button-drag cursors
/// (show/ui/show_cursors.h puts them there).
inline constexpr int32_t crDefaultSlot = engine::crDefault;
inline constexpr int32_t crMarkerSlot = 10;
inline constexpr int32_t crZoomSlot = 11;
inline constexpr int32_t crBtnDragSlot = 12;

} // namespace arranger
