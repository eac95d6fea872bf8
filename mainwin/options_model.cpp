/*
 * Moves the options between the live settings and the dialog's controls. Show fills m_controls
 * from the settings and copies the projector and screen records. The window then edits the
 * controls, directly or through the setters. Ok writes everything back, and Vorgabe runs Ok first.
 * Member-pointer tables let one loop per table serve both directions. The device names must be set
 * before Show, and RefuseFolders is meant to run before Ok.
 */
#include "mainwin/options_model.h"

#include "platform/ini_file.h"
#include "show/show_utils.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace mainwin {

namespace {

// Kilobytes as "%d.%2.2d": whole megabytes and hundredths, truncated.
std::string megabytes(int64_t kb) {
    char text[32];
    // Example: 3000 KB gives 3000 / 1024 = 2 and 952 * 100 / 1024 = 92, so "2.92".
    std::snprintf(text, sizeof text, "%d.%2.2d", int(kb / 1024), int(kb % 1024 * 100 / 1024));
    return text;
}

// Tenths of a second as seconds and tenths; padded: the seconds two wide.
std::string tenthsText(int32_t tenths, bool padded) {
    char text[32];
    if (padded)
        std::snprintf(text, sizeof text, "%2d.%1.1d s", tenths / 10, tenths % 10);
    else
        std::snprintf(text, sizeof text, "%1.1d.%1.1d s", tenths / 10, tenths % 10);
    return text;
}

// Controls that show their setting as it is and store it back unchanged.
template <typename T> struct TSameValue {
    // Both members are member pointers, so the same entry is read as settings-to-control in Show
    // and as control-to-settings in Ok.
    T show::TSettings::*Setting;
    T TOptionControls::*Control;
};
// SnapToGrid is listed here as well as stored by SetSnapToGrid, so Ok writes the box's state a
// second time.
constexpr TSameValue<bool> SameFlags[] = {
    {&show::TSettings::AutoSaveMode, &TOptionControls::AutoSave},
    {&show::TSettings::AutoLoad, &TOptionControls::LastProject},
    {&show::TSettings::SnapToGrid, &TOptionControls::SnapToGrid},
    {&show::TSettings::SnapToMarker, &TOptionControls::SnapToMarker},
    {&show::TSettings::DrawGrid, &TOptionControls::DrawGrid},
    {&show::TSettings::ShowHelpLocator, &TOptionControls::HelpLocator},
    {&show::TSettings::Hints, &TOptionControls::Hints},
    {&show::TSettings::WaveFastDisplay, &TOptionControls::WaveFast},
    {&show::TSettings::TcBit16, &TOptionControls::TcBit16},
    {&show::TSettings::IgnoreVolume, &TOptionControls::IgnoreVolume},
    {&show::TSettings::NoScroll, &TOptionControls::NoScroll},
    {&show::TSettings::ShowTrackVolume, &TOptionControls::TrackLevel},
    {&show::TSettings::SpectrumVisible, &TOptionControls::Spectrum},
    {&show::TSettings::DefConnect, &TOptionControls::DefConnect},
    {&show::TSettings::DefNextLeft, &TOptionControls::DefLeft},
    {&show::TSettings::AutoPlay, &TOptionControls::AutoPlay},
    {&show::TSettings::IgnoreStop, &TOptionControls::IgnoreStop},
    {&show::TSettings::ScreenOnTop, &TOptionControls::ScreenOnTop},
};
constexpr TSameValue<std::string> SameTexts[] = {
    {&show::TSettings::ProjectTitle, &TOptionControls::ProjectTitle},
};
/// The folders: file system names, kept only where the settings can hold them.
constexpr TSameValue<std::string> SamePaths[] = {
    {&show::TSettings::PicPath, &TOptionControls::PicPath},
    {&show::TSettings::AltPicPath, &TOptionControls::AltPicPath},
    {&show::TSettings::WavPath, &TOptionControls::WavPath},
    {&show::TSettings::AltWavPath, &TOptionControls::AltWavPath},
};

// An index shown by a control with Count items: out of range shows none.
int32_t itemOrNone(int32_t value, int32_t count) { return value >= 0 && value < count ? value : -1; }

} // namespace

// Examples: "abc" gives 5 minutes and 300 s; "0" is raised to 1 minute and 60 s.
int32_t AutoSaveSeconds(std::string_view text) {
    int32_t minutes = 0;
    if (!platform::IniFile::parseInteger(text, minutes))
        minutes = 5;
    // Below a minute the save timer would save every few seconds, and the
    // product must stay inside 32 bits.
    return std::clamp<int32_t>(minutes, 1, INT32_MAX / 60) * 60;
}

// A parsed rate is kept as typed, even one that matches no list entry; only unparsable text
// becomes 5.
int32_t AviRateFromText(std::string_view text) {
    int32_t rate = 0;
    return platform::IniFile::parseInteger(text, rate) ? rate : 5;
}

// Examples: 22 shows "20", 15 shows "10", 7 shows "5".
const char* AviRateItem(int32_t rate) {
    if (rate >= 25)
        return AviRateItems[3];
    if (rate >= 20)
        return AviRateItems[2];
    if (rate < 10)
        return AviRateItems[0];
    return AviRateItems[1];
}

// Example: position 10 at 44100 Hz gives a = 352800 / 1024 = 344 KB, so the text is "1.00 MB + 8 x
// 0.33 MB = 3.69 MB".
std::string MemoryEstimateText(int32_t position, int32_t sampleFreq) {
    // KB of one buffer set: a 16-bit stereo buffer per position.
    const int64_t a = int64_t(position) * (sampleFreq == 48000 ? 38400 : 35280) / 1024;
    return megabytes(3 * a) + " MB + 8 x " + megabytes(a) + " MB = " + megabytes(11 * a) + " MB";
}

std::string EventTimeText(int32_t tenths) { return tenthsText(tenths, true); }
std::string ProjectorTimeText(int32_t tenths) { return tenthsText(tenths, false); }
// Position 0 shows "0.3 s" rather than "0 s"; every other value shows whole seconds.
std::string TcTolText(int32_t seconds) {
    if (seconds == 0)
        return "0.3 s";
    char text[32];
    std::snprintf(text, sizeof text, "%2d s", seconds);
    return text;
}

TOptionsModel::TOptionsModel(show::TSettings& settings, TActions actions)
    : m_settings(settings), m_actions(std::move(actions)) {}

void TOptionsModel::SetDeviceNames(std::vector<std::string> recording, std::vector<std::string> playing) {
    m_recDevices = std::move(recording);
    m_playDevices = std::move(playing);
}

// Each clamp keeps a stored value inside its control's range. Ok writes back the clamped value, so
// an out-of-range setting changes even when the user touches nothing.
void TOptionsModel::Show() {
    const show::TSettings& s = m_settings;
    TOptionControls& c = m_controls;
    // Example: with two names, id 5 shows item 0; with no names it shows -1, and Ok then keeps the
    // stored id.
    auto device = [](int32_t id, const std::vector<std::string>& names) {
        // A device no longer there shows the first one.
        return names.empty() ? -1 : (id >= 0 && id < int32_t(names.size()) ? id : 0);
    };

    for (const auto& same : SameFlags)
        c.*same.Control = s.*same.Setting;
    for (const auto& same : SameTexts)
        c.*same.Control = s.*same.Setting;
    for (const auto& path : SamePaths)
        c.*path.Control = s.*path.Setting;

    c.CueSignal = s.clampedCueSignalMode();
    // The limit is stored in milliseconds, so 1800000 ms shows 30 minutes.
    c.MaxArrMinutes = std::clamp<int32_t>(s.MaxArrangerTime / 60000, 3, 180);
    // The division truncates: 90 s shows "1", and Ok turns that back into 60 s.
    c.AutoSaveMinutes = std::to_string(s.AutoSaveTime / 60);

    c.CueDisplay = s.Alpin ? 1 : 0;
    c.DispFormat = s.DisplaySpikes ? 1 : 0;
    c.ZeitFormat = s.SecMode ? 1 : 0;
    c.GridSteps = std::clamp<int32_t>(s.GridSteps, 1, 10);

    c.RecDevice = device(s.DeviceIDRec, m_recDevices);
    c.PlayDevice = device(s.DeviceIDPlay, m_playDevices);
    c.PreRoll = std::clamp<int32_t>(s.PreRollSize, 3, 40);

    m_projectors = s.ProjectorSettings;
    m_screens = s.ScreenSettings;
    m_tab = 0;
    c.DefProjector = s.DefProjector;

    // Milliseconds become tenths and Ok multiplies by 100, so 1250 ms comes back as 1200 ms.
    c.FadeUp = std::clamp<int32_t>(s.DefFadeUp / 100, 0, 120);
    c.Stand = std::clamp<int32_t>(s.DefTop / 100, 5, 200);
    c.FadeDown = std::clamp<int32_t>(s.DefFadeDown / 100, 0, 120);

    c.Serial = s.clampedComPort();
    c.TcTol = std::clamp<int32_t>(s.TcTol, 0, 60);
    c.Home = s.clampedHomeMode();
    c.AviRate = AviRateItem(s.AviRate);

    c.ScreenScale = s.clampedScreenScale();
    c.PicMixMode = s.PicMixBigMode ? 1 : 0;
    // This must follow the PicMixMode line, because showPicMixSize reads the mode from the
    // controls.
    showPicMixSize(s.PicMixScale);

    c.Page = s.clampedOptionPage(OptionPageCount);
}

void TOptionsModel::showPicMixSize(int32_t scale) {
    TOptionControls& c = m_controls;
    // Example: in mode 1, scale 5 shows entry 3 and scale 1 shows entry 0. Ok then stores entry +
    // 2, so the scale becomes 2.
    c.PicMixSizeEnabled = c.PicMixMode == 1;
    if (!c.PicMixSizeEnabled)
        c.PicMixSize = -1; // cache pictures: scale 1 on OK
    else
        c.PicMixSize = scale >= 2 && scale <= 8 ? scale - 2 : 0; // another scale becomes 2
}

// Choosing the current item again returns early and keeps the user's size choice. A real change
// reloads the size from the stored scale, not from the last entry chosen.
void TOptionsModel::SetPicMixMode(int32_t item) {
    if (item == m_controls.PicMixMode)
        return;
    m_controls.PicMixMode = item;
    showPicMixSize(m_settings.PicMixScale);
}

void TOptionsModel::SetSnapToGrid(bool on) {
    // The settings are written at once, so the change survives Cancel.
    m_controls.SnapToGrid = on;
    m_settings.SnapToGrid = on;
}

void TOptionsModel::SetGridSteps(int32_t steps) {
    m_controls.GridSteps = std::clamp<int32_t>(steps, 1, 10);
    m_settings.GridSteps = m_controls.GridSteps;
}

// Only the control changes; Ok stores it in milliseconds.
void TOptionsModel::SetMaxArrMinutes(int32_t minutes) { m_controls.MaxArrMinutes = std::clamp<int32_t>(minutes, 3, 180); }

std::string TOptionsModel::MaxArrTimeText() const {
    return show::MsToText(m_controls.MaxArrMinutes * 60000, false, false);
}

void TOptionsModel::SetPreRoll(int32_t position) { m_controls.PreRoll = std::clamp<int32_t>(position, 3, 40); }

// Uses the slider's current position but the live sample rate, which this dialog never changes.
std::string TOptionsModel::MemoryEstimate() const {
    return MemoryEstimateText(m_controls.PreRoll, m_settings.SampleFreq);
}

// ---- Projectors page ----------------------------------------------------------

void TOptionsModel::SelectProjectorTab(int32_t tab) { m_tab = std::clamp<int32_t>(tab, 0, ProjectorTabCount - 1); }

// A projector tab reads its copy, so edits made on other tabs appear before Ok. Milliseconds are
// divided by 100 into tenths.
TProjectorControls TOptionsModel::ProjectorControls() const {
    TProjectorControls c;
    if (m_tab > 0) {
        const show::TProjectorSettings& p = m_projectors[m_tab - 1];
        c.Magazin = p.Carousel ? 0 : 1;
        c.TrayMode = itemOrNone(p.TrayMode, 3);
        c.Random = p.RandomAccess;
        c.CycTime = std::clamp<int32_t>(p.CyclusTime / 100, 5, 40);
        c.StepDelay = std::clamp<int32_t>(p.StepDelay / 100, 0, 15);
        c.Screen = itemOrNone(p.ProScreen, show::ScreenCount);
        return c;
    }
    // "Alle": the common value, none where the projectors differ; the
    // sliders the averages in tenths (sums in 64 bits: the records are read
    // from files).
    const show::TProjectorSettings& first = m_projectors[0];
    // Takes a member pointer and is true only when every copy equals the first copy in that field.
    auto common = [&](auto field) {
        return std::all_of(m_projectors.begin(), m_projectors.end(),
                           [&](const show::TProjectorSettings& p) { return p.*field == first.*field; });
    };
    const auto carousels = std::count_if(m_projectors.begin(), m_projectors.end(),
                                         [](const show::TProjectorSettings& p) { return p.Carousel; });
    // Shows 0 when every projector has a carousel, 1 when none does, and -1 (no item) when they
    // are mixed.
    c.Magazin = carousels == show::ProjectorCount ? 0 : carousels == 0 ? 1 : -1;
    c.TrayMode = common(&show::TProjectorSettings::TrayMode) ? itemOrNone(first.TrayMode, 3) : -1;
    // The box is ticked only when more than 7 copies have random access.
    c.Random = std::count_if(m_projectors.begin(), m_projectors.end(),
                             [](const show::TProjectorSettings& p) { return p.RandomAccess; }) > 7;
    int64_t cycles = 0, delays = 0;
    for (const show::TProjectorSettings& p : m_projectors) {
        cycles += p.CyclusTime;
        delays += p.StepDelay;
    }
    // Dividing the millisecond sum by 1600 is dividing by 16 and then by 100. Example: sixteen
    // 2000 ms cycles give 32000 / 1600 = 20 tenths.
    c.CycTime = static_cast<int32_t>(std::clamp<int64_t>(cycles / 1600, 5, 40));
    c.StepDelay = static_cast<int32_t>(std::clamp<int64_t>(delays / 1600, 0, 15));
    c.Screen = common(&show::TProjectorSettings::ProScreen) ? itemOrNone(first.ProScreen, show::ScreenCount) : -1;
    return c;
}

// Tab 0 applies the change to every copy; tab n applies it only to copy n - 1.
template <typename F> void TOptionsModel::forTab(F&& change) {
    if (m_tab > 0)
        change(m_projectors[m_tab - 1]);
    else
        for (show::TProjectorSettings& p : m_projectors)
            change(p);
}

// Item -1 (the mixed state on "Alle") and any other value write nothing.
void TOptionsModel::SetMagazin(int32_t item) {
    if (item == 0 || item == 1)
        forTab([&](show::TProjectorSettings& p) { p.Carousel = item == 0; });
}

void TOptionsModel::SetTrayMode(int32_t item) {
    if (item >= 0 && item <= 2)
        forTab([&](show::TProjectorSettings& p) { p.TrayMode = static_cast<uint8_t>(item); });
}

void TOptionsModel::SetRandom(bool on) {
    forTab([&](show::TProjectorSettings& p) { p.RandomAccess = on; });
}

void TOptionsModel::SetCycTime(int32_t tenths) {
    // Example: 50 tenths is clamped to 40 and stored as 4000 ms.
    const int32_t ms = std::clamp<int32_t>(tenths, 5, 40) * 100;
    forTab([&](show::TProjectorSettings& p) { p.CyclusTime = ms; });
}

void TOptionsModel::SetStepDelay(int32_t tenths) {
    const int32_t ms = std::clamp<int32_t>(tenths, 0, 15) * 100;
    forTab([&](show::TProjectorSettings& p) { p.StepDelay = ms; });
}

// A screen index outside the range writes nothing.
void TOptionsModel::SetProjectorScreen(int32_t screen) {
    if (screen >= 0 && screen < show::ScreenCount)
        forTab([&](show::TProjectorSettings& p) { p.ProScreen = screen; });
}

std::vector<std::string> TOptionsModel::ScreenChoices() const {
    std::vector<std::string> choices;
    for (int32_t k = 0; k < show::ScreenCount; ++k)
        choices.push_back(m_screens[k].ScrName.empty() ? std::to_string(k + 1) : m_screens[k].ScrName);
    return choices;
}

// ---- Screen grid ----------------------------------------------------------------

std::string TOptionsModel::ScreenCell(int32_t column, int32_t row) const {
    // Cells outside the grid are empty.
    if (column < 0 || column >= ScreenGridColumns || row < 0 || row >= ScreenGridRows)
        return {};
    // The heading row shows letters from column 2 on, 'A' + column - 2; the window draws its first
    // two cells.
    if (row == 0)
        return column >= 2 ? std::string(1, char('A' + column - 2)) : std::string();
    if (column == 0)
        return std::to_string(row);
    if (column == 1)
        return m_screens[row - 1].ScrName;
    // The "X" comes from the copies, so a click shows before Ok. Each projector holds one screen,
    // so clicking moves its mark to the new row.
    return m_projectors[column - 2].ProScreen == row - 1 ? "X" : "";
}

bool TOptionsModel::ScreenCellEditable(int32_t column, int32_t row) const {
    return column == 1 && row >= 1 && row < ScreenGridRows;
}

void TOptionsModel::SetScreenName(int32_t row, std::string name) {
    if (row >= 1 && row < ScreenGridRows)
        m_screens[row - 1].ScrName = std::move(name);
}

// Clicks on the heading row, the number column or the name column change nothing.
void TOptionsModel::ClickScreenCell(int32_t column, int32_t row) {
    if (column >= 2 && column < ScreenGridColumns && row >= 1 && row < ScreenGridRows)
        m_projectors[column - 2].ProScreen = row - 1;
}

// ---- OK and "Vorgabe" -------------------------------------------------------------

namespace {

/// A folder the user chose is put in force only when it exists: another
/// would be replaced by a fallback at the next start without a word. The
/// folder in force stays whatever became of it.
bool keptFolder(const std::string& Chosen, const std::string& InForce) {
    // The folder already in force is kept even when it no longer exists; only a new choice must
    // exist.
    return Chosen == InForce || show::StoredFolderExists(Chosen);
}

} // namespace

// Field is a member pointer such as &TOptionControls::PicPath, so one method serves all four path
// fields.
std::optional<std::string> TOptionsModel::PickFolder(std::string TOptionControls::*Field,
                                                     const std::string& Folder) {
    if (!show::StorableFolder(Folder))
        return show::UnstorableFolderText(Folder, m_controls.*Field);
    m_controls.*Field = Folder;
    return std::nullopt;
}

// Stops at the first refused field and returns its text. The storable check comes before the
// existence check, so an unstorable name gets that message, not the missing-folder one. Later
// fields are checked on the next call.
std::optional<std::string> TOptionsModel::RefuseFolders() {
    for (const auto& Path : SamePaths) {
        const std::string& Typed = m_controls.*Path.Control;
        const std::string& InForce = m_settings.*Path.Setting;
        std::string Text;
        if (!show::StorableFolder(Typed))
            Text = show::UnstorableFolderText(Typed, InForce);
        else if (!keptFolder(Typed, InForce))
            Text = show::MissingFolderText(Typed, InForce);
        else
            continue;
        m_controls.*Path.Control = InForce;
        return Text;
    }
    return std::nullopt;
}

void TOptionsModel::Ok() {
    // The project is marked modified before anything is stored; a missing callback is skipped.
    if (m_actions.ProjectModified)
        m_actions.ProjectModified();
    show::TSettings& s = m_settings;
    const TOptionControls& c = m_controls;

    for (const auto& same : SameFlags)
        s.*same.Setting = c.*same.Control;
    for (const auto& same : SameTexts)
        s.*same.Setting = c.*same.Control;
    // A folder the settings cannot keep is never put in force: it would be
    // another folder after the next start.
    for (const auto& path : SamePaths)
        if (show::StorableFolder(c.*path.Control) && keptFolder(c.*path.Control, s.*path.Setting))
            s.*path.Setting = c.*path.Control;

    // -1 (no item) leaves the stored mode as it was; the same holds for Serial and Home below.
    if (c.CueSignal >= 0)
        s.CueSignalMode = static_cast<uint8_t>(c.CueSignal);
    s.MaxArrangerTime = c.MaxArrMinutes * 60000;
    s.AutoSaveTime = AutoSaveSeconds(c.AutoSaveMinutes);

    s.Alpin = c.CueDisplay == 1;
    s.DisplaySpikes = c.DispFormat == 1;
    s.SecMode = c.ZeitFormat == 1;
    s.SnapToEvent = c.SnapToMarker; // the box sets both
    s.GridSteps = c.GridSteps;

    // Without devices there is nothing to choose: the stored ids stay.
    if (c.RecDevice >= 0)
        s.DeviceIDRec = c.RecDevice;
    if (c.PlayDevice >= 0)
        s.DeviceIDPlay = c.PlayDevice;
    s.PreRollSize = c.PreRoll;

    // The copies replace the settings' records whole, including assignments made in the screen
    // grid.
    s.ProjectorSettings = m_projectors;
    s.DefProjector = c.DefProjector;

    s.DefFadeUp = c.FadeUp * 100;
    s.DefTop = c.Stand * 100;
    s.DefFadeDown = c.FadeDown * 100;

    if (c.Serial >= 0)
        s.ComPort = c.Serial;
    s.TcTol = c.TcTol;
    if (c.Home >= 0)
        s.HomeMode = static_cast<uint8_t>(c.Home);
    s.AviRate = AviRateFromText(c.AviRate);

    s.ScreenSettings = m_screens;
    s.PicMixBigMode = c.PicMixMode == 1;
    // Size -1 (mode 0) stores scale 1; entry 3 stores scale 5.
    s.PicMixScale = c.PicMixSize >= 0 ? c.PicMixSize + 2 : 1;
    s.ScreenScale = c.ScreenScale;

    // The page is clamped again because the window may write Page directly.
    s.OptionPage = std::clamp<int32_t>(c.Page, 0, OptionPageCount - 1);
}

void TOptionsModel::Vorgabe() {
    // Ok runs first, so WriteDefaults writes the settings with this dialog's changes already
    // stored.
    Ok();
    if (m_actions.WriteDefaults)
        m_actions.WriteDefaults();
}

} // namespace mainwin
