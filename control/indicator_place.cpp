/*
 * Scans the GridX x GridY raster row by row from the top left for the first corner where a Width x
 * Height box overlaps none of Shown and stays within the panel. If no row above the lowest shown
 * bottom has such a place, it falls back to column 0 of the first raster row at or below that
 * bottom.
 */
#include "control/indicator_place.h"

#include <algorithm>

namespace control {

engine::TPoint FirstFreeIndicatorPlace(const std::vector<engine::TRect>& Shown, int32_t Width,
                                       int32_t Height, int32_t GridX, int32_t GridY,
                                       int32_t PanelWidth) {
    GridX = std::max(GridX, 1);
    GridY = std::max(GridY, 1);
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    // Room is at least Width, so a panel narrower than the indicator still allows X = 0.
    const int32_t Room = std::max(PanelWidth, Width);
    int32_t Lowest = 0;
    for (const engine::TRect& R : Shown)
        Lowest = std::max(Lowest, R.Bottom);
    const auto free = [&](int32_t X, int32_t Y) {
        return std::none_of(Shown.begin(), Shown.end(), [&](const engine::TRect& R) {
            // The edges are half-open, so an indicator that only touches a shown one counts as
            // free.
            return X < R.Right && R.Left < X + Width && Y < R.Bottom && R.Top < Y + Height;
        });
    };
    // Below the lowest indicator every place is free, so the search ends
    // there at the latest.
    for (int32_t Y = 0; Y < Lowest; Y += GridY)
        for (int32_t X = 0; X + Width <= Room; X += GridX)
            if (free(X, Y))
                return {X, Y};
    // Lowest is rounded up to the raster: Lowest 45 with GridY 20 gives (45 + 19) / 20 * 20 = 60.
    // With nothing shown, Lowest is 0 and the result is {0, 0}.
    return {0, (Lowest + GridY - 1) / GridY * GridY};
}

} // namespace control
