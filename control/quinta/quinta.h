#pragma once
// The calling contract of the time-code library libquinta.so.
//
// The show program links the library at load time (it does not start
// without it) and calls three C functions by these names:
//
// - quinta_init(): prepares the library; the result is not used. Called by
//   every reset of a track-frame composer.
// - quinta_version(): the library's version as a 16-bit number.
// - quinta_getblock(Cells, Data, Value, SelectionMask, BlockType): fills the
//   400 bytes at Cells with the analog track frame of one block: 40 ms as
//   400 cells of 0.1 ms, each zero (low) or nonzero (high). Data points to
//   the block's 16 data bytes. Only the low 16 bits of Value and
//   SelectionMask and the low 8 bits of BlockType carry the block; the rest
//   of each argument is ignored. The result is not used by the program; the
//   library returns 0, or -1 without writing anything when a pointer is
//   null.
//
// The library keeps no state between calls, so several composers on
// different threads may use it at once. The cell pattern is described in
// control/quinta/quinta_cells.h; another library honouring this contract may
// use another pattern.

#include <cstdint>

namespace quinta {

/// The number of cells in one 40 ms frame.
inline constexpr int32_t CellsPerFrame = 400;
/// The number of data bytes in one block.
inline constexpr int32_t BlockDataSize = 16;

} // namespace quinta

#define QUINTA_EXPORT extern "C" __attribute__((visibility("default")))

QUINTA_EXPORT int32_t quinta_init(void);
QUINTA_EXPORT uint16_t quinta_version(void);
QUINTA_EXPORT int32_t quinta_getblock(uint8_t* Cells, const uint8_t* Data, uint32_t Value, uint32_t SelectionMask,
                                      uint32_t BlockType);
