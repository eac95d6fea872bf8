// Synchronised reading. Each read takes 2B blocks but moves on by B only, so
// consecutive reads overlap: the last quarter of one read is kept as the
// anchor and looked for in the next, and the data is taken from where it is
// found. A drive that lands a few samples off on each seek so still gives
// the stream without gaps or repeats.
//
// Places are kept in bytes of the range: Accepted counts what has been
// taken, AnchorAt where the anchor lies, so the expected place of the
// anchor in a read follows from the read's address. Near the end a read
// takes only the blocks up to the range's end and nothing is taken past
// what was read.
#include "cdcopy/cd_access.h"
#include "cdcopy/cd_context.h"
#include "cdcopy/sync_search.h"

#include <algorithm>
#include <cstring>

namespace cdcopy {

namespace {

constexpr int64_t kSector = kCDSectorSize;
constexpr int32_t kMaxIdleReads = 20;

/// Delivers kept bytes into Buffer. Returns the bytes copied.
int32_t deliverKept(TCDSync& S, uint8_t* Buffer, int32_t Want) {
    const int32_t n = std::min(S.KeptLength, Want);
    if (n > 0) {
        std::memcpy(Buffer, S.Data.data() + S.KeptFrom, static_cast<std::size_t>(n));
        S.KeptFrom += n;
        S.KeptLength -= n;
    }
    return std::max(n, 0);
}

/// Where the next read starts when a read reached the range's end but the
/// data fell short (the drive delivered earlier bytes than asked): a place
/// that holds the anchor about a quarter read in.
int32_t readAgainAt(const TCDSync& S, int64_t QuarterRead) {
    const int64_t at = std::max<int64_t>(S.AnchorAt - QuarterRead, 0);
    return static_cast<int32_t>(std::min<int64_t>(S.StartLba + at / kSector, S.EndLba - 1));
}

/// One read of the loop: reads, aligns and takes the new bytes. 0 or an
/// error code.
int32_t readAndAlign(TCDContext& C) {
    TCDSync& s = C.Sync;
    const int64_t w = int64_t{s.Blocks} * 2 * kSector; // W: one full read
    if (s.ReadAgain || s.NextLba >= s.EndLba) {
        if (!s.HaveAnchor)
            return CDERR_SYNC;
        s.NextLba = readAgainAt(s, w / 4);
    }
    const int32_t readLba = s.NextLba;
    const int32_t blocks = std::min(s.Blocks * 2, s.EndLba - readLba);
    const int64_t valid = int64_t{blocks} * kSector;
    const int32_t r = ReadOpenBlocks(C, s.Data.data(), readLba, blocks);
    if (r != CDERR_NONE)
        return r;
    s.NextLba = readLba + s.Blocks;
    const std::span<const uint8_t> data(s.Data.data(), static_cast<std::size_t>(valid));

    int64_t takeFrom = 0;
    if (s.HaveAnchor) {
        const int64_t expected = s.AnchorAt - int64_t{readLba - s.StartLba} * kSector;
        const int64_t scanFrom = std::max<int64_t>(expected - w / 8, 0);
        const int32_t found = FindSyncOffset(s.Anchor, data, static_cast<int32_t>(scanFrom),
                                             static_cast<int32_t>(std::clamp<int64_t>(expected, 0, valid)));
        if (found < 0)
            return found;
        takeFrom = found + (s.Accepted - s.AnchorAt);
    }
    const bool endsRange = readLba + blocks >= s.EndLba;
    const int64_t takeTo = std::max(endsRange ? valid : w * 3 / 4, takeFrom);
    const int64_t taken = std::clamp<int64_t>(std::min(takeTo - takeFrom, s.BytesLeft), 0, valid);
    s.KeptFrom = static_cast<int32_t>(std::clamp<int64_t>(takeFrom, 0, valid));
    s.KeptLength = static_cast<int32_t>(std::min<int64_t>(taken, valid - s.KeptFrom));
    s.Accepted += s.KeptLength;
    s.BytesLeft -= s.KeptLength;
    // Reads that take nothing make no way; a drive that keeps landing so
    // cannot be read in step.
    s.Idle = s.KeptLength > 0 ? 0 : s.Idle + 1;
    if (s.Idle > kMaxIdleReads)
        return CDERR_SYNC;
    s.ReadAgain = endsRange && s.BytesLeft > 0;

    // The anchor for the next read: the quarter after what was taken, or,
    // when this read reached the end and still fell short, the last bytes
    // that were taken.
    int64_t anchorFrom = takeTo;
    int64_t anchorTo = std::min(takeTo + w / 4, valid);
    int64_t anchorAt = s.Accepted;
    if (endsRange) {
        anchorTo = s.KeptFrom + s.KeptLength;
        anchorFrom = std::max<int64_t>(anchorTo - w / 4, s.KeptFrom);
        anchorAt = s.Accepted - (anchorTo - anchorFrom);
    }
    anchorFrom = std::clamp<int64_t>(anchorFrom, 0, valid);
    anchorTo = std::clamp<int64_t>(anchorTo, anchorFrom, valid);
    s.Anchor.assign(s.Data.begin() + anchorFrom, s.Data.begin() + anchorTo);
    s.AnchorAt = anchorAt;
    s.HaveAnchor = true;
    return CDERR_NONE;
}

} // namespace

int32_t CDStartSync(PCDContext Context, int32_t Blocks, int32_t Lba, int32_t Count) {
    if (const int32_t r = CheckStreamStart(Context, Blocks, Count); r != CDERR_NONE)
        return r;
    TCDSync& s = Context->Sync;
    s = TCDSync{};
    s.Blocks = Blocks;
    s.StartLba = Lba;
    s.EndLba = Lba + Count;
    s.NextLba = Lba;
    s.BytesLeft = int64_t{Count} * kSector;
    s.Data.assign(static_cast<std::size_t>(Blocks) * 2 * kCDSectorSize, 0);
    s.Active = true;
    return CDERR_NONE;
}

int32_t CDReadSync(PCDContext Context, uint8_t* Buffer, int32_t Size) {
    if (const int32_t r = CheckStreamRead(Context); r != CDERR_NONE)
        return r;
    TCDSync& s = Context->Sync;
    if (!s.Active)
        return CDERR_READ;
    if (!Buffer || Size < 0)
        return CDERR_PARAM;
    const int32_t want = std::min(Size, s.Blocks * kCDSectorSize);
    int32_t delivered = deliverKept(s, Buffer, want);
    while (delivered < want && s.BytesLeft > 0 && s.Active) {
        const int32_t r = readAndAlign(*Context);
        if (r != CDERR_NONE)
            return r;
        delivered += deliverKept(s, Buffer + delivered, want - delivered);
    }
    return CDERR_NONE;
}

int32_t CDStopSync(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    Context->Sync = TCDSync{};
    return CDERR_NONE;
}

} // namespace cdcopy
