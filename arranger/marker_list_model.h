#pragma once
// TFindMarkerModel: the marker list window without its window: every
// marker of the time line with its start and type, from which the user
// jumps the locator to a marker, plays from it (to a region's other end),
// opens it in the editor or deletes it. Main thread only.

#include "arranger/editor_host.h"
#include "engine/mm_marker_list.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace arranger {

/// Deletes the marker at Index and its region partner, the partner first,
/// inside the caller's update of the list; returns where the marker's
/// neighbours now begin (Index less one when the partner lay before it).
int32_t DeleteMarkerAndPartner(engine::TMMMarkerList& Markers, int32_t Index);

/// The list's three column widths in Room pixels: the shares 20 %, 20 %
/// and 60 % where they hold the texts, no column narrower than Needed (its
/// header or its widest cell); the last takes what the first two leave.
std::array<int32_t, 3> MarkerColumnWidths(int32_t Room, const std::array<int32_t, 3>& Needed);

/// The Delete key's code in the play keys' numbering.
inline constexpr uint16_t KeyDelete = 46;

class TFindMarkerModel {
public:
    /// Pixels of the play symbol at the left of each item.
    static constexpr int32_t PlaySymbolWidth = 14;

    TFindMarkerModel(engine::TMMMarkerList& Markers, TEditorHost& Host);

    /// Language text 240.
    static std::string Caption();
    /// The header sections: "  " + language text 241, 17, 242.
    static std::vector<std::string> HeaderTexts();
    /// Language texts 341, 342, 343 and 344 for flag bits 0 to 3, each
    /// with a blank; with a remote command "CD  ", "RC5 " or "ESI " by its
    /// mode, then language text 337 and the track (" %2.2d") for type 0,
    /// text 338, 339 or 340 for types 1, 2 or 3.
    static std::string TypeText(const engine::TMMMarker& Marker);
    /// Name, start time (with milliseconds) and type text of a marker.
    static std::vector<std::string> ItemColumns(const engine::TMMMarker& Marker);

    /// Rebuilds the items from the marker list and selects Index (held to
    /// the list; -1 for an empty one), showing its comment.
    void FillList(int32_t Index);
    int32_t Count() const { return int32_t(m_items.size()); }
    /// Each item's three columns (UTF-8).
    const std::vector<std::vector<std::string>>& Items() const { return m_items; }
    int32_t ItemIndex() const { return m_itemIndex; }
    /// The selected marker's comment (UTF-8).
    const std::string& CommentText() const { return m_comment; }

    /// A click on an item: it is selected, its comment shown, the locator
    /// set to the marker and the view scrolled to it. Nothing off the items.
    void Click(int32_t Index);
    /// A press on an item at X (pixels from the item's left): as a click;
    /// then a playing show stops, or, when playback may start and X lies on
    /// the play symbol, the mixer is set to end at the region's other end
    /// when that lies after the marker (else at the end of the time range)
    /// and playback starts from the locator.
    void Press(int32_t Index, int32_t X);
    /// A double click: the marker opens in the editor.
    void DblClick(int32_t Index);
    /// Delete removes the selected marker and its partner; every other key
    /// goes to the play keys. Key becomes 0 when taken.
    void KeyDown(uint16_t& Key);

private:
    bool valid(int32_t Index) const { return Index >= 0 && Index < m_markers.Count(); }

    engine::TMMMarkerList& m_markers;
    TEditorHost& m_host;
    std::vector<std::vector<std::string>> m_items;
    int32_t m_itemIndex = -1;
    std::string m_comment;
};

} // namespace arranger
