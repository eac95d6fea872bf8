#pragma once
// The search of sector synchronisation: where the saved tail of the
// previous read lies in the new one. Pure; the bench times it.

#include <cstdint>
#include <span>

namespace cdcopy {

/// Compares the first L bytes of Anchor (L = 128 at first) with Data at
/// offsets from ScanFrom upwards in steps of 4 bytes while L bytes fit. A
/// single match is the offset. A further match doubles L and scans again
/// from ScanFrom; once L passes 4096 (or the anchor) every place matches,
/// which only digital silence does: the L bytes from the first match must
/// all be zero, and the offset is then SilenceOffset. No match, or a
/// non-zero byte there, gives CDERR_SYNC.
int32_t FindSyncOffset(std::span<const uint8_t> Anchor, std::span<const uint8_t> Data, int32_t ScanFrom,
                       int32_t SilenceOffset);

} // namespace cdcopy
