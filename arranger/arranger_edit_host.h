#pragma once
// What the arranger's mouse editing (arranger/arranger_editing.h) asks of
// the window it runs in: questions and messages, a beep, the editors, the
// drags that begin without a button held, the marker popup and the rubber
// band's overlay. The arranger window answers them through its services
// (dialogs, popups, the drag manager, the cutter); tests answer at once.
// Questions hand their answer to a callback, which may run after the call
// returned, so no caller waits in a nested event loop. Main thread only.

#include "arranger/editor_host.h"

#include <cstdint>
#include <functional>
#include <string>

namespace arranger {

class TBasePanelModel;

/// The element a popup, a double click or a drag refers to.
struct TEditTarget {
    /// Lane 0..27.
    int32_t EditLane = 0;
    /// Element of that lane; for the marker popup a marker index; -1: none.
    int32_t EditIndex = -1;
    /// Where the marker popup opened (ms).
    int32_t MarkerPopupTime = 0;
};

class TArrangerEditHost {
public:
    virtual ~TArrangerEditHost() = default;

    /// Asks Text with Buttons; Done gets the button chosen.
    virtual void Ask(const std::string& Text, TButtons Buttons,
                     std::function<void(TAnswer)> Done) = 0;
    /// Shows Text (an error box when Error).
    virtual void Inform(const std::string& Text, bool Error) = 0;
    /// The refusal sound of a drop that cannot be placed.
    virtual void Beep() {}
    /// The busy cursor on (true) and off again around a long operation.
    virtual void BusyCursor(bool Busy) {}

    // The editors, each modal, for an element of a lane (arranger lane
    // indexes); nothing for an element that does not exist.
    virtual void ShowEventEditor(int32_t Lane, int32_t Index) {}
    virtual void ShowAuxEditor(int32_t Lane, int32_t Index) {}
    virtual void EditSampleInCutter(int32_t Lane, int32_t Index) {}
    /// The audio track dialog of audio lane Lane.
    virtual void ShowTrackDialog(int32_t Lane) {}
    /// The marker editor for marker Index (-1: a new one at Time).
    virtual void ShowMarkerEditor(int32_t Index, int32_t Time) {}
    /// The marker list window comes up (made when it is not open).
    virtual void FindMarker() {}
    /// The marker popup opens at (X, Y) of Panel, prepared already.
    virtual void ShowMarkerPopup(TBasePanelModel& Panel, int32_t X, int32_t Y) {}

    /// A drag of lane Lane's drag template begins at once, with no button
    /// held: it follows the pointer and drops at the next left release
    /// (Duplicate).
    virtual void BeginLaneDrag(int32_t Lane) {}
    /// The same for the new sample of the wave drag source (after a wave
    /// file was chosen or recorded).
    virtual void BeginWaveDrag() {}

    /// The rubber band was moved, begun or ended: the overlay shows the
    /// band's rectangle again (TArrangerMouse::BandRect).
    virtual void BandChanged() {}
};

} // namespace arranger
