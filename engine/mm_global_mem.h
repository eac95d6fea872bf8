#pragma once
// Zero-filled memory blocks that know their own size, for buffers handed
// between the engine's components. Not for the audio thread (they allocate).

#include <cstddef>

namespace engine {

/// A new block of Size bytes, all zero. Raises std::bad_alloc when the
/// memory cannot be had. A Size of 0 gives a valid empty block.
void* GlobalAllocMem(size_t Size);
/// Frees the block when P is not null and sets P to null.
void GlobalFreeMem(void*& P);
/// Frees P and gives it a new zero-filled block of Size bytes; the old
/// contents are not kept.
void RenewGlobalMem(void*& P, size_t Size);
/// The size the block was allocated with; 0 for null.
size_t GlobalMemSize(const void* P);

} // namespace engine
