#pragma once
// The cutter's marker list window without a window: one item per plain
// marker and per region (its start), each with its name, start and end
// time and the index of its marker; which item is selected; and what a
// press on an item's play glyph plays. The items keep their fields as
// data, so a "|" in a name is just a character. Main thread.

#include "engine/mm_marker_list.h"
#include "engine/wave_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cutter {

struct TMarkerItem {
    std::string Name;  ///< Windows-1252, at most 80 characters
    std::string Start; ///< "m:ss.zzz"
    std::string End;   ///< the start again for a plain marker
    int32_t MarkerIndex = -1;
    bool operator==(const TMarkerItem&) const = default;
};

class TCutFindMarkerModel {
public:
    /// The items for Markers (times from Format, clamped to 0..DataSize),
    /// then selects ItemIndex.
    void FillList(const engine::TMMMarkerList& Markers, const engine::TWaveFormatEx* Format,
                  int32_t DataSize, int32_t ItemIndex);
    const std::vector<TMarkerItem>& Items() const { return m_items; }
    int32_t Selected() const { return m_selected; }
    /// -1 for none; an index outside the items selects none.
    void Select(int32_t Item);
    /// The selected item's marker, -1 without a selection.
    int32_t SelectedMarker() const { return ItemMarkerIndex(m_selected); }

    /// The marker of an item, -1 for an item below 0 or past the list.
    int32_t ItemMarkerIndex(int32_t Item) const;
    /// The item that shows marker Index: for a region's end, the item of
    /// the nearest listed marker before it; 0 for an empty list or an index
    /// outside it.
    static int32_t MarkerItem(const engine::TMMMarkerList& Markers, int32_t Index);
    /// Selects MarkerItem(Index) when the list has items; true when the
    /// selection changed.
    bool SelectMarker(const engine::TMMMarkerList& Markers, int32_t Index);

    /// What a press on an item's glyph plays (samples): to RangeMax with
    /// the right button; else to a region start's partner, else to the next
    /// marker, else to RangeMax for the last. False when the end does not
    /// lie after the start.
    static bool PlayRange(const engine::TMMMarkerList& Markers, int32_t MarkerIndex, bool RightButton,
                          int32_t RangeMax, int32_t& Start, int32_t& End);

private:
    std::vector<TMarkerItem> m_items;
    int32_t m_selected = -1;
};

} // namespace cutter
