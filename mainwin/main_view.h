#pragma once
// What the main window's rules (TMainModel) ask of the window: create the
// windows that live as long as the program, show the state the rules keep
// (controls locked, buttons down, the OVER lamp, time, marker comment,
// feed state), ask the user and tell the user. The main window implements
// it over its controls and dialogs; tests record and answer it.
// Every call is made on the main thread.

#include "control/controller_events.h"
#include "mainwin/link_status.h"
#include "platform/question.h"
#include "show/settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace arranger {
class TArrangerMainWindow;
}
namespace control {
class THardware;
}
namespace platform {
class IniFile;
}

namespace mainwin {

class TMainArranger;
class TShowFiles;

/// The windows that live as long as the program, as the main window's rules
/// reach them: the arranger, and the project files over its lanes.
struct TMainWindows {
    TMainArranger* Arranger = nullptr;
    TShowFiles* Files = nullptr;
};

/// The answer to a question.
using platform::TAnswer;

/// What a message box looks like.
enum class TMessageKind { Information, Warning, Error };

/// Beeps (the system's sound numbers).
inline constexpr uint32_t BeepDefault = 0;
inline constexpr uint32_t BeepExclamation = 0x30;

/// A file dialog: filter, title and default extension.
struct TFileDialog {
    std::string Filter;
    std::string Title;
    std::string DefaultExt;
    std::filesystem::path InitialName;
};

class TMainView {
public:
    virtual ~TMainView() = default;

    // --- Start ----------------------------------------------------------------

    /// Captions, hints and dialog texts from the language texts.
    virtual void LocalizeCaptions() {}
    /// Bits per pixel of the display.
    virtual int32_t ScreenColorDepth() const { return 24; }
    /// Creates the windows that live as long as the program: the controller
    /// status window over Hardware and the arranger (which calls on the
    /// main window through MainWindow), with the project files over the
    /// arranger's lanes.
    virtual TMainWindows CreateWindows(control::THardware& Hardware,
                                       arranger::TArrangerMainWindow& MainWindow) = 0;
    /// The main window comes to the front (restored when minimised).
    virtual void BringToFront() {}
    /// Creates the slide thumbnail cache, active when Enabled.
    virtual void CreateDiaCache(bool Enabled) {}
    /// Empties the slide thumbnail cache.
    virtual void ClearDiaCache() {}
    /// The picture folders changed: the open slide windows and the
    /// virtual screen show the pictures of the new folders.
    virtual void PictureFoldersChanged() {}
    virtual void SetCaption(const std::string& Caption) {}
    /// The main window is shown (after a project was opened).
    virtual void ShowMainWindow() {}
    /// The tool windows close (each remembers its place).
    virtual void CloseToolWindows() {}
    /// A project was opened (or a new one made): the slide windows show
    /// its slides.
    virtual void ProjectLoaded() {}

    // --- What the rules show --------------------------------------------------

    /// While playing (Rendering false) or rendering: the controls that must
    /// not be used are disabled, the start button held down (playing) or
    /// disabled (rendering).
    virtual void LockControls(bool Rendering) {}
    virtual void UnlockControls() {}
    /// The start button held down (playing) or released.
    virtual void SetStartDown(bool Down) {}
    /// The SYNC button's down state.
    virtual void SetSyncDown(bool Down) {}
    /// The record button's down state (down while the recorder runs).
    virtual void SetRecordDown(bool Down) {}
    /// The "OVER" lamp: red, or back to the button shadow colour.
    virtual void SetOverLamp(bool Red) {}
    /// The time display.
    virtual void ShowTime(int32_t Ms) {}
    /// The comment panel; empty for none.
    virtual void ShowComment(const std::string& Comment) {}
    /// The edit-mode button shows the audio lanes' edit mode.
    virtual void SetEditModeButton(bool Down) {}
    /// Whether the controllers follow the show, or why not.
    virtual void ShowFeedState(control::TFeedState State) {}
    /// The status under the SYNC button: the controller link's state.
    virtual void ShowLinkStatus(TLinkStatus Status) {}
    /// Visibility of the level display panel and the spectrum panel.
    virtual bool LevelPanelVisible() const { return true; }
    virtual bool SpectrumPanelVisible() const { return true; }
    /// The options that reach the main window's own controls: hints, the
    /// time display's seconds mode, the level and spectrum panels, the
    /// record button, the time-code light.
    virtual void ApplyOptions(const show::TSettings& Options) {}
    /// The hourglass while On.
    virtual void SetBusy(bool On) {}
    virtual void Beep(uint32_t Sound) {}

    // --- Layouts and the settings file ------------------------------------------

    /// The window layout from a project's settings file (the standard one
    /// when the file holds none) or from the registry.
    virtual void LoadLayoutFromCfg(const std::filesystem::path& ProjectName) {}
    virtual void LoadLayoutFromRegistry() {}
    virtual void SaveLayoutToCfg(const std::filesystem::path& ProjectName) {}
    /// The settings file's sections of the tool windows that are open (the
    /// tray window's rows).
    virtual void SaveToolWindowSettings(platform::IniFile& Settings) {}
    virtual void LoadToolWindowSettings(platform::IniFile& Settings) {}

    // --- Asking and telling -----------------------------------------------------

    /// A question with Yes, No and Cancel (or only Yes and No).
    virtual TAnswer Ask(const std::string& Text, bool WithCancel) = 0;
    /// The project save dialog; nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSaveName(const TFileDialog& Dialog) = 0;
    /// The project open dialog; nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskOpenName(const TFileDialog& Dialog) { return std::nullopt; }
    /// A message box with an OK button.
    virtual void ShowMessage(const std::string& Text, TMessageKind Kind) = 0;
    /// A message told beside the show (the controller line's): it blocks
    /// nothing and takes neither the keyboard nor the play and stop buttons
    /// from the user; a later one replaces its text.
    virtual void ShowNotice(const std::string& Text) {}
    /// The notice goes: what it told no longer holds.
    virtual void HideNotice() {}
};

} // namespace mainwin
