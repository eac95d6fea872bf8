// The thumbnail cache's cell choice: the least recently drawn cell is
// reused, empty cells first and lowest first, and the choice keeps working
// past the two billion draws where a 32-bit counter gave out.
#include "show/dia_cache_cells.h"

#include <gtest/gtest.h>

namespace show {
namespace {

/// Draws slide ID: a hit uses its cell, a miss takes the cell to reuse.
int32_t draw(TDiaCacheCells& cells, uint32_t id) {
    int32_t cell = cells.Find(id);
    if (cell < 0) {
        cell = cells.CellToReuse();
        cells.Store(cell, id);
    }
    cells.Use(cell);
    return cell;
}

TEST(DiaCacheCells, TheFiftyFirstSlideTakesTheLeastRecentlyDrawnCell) {
    TDiaCacheCells cells;
    for (uint32_t id = 1; id <= 50; ++id)
        EXPECT_EQ(draw(cells, id), int32_t(id - 1));
    EXPECT_EQ(draw(cells, 51), 0) << "the first slide's cell";
    EXPECT_EQ(draw(cells, 1), 1) << "the first slide again: now the second's cell is oldest";
}

TEST(DiaCacheCells, ARedrawnSlideKeepsItsCellFresh) {
    TDiaCacheCells cells;
    for (uint32_t id = 1; id <= 50; ++id)
        draw(cells, id);
    EXPECT_EQ(draw(cells, 1), 0);
    EXPECT_EQ(draw(cells, 100), 1);
}

TEST(DiaCacheCells, EmptyCellsAreTakenFirstLowestFirst) {
    TDiaCacheCells cells;
    for (uint32_t id = 1; id <= 10; ++id)
        draw(cells, id);
    cells.Invalidate(7);
    cells.Invalidate(3);
    cells.Invalidate(99); // not cached: nothing
    EXPECT_EQ(cells.Find(7), -1);
    EXPECT_EQ(draw(cells, 200), 2);
    EXPECT_EQ(draw(cells, 201), 6);
    EXPECT_EQ(draw(cells, 202), 10);
    cells.Clear();
    EXPECT_EQ(cells.Find(1), -1);
    EXPECT_EQ(draw(cells, 1), 0);
    EXPECT_EQ(cells.Find(0), -1) << "an empty cell's ID 0 is never a slide";
}

TEST(DiaCacheCells, TheChoiceOutlivesTheOld32BitCounter) {
    for (const int64_t start : {int64_t{1999999990}, int64_t{2147483640}}) {
        TDiaCacheCells cells;
        cells.SetCounterForTest(start);
        for (uint32_t id = 1; id <= 50; ++id)
            draw(cells, id);
        EXPECT_EQ(cells.Counter(), start + 50);
        EXPECT_EQ(draw(cells, 51), 0) << start;
        EXPECT_EQ(draw(cells, 1), 1) << start;
        EXPECT_EQ(draw(cells, 52), 2) << start;
    }
}

} // namespace
} // namespace show
