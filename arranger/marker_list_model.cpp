/*
 * Removes region markers in pairs, sizes the list's columns, and drives the marker list window
 * through TFindMarkerModel. FillList copies each marker into three text columns and sets the
 * selection and its comment. Click, Press, DblClick and KeyDown check their index against the
 * marker list itself, then pass locator, scrolling, playback and editing on to the host. KeyDown
 * refills the items after a delete.
 */
#include "arranger/marker_list_model.h"

#include "engine/mm_text.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"

#include <algorithm>
#include <cstdio>

namespace arranger {

int32_t DeleteMarkerAndPartner(engine::TMMMarkerList& Markers, int32_t Index) {
    // A region file may name a marker as its own partner; deleting it twice
    // would take the next marker with it.
    const int32_t partner = Markers.PartnerIndex(Index);
    // For example, Index 5 with partner 2 deletes 2, which moves the marker to 4; it is then
    // deleted there and 4 is returned.
    if (partner >= 0 && partner != Index) {
        Markers.Delete(partner);
        if (partner < Index)
            --Index;
    }
    Markers.Delete(Index);
    return Index;
}

std::array<int32_t, 3> MarkerColumnWidths(int32_t Room, const std::array<int32_t, 3>& Needed) {
    // Room 500 with Needed {80, 120, 50} gives 100, 120 and 280. Texts wider than their share can
    // make the sum exceed Room.
    const int32_t First = std::max(Room * 20 / 100, Needed[0]);
    const int32_t Second = std::max(Room * 20 / 100, Needed[1]);
    return {First, Second, std::max(Room - First - Second, Needed[2])};
}

TFindMarkerModel::TFindMarkerModel(engine::TMMMarkerList& Markers, TEditorHost& Host)
    : m_markers(Markers), m_host(Host) {}

std::string TFindMarkerModel::Caption() {
    return show::LLStr(240);
}

std::vector<std::string> TFindMarkerModel::HeaderTexts() {
    return {"  " + show::LLStr(241), show::LLStr(17), show::LLStr(242)};
}

std::string TFindMarkerModel::TypeText(const engine::TMMMarker& Marker) {
    std::string text;
    for (int32_t bit = 0; bit < 4; ++bit)
        if (Marker.Flags & (1u << bit))
            text += show::LLStr(341 + bit) + " ";
    if (!(Marker.Flags & engine::MarkerHasRemoteCode))
        return text;
    text += "CD  ";
    const uint32_t mode = (Marker.RemoteCode >> 24) & 0xFF;
    const uint32_t type = (Marker.RemoteCode >> 16) & 0xFF;
    if (mode == 1)
        text += "RC5 ";
    else if (mode == 2)
        text += "ESI ";
    // Type 0 pads the track to two digits, so track 7 gives " 07". Types above 3 add no type text.
    if (type == 0) {
        char track[16];
        std::snprintf(track, sizeof track, " %2.2d", static_cast<int>(Marker.RemoteCode & 0xFF));
        text += show::LLStr(337) + track;
    } else if (type <= 3) {
        text += show::LLStr(337 + int32_t(type));
    }
    return text;
}

std::vector<std::string> TFindMarkerModel::ItemColumns(const engine::TMMMarker& Marker) {
    return {platform::cp1252ToUtf8(Marker.Name.view()), engine::MsToTimeTextMs(Marker.Offset),
            TypeText(Marker)};
}

void TFindMarkerModel::FillList(int32_t Index) {
    m_items.clear();
    for (int32_t i = 0; i < m_markers.Count(); ++i)
        m_items.push_back(ItemColumns(m_markers.Markers(i)));
    // Index is held to 0..Count-1, so after the last item is deleted the new last one is selected.
    m_itemIndex = m_items.empty() ? -1 : std::clamp(Index, 0, Count() - 1);
    m_comment = valid(m_itemIndex)
                    ? platform::cp1252ToUtf8(m_markers.Markers(m_itemIndex).Comment.view())
                    : std::string();
}

void TFindMarkerModel::Click(int32_t Index) {
    if (!valid(Index))
        return;
    m_itemIndex = Index;
    const engine::TMMMarker& marker = m_markers.Markers(Index);
    m_comment = platform::cp1252ToUtf8(marker.Comment.view());
    m_host.SetLocator(marker.Offset);
    m_host.ScrollToShow(marker.Offset);
}

void TFindMarkerModel::Press(int32_t Index, int32_t X) {
    if (!valid(Index))
        return;
    Click(Index);
    // A press during playback only stops it, even on the play symbol.
    if (m_host.Playing()) {
        m_host.StopPlayback();
        return;
    }
    // A press right of the symbol, or when playback may not start, stays a plain click.
    if (!m_host.CanStartPlayback() || X >= PlaySymbolWidth)
        return;
    const int32_t offset = m_markers.Markers(Index).Offset;
    int32_t end = m_host.RangeEnd();
    // A region plays to its other end only from its earlier end: from the
    // later end that would be an end before the start, and nothing plays.
    const int32_t partner = m_markers.PartnerIndex(Index);
    if (partner >= 0 && m_markers.Markers(partner).Offset > offset)
        end = m_markers.Markers(partner).Offset;
    m_host.SetMixerEndTime(end);
    m_host.StartPlayback();
}

void TFindMarkerModel::DblClick(int32_t Index) {
    if (valid(Index))
        m_host.EditMarker(Index);
}

void TFindMarkerModel::KeyDown(uint16_t& Key) {
    if (Key != KeyDelete) {
        m_host.HandlePlayKeys(Key);
        return;
    }
    // The Delete key is consumed even when nothing is selected.
    Key = 0;
    int32_t index = m_itemIndex;
    if (!valid(index))
        return;
    {
        // The scope ends before FillList, so the items are rebuilt only after the list's change is
        // closed.
        engine::TMMUpdateScope update(m_markers);
        index = DeleteMarkerAndPartner(m_markers, index);
    }
    // Deleting the last marker selects the new last one, and an empty list leaves the selection at
    // -1.
    FillList(std::min(index, m_markers.Count() - 1));
}

} // namespace arranger
