/*
 * Turns a marker list into the rows of a list: FillList makes one item per plain marker and one
 * per region start, skips each region's end, and then selects an item by its index. Because ends
 * are skipped, item indexes and marker indexes differ; MarkerItem maps a marker index back to an
 * item, and SelectMarker uses it to move the selection. PlayRange works on the markers alone and
 * does not use the items.
 */
#include "cutter/cut_find_marker_model.h"

#include "engine/mm_text.h"

#include <algorithm>

namespace cutter {

using namespace engine;

void TCutFindMarkerModel::FillList(const TMMMarkerList& Markers, const TWaveFormatEx* Format,
                                   int32_t DataSize, int32_t ItemIndex) {
    const auto timeOf = [&](int32_t Offset) {
        // A negative DataSize counts as 0, so every time is then 0.
        const int32_t samples = std::clamp(Offset, 0, std::max(DataSize, 0));
        return MsToTimeTextMs(Format ? SamplesToMs(Format, samples) : 0);
    };
    m_items.clear();
    for (int32_t i = 0; i < Markers.Count(); ++i) {
        const TMMMarker& m = Markers.Markers(i);
        const int32_t p = Markers.PartnerIndex(i);
        TMarkerItem item;
        item.Name = m.Name.str();
        item.Start = timeOf(m.Offset);
        item.MarkerIndex = i;
        // A partner at or before this marker's offset means this marker is a region's end.
        if (p < 0)
            item.End = item.Start;
        else if (Markers.Markers(p).Offset > m.Offset)
            item.End = timeOf(Markers.Markers(p).Offset);
        else
            continue; // a region's end has no item of its own
        m_items.push_back(std::move(item));
    }
    // Selecting after the rebuild clears the selection when ItemIndex falls outside the new list.
    Select(ItemIndex);
}

void TCutFindMarkerModel::Select(int32_t Item) {
    m_selected = Item >= 0 && Item < int32_t(m_items.size()) ? Item : -1;
}

int32_t TCutFindMarkerModel::ItemMarkerIndex(int32_t Item) const {
    if (Item < 0 || Item >= int32_t(m_items.size()))
        return -1;
    return m_items[size_t(Item)].MarkerIndex;
}

int32_t TCutFindMarkerModel::MarkerItem(const TMMMarkerList& Markers, int32_t Index) {
    if (Markers.Count() == 0 || Index < 0 || Index >= Markers.Count())
        return 0;
    int32_t item = Index;
    // Each region whose end index is at or below Index hides one item, so the count drops by one.
    // Example: a region is markers 0 and 1, and marker 2 is plain. Index 2 gives item 1, and Index
    // 1 (the end) gives item 0, the region's start.
    for (int32_t j = 0; j < Markers.Count(); ++j) {
        if (Markers.Markers(j).NextID <= 0)
            continue;
        const int32_t p = Markers.PartnerIndex(j);
        if (p >= 0 && Index >= p && Markers.Markers(j).Offset < Markers.Markers(p).Offset)
            --item;
    }
    return item;
}

bool TCutFindMarkerModel::SelectMarker(const TMMMarkerList& Markers, int32_t Index) {
    if (m_items.empty())
        return false;
    const int32_t item = MarkerItem(Markers, Index);
    // This also returns false when the marker maps to the item that is already selected.
    if (item == m_selected)
        return false;
    Select(item);
    return true;
}

bool TCutFindMarkerModel::PlayRange(const TMMMarkerList& Markers, int32_t MarkerIndex, bool RightButton,
                                    int32_t RangeMax, int32_t& Start, int32_t& End) {
    if (MarkerIndex < 0 || MarkerIndex >= Markers.Count())
        return false;
    const TMMMarker& m = Markers.Markers(MarkerIndex);
    Start = m.Offset;
    const int32_t p = Markers.PartnerIndex(MarkerIndex);
    // The checks run in order: right button first, then the region end, then the next marker by
    // index, then RangeMax.
    if (RightButton)
        End = RangeMax;
    else if (p >= 0 && Markers.Markers(p).Offset > m.Offset)
        End = Markers.Markers(p).Offset;
    else if (MarkerIndex + 1 < Markers.Count())
        End = Markers.Markers(MarkerIndex + 1).Offset;
    else
        End = RangeMax;
    // This is false when, for example, the next marker sits at the same offset.
    return End > Start;
}

} // namespace cutter
