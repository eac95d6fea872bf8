#pragma once
// TArrangerCommands: the arranger's five popup menus without their menus:
// what each popup shows when it opens (which items are ticked, enabled or
// shown) and what each item does.
//
// A popup opens on an element: EditLane and EditIndex name it. A command
// acts on "each selected element": the element EditIndex of EditLane alone
// when one element is selected over all lanes, else every selected element
// of the lanes the command is for. A command that switches a flag sets
// every such element to the opposite of the EditIndex element's value, so
// all of them end alike. Every command that changes elements marks the
// project modified. Main thread only.

#include "arranger/arranger_drag_drop.h"
#include "arranger/arranger_edit_host.h"
#include "arranger/arranger_model.h"

#include <array>
#include <cstdint>

namespace arranger {

/// The slide cue popup's items.
struct TCuePopupState {
    bool ConnectChecked = false;
    bool ConnectEnabled = false;
    bool FreezeChecked = false;
    bool InActiveChecked = false;
    bool GroupEnabled = false;   ///< "Gruppe bilden"
    bool UngroupEnabled = false; ///< "Gruppe aufloesen"
    bool SnapInEnabled = false;
    bool SnapInChecked = false;
    bool SnapOutEnabled = false;
    bool SnapOutChecked = false;
    bool operator==(const TCuePopupState&) const = default;
};

/// The sample popup's items.
struct TSamplePopupState {
    /// Edit mode: the first ten items (everything above "Edit Modus") hidden.
    bool EditMode = false;
    bool WaveformChecked = false;
    bool FreezeChecked = false;
    bool MuteEnabled = false;
    bool MuteChecked = false;
    bool GroupEnabled = false;
    bool UngroupEnabled = false;
    bool operator==(const TSamplePopupState&) const = default;
};

/// The relay address items in menu order: A, B, C, E, F, G, I, J, K, M, N,
/// O; item i stands for mask bit i mod 3 + (i div 3) x 4.
inline constexpr int32_t RelayAddressCount = 12;
int32_t RelayAddressBit(int32_t Item);

/// The aux cue popup's items.
struct TAuxPopupState {
    bool FreezeChecked = false;
    bool InActiveChecked = false;
    bool GroupEnabled = false;
    bool UngroupEnabled = false;
    std::array<bool, RelayAddressCount> RelayChecked{};
    bool operator==(const TAuxPopupState&) const = default;
};

/// The marker popup's items shown.
struct TMarkerPopupState {
    bool Add = false;
    bool Edit = false;
    bool Delete = false;
    bool Find = false;
    bool operator==(const TMarkerPopupState&) const = default;
};

class TArrangerCommands {
public:
    TArrangerCommands(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                      TArrangerEditHost& Host, TEditTarget& Edit, TArrangerDragDrop& DragDrop);
    TArrangerCommands(const TArrangerCommands&) = delete;
    TArrangerCommands& operator=(const TArrangerCommands&) = delete;

    // --- Opening a popup: EditLane and EditIndex are set ------------------------

    /// Slide lane Tag (8..23), its active cue.
    TCuePopupState CuePopupPopup(int32_t Tag);
    /// Audio lane Tag (0..7), its active sample.
    TSamplePopupState SamplePopupPopup(int32_t Tag);
    /// Aux lane Tag (24..27), its active cue.
    TAuxPopupState AuxPopupPopup(int32_t Tag);
    /// A lane header's popup.
    void TrackPopupPopup(int32_t Tag);
    /// The marker popup on a strip or lane at column X: the marker there
    /// and its time.
    TMarkerPopupState MarkerPopupPopup(TBasePanelModel& Panel, int32_t X);
    /// The marker popup on the marker list window: its selected marker, the
    /// ruler's locator.
    TMarkerPopupState MarkerListPopup(int32_t Marker);

    // --- The items ------------------------------------------------------------

    void Freeze1Click();        ///< all three popups, every lane
    void MuteClick();           ///< samples
    void WaveDisplayClick();    ///< samples; the overview is built first
    void DiaInActive1Click();   ///< slide cues; the cue lists rebuilt
    void AuxInactivClick();     ///< aux cues; the aux list rebuilt
    /// Relays on (Tag 1) or off (Tag 0) for each selected aux cue.
    void StateClick(int32_t Tag);
    /// The EditIndex aux cue's relay mask XOR the item's bit.
    void A1Click(int32_t Tag);
    void Connect1Click();
    void SnapIn1Click();
    void SnapOut1Click();
    void Gruppebilden1Click();  ///< a new group for every selected element
    void Gruppelsen1Click();    ///< no group and deselected
    /// Asks (" %d %s" with the count and language text 137); Yes deletes
    /// every selected element. Both lists are rebuilt in any case.
    void Lschen1Click();
    /// The EditLane element is dragged at once and dropped as a copy.
    void DuplicateClick();
    /// The eight audio lanes' edit mode switched, the main window's button follows.
    void EditModus1Click();
    /// The editor of the EditIndex element (cue editor, aux editor, cutter).
    void PropertiesClick();
    /// The audio track dialog of the header's lane.
    void TrackPropertiesClick();
    void AddMarker1Click();
    void EditMarker1Click();
    /// Asks (language texts 135, the name, 136); Yes deletes the marker and
    /// its region partner.
    void Delete1Click();
    void FindMarker1Click();

private:
    /// The lane kinds a command is for, as lane index ranges.
    struct TLaneRange {
        int32_t First;
        int32_t End;
    };
    static constexpr TLaneRange AllLanes{0, LaneCount};
    static constexpr TLaneRange Samples{0, FirstSlideLane};
    static constexpr TLaneRange SlideCues{FirstSlideLane, FirstAuxLane};
    static constexpr TLaneRange AuxCues{FirstAuxLane, LaneCount};

    /// Function(lane, index) for each selected element in Range.
    template <class F> void forEachSelected(TLaneRange Range, F&& Function);
    /// The popup's element, when it exists and lies in Range.
    TLanePanelModel* editLane(TLaneRange Range) const;
    void openOn(int32_t Tag);
    /// The EditIndex cue's snap-in (In) or snap-out switched.
    void toggleSnap(bool In);
    void modified() { m_main.SetProjectModified(); }

    TArrangerModel& m_model;
    TArrangerMainWindow& m_main;
    TArrangerEditHost& m_host;
    TEditTarget& m_edit;
    TArrangerDragDrop& m_dragDrop;
};

} // namespace arranger
