/*
 * Finds where the saved tail of the previous read appears in new data, at four-byte frame steps.
 * Each pass scans the whole range for the anchor's first bytes. A second match doubles the
 * compared length and starts again, until there is a single match, no match, or the length limit
 * is reached. At the limit, the data from the first match must be zero for the search to succeed.
 */
#include "cdcopy/sync_search.h"

#include "cdcopy/cd_errors.h"

#include <algorithm>
#include <cstring>

namespace cdcopy {

namespace {

constexpr std::size_t kFirstLength = 128;
constexpr std::size_t kLongestLength = 4096;
constexpr std::size_t kStep = 4; // one stereo sample frame

} // namespace

int32_t FindSyncOffset(std::span<const uint8_t> Anchor, std::span<const uint8_t> Data, int32_t ScanFrom,
                       int32_t SilenceOffset) {
    // ScanFrom is rounded down to a whole frame, e.g. 10 gives 8, and a negative value gives 0.
    const std::size_t from = static_cast<std::size_t>(std::max(ScanFrom, 0)) / kStep * kStep;
    std::size_t length = kFirstLength;
    if (Anchor.size() < length)
        return CDERR_SYNC;
    for (;;) {
        std::size_t first = 0;
        bool found = false;
        bool again = false;
        // Every pass rescans from `from`. It stops at the second match, because only uniqueness
        // matters.
        for (std::size_t at = from; at + length <= Data.size(); at += kStep) {
            if (std::memcmp(Anchor.data(), Data.data() + at, length) != 0)
                continue;
            if (found) {
                again = true;
                break;
            }
            first = at;
            found = true;
        }
        if (!found)
            return CDERR_SYNC;
        if (!again)
            return static_cast<int32_t>(first);
        // Example: an anchor of 2352 bytes is compared at 128, 256, 512, 1024 and 2048 bytes. The
        // next doubling gives 4096, which is longer than the anchor and ends the search.
        length *= 2;
        if (length > kLongestLength || length > Anchor.size()) {
            // Every place matched: only silence does that. The bytes from
            // the first match on must be zero, as far as the data goes.
            const std::size_t end = std::min(first + length, Data.size());
            const bool silent = std::all_of(Data.begin() + static_cast<std::ptrdiff_t>(first),
                                            Data.begin() + static_cast<std::ptrdiff_t>(end),
                                            [](uint8_t b) { return b == 0; });
            return silent ? SilenceOffset : CDERR_SYNC;
        }
    }
}

} // namespace cdcopy
