#pragma once
// What the main window asks of the arranger: the locator and the play
// start, the lanes the mixer plays, the lists the controller feed compiles,
// the displays on the lanes' headers and the status bar, and what opening
// and closing a project does to the lanes. The show program binds the
// arranger window here; tests bind an arranger of their own.
// Main thread only.

#include "show/settings.h"

#include <cstdint>
#include <span>
#include <string>

namespace arranger {
class TAudioPanelModel;
}
namespace engine {
class TMMMarkerList;
}
namespace platform {
class IniFile;
}
namespace show {
class TAuxList;
class TCueList;
} // namespace show

namespace mainwin {

/// The arranger's status bar panels the main window writes.
inline constexpr int32_t StatusHover = 0;   ///< hover information and progress
inline constexpr int32_t StatusProject = 1; ///< the project file name
inline constexpr int32_t StatusSignal = 5;  ///< the cue-signal mode's name

class TMainArranger {
public:
    virtual ~TMainArranger() = default;

    // --- Locator ------------------------------------------------------------

    /// The time ruler's locator (ms).
    virtual int32_t Locator() const = 0;
    /// Every strip and lane, the time display, the marker comment and the
    /// controller clock go to T; the controller window shows the state at T.
    virtual void SetLocator(int32_t T) = 0;
    /// The view follows playback so that T stays in sight (nothing with the
    /// setting NoScroll).
    virtual void ScrollToShow(int32_t T) = 0;
    /// The locator when playback or a render began.
    virtual int32_t PlayStart() const = 0;
    virtual void SetPlayStart(int32_t T) = 0;
    /// The standing position becomes the locator and the controllers are
    /// sent the state the controller window shows.
    virtual void SendStateAtLocator() = 0;

    // --- The show -------------------------------------------------------------

    /// Audio lane 0..7.
    virtual arranger::TAudioPanelModel& AudioLane(int32_t N) = 0;
    /// Projector p's cue list (0..15) and the aux list, as last built.
    virtual const show::TCueList& ProjectorCueList(int32_t P) const = 0;
    virtual const show::TAuxList& AuxList() const = 0;
    virtual engine::TMMMarkerList& ShowMarkers() = 0;
    /// Rebuilds the aux list and the cue lists (and shows the state at the
    /// locator).
    virtual void BuildAllLists() = 0;

    // --- Displays ---------------------------------------------------------------

    /// The eight audio lane headers show the peaks (visible headers only).
    virtual void ShowTrackPeaks(std::span<const int32_t> Peaks) = 0;
    virtual void ResetTrackPeakMeters() = 0;
    virtual void SetStatusText(int32_t Panel, const std::string& Text) = 0;
    virtual void SetCaption(const std::string& Caption) = 0;

    // --- Project life -----------------------------------------------------------

    /// The arranger window is shown or hidden.
    virtual void SetVisible(bool Visible) = 0;
    /// Each slide lane takes Count as its highest usable tray count.
    virtual void SetSlideTrayLimit(int32_t Count) = 0;
    /// Markers, lanes and lists emptied (the markers' and lanes' changes do
    /// not mark the project modified), the lane headers back to their
    /// defaults.
    virtual void ClearShow() = 0;
    /// The options that reach the arranger: time display mode and scroll
    /// range, snap and grid switches, waveform and lane display switches,
    /// the cue lists' projector settings and home mode (their timing
    /// recomputed and the slide lanes redrawn), the help locator.
    virtual void ApplyOptions(const show::TSettings& Options) = 0;
    /// Each slide lane redraws its visible range.
    virtual void RepaintSlideLanes() = 0;
    /// Section "Arranger" of a project's settings file.
    virtual void SaveSettings(platform::IniFile& Settings) const = 0;
    virtual void LoadSettings(const platform::IniFile& Settings) = 0;
    /// A new wave for the audio lanes (a recording): the arranger window
    /// lets the user drop it on a lane, converting its rate first when it
    /// is the other project rate. False without the arranger's window: the
    /// caller places it itself.
    virtual bool InsertWaveFile(const std::string& FileName) { return false; }
    /// Makes the waveform overview of a wave anew (with the arranger's
    /// progress); nothing without an arranger that shows waveforms.
    virtual void BuildWaveOverview(engine::TMMWave& Wave) {}
};

} // namespace mainwin
