/*
 * Turns one marker of a list into the dialog's control values, and turns the controls back into a
 * marker record. Show must run first. It stores the opened record in m_opened and its index in
 * m_edited, which BuildMarker and Apply then read. BuildMarker copies every field the controls do
 * not cover from m_opened. Apply swaps the opened marker and its partner for the built record in
 * one update of the list.
 */
#include "arranger/marker_editor_model.h"

#include "arranger/marker_list_model.h"

#include "engine/mm_object.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/stored_texts.h"

#include <algorithm>
#include <optional>

namespace arranger {

namespace {

/// The flag bits the dialog shows; OK rebuilds these and keeps the rest.
constexpr uint32_t DialogFlags =
    engine::MarkerMergeType1 | engine::MarkerMergeType2 | engine::MarkerHasRemoteCode;

} // namespace

TMarkerEditorModel::TMarkerEditorModel(const show::TSettings& Settings)
    : m_format(TEditTimeFormat::FromSettings(Settings)) {}

std::string TMarkerEditorModel::Caption() {
    return " KALEON " + show::LLStr(243);
}

std::vector<std::string> TMarkerEditorModel::MergeItems() {
    return {show::LLStr(251), show::LLStr(249), show::LLStr(250)};
}

std::vector<std::string> TMarkerEditorModel::ModeItems() {
    return {show::LLStr(251), "RC5", "ESI"};
}

std::vector<std::string> TMarkerEditorModel::TypeItems() {
    return {show::LLStr(337), show::LLStr(338), show::LLStr(339), show::LLStr(340),
            show::LLStr(347)};
}

void TMarkerEditorModel::Show(const engine::TMMMarkerList& Markers, int32_t& EditedIndex,
                              int32_t PopupTime) {
    m_opened = engine::TMMMarker{};
    m_opened.Visible = true;
    m_opened.Offset = PopupTime;
    m_opened.Name = "Marker";
    m_edited = -1;
    if (EditedIndex >= 0 && EditedIndex < Markers.Count()) {
        const int32_t partner = Markers.PartnerIndex(EditedIndex);
        // Moving to the earlier end makes m_edited and the caller's index name the same end,
        // whichever end was clicked.
        if (partner >= 0 && Markers.Markers(partner).Offset < Markers.Markers(EditedIndex).Offset)
            EditedIndex = partner;
        m_edited = EditedIndex;
        m_opened = Markers.Markers(EditedIndex);
    }
    // Stored texts are code page 1252, while the controls hold UTF-8.
    Name = platform::cp1252ToUtf8(m_opened.Name.view());
    Comment = platform::cp1252ToUtf8(m_opened.Comment.view());
    PositionText = EditTimeText(m_opened.Offset, m_format);
    Fixed = m_opened.Fixed;
    MergeIndex = mgNone;
    ModeIndex = 0;
    TypeIndex = 0;
    Track = TrackMin;
    // A new marker skips the flag decoding and keeps the neutral control values set above.
    if (m_edited < 0)
        return;
    if (m_opened.Flags & engine::MarkerMergeType1)
        MergeIndex = mgBegin;
    // This test comes second, so a marker carrying both merge bits shows as an end.
    if (m_opened.Flags & engine::MarkerMergeType2)
        MergeIndex = mgEnd;
    if (m_opened.Flags & engine::MarkerHasRemoteCode) {
        const uint32_t code = m_opened.RemoteCode;
        // The remote code packs the track in bits 0 to 7, the type in 16 to 23 and the mode in 24
        // to 31, each clamped to its control's range. For example, 0x02010005 gives mode 2, type 1
        // and track 5, and a track byte of 0 shows as track 1.
        Track = std::clamp<int32_t>(int32_t(code & 0xFF), TrackMin, TrackMax);
        TypeIndex = std::clamp<int32_t>(int32_t((code >> 16) & 0xFF), 0, TypeCount - 1);
        ModeIndex = std::clamp<int32_t>(int32_t((code >> 24) & 0xFF), 0, ModeCount - 1);
    }
}

engine::TMMMarker TMarkerEditorModel::BuildMarker() const {
    engine::TMMMarker marker;
    // The field shows hundredths of a second: left as it showed, it stands
    // for the marker's own offset to the millisecond, which OK must not
    // move (as a rename would by 7 ms at 0:02.987).
    const std::optional<int32_t> Entered = ParseEditTime(PositionText, m_format.SecMode);
    const std::optional<int32_t> Shown =
        ParseEditTime(EditTimeText(m_opened.Offset, m_format), m_format.SecMode);
    // An unreadable entry, or one equal to the shown text's value, keeps the opened offset; any
    // other entry takes the parsed time.
    marker.Offset = Entered && Entered != Shown ? *Entered : m_opened.Offset;
    marker.Name = platform::StoredText(Name, show::MarkerNameField);
    marker.Comment = platform::StoredText(Comment, show::MarkerCommentField);
    marker.Fixed = Fixed;
    marker.Visible = m_opened.Visible;
    marker.Flags = m_opened.Flags & ~DialogFlags;
    if (MergeIndex == mgBegin)
        marker.Flags |= engine::MarkerMergeType1;
    else if (MergeIndex == mgEnd)
        marker.Flags |= engine::MarkerMergeType2;
    if (ModeIndex != 0) {
        marker.Flags |= engine::MarkerHasRemoteCode;
        // Uses the same layout Show reads, so reopening the result shows the same control values.
        marker.RemoteCode = uint32_t(std::clamp(ModeIndex, 0, ModeCount - 1)) << 24 |
                            uint32_t(std::clamp(TypeIndex, 0, TypeCount - 1)) << 16 |
                            uint32_t(std::clamp(Track, TrackMin, TrackMax));
        marker.Color = ColorWithCommand;
    } else {
        marker.Color = ColorPlain;
    }
    return marker;
}

int32_t TMarkerEditorModel::Apply(engine::TMMMarkerList& Markers) const {
    engine::TMMMarker marker = BuildMarker();
    engine::TMMUpdateScope update(Markers);
    // The index is checked again because the list may have changed since Show.
    if (m_edited >= 0 && m_edited < Markers.Count())
        DeleteMarkerAndPartner(Markers, m_edited);
    // The record gets a fresh ID and a NextID of 0 in place of the opened marker's values.
    marker.ID = Markers.NewID();
    marker.NextID = 0;
    return Markers.AddMarker(marker);
}

} // namespace arranger
