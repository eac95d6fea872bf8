/*
 * Keeps the cache's bookkeeping as two parallel arrays indexed by cell, one for IDs and one for
 * use stamps. Find and Invalidate scan the IDs, CellToReuse scans the stamps, and Use takes each
 * new stamp from the ever-growing counter.
 */
#include "show/dia_cache_cells.h"

#include <limits>

namespace show {

int32_t TDiaCacheCells::Find(uint32_t ID) const {
    if (ID == 0)
        return -1;
    for (int32_t i = 0; i < CellCount; ++i)
        if (m_ids[std::size_t(i)] == ID)
            return i;
    return -1;
}

int32_t TDiaCacheCells::CellToReuse() const {
    // A strict less-than from the top keeps the lowest of equal stamps.
    int64_t smallest = std::numeric_limits<int64_t>::max();
    int32_t cell = 0;
    for (int32_t i = 0; i < CellCount; ++i)
        if (m_stamps[std::size_t(i)] < smallest) {
            smallest = m_stamps[std::size_t(i)];
            cell = i;
        }
    return cell;
}

void TDiaCacheCells::Store(int32_t Cell, uint32_t ID) {
    m_ids[std::size_t(Cell)] = ID;
}

void TDiaCacheCells::Use(int32_t Cell) {
    m_stamps[std::size_t(Cell)] = ++m_counter;
}

void TDiaCacheCells::Clear() {
    m_ids.fill(0);
    m_stamps.fill(0);
}

void TDiaCacheCells::Invalidate(uint32_t ID) {
    const int32_t cell = Find(ID);
    if (cell < 0)
        return;
    m_ids[std::size_t(cell)] = 0;
    // Clearing the stamp as well puts the emptied cell among the first to be reused.
    m_stamps[std::size_t(cell)] = 0;
}

} // namespace show
