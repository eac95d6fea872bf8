/*
 * Stores markers as fixed 363-byte records and keeps a marker list sorted by Offset. MarkerToBytes
 * and MarkerFromBytes convert one record at the byte offsets below, and WriteMarker and ReadMarker
 * pass those arrays through a TStream. The list draws fresh positive IDs from a clock-seeded
 * generator and finds markers by offset or by region partner. SetOffset and afterAssign re-sort
 * with the same Shell sort, so equal Offsets always land in the same order.
 */
#include "engine/mm_marker_list.h"

#include "engine/class_errors.h"
#include "platform/clock.h"

#include <cstring>

namespace engine {

namespace {

// Byte offsets of the stored record.
constexpr std::size_t kID = 0;
// Every integer field takes 4 bytes and each boolean takes 1; the asserts below tie the text
// fields to their stored sizes.
constexpr std::size_t kNextID = 4;
constexpr std::size_t kOffset = 8;
constexpr std::size_t kName = 12;
constexpr std::size_t kComment = 93;
constexpr std::size_t kFixed = 349;
constexpr std::size_t kVisible = 350;
constexpr std::size_t kColor = 351;
constexpr std::size_t kRemoteCode = 355;
constexpr std::size_t kFlags = 359;
// A text field's stored size includes its length byte, so Name fills 81 bytes (12..92) and Comment
// fills 256 bytes (93..348).
static_assert(kName + decltype(TMMMarker::Name)::StoredSize == kComment);
static_assert(kComment + decltype(TMMMarker::Comment)::StoredSize == kFixed);
static_assert(kFlags + 4 == TMMMarker::RecordSize);

// The multiplicative generator the IDs have always been drawn from.
class IdGenerator {
public:
    explicit IdGenerator(uint32_t seed) : m_seed(seed) {}
    /// 0 <= result < range.
    int32_t next(int32_t range) {
        // Linear congruential step modulo 2^32; the unsigned arithmetic wraps on purpose.
        m_seed = m_seed * 134775813u + 1u;
        // Takes the high 32 bits of seed * range, which maps the seed into 0..range-1 without a
        // division.
        return int32_t((uint64_t(m_seed) * uint64_t(uint32_t(range))) >> 32);
    }

private:
    uint32_t m_seed;
};

} // namespace

std::array<uint8_t, TMMMarker::RecordSize> MarkerToBytes(const TMMMarker& Marker) {
    std::array<uint8_t, TMMMarker::RecordSize> b{};
    putLE32(&b[kID], uint32_t(Marker.ID));
    putLE32(&b[kNextID], uint32_t(Marker.NextID));
    putLE32(&b[kOffset], uint32_t(Marker.Offset));
    Marker.Name.store(&b[kName]);
    Marker.Comment.store(&b[kComment]);
    b[kFixed] = Marker.Fixed ? 1 : 0;
    b[kVisible] = Marker.Visible ? 1 : 0;
    putLE32(&b[kColor], Marker.Color);
    putLE32(&b[kRemoteCode], Marker.RemoteCode);
    putLE32(&b[kFlags], Marker.Flags);
    return b;
}

TMMMarker MarkerFromBytes(std::span<const uint8_t> bytes) {
    // A span that is even one byte short or long is rejected rather than read in part.
    if (bytes.size() != TMMMarker::RecordSize)
        throw EReadError(std::string(SReadError));
    const uint8_t* b = bytes.data();
    TMMMarker m;
    m.ID = int32_t(getLE32(b + kID));
    m.NextID = int32_t(getLE32(b + kNextID));
    m.Offset = int32_t(getLE32(b + kOffset));
    m.Name.load(b + kName);
    m.Comment.load(b + kComment);
    // Any nonzero byte reads as true, so a record written elsewhere with 0xFF still loads.
    m.Fixed = b[kFixed] != 0;
    m.Visible = b[kVisible] != 0;
    m.Color = getLE32(b + kColor);
    m.RemoteCode = getLE32(b + kRemoteCode);
    m.Flags = getLE32(b + kFlags);
    return m;
}

void WriteMarker(TStream& Stream, const TMMMarker& Marker) {
    Stream.writeArray(MarkerToBytes(Marker));
}

TMMMarker ReadMarker(TStream& Stream) {
    return MarkerFromBytes(Stream.readArray<TMMMarker::RecordSize>());
}

void TMMMarkerList::SetOffset(int32_t Index, int32_t Offset) {
    // The index is checked before BeginUpdate, so the update only opens for a valid marker.
    checkIndex(Index);
    BeginUpdate();
    Items(Index).Offset = Offset;
    Sort();
    EndUpdate();
}

int32_t TMMMarkerList::NewID() const {
    // The seed is the clock's millisecond count, so two calls in the same millisecond draw the
    // same sequence. A second call before the first ID is in the list can return that ID again.
    IdGenerator random(uint32_t(platform::currentClock().milliseconds()));
    for (;;) {
        const int32_t id = random.next(2147483647);
        // Zero is skipped because an ID must be positive; a NextID of 0 or less means no partner.
        if (id <= 0)
            continue;
        bool used = false;
        // Linear scan for a collision; a used ID just draws the next number from the same
        // generator.
        for (int32_t i = 0; i < Count() && !used; ++i)
            used = Items(i).ID == id;
        if (!used)
            return id;
    }
}

int32_t TMMMarkerList::IndexOfOffset(int32_t Offset) const {
    // Searches from the end, so among equal Offsets the highest index wins.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i).Offset == Offset)
            return i;
    return -1;
}

int32_t TMMMarkerList::PartnerIndex(int32_t Index) const {
    const int32_t nextID = Items(Index).NextID;
    if (nextID <= 0)
        return -1;
    // The first match in list order is taken even if several markers share the ID.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).ID == nextID)
            return i;
    return -1;
}

void TMMMarkerList::Sort() {
    TMMMarker* a = begin();
    const int32_t count = Count();
    int32_t h = 1;
    // Largest gap of the 3h+1 series not above count/9. For 100 markers h goes 1, 4, 13; the
    // passes then run with gaps 13, 4 and 1.
    while (h <= count / 9)
        h = 3 * h + 1;
    for (; h > 0; h /= 3) {
        for (int32_t i = h; i < count; ++i) {
            // The element is copied out because the shifts below overwrite a[i].
            const TMMMarker v = a[i];
            int32_t j = i;
            // The strict comparison stops at an equal Offset. An insertion pass keeps equal keys
            // in order within one gap chain, but the wider passes can still swap them.
            while (j >= h && a[j - h].Offset > v.Offset) {
                a[j] = a[j - h];
                j -= h;
            }
            a[j] = v;
        }
    }
}

} // namespace engine
