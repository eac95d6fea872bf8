/*
 * Cuts are written and read as fixed 20-byte little-endian records. TMMCutList keeps cuts ordered
 * by Start, refuses a cut whose Start falls inside an existing one, and finds the cut holding a
 * sample position.
 */
#include "engine/mm_cut_list.h"

#include "engine/class_errors.h"

namespace engine {

std::array<uint8_t, TMMCut::RecordSize> CutToBytes(const TMMCut& Cut) {
    std::array<uint8_t, TMMCut::RecordSize> b{};
    putLE32(&b[0], uint32_t(Cut.Start));
    putLE32(&b[4], uint32_t(Cut.StartBytes));
    putLE32(&b[8], uint32_t(Cut.Length));
    putLE32(&b[12], uint32_t(Cut.LengthBytes));
    putLE32(&b[16], Cut.CutFlags);
    return b;
}

TMMCut CutFromBytes(std::span<const uint8_t> bytes) {
    // A span of any other size, short or long, is refused before any field is read.
    if (bytes.size() != TMMCut::RecordSize)
        throw EReadError(std::string(SReadError));
    const uint8_t* b = bytes.data();
    return TMMCut{int32_t(getLE32(b)), int32_t(getLE32(b + 4)), int32_t(getLE32(b + 8)),
                  int32_t(getLE32(b + 12)), getLE32(b + 16)};
}

void WriteCut(TStream& Stream, const TMMCut& Cut) {
    Stream.writeArray(CutToBytes(Cut));
}

TMMCut ReadCut(TStream& Stream) {
    return CutFromBytes(Stream.readArray<TMMCut::RecordSize>());
}

bool TMMCutList::AddCut(const TMMCut& Cut) {
    if (IndexOfPosition(Cut.Start) != -1)
        return false;
    addSorted(Cut);
    return true;
}

int32_t TMMCutList::IndexOfPosition(int32_t Position) const {
    // Scanning from the end, the first cut starting at or before Position decides. With a cut at
    // 100 of length 50, positions 100..149 give its index and 150 gives -1, without looking at
    // earlier cuts.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TMMCut& c = Items(i);
        if (c.Start <= Position) {
            // 64 bits: Start + Length may pass the 32-bit range for a cut to the end.
            return int64_t(Position) < int64_t(c.Start) + c.Length ? i : -1;
        }
    }
    return -1;
}

void TMMCutList::SetCut(int32_t Index, int32_t Start, int32_t Length) {
    checkIndex(Index);
    BeginUpdate();
    TMMCut& c = Items(Index);
    c.Start = Start;
    c.Length = Length;
    EndUpdate();
}

} // namespace engine
