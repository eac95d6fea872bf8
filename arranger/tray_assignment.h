#pragma once
// Automatic tray assignment: slides that cues use may still lie on the
// light table; each such slide goes into a free slot of a projector's tray
// chosen so that the projector has as much spare time as possible around
// the slide's cues for its tray transports.
//
// Works on the slide lanes, the 16 projector cue lists beside them and the
// slide store; the cue lists are rebuilt through the builder the arranger
// gives (which also publishes them), at the start and again at the end, so
// no caller ever sees cues added here without their timing. Main thread.

#include "arranger/dia_panel_model.h"
#include "show/cue_list.h"
#include "show/dias.h"
#include "show/settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace arranger {

class TArrangerModel;

/// What tray assignment works on.
struct TTrayAssignmentSource {
    /// The 16 slide lanes; lane n is projector n.
    std::span<TDiaPanelModel* const> SlideLanes;
    /// The 16 projector cue lists the lanes are built into.
    std::array<show::TCueList, show::ProjectorCount>* CueLists = nullptr;
    /// Rebuilds the cue lists from the lanes and publishes them
    /// (BuildAllCueLists).
    std::function<void()> BuildAllCueLists;
    /// The busy cursor on (true) and off again.
    std::function<void(bool Busy)> BusyCursor;
};

/// The arranger's slide lanes and cue lists, rebuilt (and published) by
/// the arranger; BusyCursor as given.
TTrayAssignmentSource ArrangerTraySource(TArrangerModel& Model,
                                         std::function<void(bool Busy)> BusyCursor = {});

class TTrayAssignment {
public:
    /// Margin below anything a placement reaches.
    static constexpr int64_t NoMargin = -2000000000;

    TTrayAssignment(TTrayAssignmentSource Source, show::TDias& Dias = show::Dias,
                    const show::TSettings& Settings = show::Settings);

    /// Places what it can; returns the number of light-table slides used
    /// by cues that got no slot (each counted once). Fixed light-table
    /// slides stay where they are and are not counted.
    int32_t AssignSlidesToTrays();

    /// Rebuilds the cue lists; tray slides get UseCount 0 and their own
    /// tray excluded, light-table slides UseCount 0 and nothing excluded;
    /// the assignment list takes every active cue of the active lanes whose
    /// slide lies on the light table (counting its UseCount), sorted by Start.
    void CollectLightTableCues();
    /// Until a pass changes nothing: a cue whose slide is still on the
    /// light table excludes the trays of the placed slides of the cues
    /// overlapping it in the list (forward while they start by its end,
    /// backward while they end at or after its start). True when a mask
    /// changed.
    bool ResolveTrayConflicts();
    /// The spare time cue C would leave projector J with its slide at
    /// slot K of J's tray (see the cue list's transport times).
    int64_t TrayMarginAt(const show::TCue& C, int32_t J, int32_t K) const;

    /// A slot of projector J may take a slide: not a section's position 0
    /// and within the tray's clamped DiaMax.
    bool SlotUsable(int32_t J, int32_t K) const;

    /// The cues whose slides lay on the light table at the last collection.
    const show::TCueList& AssignmentList() const { return m_list; }

private:
    struct TNeighbours;
    TNeighbours neighbours(const show::TCue& C, int32_t J) const;
    int64_t marginAt(const TNeighbours& N, const show::TCue& C, int32_t J, int32_t K) const;
    /// Puts the slide of assignment cue I into slot K of projector J and
    /// lets J's list see every later assignment cue that shows it.
    void place(int32_t I, int32_t J, int32_t K);
    show::TCueList& cueList(int32_t J) const { return (*m_source.CueLists)[std::size_t(J)]; }

    TTrayAssignmentSource m_source;
    show::TDias& m_dias;
    const show::TSettings& m_settings;
    show::TCueList m_list; ///< the assignment list (references, not owned)
};

} // namespace arranger
