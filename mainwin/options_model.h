#pragma once
// The options dialog's rules without a window: what each control shows for
// the settings, what OK stores, the projectors page with its "Alle" tab, the
// screen grid, the memory estimate, "Vorgabe" and Cancel. The dialog's
// window shows `Controls()` and hands every change back here; plain
// controls it may write into `Controls()` directly, the ones with an effect
// of their own go through the setters.
//
// The dialog works on the live settings, except the 16 projector records
// and the 8 screen records, which it copies when shown and writes back on
// OK. Cancel keeps every setting as it was except the grid settings, which
// their controls store at once. Texts are the settings' own bytes
// (Windows-1252); the window converts them. The four folders are file
// system names (UTF-8) as the settings keep them; one the settings cannot
// keep as it is is refused where it is chosen, and the folder in force
// stays. Main thread.

#include "show/settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mainwin {

/// The pages in order: general, display, audio, projectors, events, AV
/// hardware, paths, screen.
inline constexpr int32_t OptionPageCount = 8;
/// The paths page's index.
inline constexpr int32_t PathsPage = 6;
/// Tabs of the projectors page: "Alle", then "A" .. "P".
inline constexpr int32_t ProjectorTabCount = 1 + show::ProjectorCount;
/// Cells of the screen grid.
inline constexpr int32_t ScreenGridColumns = 2 + show::ProjectorCount;
inline constexpr int32_t ScreenGridRows = 1 + show::ScreenCount;

/// The AVI rate list's entries.
inline constexpr std::array<const char*, 4> AviRateItems{"5", "10", "20", "25"};
/// The picture mixer sizes, scale 2 to 8 of 192 x 128.
inline constexpr std::array<const char*, 7> PicMixSizeItems{"384 x 256",  "576 x 384",  "768 x 512",  "960 x 640",
                                                             "1152 x 768", "1344 x 896", "1536 x 1024"};

/// The autosave interval typed, in seconds: the number of minutes (5 when
/// it is not a number) x 60, at least one minute and never past 32 bits.
int32_t AutoSaveSeconds(std::string_view MinutesText);
/// Pictures per second typed or chosen (5 when not a number).
int32_t AviRateFromText(std::string_view Text);
/// The entry that shows a rate: >= 25 "25", >= 20 "20", < 10 "5", else "10".
const char* AviRateItem(int32_t Rate);
/// "%d.%2.2d MB + %d x %d.%2.2d MB = %d.%2.2d MB": the output and ring
/// buffers, the eight tracks' buffers and the whole for a pre-roll of
/// Position buffers at the sample rate (48000 Hz, else 44100).
std::string MemoryEstimateText(int32_t Position, int32_t SampleFreq);
/// Tenths of a second as the events sliders show them: "%2d.%1.1d s".
std::string EventTimeText(int32_t Tenths);
/// Tenths of a second as the projector sliders show them: "%1.1d.%1.1d s".
std::string ProjectorTimeText(int32_t Tenths);
/// The time-code tolerance: "%2d s", "0.3 s" at 0.
std::string TcTolText(int32_t Seconds);

/// What the controls show. Radio groups and lists hold an item index, -1
/// for none; sliders hold their position within their range.
struct TOptionControls {
    // General
    int32_t CueSignal = 0;
    std::string ProjectTitle;
    int32_t MaxArrMinutes = 30; ///< 3..180
    bool AutoSave = false;
    std::string AutoSaveMinutes;
    bool LastProject = false;
    // Display
    int32_t CueDisplay = 0;
    int32_t DispFormat = 0;
    int32_t ZeitFormat = 0;
    int32_t GridSteps = 1; ///< 1..10, through SetGridSteps
    bool SnapToGrid = false; ///< through SetSnapToGrid
    bool SnapToMarker = false;
    bool DrawGrid = false;
    bool HelpLocator = false;
    bool Hints = false;
    bool WaveFast = false;
    // Audio
    int32_t RecDevice = -1;
    int32_t PlayDevice = -1;
    int32_t PreRoll = 10; ///< 3..40 buffers
    bool TcBit16 = false;
    bool IgnoreVolume = false;
    bool NoScroll = false;
    bool TrackLevel = false;
    bool Spectrum = false;
    // Projectors: the toggle buttons; the tab's controls are ProjectorControls()
    std::array<bool, show::ProjectorCount> DefProjector{};
    // Events, in tenths of a second
    int32_t FadeUp = 0;   ///< 0..120
    int32_t Stand = 5;    ///< 5..200
    int32_t FadeDown = 0; ///< 0..120
    bool DefConnect = false;
    bool DefLeft = false;
    // AV hardware
    int32_t Serial = 0;
    bool AutoPlay = false;
    int32_t TcTol = 0; ///< 0..60
    int32_t Home = 0;
    bool IgnoreStop = false;
    bool ScreenOnTop = false;
    std::string AviRate;
    // Paths
    std::string PicPath, AltPicPath, WavPath, AltWavPath;
    // Screen
    int32_t ScreenScale = 1000; ///< 1000..3000 per mille
    int32_t PicMixMode = 0;     ///< through SetPicMixMode
    int32_t PicMixSize = -1;    ///< entry of PicMixSizeItems
    bool PicMixSizeEnabled = false;
    // The page control
    int32_t Page = 0;
};

/// The projectors page's controls for the tab shown.
struct TProjectorControls {
    int32_t Magazin = -1;  ///< 0 circular tray, 1 straight magazine
    int32_t TrayMode = -1; ///< 0..2
    bool Random = false;
    int32_t CycTime = 5;   ///< 5..40 tenths
    int32_t StepDelay = 0; ///< 0..15 tenths
    int32_t Screen = -1;   ///< 0..7
    bool operator==(const TProjectorControls&) const = default;
};

class TOptionsModel {
public:
    struct TActions {
        /// OK marks the project modified (the settings travel with it).
        std::function<void()> ProjectModified;
        /// "Vorgabe" writes the settings as the program-wide defaults.
        std::function<void()> WriteDefaults;
    };

    TOptionsModel(show::TSettings& Settings, TActions Actions);

    /// The wave devices' names, given before Show.
    void SetDeviceNames(std::vector<std::string> Recording, std::vector<std::string> Playing);
    const std::vector<std::string>& RecordingDevices() const { return m_recDevices; }
    const std::vector<std::string>& PlayingDevices() const { return m_playDevices; }

    /// Loads every control from the settings and copies the projector and
    /// screen records; the projectors page shows "Alle".
    void Show();
    TOptionControls& Controls() { return m_controls; }
    const TOptionControls& Controls() const { return m_controls; }

    /// Both store at once (and so survive Cancel); the snap box also
    /// enables the grid slider.
    void SetSnapToGrid(bool On);
    void SetGridSteps(int32_t Steps);
    bool GridSliderEnabled() const { return m_controls.SnapToGrid; }

    void SetMaxArrMinutes(int32_t Minutes);
    /// The longest show as a time, for its label.
    std::string MaxArrTimeText() const;
    void SetPreRoll(int32_t Position);
    std::string MemoryEstimate() const;

    // Projectors page. Tab 0 is "Alle": it shows the projectors' common
    // values and a change writes to all 16; tab n is projector n - 1.
    int32_t ProjectorTab() const { return m_tab; }
    void SelectProjectorTab(int32_t Tab);
    TProjectorControls ProjectorControls() const;
    void SetMagazin(int32_t Item);
    void SetTrayMode(int32_t Item);
    void SetRandom(bool On);
    void SetCycTime(int32_t Tenths);
    void SetStepDelay(int32_t Tenths);
    void SetProjectorScreen(int32_t Screen);
    /// The screen list's entries: each screen's name, or its number without one.
    std::vector<std::string> ScreenChoices() const;
    const std::array<show::TProjectorSettings, show::ProjectorCount>& ProjectorCopies() const { return m_projectors; }

    // Screen page grid: column 0 the screen numbers, column 1 the names,
    // columns 2..17 projectors "A".."P"; row 0 the headings (the window
    // puts the name column's heading and the corner's diagonal).
    std::string ScreenCell(int32_t Column, int32_t Row) const;
    /// Only the name cells are edited.
    bool ScreenCellEditable(int32_t Column, int32_t Row) const;
    void SetScreenName(int32_t Row, std::string Name);
    /// A projector cell assigns the projector to the row's screen.
    void ClickScreenCell(int32_t Column, int32_t Row);

    /// Item 1 is the bitmap mode, where the size list offers the scales.
    void SetPicMixMode(int32_t Item);

    /// A folder picked for the path field Field: the field takes it when
    /// the settings can keep it as it is; otherwise the field keeps its
    /// folder and the text returned tells the user why.
    std::optional<std::string> PickFolder(std::string TOptionControls::*Field,
                                          const std::string& Folder);
    /// Before OK: a typed folder the settings cannot keep, or one that does
    /// not exist, goes back to the folder in force, and the text returned
    /// tells the user (OK waits for another try); none when every path
    /// field can be kept.
    std::optional<std::string> RefuseFolders();

    /// Stores every control into the settings and marks the project modified.
    void Ok();
    /// OK, then the settings become the program-wide defaults.
    void Vorgabe();

private:
    void showPicMixSize(int32_t Scale);
    template <typename F> void forTab(F&& change);

    show::TSettings& m_settings;
    TActions m_actions;
    std::vector<std::string> m_recDevices, m_playDevices;
    TOptionControls m_controls;
    std::array<show::TProjectorSettings, show::ProjectorCount> m_projectors{};
    std::array<show::TScreenSettings, show::ScreenCount> m_screens{};
    int32_t m_tab = 0;
};

} // namespace mainwin
