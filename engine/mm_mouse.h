#pragma once
// Mouse buttons and the modifier state of a mouse message, as the panels'
// Qt-free drag machines receive them from their windows.

#include <cstdint>

namespace engine {

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

/// Modifier keys and buttons held with a mouse message (bits of ss...).
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
/// The press is the second of a double click.
inline constexpr TShiftState ssDouble = 0x40;

} // namespace engine
