#pragma once
// Which of the slide thumbnail cache's 50 cells holds which slide, and which
// cell a new slide takes: the least recently drawn one (the lowest of equal
// stamps, so empty cells, stamp 0, are taken first, lowest first). The
// pixels live in the window library (show/ui/dia_cache.h); this is only the
// bookkeeping, so the choice is tested without a display.
//
// Use stamps come from a 64-bit counter that is never reset. A 32-bit one
// would stop finding a cell to reuse once it passed the scan's start bound
// (about two billion draws) and wrap later; below that bound the choice is
// the same. Main thread only.

#include <array>
#include <cstdint>

namespace show {

class TDiaCacheCells {
public:
    static constexpr int32_t CellCount = 50;

    /// The cell holding the slide ID (the first one, from cell 0), -1 when
    /// none. ID 0 marks an empty cell and is never found.
    int32_t Find(uint32_t ID) const;
    /// The cell a new slide takes: the smallest stamp, the lowest cell among
    /// equal ones.
    int32_t CellToReuse() const;
    /// The cell now holds the slide.
    void Store(int32_t Cell, uint32_t ID);
    /// The cell was drawn: counter + 1 becomes its stamp.
    void Use(int32_t Cell);
    /// Every cell empty (ID and stamp 0); the counter goes on.
    void Clear();
    /// Empties the cell holding ID, if any.
    void Invalidate(uint32_t ID);

    uint32_t ID(int32_t Cell) const { return m_ids[std::size_t(Cell)]; }
    int64_t Stamp(int32_t Cell) const { return m_stamps[std::size_t(Cell)]; }
    int64_t Counter() const { return m_counter; }
    /// Tests move the counter near its old 32-bit bound.
    void SetCounterForTest(int64_t Value) { m_counter = Value; }

private:
    std::array<uint32_t, CellCount> m_ids{};
    std::array<int64_t, CellCount> m_stamps{};
    int64_t m_counter = 0;
};

} // namespace show
