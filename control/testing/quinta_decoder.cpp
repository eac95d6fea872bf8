#include "control/testing/quinta_decoder.h"

#include "control/quinta/quinta.h"
#include "control/quinta/quinta_cells.h"

#include <cmath>
#include <optional>

namespace control::testing {
namespace {

bool high(uint8_t Cell) { return Cell != 0; }

/// True when a sync starts at Offset. Only the runs after Offset are
/// compared, so a damaged last cell of the frame before loses no frame.
bool syncAt(std::span<const uint8_t> Cells, std::size_t Offset) {
    std::size_t next = Offset;
    bool level = high(Cells[Offset]);
    for (const int32_t length : quinta::SyncRuns) {
        for (int32_t i = 0; i < length; ++i, ++next)
            if (high(Cells[next]) != level)
                return false;
        level = !level;
    }
    return true;
}

/// The block of the frame whose sync starts at Offset, or nothing when a
/// bit misses its starting change or the CRC is wrong.
std::optional<TQuintaBlock> frameAt(std::span<const uint8_t> Cells, std::size_t Offset) {
    std::array<uint8_t, quinta::CodedBytes> coded{};
    std::size_t next = Offset + quinta::SyncCells;
    for (int32_t bit = 0; bit < quinta::FrameBits; ++bit, next += quinta::CellsPerBit) {
        if (high(Cells[next]) == high(Cells[next - 1]))
            return std::nullopt;
        if (bit < quinta::CodedBytes * 8 && high(Cells[next]) != high(Cells[next + 1]))
            coded[std::size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
    }
    const uint16_t crc = uint16_t(coded[quinta::PayloadSize] << 8 | coded[quinta::PayloadSize + 1]);
    if (quinta::Crc16(coded.data(), quinta::PayloadSize) != crc)
        return std::nullopt;
    TQuintaBlock block;
    block.BlockType = coded[0];
    block.SelectionMask = uint16_t(coded[1] | coded[2] << 8);
    block.Value = uint16_t(coded[3] | coded[4] << 8);
    for (std::size_t i = 0; i < block.Data.size(); ++i)
        block.Data[i] = coded[5 + i];
    block.CellOffset = Offset;
    return block;
}

} // namespace

TQuintaDecoded DecodeQuintaCells(std::span<const uint8_t> Cells) {
    TQuintaDecoded decoded;
    const std::size_t frame = quinta::CellsPerFrame;
    std::size_t offset = 0;
    while (offset + frame <= Cells.size()) {
        if (!syncAt(Cells, offset)) {
            ++offset;
            continue;
        }
        if (std::optional<TQuintaBlock> block = frameAt(Cells, offset)) {
            decoded.Blocks.push_back(*block);
            offset += frame;
        } else {
            ++decoded.Refused;
            ++offset;
        }
    }
    return decoded;
}

TQuintaDecoded DecodeQuintaSamples(std::span<const int16_t> Samples, std::size_t Stride, double FramesPerCell) {
    std::vector<uint8_t> cells;
    std::size_t runLength = 0;
    bool level = false;
    // A ramped signal changes level in the middle of a cell, so the last run
    // of the samples ends short by up to half a cell: it rounds up.
    const auto endRun = [&](bool Last) {
        const double cellsInRun = double(runLength) / FramesPerCell;
        const auto count = std::size_t(Last ? std::ceil(cellsInRun) : std::round(cellsInRun));
        cells.insert(cells.end(), count, uint8_t(level ? 1 : 0));
    };
    for (std::size_t i = 0; i < Samples.size(); i += Stride) {
        const bool sampleHigh = Samples[i] >= 0;
        if (runLength > 0 && sampleHigh != level) {
            endRun(false);
            runLength = 0;
        }
        level = sampleHigh;
        ++runLength;
    }
    if (runLength > 0)
        endRun(true);
    return DecodeQuintaCells(cells);
}

} // namespace control::testing
