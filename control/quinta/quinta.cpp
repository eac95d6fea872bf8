/*
 * Encodes one time-code block into the caller's 400 cells. The header fields and the 16 data bytes
 * are packed into the payload, and its CRC follows, high byte first. CellWriter then writes the
 * sync runs and the biphase-mark bits, carrying the current level from one run or bit to the next.
 */
#include "control/quinta/quinta.h"

#include "control/quinta/quinta_cells.h"

#include <numeric>

namespace {

static_assert(quinta::SyncCells == std::accumulate(quinta::SyncRuns.begin(), quinta::SyncRuns.end(), 0));
// The sync and the 185 two-cell bits fill the 400 cells exactly, so the writer never runs past the
// buffer.
static_assert(quinta::SyncCells + quinta::FrameBits * quinta::CellsPerBit == quinta::CellsPerFrame);

class CellWriter {
public:
    explicit CellWriter(uint8_t* Cells) : m_cells(Cells) {}

    void run(int32_t Length) {
        for (int32_t i = 0; i < Length; ++i)
            m_cells[m_next++] = m_level;
        // Each run flips the level, so the runs alternate, starting high. After the seven sync
        // runs the first data bit starts low.
        m_level ^= 1;
    }

    void bit(bool One) {
        m_cells[m_next++] = m_level;
        if (One)
            m_level ^= 1;
        m_cells[m_next++] = m_level;
        // Starting low, a one writes cells 0 and 1 and a zero writes 0 and 0. Either way the level
        // then flips for the next bit's start.
        m_level ^= 1;
    }

    /// The level the next bit starts with.
    uint8_t level() const { return m_level; }

private:
    uint8_t* m_cells;
    int32_t m_next = 0;
    uint8_t m_level = 1;
};

} // namespace

QUINTA_EXPORT int32_t quinta_init(void) { return 0; }

QUINTA_EXPORT uint16_t quinta_version(void) { return quinta::LibraryVersion; }

QUINTA_EXPORT int32_t quinta_getblock(uint8_t* Cells, const uint8_t* Data, uint32_t Value, uint32_t SelectionMask,
                                      uint32_t BlockType) {
    if (Cells == nullptr || Data == nullptr)
        return -1;
    // Elements left out of this list start as zero.
    uint8_t coded[quinta::CodedBytes] = {uint8_t(BlockType), uint8_t(SelectionMask), uint8_t(SelectionMask >> 8),
                                         uint8_t(Value), uint8_t(Value >> 8)};
    for (int32_t i = 0; i < quinta::BlockDataSize; ++i)
        coded[5 + i] = Data[i];
    const uint16_t crc = quinta::Crc16(coded, quinta::PayloadSize);
    coded[quinta::PayloadSize] = uint8_t(crc >> 8);
    coded[quinta::PayloadSize + 1] = uint8_t(crc);

    CellWriter writer(Cells);
    for (const int32_t length : quinta::SyncRuns)
        writer.run(length);
    for (const uint8_t byte : coded)
        for (int bit = 0; bit < 8; ++bit)
            writer.bit(((byte >> bit) & 1) != 0);
    // The closing bit is a one when it starts high (its middle change brings
    // it low) and a zero when it starts low: either way the frame ends low.
    writer.bit(writer.level() != 0);
    return 0;
}
