#pragma once
// Colours are Windows colour references: 0x00BBGGRR for a plain colour, or
// 0x80000000 + index for a colour of the desktop scheme (button face,
// shadow, ...). Stored files and settings keep the numbers; ColorToRGB
// resolves a scheme colour just before pixels are drawn.

#include <cstdint>

namespace engine {

using TColor = uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;

inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

/// The colour reference of red, green and blue (0..255 each).
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t redOf(TColor c) {
    return uint8_t(c);
}
constexpr uint8_t greenOf(TColor c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t blueOf(TColor c) {
    return uint8_t(c >> 16);
}

/// The plain colour of a colour reference: scheme colours resolve through the
/// program's fixed desktop scheme (the classic grey one, so that panels look
/// the same on every machine); plain colours are returned without their high
/// byte.
TColor ColorToRGB(TColor Color);

} // namespace engine
