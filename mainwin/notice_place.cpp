/*
 * Picks where a Width by Height notice goes on a screen so it covers as little as possible of the
 * given areas. Each axis gets its own list of candidate offsets, and every pairing of an X with a
 * Y is scored. Overlap with Never areas weighs before Show areas, those before ToolWindow areas,
 * and only then the squared distance from the wanted point.
 */
#include "mainwin/notice_place.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace mainwin {

namespace {

// Computed in 64 bits so the product does not overflow; rectangles that only touch or lie apart
// give 0.
int64_t overlap(const engine::TRect& A, const engine::TRect& B) {
    const int64_t W = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
    const int64_t H = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
    return W > 0 && H > 0 ? W * H : 0;
}

/// The places to try along one axis: a raster over the screen, and every
/// place where the notice lines up with an area's edge (a gap just as wide
/// as the notice falls between two rasters).
std::vector<int32_t> candidates(int32_t Low, int32_t High, int32_t Size, int32_t Wanted,
                                const std::vector<std::pair<int32_t, int32_t>>& Edges) {
    constexpr int32_t Raster = 16;
    // Last is the furthest offset that still fits: Low 0, High 100, Size 40 gives Last 60 and
    // rasters 0, 16, 32, 48. A notice wider than the screen leaves only Low.
    const int32_t Last = std::max(Low, High - Size);
    std::vector<int32_t> Places{Low, Last, std::clamp(Wanted, Low, Last)};
    for (int32_t P = Low; P < Last; P += Raster)
        Places.push_back(P);
    for (const auto& [From, To] : Edges)
        for (const int32_t P : {From - Size, From, To - Size, To})
            Places.push_back(std::clamp(P, Low, Last));
    // Duplicates are removed so the search below scores no place twice.
    std::sort(Places.begin(), Places.end());
    Places.erase(std::unique(Places.begin(), Places.end()), Places.end());
    return Places;
}

} // namespace

engine::TPoint NoticePlace(const engine::TRect& Screen, int32_t Width, int32_t Height,
                           engine::TPoint Wanted, const std::vector<TNoticeArea>& Areas) {
    std::vector<std::pair<int32_t, int32_t>> Columns, Rows;
    for (const TNoticeArea& Area : Areas) {
        Columns.emplace_back(Area.Rect.Left, Area.Rect.Right);
        Rows.emplace_back(Area.Rect.Top, Area.Rect.Bottom);
    }
    const std::vector<int32_t> Xs = candidates(Screen.Left, Screen.Right, Width, Wanted.X, Columns);
    const std::vector<int32_t> Ys = candidates(Screen.Top, Screen.Bottom, Height, Wanted.Y, Rows);
    using TCost =
        std::tuple<int64_t, int64_t, int64_t, int64_t>; // never, show, tool windows, distance
    engine::TPoint Best{Xs.front(), Ys.front()};
    // The tuple compares term by term, so less Never overlap outweighs every later term; the
    // strict comparison keeps the earliest place, by Y then X, on ties.
    TCost BestCost{std::numeric_limits<int64_t>::max(), 0, 0, 0};
    for (const int32_t Y : Ys)
        for (const int32_t X : Xs) {
            const engine::TRect Notice{X, Y, X + Width, Y + Height};
            std::array<int64_t, 3> Covered{};
            for (const TNoticeArea& Area : Areas)
                Covered[size_t(Area.Cover)] += overlap(Notice, Area.Rect);
            const int64_t Dx = X - Wanted.X, Dy = Y - Wanted.Y;
            const TCost Cost{Covered[size_t(TNoticeCover::Never)],
                             Covered[size_t(TNoticeCover::Show)],
                             Covered[size_t(TNoticeCover::ToolWindow)], Dx * Dx + Dy * Dy};
            if (Cost < BestCost) {
                BestCost = Cost;
                Best = {X, Y};
            }
        }
    return Best;
}

} // namespace mainwin
