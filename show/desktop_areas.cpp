#include "show/desktop_areas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

namespace show {

namespace {

int64_t shared(const TRect& A, const TRect& B) {
    const int64_t w = std::min<int64_t>(A.Right, B.Right) - std::max<int64_t>(A.Left, B.Left);
    const int64_t h = std::min<int64_t>(A.Bottom, B.Bottom) - std::max<int64_t>(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

/// The squared gap between two rectangles that share no pixel (in double:
/// places at the ends of the 32-bit range square past 64 bits).
double gap(const TRect& A, const TRect& B) {
    const double dx = double(std::max<int64_t>({int64_t(B.Left) - A.Right, int64_t(A.Left) - B.Right, 0}));
    const double dy = double(std::max<int64_t>({int64_t(B.Top) - A.Bottom, int64_t(A.Top) - B.Bottom, 0}));
    return dx * dx + dy * dy;
}

/// Held to the 32-bit range: places are outside input (a settings file).
int32_t held(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

size_t AreaIndexFor(const TDesktopAreas& Areas, const TRect& Frame) {
    // An empty frame (a window not sized yet) counts by its corner.
    const TRect frame{Frame.Left, Frame.Top,
                      held(std::max<int64_t>(Frame.Right, int64_t(Frame.Left) + 1)),
                      held(std::max<int64_t>(Frame.Bottom, int64_t(Frame.Top) + 1))};
    size_t best = 0;
    int64_t mostShared = 0;
    for (size_t i = 0; i < Areas.size(); ++i)
        if (const int64_t s = shared(Areas[i], frame); s > mostShared) {
            mostShared = s;
            best = i;
        }
    if (mostShared > 0)
        return best;
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < Areas.size(); ++i)
        if (const double g = gap(Areas[i], frame); g < nearest) {
            nearest = g;
            best = i;
        }
    return best;
}

TRect AreaFor(const TDesktopAreas& Areas, const TRect& Frame) {
    if (Areas.empty())
        return TRect{0, 0, 1024, 768};
    return Areas[AreaIndexFor(Areas, Frame)];
}

TRect Shifted(const TRect& Rect, int32_t Dx, int32_t Dy) {
    return TRect{held(int64_t(Rect.Left) + Dx), held(int64_t(Rect.Top) + Dy),
                 held(int64_t(Rect.Right) + Dx), held(int64_t(Rect.Bottom) + Dy)};
}

} // namespace show
