#pragma once
// What the arranger's editors ask of the arranger window and of the main
// window: its lanes and headers, the show's markers, the locator and view,
// the rebuilt and published lists, the modified flag, and playback for the
// marker list. The arranger window implements it; tests give their own.
// Every call is made on the main thread.

#include "platform/question.h"

#include <cstdint>
#include <string>

namespace engine {
class TMMMarkerList;
}

namespace arranger {

class TAudioPanelModel;
class TAudioStatusModel;
class TAuxPanelModel;
class TDiaPanelModel;

/// The buttons of a question, and the one the user chose.
using platform::TAnswer;
using platform::TButtons;

/// Where the picture open dialog starts and how many files it takes.
struct TPictureChoice {
    std::string Folder; ///< the folder it opens in; empty or missing: the dialog's own
    bool Single = false; ///< one file only
};

class TEditorHost {
public:
    virtual ~TEditorHost() = default;

    // --- The arranger window ------------------------------------------------

    /// Lane 0..7, 0..15 and 0..3 of each kind (null outside).
    virtual TAudioPanelModel* AudioLane(int32_t N) = 0;
    virtual TAudioStatusModel* AudioHeader(int32_t N) = 0;
    virtual TDiaPanelModel* SlideLane(int32_t N) = 0;
    virtual TAuxPanelModel* AuxLane(int32_t N) = 0;
    /// The show's markers (ShowMarkers).
    virtual engine::TMMMarkerList& Markers() = 0;

    /// The locator of every ruler and lane (SetLocator).
    virtual void SetLocator(int32_t Ms) = 0;
    /// Scrolls the view so the time shows (ScrollToShow).
    virtual void ScrollToShow(int32_t Ms) = 0;
    /// The shown time range of the lanes.
    virtual int32_t VisibleFrom() const = 0;
    virtual int32_t VisibleTo() const = 0;
    /// The end of the arranger's time range (the scroll bar's maximum).
    virtual int32_t RangeEnd() const = 0;

    /// Rebuild and publish the cue lists, the aux list (BuildAllCueLists,
    /// BuildAuxList); publish the cue lists with the program's curves.
    virtual void BuildAllCueLists() = 0;
    virtual void BuildAuxList() = 0;
    virtual void PublishCurves() = 0;
    /// Every slide lane redraws its shown range.
    virtual void RepaintSlideLanes() = 0;
    /// The arranger's "Edit Marker" command for a marker index.
    virtual void EditMarker(int32_t Index) = 0;

    // --- The main window ----------------------------------------------------

    /// The show was changed.
    virtual void SetProjectModified() = 0;
    virtual bool Playing() const = 0;
    /// Playback may start (the start button is enabled).
    virtual bool CanStartPlayback() const = 0;
    virtual void StopPlayback() = 0;
    /// Starts playback from the locator.
    virtual void StartPlayback() = 0;
    /// Where the mixer stops (TMixer::SetEndTime).
    virtual void SetMixerEndTime(int32_t Ms) = 0;
    /// A key the editors do not take goes to the play keys; 0 when taken.
    virtual void HandlePlayKeys(uint16_t& Key) = 0;
};

} // namespace arranger
