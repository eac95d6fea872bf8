#pragma once
// What the time-line panels' models are fed with instead of window messages:
// the mouse button, the state of the modifier keys and buttons, and the
// cursor slots the models ask for. The windows translate their events into
// these and forward them; tests feed them directly.

#include <cstdint>

namespace arranger {

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

/// Modifier keys and held buttons of a mouse event, as bit flags.
using TShiftState = uint16_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
/// The press is the second one of a double click.
inline constexpr TShiftState ssDouble = 0x40;

/// Pointer shapes by screen cursor slot: 0 is the control's own default;
/// 10, 11 and 12 are the show program's marker, zoom and button-drag cursors
/// (show/ui/show_cursors.h puts them there).
inline constexpr int32_t crDefaultSlot = 0;
inline constexpr int32_t crMarkerSlot = 10;
inline constexpr int32_t crZoomSlot = 11;
inline constexpr int32_t crBtnDragSlot = 12;

} // namespace arranger
