#pragma once
// Decoder for the cell pattern of our time-code library
// (control/quinta/quinta_cells.h): finds frames in a stream of cells or of
// audio samples carrying the track as a two-level signal, checks each
// frame's biphase marks and CRC, and returns the blocks. Test support.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace control::testing {

struct TQuintaBlock {
    uint8_t BlockType = 0;
    uint16_t SelectionMask = 0;
    uint16_t Value = 0;
    std::array<uint8_t, 16> Data{};
    std::size_t CellOffset = 0; // where the frame's sync starts in the cell stream

    bool operator==(const TQuintaBlock&) const = default;
};

struct TQuintaDecoded {
    std::vector<TQuintaBlock> Blocks;
    /// Frames whose sync was found but whose marks or CRC were wrong.
    int32_t Refused = 0;
};

/// Decodes a stream of cells, each zero (low) or nonzero (high).
TQuintaDecoded DecodeQuintaCells(std::span<const uint8_t> Cells);

/// Decodes the track from audio samples: every Stride-th sample from the
/// first, at or above zero high and below zero low, FramesPerCell samples a
/// cell (4.41 for 1764 frames a 40 ms frame). Each run between level changes
/// counts as its length in cells, rounded, so ramps between cells and a
/// fraction of a sample per cell do not add up.
TQuintaDecoded DecodeQuintaSamples(std::span<const int16_t> Samples, std::size_t Stride, double FramesPerCell);

} // namespace control::testing
