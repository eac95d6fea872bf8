/*
 * Reads and writes the window layout as named sections of an option store. The registry holds the
 * standard layout and a project's cfg file holds its own. Loading first reads the values as
 * stored, then builds a plan with PlanOfStoredLayout and fits it to the screen with
 * FitStoredPlaces, and finally turns the fitted plan back into a TStoredLayout. A layout that
 * cannot be fitted counts as absent. StoredAfterPlan folds a placed plan into the stored layout,
 * and KeptAsStored puts back stored places that only fitting changed.
 */
#include "mainwin/layout_store.h"

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "show/settings.h"
#include "show/show_utils.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace mainwin {

namespace {

constexpr const char* MainSection = "MainWindow";
constexpr const char* MarkerListSection = "FindMarkerWindow";
constexpr const char* TitleEditorSection = "TitleEditor";
constexpr const char* StatusSection = "StatusWindow";
constexpr const char* CutterSection = "CutterWindow";
constexpr const char* ArrangerSection = "ArrangerWindow";
constexpr const char* TraySection = "TrayEditor";
constexpr const char* LightTableSection = "SlideSorter";
constexpr const char* VirtualScreenSection = "VirtualScreenWindow";
constexpr const char* MagicSection = "Magic";
constexpr const char* EnvironmentSection = "Environment";

// One section per lane row, named with two uppercase hex digits: row 0 gives "Track00", row 10
// gives "Track0A".
std::string trackSection(int32_t row) {
    char name[16];
    std::snprintf(name, sizeof name, "Track%2.2X", static_cast<unsigned>(row));
    return name;
}

// Plans built from a stored layout only show or close a window; this never yields Keep.
TWindowAction actionOf(bool visible) { return visible ? TWindowAction::Show : TWindowAction::Close; }

// Every window of a plan made by PlanOfStoredLayout carries its values, so
// this gives the layout back whole.
TStoredLayout storedOfFullPlan(const TLayoutPlan& p) {
    TStoredLayout s;
    s.MainLeft = p.MainLeft;
    s.MainTop = p.MainTop;
    s.MainWidth = p.MainWidth;
    // The value_or defaults apply only if the plan lacks lane rows or a cutter rectangle.
    s.LaneRows = p.LaneRows.value_or(DefaultLaneRows());
    s.MarkerListRect = p.MarkerList.Rect;
    // Only Show maps back to visible; the Close that actionOf gave a hidden window maps back to
    // false.
    s.MarkerListVisible = p.MarkerList.Action == TWindowAction::Show;
    s.TitleEditorRect = p.TitleEditor.Rect;
    s.TitleEditorVisible = p.TitleEditor.Action == TWindowAction::Show;
    s.Controller = p.Controller;
    s.CutterWindowRect = p.CutterWindowRect.value_or(TRect{});
    s.Arranger = p.Arranger;
    s.TrayLeft = p.Tray.Left;
    s.TrayTop = p.Tray.Top;
    s.TrayWidth = p.Tray.Width;
    s.TrayRows = p.Tray.Rows;
    s.TrayVisible = p.Tray.Action == TWindowAction::Show;
    s.LightTableRect = p.LightTable.Rect;
    s.LightTableVisible = p.LightTable.Action == TWindowAction::Show;
    s.VirtualScreenLeft = p.VirtualScreen.Left;
    s.VirtualScreenTop = p.VirtualScreen.Top;
    s.VirtualScreenVisible = p.VirtualScreen.Action == TWindowAction::Show;
    return s;
}

/// A rectangle as stored (Left, Top, Width, Height; 100 x 100 at (0, 0) by
/// default), not yet fitted: fitting must see a size larger than the screen.
TRect storedRect(show::OptionStore& store, const char* section) {
    // Missing keys take the defaults: a section holding only Left=10 and Width=300 gives
    // (10,0)-(310,100).
    const int64_t left = store.readInteger(section, "Left", 0);
    const int64_t top = store.readInteger(section, "Top", 0);
    const int64_t width = store.readInteger(section, "Width", 100);
    const int64_t height = store.readInteger(section, "Height", 100);
    // A stored size that would run past the 32-bit range ends at its edge.
    const auto edge = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return TRect{edge(left), edge(top), edge(left + width), edge(top + height)};
}

void writeRectWindow(show::OptionStore& store, const char* section, const TRect& rect, bool visible) {
    show::SaveRect(store, section, rect);
    store.writeBool(section, "Visible", visible);
}

/// The layout as stored, fitted to the screen; none when a place cannot be
/// fitted.
std::optional<TStoredLayout> fitted(const TStoredLayout& stored, const TLayoutScreen& screen) {
    // Fitting works on a plan, so the fitted plan is converted back to the stored form.
    const std::optional<TLayoutPlan> plan = PlanOfStoredLayout(stored, screen);
    if (!plan)
        return std::nullopt;
    return storedOfFullPlan(*plan);
}

} // namespace

std::optional<TStoredLayout> ReadLayout(show::OptionStore& store, const TLayoutScreen& screen) {
    // None means the stored places cannot be fitted, and the callers then fall back to another
    // layout.
    return fitted(ReadLayoutAsStored(store, screen), screen);
}

TStoredLayout ReadLayoutAsStored(show::OptionStore& store, const TLayoutScreen& screen) {
    const int32_t w = screen.Width;
    TStoredLayout s;
    // Missing keys take screen-based defaults: the main window and the arranger get the screen's
    // width, and the tray sits below the main window at MainHeight with 3 rows.
    s.MainWidth = store.readInteger(MainSection, "Width", w);
    s.MainTop = store.readInteger(MainSection, "Top", 0);
    s.MainLeft = store.readInteger(MainSection, "Left", 0);

    const TLaneRows defaults = DefaultLaneRows();
    // Each lane row reads its own section, and a missing key keeps that row's default.
    for (int32_t i = 0; i < LaneRowCount; ++i) {
        const std::string section = trackSection(i);
        s.LaneRows[i].Active = store.readBool(section, "Active", defaults[i].Active);
        s.LaneRows[i].Number = store.readInteger(section, "Number", defaults[i].Number);
    }

    s.MarkerListRect = storedRect(store, MarkerListSection);
    s.MarkerListVisible = store.readBool(MarkerListSection, "Visible", false);
    s.TitleEditorRect = storedRect(store, TitleEditorSection);
    s.TitleEditorVisible = store.readBool(TitleEditorSection, "Visible", false);

    TWindowPlacement& c = s.Controller;
    // Without Valid the controller's keys are not read, so its placement keeps TWindowPlacement's
    // own defaults.
    c.Valid = store.readBool(StatusSection, "Valid", false);
    if (c.Valid) {
        c.Left = store.readInteger(StatusSection, "Left", 0);
        c.Top = store.readInteger(StatusSection, "Top", 0);
        c.Width = store.readInteger(StatusSection, "Width", 100);
        c.Height = store.readInteger(StatusSection, "Height", 100);
        // Unlike the other windows, a valid controller placement with no Visible key counts as
        // shown.
        c.Visible = store.readBool(StatusSection, "Visible", true);
    }
    // The cutter window keeps only a rectangle; it has no Visible key.
    s.CutterWindowRect = storedRect(store, CutterSection);

    s.Arranger.Width = store.readInteger(ArrangerSection, "Width", w);
    s.Arranger.Lanes = store.readInteger(ArrangerSection, "VisibleTracks", 0);
    s.Arranger.Top = store.readInteger(ArrangerSection, "Top", 0);
    s.Arranger.Left = store.readInteger(ArrangerSection, "Left", 0);

    s.TrayTop = store.readInteger(TraySection, "Top", screen.MainHeight);
    s.TrayWidth = store.readInteger(TraySection, "Width", w);
    s.TrayRows = store.readInteger(TraySection, "Rows", 3);
    s.TrayLeft = store.readInteger(TraySection, "Left", 0);
    s.TrayVisible = store.readBool(TraySection, "Visible", false);

    s.LightTableRect = storedRect(store, LightTableSection);
    s.LightTableVisible = store.readBool(LightTableSection, "Visible", false);

    s.VirtualScreenTop = store.readInteger(VirtualScreenSection, "Top", 0);
    s.VirtualScreenLeft = store.readInteger(VirtualScreenSection, "Left", 0);
    s.VirtualScreenVisible = store.readBool(VirtualScreenSection, "Visible", false);
    return s;
}

// The controller's values are written even when Valid is false, and reading then skips them.
void WriteLayout(show::OptionStore& store, const TStoredLayout& s) {
    store.writeInteger(MainSection, "Left", s.MainLeft);
    store.writeInteger(MainSection, "Top", s.MainTop);
    store.writeInteger(MainSection, "Width", s.MainWidth);
    for (int32_t i = 0; i < LaneRowCount; ++i) {
        const std::string section = trackSection(i);
        store.writeBool(section, "Active", s.LaneRows[i].Active);
        store.writeInteger(section, "Number", s.LaneRows[i].Number);
    }
    writeRectWindow(store, MarkerListSection, s.MarkerListRect, s.MarkerListVisible);
    writeRectWindow(store, TitleEditorSection, s.TitleEditorRect, s.TitleEditorVisible);

    const TWindowPlacement& c = s.Controller;
    store.writeBool(StatusSection, "Valid", c.Valid);
    store.writeInteger(StatusSection, "Left", c.Left);
    store.writeInteger(StatusSection, "Top", c.Top);
    store.writeInteger(StatusSection, "Width", c.Width);
    store.writeInteger(StatusSection, "Height", c.Height);
    store.writeBool(StatusSection, "Visible", c.Visible);

    show::SaveRect(store, CutterSection, s.CutterWindowRect);

    store.writeInteger(ArrangerSection, "Left", s.Arranger.Left);
    store.writeInteger(ArrangerSection, "Top", s.Arranger.Top);
    store.writeInteger(ArrangerSection, "Width", s.Arranger.Width);
    store.writeInteger(ArrangerSection, "VisibleTracks", s.Arranger.Lanes);

    store.writeInteger(TraySection, "Left", s.TrayLeft);
    store.writeInteger(TraySection, "Top", s.TrayTop);
    store.writeInteger(TraySection, "Width", s.TrayWidth);
    store.writeInteger(TraySection, "Rows", s.TrayRows);
    store.writeBool(TraySection, "Visible", s.TrayVisible);

    writeRectWindow(store, LightTableSection, s.LightTableRect, s.LightTableVisible);

    store.writeInteger(VirtualScreenSection, "Left", s.VirtualScreenLeft);
    store.writeInteger(VirtualScreenSection, "Top", s.VirtualScreenTop);
    store.writeBool(VirtualScreenSection, "Visible", s.VirtualScreenVisible);
}

std::optional<TLayoutPlan> PlanOfStoredLayout(const TStoredLayout& s, const TLayoutScreen& screen,
                                              bool* Crowded) {
    // Every window gets Show or Close, never Keep, and the lane rows and cutter rectangle are set,
    // which storedOfFullPlan relies on.
    TLayoutPlan p;
    p.MainLeft = s.MainLeft;
    p.MainTop = s.MainTop;
    p.MainWidth = s.MainWidth;
    p.LaneRows = s.LaneRows;
    p.MarkerList = TRectWindow{actionOf(s.MarkerListVisible), s.MarkerListRect};
    p.TitleEditor = TRectWindow{actionOf(s.TitleEditorVisible), s.TitleEditorRect};
    p.Controller = s.Controller;
    p.CutterWindowRect = s.CutterWindowRect;
    p.Arranger = s.Arranger;
    p.Tray = TTrayPlacement{actionOf(s.TrayVisible), s.TrayLeft, s.TrayTop, s.TrayWidth, s.TrayRows};
    p.LightTable = TRectWindow{actionOf(s.LightTableVisible), s.LightTableRect};
    p.VirtualScreen =
        TVirtualScreenPlacement{actionOf(s.VirtualScreenVisible), s.VirtualScreenLeft, s.VirtualScreenTop};
    // FitStoredPlaces may change the places and receives Crowded as given; false means no fit, and
    // none is returned.
    if (!FitStoredPlaces(p, screen, Crowded))
        return std::nullopt;
    return p;
}

TStoredLayout StoredAfterPlan(const TStoredLayout& before, const TLayoutPlan& p) {
    // Starts from before, so whatever the plan leaves at Keep or unset stays as stored.
    TStoredLayout s = before;
    s.MainLeft = p.MainLeft;
    s.MainTop = p.MainTop;
    s.MainWidth = p.MainWidth;
    if (p.LaneRows)
        s.LaneRows = *p.LaneRows;

    // The marker list remembers the place it was given in every case; the
    // title editor and the light table only the place they were shown at.
    if (p.MarkerList.Action != TWindowAction::Keep) {
        s.MarkerListRect = p.MarkerList.Rect;
        s.MarkerListVisible = p.MarkerList.Action == TWindowAction::Show;
    }
    // A title editor closed at a new place keeps the rectangle where it was last shown, and only
    // its Visible turns false.
    auto shownAt = [](const TRectWindow& window, TRect& rect, bool& visible) {
        if (window.Action == TWindowAction::Show)
            rect = window.Rect;
        if (window.Action != TWindowAction::Keep)
            visible = window.Action == TWindowAction::Show;
    };
    shownAt(p.TitleEditor, s.TitleEditorRect, s.TitleEditorVisible);
    shownAt(p.LightTable, s.LightTableRect, s.LightTableVisible);

    // The tray keeps the same rule as shownAt, spread over its separate fields.
    if (p.Tray.Action == TWindowAction::Show) {
        s.TrayLeft = p.Tray.Left;
        s.TrayTop = p.Tray.Top;
        s.TrayWidth = p.Tray.Width;
        s.TrayRows = p.Tray.Rows;
    }
    if (p.Tray.Action != TWindowAction::Keep)
        s.TrayVisible = p.Tray.Action == TWindowAction::Show;

    // Like the marker list, the virtual screen takes the plan's place whenever the plan acts on
    // it.
    if (p.VirtualScreen.Action != TWindowAction::Keep) {
        s.VirtualScreenLeft = p.VirtualScreen.Left;
        s.VirtualScreenTop = p.VirtualScreen.Top;
        s.VirtualScreenVisible = p.VirtualScreen.Action == TWindowAction::Show;
    }

    // The arranger is always taken from the plan; the controller only when the plan's placement is
    // Valid, and the cutter only when the plan has a rectangle.
    s.Arranger = p.Arranger;
    if (p.Controller.Valid)
        s.Controller = p.Controller;
    if (p.CutterWindowRect)
        s.CutterWindowRect = *p.CutterWindowRect;
    return s;
}

TStoredLayout KeptAsStored(const TStoredLayout& now, const TStoredLayout& placed, const TStoredLayout& stored) {
    // Each keep call compares one window's fields. If every field in now still equals the placed
    // value, the user did not move that window, so all of them go back to the stored values. For
    // example, a stored Left of -50 that fitting moved to 0 and that is still 0 now returns to
    // -50. If any field differs, the window keeps all of now's values.
    TStoredLayout s = now;
    // One window's items at a time: a window the user moved keeps its new
    // place, one beside it that fitting alone moved keeps its stored one.
    const auto keep = [&](auto... items) {
        // Both folds run over the member pointers given, so one lambda handles any group of fields
        // of any type that has ==.
        if (((now.*items == placed.*items) && ...))
            ((s.*items = stored.*items), ...);
    };
    using L = TStoredLayout;
    keep(&L::MainLeft, &L::MainTop, &L::MainWidth);
    keep(&L::LaneRows);
    keep(&L::MarkerListRect, &L::MarkerListVisible);
    keep(&L::TitleEditorRect, &L::TitleEditorVisible);
    keep(&L::Controller);
    keep(&L::CutterWindowRect);
    keep(&L::Arranger);
    keep(&L::TrayLeft, &L::TrayTop, &L::TrayWidth, &L::TrayRows, &L::TrayVisible);
    keep(&L::LightTableRect, &L::LightTableVisible);
    keep(&L::VirtualScreenLeft, &L::VirtualScreenTop, &L::VirtualScreenVisible);
    return s;
}

bool HasStandardLayout() {
    // The standard layout counts as present only when the key holds LayoutMagic. Any other value
    // counts as absent, including the 0 default for a missing key.
    show::RegistryOptionStore store(LayoutRegKey);
    return store.readInteger(MagicSection, "Magic", 0) == LayoutMagic;
}

TStoredLayout LoadLayoutFromRegistry(const TLayoutScreen& screen, const std::function<TStoredLayout()>& firstStart) {
    // On a first start the caller's layout is saved before the read below. If that layout cannot
    // be fitted to this screen, firstStart is called again and its result is returned unfitted.
    if (!HasStandardLayout())
        SaveLayoutToRegistry(firstStart());
    show::RegistryOptionStore store(LayoutRegKey);
    if (std::optional<TStoredLayout> layout = ReadLayout(store, screen))
        return *layout;
    return firstStart();
}

void SaveLayoutToRegistry(const TStoredLayout& layout) {
    show::RegistryOptionStore store(LayoutRegKey);
    // The batch object is held for the whole function, across the magic, the layout and the screen
    // scale.
    platform::Registry::Batch batch;
    store.writeInteger(MagicSection, "Magic", LayoutMagic);
    WriteLayout(store, layout);
    show::WriteScreenScaleToRegistry();
}

std::optional<TStoredLayout> LoadLayoutFromCfg(const std::filesystem::path& projectFileName,
                                               const TLayoutScreen& screen) {
    // A cfg without LayoutValid gives none, and LoadProjectLayout then falls back to the registry.
    const std::optional<TStoredLayout> stored = LoadLayoutFromCfgAsStored(projectFileName, screen);
    if (!stored)
        return std::nullopt;
    return fitted(*stored, screen);
}

std::optional<TStoredLayout> LoadLayoutFromCfgAsStored(const std::filesystem::path& projectFileName,
                                                       const TLayoutScreen& screen) {
    platform::IniFile ini(show::CfgFileName(projectFileName));
    show::IniOptionStore store(ini);
    // Layout keys in a cfg are ignored unless LayoutValid is set, however complete they are.
    if (!store.readBool(EnvironmentSection, "LayoutValid", false))
        return std::nullopt;
    return ReadLayoutAsStored(store, screen);
}

TStoredLayout LoadProjectLayout(const std::filesystem::path& projectFileName, const TLayoutScreen& screen,
                                const std::function<TStoredLayout()>& firstStart) {
    // An unnamed project, a cfg with no valid layout and a layout that cannot be fitted all fall
    // back to the standard layout.
    if (!projectFileName.empty())
        if (std::optional<TStoredLayout> layout = LoadLayoutFromCfg(projectFileName, screen))
            return *layout;
    return LoadLayoutFromRegistry(screen, firstStart);
}

void SaveLayoutToCfg(const std::filesystem::path& projectFileName, const TStoredLayout& layout) {
    platform::IniFile ini(show::CfgFileName(projectFileName));
    show::IniOptionStore store(ini);
    // Sets the flag that LoadLayoutFromCfgAsStored requires before it reads any of the values
    // below.
    store.writeInteger(EnvironmentSection, "LayoutValid", 1);
    WriteLayout(store, layout);
    ini.updateFile();
}

} // namespace mainwin
