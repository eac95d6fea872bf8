#pragma once
// TMarkerEditorModel: the marker editor without its window. It makes a new
// marker of the time line or edits one: name, position, comment, freeze,
// the mixdown merge type and a remote-control command for a CD player.
//
// Editing either end of a region opens it at its earlier end, and OK
// replaces both ends by one marker. OK rebuilds only the flag bits the
// dialog shows (merge begin and end, the remote command) and keeps every
// other bit of the marker it opened, since other parts set them (the
// rendered time code starts and stops at bits 2 and 3); it keeps the
// marker's Visible byte too (a new marker is visible). Main thread only.

#include "arranger/edit_time_text.h"
#include "engine/mm_marker_list.h"
#include "show/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arranger {

class TMarkerEditorModel {
public:
    /// Merge items: "(nichts)", "Begin WAV-Datei", "Ende WAV-Datei".
    enum TMerge : int32_t { mgNone = 0, mgBegin = 1, mgEnd = 2 };
    /// Mode items: "(none)", "RC5", "ESI".
    static constexpr int32_t ModeCount = 3;
    static constexpr int32_t TypeCount = 5;
    static constexpr int32_t TrackMin = 1, TrackMax = 99;
    static constexpr uint32_t ColorWithCommand = 16777215; ///< white
    static constexpr uint32_t ColorPlain = 255;            ///< red

    /// Reads the time format as the dialog is created.
    explicit TMarkerEditorModel(const show::TSettings& Settings = show::Settings);

    /// " KALEON " + language text 243.
    static std::string Caption();
    /// Language texts 251, 249, 250.
    static std::vector<std::string> MergeItems();
    /// Language text 251, "RC5", "ESI".
    static std::vector<std::string> ModeItems();
    /// Language texts 337, 338, 339, 340, 347.
    static std::vector<std::string> TypeItems();
    TEditTimeFormat TimeFormat() const { return m_format; }

    /// Fills the controls. EditedIndex < 0: a new marker at PopupTime.
    /// Otherwise the marker at EditedIndex (an index outside the list is
    /// taken as new); when it is one end of a region and its partner lies
    /// earlier, EditedIndex is changed to the partner, the earlier end.
    void Show(const engine::TMMMarkerList& Markers, int32_t& EditedIndex, int32_t PopupTime);

    // The controls.
    std::string Name;    ///< UTF-8
    std::string Comment; ///< UTF-8
    std::string PositionText;
    bool Fixed = false;
    int32_t MergeIndex = mgNone;
    int32_t ModeIndex = 0;
    int32_t TypeIndex = 0;
    int32_t Track = TrackMin;

    /// The command type takes part with a mode; the track with a mode and
    /// the types 0 and 4 (the track commands).
    bool TypeEnabled() const { return ModeIndex != 0; }
    bool TrackEnabled() const { return ModeIndex != 0 && (TypeIndex == 0 || TypeIndex == 4); }

    /// The record OK adds (ID and NextID not yet drawn). A position field
    /// that stands for the time it showed keeps the opened offset to the
    /// millisecond; an unreadable one keeps it too.
    engine::TMMMarker BuildMarker() const;
    /// OK, as one change of the list: the edited marker and its partner are
    /// deleted, the new record added with a new ID. Returns its index.
    int32_t Apply(engine::TMMMarkerList& Markers) const;

private:
    TEditTimeFormat m_format;
    int32_t m_edited = -1;      ///< the earlier end, -1 for a new marker
    engine::TMMMarker m_opened; ///< what the dialog opened (defaults for new)
};

} // namespace arranger
