#pragma once
// TMMCutList: the regions of a wave that are not played, each a start and a
// length in samples, kept in order of Start. A wave builds its play list from
// the regions between the cuts; the same class, with the byte fields filled,
// holds that play list. Main thread.

#include "engine/mm_record_list.h"
#include "engine/mm_stream.h"

#include <array>
#include <cstdint>
#include <span>

namespace engine {

struct TMMCut {
    static constexpr std::size_t RecordSize = 20;

    int32_t Start = 0;       ///< first sample of the region; the sort key
    int32_t StartBytes = 0;  ///< Start in bytes of the play format (play lists only)
    int32_t Length = 0;      ///< samples; the cut covers Start .. Start + Length - 1
    int32_t LengthBytes = 0; ///< Length in bytes (play lists only)
    uint32_t CutFlags = 0;   ///< always 0

    bool operator==(const TMMCut&) const = default;
};

/// The stored record: five little-endian 32-bit fields.
std::array<uint8_t, TMMCut::RecordSize> CutToBytes(const TMMCut& Cut);
/// Raises EReadError unless bytes holds exactly one record.
TMMCut CutFromBytes(std::span<const uint8_t> bytes);
void WriteCut(TStream& Stream, const TMMCut& Cut);
/// Raises EReadError when the stream ends inside the record.
TMMCut ReadCut(TStream& Stream);

class TMMCutList : public TMMRecordList<TMMCut, &TMMCut::Start> {
public:
    TMMCut& Cuts(int32_t Index) { return Items(Index); }
    const TMMCut& Cuts(int32_t Index) const { return Items(Index); }
    TMMCut& GetCut(int32_t Index) { return Items(Index); }

    /// Inserts a copy in order of Start unless Start lies inside an existing
    /// cut (then false, nothing changes). The length is not checked against
    /// the following cut.
    bool AddCut(const TMMCut& Cut);

    /// The last cut starting at or before Position when Position lies inside
    /// it; else -1. A cut of length 0 contains nothing.
    int32_t IndexOfPosition(int32_t Position) const;

    /// Sets Start and Length of the cut at Index (one change). The list is not
    /// sorted again: a play list is built from the records in list order.
    void SetCut(int32_t Index, int32_t Start, int32_t Length);
};

} // namespace engine
