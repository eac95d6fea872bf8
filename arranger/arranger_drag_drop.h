#pragma once
// TArrangerDragDrop: what the arranger's drags carry and where they land.
// Drags begin at the three drag sources (a new slide cue, a new sample from
// a wave file, a new aux cue), at a lane (one of its elements), at the tray
// and light-table grids (a slide) and at the lane buttons; they end on a
// lane or on the waste bin. The drag templates (the model's DragCue,
// DragSample, DragAuxCue) carry the element; LaneDragOver says whether the
// target lane can place it where the pointer is, LaneDragDrop places it
// (moved, copied with Ctrl or after Duplicate, or new with a slide of its
// own), and the waste bin deletes elements, clears lanes and frees slides.
// The Chef button assigns the unfixed slides to the trays afresh.
//
// A wave of the other project rate is converted on its way in, into a file
// the user names (never over the file it reads). Main thread only.

#include "arranger/arranger_edit_host.h"
#include "arranger/arranger_model.h"
#include "arranger/wave_use.h"
#include "show/dias.h"
#include "show/settings.h"

#include <array>
#include <cstdint>
#include <string>

namespace arranger {

/// The slide place where a drag from the tray window (tray 0..15 and slot)
/// or the light table (-1 and its place) began; those windows set it.
inline int32_t GridDragTray = -1;
inline int32_t GridDragSlot = -1;
/// The grid drag copies the slide (the grids' Duplicate command) instead
/// of moving it; only the grids read it.
inline bool GridDragDuplicate = false;

/// Where a drag came from.
enum class TDragSourceKind : uint8_t {
    None,
    Lane,        ///< an element of lane Lane
    DiaQuelle,   ///< a new slide cue
    AudioQuelle, ///< a new sample (the wave chosen or recorded)
    AuxQuelle,   ///< a new aux cue
    SlideGrid,   ///< the slide at GridDragTray, GridDragSlot
    LaneButton,  ///< the button of lane Lane
};

struct TDragSource {
    TDragSourceKind Kind = TDragSourceKind::None;
    int32_t Lane = -1;
};

/// Where a new slide cue's slide goes (PlaceNewSlide): for each projector
/// whose DefProjector flag is set and whose cue list leaves a gap around
/// the cue, every empty slot of the three runs 1..80, 82..161, 163..242
/// within the tray's clamped DiaMax is rated by how much of the gaps before
/// and after the cue the tray transports take (each share below 1, their
/// sum the lowest; the first of equals wins, and adding projector and slot
/// favours the low ones). Without such a slot the first empty light-table
/// place. False when there is none of either.
bool FindNewSlidePlace(const show::TCue& Cue,
                       const std::array<show::TCueList, show::ProjectorCount>& CueLists,
                       const show::TDias& Dias, const show::TSettings& Settings, int32_t& Tray,
                       int32_t& Slot);

class TArrangerDragDrop {
public:
    TArrangerDragDrop(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                      TArrangerEditHost& Host, TEditTarget& Edit, show::TDias& Dias = show::Dias,
                      const show::TSettings& Settings = show::Settings);
    TArrangerDragDrop(const TArrangerDragDrop&) = delete;
    TArrangerDragDrop& operator=(const TArrangerDragDrop&) = delete;

    // --- Sources -------------------------------------------------------------

    /// A new slide cue at 0 with the default fades (connected with
    /// DefConnect), no slide.
    void DiaQuelleStartDrag();
    /// A new aux cue at 0 titled "Aux".
    void AuxQuelleStartDrag();
    /// The wave source was pressed: the main window's wave open dialog, then
    /// InsertWaveFile with the file chosen.
    void AudioQuelleMouseDown();
    /// The file becomes the new sample of a drag that begins at once (also
    /// the recorder's way in). A wave of the other project rate is
    /// converted first when the user agrees, into a file the user names; a
    /// file that cannot be read shows its error and nothing is inserted.
    void InsertWaveFile(const std::string& FileName);
    /// Lane Lane's active element goes into its drag template (a cue
    /// without its connection); it becomes EditIndex.
    void LaneStartDrag(int32_t Lane);

    // --- Lanes as targets ------------------------------------------------------

    /// Whether lane Target (0..27) takes what Source carries at column X.
    /// A new slide cue takes its shape here (the previous cue's with
    /// DefNextLeft, connected with DefConnect). With Shift an element of a
    /// lane is tested at its own time, where the drop would put it.
    bool LaneDragOver(int32_t Target, TDragSource Source, int32_t X, TShiftState Shift);
    /// Places it; a drop the lane cannot place is ignored with a beep.
    void LaneDragDrop(int32_t Target, TDragSource Source, int32_t X, TShiftState Shift);
    /// A new slide for DragCue on a free tray slot or the light table; false
    /// with a beep when both are full (no slide is made then).
    bool PlaceNewSlide();

    // --- The waste bin and the Chef button ------------------------------------------

    /// A lane element, a lane button, or a grid place that holds a slide.
    bool RecyclerDragOver(TDragSource Source) const;
    /// Deletes the element, clears the lane (asking first) or frees the
    /// slide (asking first when cues show it, which go with it).
    void RecyclerDragDrop(TDragSource Source);
    /// Asks; Yes saves the project first (a save that did not happen ends
    /// here), Yes or No then moves every unfixed tray slide to the light
    /// table and assigns the trays afresh.
    void ChefButtonClick();

private:
    /// DragSample without a file or edit lists.
    void emptyDragSample();
    /// DragSample emptied and given File; false (its error shown, DragSample
    /// empty) when the file cannot be read.
    bool loadDragSample(const std::string& File);
    void askConvertedName(int32_t TargetRate);
    /// The sample's title, times and flags for a new drag; the drag begins.
    void startWaveDrag();
    /// A new cue at T takes the shape the lane and the settings give it.
    void shapeNewCue(const TDiaPanelModel& Lane, int32_t T);
    bool slideDragOver(TDiaPanelModel& Lane, TDragSource Source, int32_t X, TShiftState Shift);
    bool audioDragOver(TAudioPanelModel& Lane, int32_t X, TShiftState Shift);
    bool auxDragOver(TAuxPanelModel& Lane, int32_t X, TShiftState Shift);
    void slideDrop(TDiaPanelModel& Lane, TDragSource Source, int32_t X, TShiftState Shift);
    void audioDrop(TAudioPanelModel& Lane, TDragSource Source, int32_t X, TShiftState Shift);
    void auxDrop(TAuxPanelModel& Lane, TDragSource Source, int32_t X, TShiftState Shift);
    /// Copy (Ctrl, or the source lane's duplicating drag) rather than move.
    bool copying(TDragSource Source, TShiftState Shift) const;
    /// Every lane deselected (a copy alone is selected after its drop).
    void deselectAll();
    show::TDiaRef gridSlide() const;
    void modified() { m_main.SetProjectModified(); }

    TArrangerModel& m_model;
    TArrangerMainWindow& m_main;
    TArrangerEditHost& m_host;
    TEditTarget& m_edit;
    show::TDias& m_dias;
    const show::TSettings& m_settings;
};

} // namespace arranger
