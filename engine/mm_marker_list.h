#pragma once
// TMMMarkerList: markers sorted by their position (milliseconds on the time
// line, samples in the wave cutter). A marker may be one end of a region; its
// partner is the marker whose ID its NextID names. Project and region files
// store the 363-byte TMMMarker records. Main thread.

#include "engine/mm_color.h"
#include "engine/mm_record_list.h"
#include "engine/mm_stream.h"
#include "engine/short_string.h"

#include <array>
#include <cstdint>
#include <span>

namespace engine {

/// Flags bits of a marker.
inline constexpr uint32_t MarkerMergeType1 = 0x01;
inline constexpr uint32_t MarkerMergeType2 = 0x02;
inline constexpr uint32_t MarkerHasRemoteCode = 0x10;

struct TMMMarker {
    /// Bytes of a stored record.
    static constexpr std::size_t RecordSize = 363;

    int32_t ID = 0;            ///< positive and unique within its list (NewID)
    int32_t NextID = 0;        ///< ID of the region partner; 0 or less: none
    int32_t Offset = 0;        ///< position in the owner's time unit; the sort key
    TShortString<80> Name;     ///< Windows-1252
    TShortString<255> Comment; ///< Windows-1252
    bool Fixed = false;        ///< may not be moved
    bool Visible = false;
    TColor Color = 0;
    /// Remote-control code: bits 0-7 track number, 16-23 code type, 24-31
    /// mode (0 none, 1 RC5, 2 ESI).
    uint32_t RemoteCode = 0;
    uint32_t Flags = 0; ///< MarkerMergeType1/2, MarkerHasRemoteCode

    bool operator==(const TMMMarker&) const = default;
};

/// The stored record: little-endian integers, text fields with their length
/// byte and all their character bytes, booleans as 0 or 1.
std::array<uint8_t, TMMMarker::RecordSize> MarkerToBytes(const TMMMarker& Marker);
/// Reads a stored record; raises EReadError unless bytes holds exactly one
/// record. A name length above 80 is clamped; a boolean byte other than 0
/// reads as true.
TMMMarker MarkerFromBytes(std::span<const uint8_t> bytes);
void WriteMarker(TStream& Stream, const TMMMarker& Marker);
/// Raises EReadError when the stream ends inside the record.
TMMMarker ReadMarker(TStream& Stream);

class TMMMarkerList : public TMMRecordList<TMMMarker, &TMMMarker::Offset> {
public:
    TMMMarker& Markers(int32_t Index) { return Items(Index); }
    const TMMMarker& Markers(int32_t Index) const { return Items(Index); }
    TMMMarker& GetMarker(int32_t Index) { return Items(Index); }

    /// Inserts a copy after every marker with the same or a smaller Offset;
    /// returns its index.
    int32_t AddMarker(const TMMMarker& Marker) { return addSorted(Marker); }

    /// Moves the marker at Index and sorts the list again (one change).
    void SetOffset(int32_t Index, int32_t Offset);

    /// A positive ID that no marker of the list has. The generator is seeded
    /// from the clock on every call, so add the marker before drawing the
    /// next ID.
    int32_t NewID() const;

    /// The last marker at exactly Offset, -1 when none.
    int32_t IndexOfOffset(int32_t Offset) const;
    bool OffsetFree(int32_t Offset) const { return IndexOfOffset(Offset) == -1; }

    /// The first marker (in list order) whose ID is the NextID of the marker
    /// at Index; -1 when it names none.
    int32_t PartnerIndex(int32_t Index) const;

    /// Shell sort by Offset (gaps 1, 4, 13, 40, ...). Markers with equal
    /// Offsets end up in the order this particular sort gives them; it is kept
    /// (not replaced by a stable sort) so that lists sort as they always did.
    void Sort();

protected:
    /// Assign copies the source's records and then sorts them.
    void afterAssign() override { Sort(); }
};

} // namespace engine
