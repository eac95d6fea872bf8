/*
 * Answers the arranger's popup menus: each *Popup method records the element it opened on in the
 * shared TEditTarget (EditLane, EditIndex, MarkerPopupTime) and returns which items are ticked,
 * enabled or shown, and each *Click method later reads that record to act. editLane checks that
 * the record still names an element of the wanted lane kind, and forEachSelected widens a command
 * from that element to the selection. Lane changes end in modified(). Deletions wait for the
 * host's answer in a callback and check the model again there.
 */
#include "arranger/arranger_commands.h"

#include "arranger/marker_list_model.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/text_format.h"

namespace arranger {

// Items come in runs of three and each run takes four mask bits, so bits 3, 7, 11 and 15 are never
// used. Example: item 5 gives 5 % 3 = 2 plus (5 / 3) * 4 = 4, so bit 6; item 11 gives 2 + 12 = 14.
int32_t RelayAddressBit(int32_t Item) { return Item % 3 + (Item / 3) * 4; }

TArrangerCommands::TArrangerCommands(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                                     TArrangerEditHost& Host, TEditTarget& Edit,
                                     TArrangerDragDrop& DragDrop)
    : m_model(Model), m_main(MainWindow), m_host(Host), m_edit(Edit), m_dragDrop(DragDrop) {}

// Null when EditLane lies outside Range, the lane does not exist, or EditIndex is negative or past
// the lane's element count. Every command that needs the popup's element calls this first.
TLanePanelModel* TArrangerCommands::editLane(TLaneRange Range) const {
    if (m_edit.EditLane < Range.First || m_edit.EditLane >= Range.End)
        return nullptr;
    TLanePanelModel* lane = m_model.Parts().Lane(m_edit.EditLane);
    return lane && m_edit.EditIndex >= 0 && m_edit.EditIndex < lane->GetCount() ? lane : nullptr;
}

// With exactly one element selected in the whole arranger, only the popup's element is used, even
// when the selected one is another element. With none selected, the loop finds nothing and
// Function is never called.
template <class F> void TArrangerCommands::forEachSelected(TLaneRange Range, F&& Function) {
    if (m_model.SelectedCount() == 1) {
        if (TLanePanelModel* lane = editLane(Range))
            Function(*lane, m_edit.EditIndex);
        return;
    }
    for (int32_t l = Range.First; l < Range.End; ++l) {
        TLanePanelModel& lane = m_model.Lane(l);
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            if (lane.GetSelected(i))
                Function(lane, i);
    }
}

// --- Opening the popups -------------------------------------------------------------

void TArrangerCommands::openOn(int32_t Tag) {
    // Read later by every *Click handler, so it must run before the popup's state is computed.
    m_edit.EditLane = Tag;
    const TLanePanelModel* lane = m_model.Parts().Lane(Tag);
    // -1 when the tag names no lane, which makes editLane fail for the later commands.
    m_edit.EditIndex = lane ? lane->GetActiveIndex() : -1;
}

TCuePopupState TArrangerCommands::CuePopupPopup(int32_t Tag) {
    openOn(Tag);
    TCuePopupState state;
    // With no valid slide element, every item stays false (unticked and disabled).
    if (!editLane(SlideCues))
        return state;
    // editLane has already checked that Tag lies in the slide range, so this index is in range.
    const TDiaPanelModel& lane = m_model.SlideLane(Tag - FirstSlideLane);
    const int32_t i = m_edit.EditIndex;
    const show::TCue& cue = *lane.GetCue(i);
    state.ConnectChecked = lane.IsConnected(i);
    state.FreezeChecked = cue.Freezed;
    state.InActiveChecked = !cue.Active;
    // Connecting needs a cue before this one. Neither cue may be frozen, the previous one may not
    // snap out and this one may not snap in. Example: i = 0 always gives false.
    state.ConnectEnabled = i > 0 && !cue.Freezed && !lane.GetCue(i - 1)->Freezed &&
                           !lane.GetCue(i - 1)->SnapOut && !cue.SnapIn;
    state.GroupEnabled = m_model.SelectedCount() != 1;
    state.UngroupEnabled = cue.Group != 0;
    // Snap-in follows the connection of cue i itself, snap-out that of the following cue i + 1.
    state.SnapInEnabled = !lane.IsConnected(i);
    state.SnapOutEnabled = !lane.IsConnected(i + 1);
    state.SnapInChecked = cue.SnapIn;
    state.SnapOutChecked = cue.SnapOut;
    return state;
}

TSamplePopupState TArrangerCommands::SamplePopupPopup(int32_t Tag) {
    openOn(Tag);
    TSamplePopupState state;
    // Non-audio tags get an all-false state. EditMode is set below for an audio lane even when it
    // has no element.
    if (Tag < 0 || Tag >= FirstSlideLane)
        return state;
    const TAudioPanelModel& lane = m_model.AudioLane(Tag);
    state.EditMode = lane.EditMode();
    if (!editLane(Samples))
        return state;
    const show::TSample& sample = *lane.GetSample(m_edit.EditIndex);
    state.WaveformChecked = sample.ShowWaveform;
    state.FreezeChecked = sample.Freezed;
    // A muted lane disables the per-sample mute item.
    state.MuteEnabled = !lane.Muted();
    state.MuteChecked = sample.Muted();
    state.GroupEnabled = m_model.SelectedCount() != 1;
    state.UngroupEnabled = sample.Group != 0;
    return state;
}

TAuxPopupState TArrangerCommands::AuxPopupPopup(int32_t Tag) {
    openOn(Tag);
    TAuxPopupState state;
    if (!editLane(AuxCues))
        return state;
    const show::TAuxCue& cue = *m_model.AuxLane(Tag - FirstAuxLane).GetCue(m_edit.EditIndex);
    state.FreezeChecked = cue.Freezed;
    state.InActiveChecked = !cue.Active;
    state.GroupEnabled = m_model.SelectedCount() != 1;
    state.UngroupEnabled = cue.Group != 0;
    for (int32_t item = 0; item < RelayAddressCount; ++item)
        state.RelayChecked[std::size_t(item)] = (cue.RelayMask >> RelayAddressBit(item)) & 1;
    return state;
}

// Only the lane is recorded; EditIndex keeps whatever value it had.
void TArrangerCommands::TrackPopupPopup(int32_t Tag) { m_edit.EditLane = Tag; }

TMarkerPopupState TArrangerCommands::MarkerPopupPopup(TBasePanelModel& Panel, int32_t X) {
    // EditIndex now holds a marker index, not a lane element. EditMarker1Click and Delete1Click
    // read it that way.
    m_edit.EditIndex = Panel.ListMarkerAt(X);
    m_edit.MarkerPopupTime = Panel.XToTime(X);
    const bool marker = m_edit.EditIndex >= 0;
    // Fields in order Add, Edit, Delete, Find. Add is shown only where no marker lies, Edit and
    // Delete only on a marker, and Find always.
    return {!marker, marker, marker, true};
}

TMarkerPopupState TArrangerCommands::MarkerListPopup(int32_t Marker) {
    // Indices outside the marker list become -1. Find is hidden in this popup.
    m_edit.EditIndex = Marker >= 0 && Marker < m_model.ShowMarkers.Count() ? Marker : -1;
    m_edit.MarkerPopupTime = m_model.Locator();
    const bool marker = m_edit.EditIndex >= 0;
    return {!marker, marker, marker, false};
}

// --- Flags ------------------------------------------------------------------------------

void TArrangerCommands::Freeze1Click() {
    TLanePanelModel* lane = editLane(AllLanes);
    if (!lane)
        return;
    // The new value is the opposite of the popup element's value. Example: that element is frozen,
    // so every selected element ends unfrozen, even those that were already unfrozen.
    const bool value = !lane->GetFreezed(m_edit.EditIndex);
    forEachSelected(AllLanes, [value](TLanePanelModel& l, int32_t i) { l.SetFreezed(i, value); });
    modified();
}

void TArrangerCommands::MuteClick() {
    if (!editLane(Samples))
        return;
    const bool value = !m_model.AudioLane(m_edit.EditLane).GetSampleMuted(m_edit.EditIndex);
    forEachSelected(Samples, [this, value](TLanePanelModel& l, int32_t i) {
        // The lane's Tag is used as the audio lane index; the Samples range starts at 0, so tag
        // and index agree there.
        m_model.AudioLane(l.Tag).SetSampleMuted(i, value);
    });
    modified();
}

void TArrangerCommands::WaveDisplayClick() {
    if (!editLane(Samples))
        return;
    const bool value = !m_model.AudioLane(m_edit.EditLane).GetSample(m_edit.EditIndex)->ShowWaveform;
    forEachSelected(Samples, [this, value](TLanePanelModel& l, int32_t i) {
        TAudioPanelModel& lane = m_model.AudioLane(l.Tag);
        show::TSample& sample = *lane.GetSample(i);
        // The overview is built only when switching on. If it throws, the host shows the message
        // and that sample keeps its old setting. The other samples are still handled.
        if (value) {
            try {
                m_model.BuildWaveOverview(sample);
            } catch (const std::exception& e) {
                m_host.Inform(e.what(), true);
                return;
            }
        }
        sample.SetShowWaveform(value);
        // Only the sample's own time span is redrawn.
        lane.RedrawRange(sample.Start(), sample.GetEndTime());
    });
    modified();
}

void TArrangerCommands::DiaInActive1Click() {
    if (!editLane(SlideCues))
        return;
    TDiaPanelModel& edited = m_model.SlideLane(m_edit.EditLane - FirstSlideLane);
    const bool value = !edited.GetCueActive(m_edit.EditIndex);
    forEachSelected(SlideCues, [this, value](TLanePanelModel& l, int32_t i) {
        m_model.SlideLane(l.Tag - FirstSlideLane).SetCueActive(i, value);
    });
    // Activity changes what the cue lists hold, so they are rebuilt after all changes.
    m_model.BuildAllCueLists();
    modified();
}

void TArrangerCommands::AuxInactivClick() {
    if (!editLane(AuxCues))
        return;
    const bool value = !m_model.AuxLane(m_edit.EditLane - FirstAuxLane).GetCueActive(m_edit.EditIndex);
    forEachSelected(AuxCues, [this, value](TLanePanelModel& l, int32_t i) {
        m_model.AuxLane(l.Tag - FirstAuxLane).SetCueActive(i, value);
    });
    m_model.BuildAuxList();
    modified();
}

void TArrangerCommands::StateClick(int32_t Tag) {
    // There is no editLane check here: forEachSelected alone decides which cues change. Any
    // nonzero Tag switches relays on.
    forEachSelected(AuxCues, [this, Tag](TLanePanelModel& l, int32_t i) {
        m_model.AuxLane(l.Tag - FirstAuxLane).SetRelayOn(i, Tag != 0);
    });
    m_model.BuildAuxList();
    modified();
}

void TArrangerCommands::A1Click(int32_t Tag) {
    if (!editLane(AuxCues))
        return;
    TAuxPanelModel& lane = m_model.AuxLane(m_edit.EditLane - FirstAuxLane);
    // Tag is the item's bit value, so the XOR toggles that one bit. Only the popup's cue changes,
    // not the selection.
    lane.SetRelayMask(m_edit.EditIndex, lane.GetRelayMask(m_edit.EditIndex) ^ Tag);
    m_model.BuildAuxList();
    modified();
}

// --- Slide cues ----------------------------------------------------------------------------

void TArrangerCommands::Connect1Click() {
    if (!editLane(SlideCues))
        return;
    TDiaPanelModel& lane = m_model.SlideLane(m_edit.EditLane - FirstSlideLane);
    // Only the popup's cue is toggled, whatever else is selected.
    lane.SetConnected(m_edit.EditIndex, !lane.IsConnected(m_edit.EditIndex));
    m_model.BuildAllCueLists();
    modified();
}

void TArrangerCommands::toggleSnap(bool In) {
    if (!editLane(SlideCues))
        return;
    TDiaPanelModel& lane = m_model.SlideLane(m_edit.EditLane - FirstSlideLane);
    show::TCue& cue = *lane.GetCue(m_edit.EditIndex);
    if (In)
        cue.SetSnapIn(!cue.SnapIn);
    else
        cue.SetSnapOut(!cue.SnapOut);
    // The cue is changed directly, so it is redrawn before the lists are rebuilt.
    lane.RedrawCue(m_edit.EditIndex);
    m_model.BuildAllCueLists();
    modified();
}

void TArrangerCommands::SnapIn1Click() { toggleSnap(true); }

void TArrangerCommands::SnapOut1Click() { toggleSnap(false); }

// --- Groups, delete, duplicate ------------------------------------------------------------

void TArrangerCommands::Gruppebilden1Click() {
    // One group number is taken for all selected elements, so they form a single group. Group 0
    // means no group, as the popups' Ungroup test shows.
    const int32_t group = m_model.NextFreeGroup();
    forEachSelected(AllLanes, [group](TLanePanelModel& l, int32_t i) { l.SetGroup(i, group); });
    modified();
}

void TArrangerCommands::Gruppelsen1Click() {
    forEachSelected(AllLanes, [](TLanePanelModel& l, int32_t i) {
        // Group 0 removes the group; deselecting keeps the elements from being treated as a
        // selection afterwards.
        l.SetGroup(i, 0);
        l.SetSelected(i, false);
    });
    modified();
}

void TArrangerCommands::Lschen1Click() {
    const int32_t count = m_model.SelectedCount();
    // With nothing selected, the lists are rebuilt without asking.
    if (count <= 0) {
        m_model.BuildAllLists();
        return;
    }
    m_host.Ask(show::FormatText(" %d %s", {count, show::LLStr(137)}), TButtons::YesNoCancel,
               [this](TAnswer answer) {
                   if (answer == TAnswer::Yes) {
                       // Held for the whole deletion loop and released before BuildAllLists runs.
                       // The selection is read again here, so elements selected or deselected
                       // while the question was open count.
                       const TArrangerModel::TListUpdate update(m_model);
                       for (int32_t l = 0; l < LaneCount; ++l) {
                           TLanePanelModel& lane = m_model.Lane(l);
                           // Deleting from the highest index down keeps the indices of elements
                           // not yet visited valid.
                           for (int32_t i = lane.GetCount() - 1; i >= 0; --i)
                               if (lane.GetSelected(i))
                                   lane.DeleteElement(i);
                       }
                       modified();
                   }
                   // Runs for every answer, Yes, No or Cancel.
                   m_model.BuildAllLists();
               });
}

void TArrangerCommands::DuplicateClick() {
    TLanePanelModel* lane = m_model.Parts().Lane(m_edit.EditLane);
    if (!lane)
        return;
    // Copies the lane's active element into the drag template and sets EditIndex to it. When there
    // is nothing to copy, EditIndex stays -1 and no drag begins.
    m_dragDrop.LaneStartDrag(m_edit.EditLane);
    if (m_edit.EditIndex < 0)
        return;
    // copying() reads this flag, so the drop adds a copy instead of moving the element.
    // LaneDragDrop clears it afterwards.
    lane->DragDuplicate = true;
    m_host.BeginLaneDrag(m_edit.EditLane);
}

void TArrangerCommands::EditModus1Click() {
    // The mode is read from the edited lane when it is an audio lane, else from lane 0.
    const int32_t edited = m_edit.EditLane >= 0 && m_edit.EditLane < FirstSlideLane ? m_edit.EditLane : 0;
    const bool value = !m_model.AudioLane(edited).EditMode();
    // Every audio lane gets the same value, so lanes whose modes differed end alike.
    for (int32_t n = 0; n < AudioLaneCount; ++n)
        m_model.AudioLane(n).SetEditMode(value);
    m_main.SetEditModeButton(value);
}

// --- Editors and markers ---------------------------------------------------------------------

void TArrangerCommands::PropertiesClick() {
    // Read before editLane; the lane bounds then decide the editor: aux lanes from FirstAuxLane
    // up, slide lanes below them, audio lanes below FirstSlideLane.
    const int32_t lane = m_edit.EditLane;
    const int32_t index = m_edit.EditIndex;
    if (!editLane(AllLanes))
        return;
    if (lane >= FirstAuxLane)
        m_host.ShowAuxEditor(lane, index);
    else if (lane >= FirstSlideLane)
        m_host.ShowEventEditor(lane, index);
    else
        m_host.EditSampleInCutter(lane, index);
}

void TArrangerCommands::TrackPropertiesClick() {
    if (m_edit.EditLane >= 0 && m_edit.EditLane < FirstSlideLane)
        m_host.ShowTrackDialog(m_edit.EditLane);
}

// Index -1 asks the editor for a new marker at the popup's time.
void TArrangerCommands::AddMarker1Click() { m_host.ShowMarkerEditor(-1, m_edit.MarkerPopupTime); }

void TArrangerCommands::EditMarker1Click() {
    if (m_edit.EditIndex >= 0 && m_edit.EditIndex < m_model.ShowMarkers.Count())
        m_host.ShowMarkerEditor(m_edit.EditIndex, m_edit.MarkerPopupTime);
}

void TArrangerCommands::Delete1Click() {
    const int32_t index = m_edit.EditIndex;
    if (index < 0 || index >= m_model.ShowMarkers.Count())
        return;
    // The stored name is CP-1252 and is converted to UTF-8 for the question text.
    const std::string name = platform::cp1252ToUtf8(m_model.ShowMarkers.Markers(index).Name.view());
    // The ID is kept so the answer can confirm that the same marker still sits at this index.
    const int32_t id = m_model.ShowMarkers.Markers(index).ID;
    m_host.Ask(show::LLStr(135) + " " + name + " " + show::LLStr(136), TButtons::YesNo,
               [this, index, id](TAnswer answer) {
                   engine::TMMMarkerList& markers = m_model.ShowMarkers;
                   // The list may have changed while the question was open.
                   if (answer != TAnswer::Yes || index >= markers.Count() ||
                       markers.Markers(index).ID != id)
                       return;
                   markers.BeginUpdate();
                   // The returned index becomes the new EditIndex.
                   m_edit.EditIndex = DeleteMarkerAndPartner(markers, index);
                   markers.EndUpdate();
               });
}

void TArrangerCommands::FindMarker1Click() { m_host.FindMarker(); }

} // namespace arranger
