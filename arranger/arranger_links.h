#pragma once
// What the arranger asks of the two windows it works with: the controller
// link (the controller clock and the state its status window shows and
// sends) and the main window (time display, marker comment, start button,
// play keys, the standing position and the project's modified flag).
// Behind these two small interfaces the arranger runs without either: the
// show program binds the controller link (THardwareLink,
// arranger/hardware_link.h) and its main window; tests record both.
// Every call is made on the main thread.

#include <cstdint>
#include <functional>
#include <string>

namespace arranger {

/// The controller link as the arranger drives it while the locator moves.
class TArrangerController {
public:
    virtual ~TArrangerController() = default;
    /// The controller clock's time (ms).
    virtual void SetClock(int32_t Ms) = 0;
    /// Projector 0..15: its slot, brightness 0..1000 and snap shutter, kept
    /// for sending and shown.
    virtual void SetProjectorPos(int32_t Projector, uint16_t Position) = 0;
    virtual void SetProjectorHell(int32_t Projector, int32_t Brightness) = 0;
    virtual void SetProjectorSnap(int32_t Projector, bool Snap) = 0;
    /// Shown only: relay 0..11, dimmer channel 0..15 at level 0..1000.
    virtual void SetRelaisState(int32_t Relay, bool State) = 0;
    virtual void SetDimmerVolt(int32_t Channel, int32_t Level) = 0;
    /// Sends the projector state kept above (when the link is online).
    virtual void SendProjectorState() = 0;
};

/// The main window as the arranger calls on it.
class TArrangerMainWindow {
public:
    virtual ~TArrangerMainWindow() = default;
    /// The time display shows Ms.
    virtual void ShowTime(int32_t Ms) = 0;
    /// The marker comment follows the locator at Ms.
    virtual void ShowMarkerComment(int32_t Ms) = 0;
    /// The start button is enabled (a triple click plays only then).
    virtual bool StartEnabled() const = 0;
    /// The start button was pressed.
    virtual void BtnStartClick() = 0;
    /// A key the arranger does not take (Space, Enter, ...); the key is
    /// consumed when set to 0.
    virtual void HandlePlayKeys(uint16_t& Key) = 0;
    /// Alt+F4 in the arranger: the main window comes to the front.
    virtual void BringToFront() = 0;
    /// The locator where the show stands (SYNC output encodes from there).
    virtual void SetStandPosition(int32_t Ms) = 0;
    /// The show was changed: leaving it asks first.
    virtual void SetProjectModified() = 0;
    /// The locator moved (the state at it was sent).
    virtual void LocatorMoved() = 0;
    /// A click on the status bar's hover panel: the mixer's overload lamp
    /// is cleared.
    virtual void ClearMixerOverload() = 0;

    // Playback as the marker list starts and stops it (nothing plays
    // without a main window that plays).
    /// The show is playing.
    virtual bool Playing() const { return false; }
    /// The stop button was pressed.
    virtual void BtnStopClick() {}
    /// Playback starts from the locator.
    virtual void StartPlayback() {}
    /// Where the mixer stops playing (TMixer::SetEndTime), in ms.
    virtual void SetMixerEndTime(int32_t) {}

    // What the arranger's mouse editing asks of the main window; without a
    // main window that has them, no dialog opens and nothing is saved.
    /// The main window's wave open dialog, which offers only 16-bit stereo
    /// waves of 44100 or 48000 Hz. Done gets the chosen file, empty when
    /// cancelled; it may run after the call returned.
    virtual void OpenWaveDialog(std::function<void(const std::string& File)> Done) { Done({}); }
    /// The main window's wave save dialog, asking where a converted copy of
    /// File goes. Done gets the name, empty when cancelled.
    virtual void SaveWaveDialog(const std::string& File,
                                std::function<void(const std::string& Name)> Done) {
        Done({});
    }
    /// Saves the project under its file name (the main window's
    /// SaveProject); false when it was not saved (cancelled or failed).
    virtual bool SaveProjectFile() { return false; }
    /// SYNC output goes off while the cutter uses the sound card ...
    virtual void SuspendSyncOutput() {}
    /// ... and comes back afterwards when SyncMode is set.
    virtual void ResumeSyncOutput() {}
    /// The edit-mode button shows the audio lanes' edit mode.
    virtual void SetEditModeButton(bool Down) {}
};

/// Stands in for the main window until the program's main window exists:
/// keeps what it is told, plays nothing and passes every key on.
class TMainWindowStub : public TArrangerMainWindow {
public:
    int32_t TimeShown = 0;
    int32_t StandPosition = 0;
    bool ProjectModified = false;

    void ShowTime(int32_t Ms) override { TimeShown = Ms; }
    void ShowMarkerComment(int32_t) override {}
    bool StartEnabled() const override { return false; }
    void BtnStartClick() override {}
    void HandlePlayKeys(uint16_t&) override {}
    void BringToFront() override {}
    void SetStandPosition(int32_t Ms) override { StandPosition = Ms; }
    void SetProjectModified() override { ProjectModified = true; }
    void LocatorMoved() override {}
    void ClearMixerOverload() override {}
};

/// No controller link: the state goes nowhere.
class TNoController : public TArrangerController {
public:
    void SetClock(int32_t) override {}
    void SetProjectorPos(int32_t, uint16_t) override {}
    void SetProjectorHell(int32_t, int32_t) override {}
    void SetProjectorSnap(int32_t, bool) override {}
    void SetRelaisState(int32_t, bool) override {}
    void SetDimmerVolt(int32_t, int32_t) override {}
    void SendProjectorState() override {}
};

} // namespace arranger
