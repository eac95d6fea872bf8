#pragma once
// TArrangerOldShowSink: the old show import (control/old_show_import.h)
// delivering into the arranger's lanes and marker list. It lives in
// arranger_control, the one library that knows both the arranger and the
// controller's files, so neither of them depends on the other.
//
// Imported slide cues go onto their projector's slide lane by the lane's
// own placement rules (TDiaPanelModel::AddCue: into a gap, or into the
// dissolve they fall into); one that overlaps a cue of the show is left out
// and counted. Relay cues go to the first two aux lanes, CD triggers into
// the show's markers with new IDs. The sink holds a list update for its
// whole life, so the aux list and the cue lists are rebuilt once, when it
// goes, and the markers announce one change. Main thread.

#include "control/old_show_import.h"
#include "arranger/arranger_model.h"
#include "engine/mm_object.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arranger {

class TArrangerOldShowSink : public control::TOldShowSink {
public:
    /// Not owned; the model outlives the sink.
    explicit TArrangerOldShowSink(TArrangerModel& Model);
    /// Ends the update: the lists rebuilt once, the project modified when
    /// anything was added.
    ~TArrangerOldShowSink() override;
    TArrangerOldShowSink(const TArrangerOldShowSink&) = delete;
    TArrangerOldShowSink& operator=(const TArrangerOldShowSink&) = delete;

    /// The lane's last cue, which the import may extend past its end.
    show::TCue* LastSlideCue(int32_t Projector) override;
    /// Redraws the joined range.
    void SlideCueJoined(int32_t Projector, int32_t From, int32_t To) override;
    /// Places the cue by the lane's rules; a cue that does not fit is counted.
    void AddSlideCue(int32_t Projector, const show::TCue& Cue) override;
    void AddAuxCue(int32_t Lane, const show::TAuxCue& Cue) override;
    /// The marker with a new ID of the show's marker list.
    void AddMarker(const engine::TMMMarker& Marker) override;
    /// Kept for the caller, who shows them (Messages).
    void ShowMessage(std::string_view Text) override;

    /// What the import said, in order, then a line for cues left out.
    std::string Messages() const;
    /// Imported slide cues that overlapped cues already on their lane.
    int32_t RefusedSlideCues() const { return m_refused; }

private:
    TArrangerModel& m_model;
    TArrangerModel::TListUpdate m_update;
    /// Taken at the first marker, so an import without markers announces
    /// no marker change.
    std::optional<engine::TMMUpdateScope> m_markerUpdate;
    std::vector<std::string> m_messages;
    int32_t m_refused = 0;
    bool m_slideCuesChanged = false;
    bool m_auxCuesChanged = false;
};

/// Imports an old show or exchange file into the arranger (the main
/// window's Import command, after it has opened a new project): slide cues,
/// relay cues and CD-trigger markers added to the show, slides from Slides
/// (an empty slot gets a new slide), the lists rebuilt and published once.
/// Returns what to tell the user ("No KALEON file.", the dropped pulse and
/// dimmer events, cues left out), empty when there is nothing to say.
/// Main thread.
std::string ImportOldShowIntoArranger(const std::filesystem::path& FileName,
                                      TArrangerModel& Model, show::TDias& Slides);

} // namespace arranger
