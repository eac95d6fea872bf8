#pragma once
// Rectangles as the engine's drawing code counts them: Right and Bottom lie
// one past the last pixel.

#include <cstdint>

namespace engine {

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

/// Grows the rectangle by dx on the left and right and dy on the top and
/// bottom (negative values shrink it).
inline void InflateRect(TRect& r, int32_t dx, int32_t dy) {
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
}

} // namespace engine
