#pragma once
// The standard layout in the registry and a project's layout in its
// settings file: the places of the main window, the arranger, the
// controller window and the tool windows, the lane buttons' order and
// states, and which tool windows are open. Both hold the same items under
// the same names (a registry subkey or an ini section per window); the
// registry adds the validation value `Magic`, the settings file `LayoutValid`
// in section "Environment".
//
// Reading fits what it reads to the screen (mainwin/window_places.h): a
// settings file is outside input, made on another screen or by hand, and a
// layout whose places cannot be fitted even at the smallest sizes is no
// layout.
// Main thread.

#include "mainwin/window_layout.h"
#include "mainwin/window_places.h"
#include "show/option_store.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace mainwin {

/// Marks a complete standard layout in the registry (value `Magic` of subkey `Magic`).
inline constexpr int32_t LayoutMagic = 3445458;
/// The layout's key under HKEY_CURRENT_USER; one subkey per item below it.
inline constexpr const char* LayoutRegKey = "Software\\Velmark\\Kaleon\\5.0\\Layout\\";

/// The windows as a layout keeps them. Rectangles are the remembered ones
/// (`MarkerListRect`, ...); the tray values are `TrayForm...`, the virtual
/// screen's `VirtualScreen...`.
struct TStoredLayout {
    int32_t MainLeft = 0;
    int32_t MainTop = 0;
    int32_t MainWidth = 0;
    TLaneRows LaneRows = DefaultLaneRows();
    TRect MarkerListRect;
    bool MarkerListVisible = false;
    TRect TitleEditorRect;
    bool TitleEditorVisible = false;
    TWindowPlacement Controller;
    TRect CutterWindowRect;
    TArrangerPlacement Arranger; ///< Lanes: the lanes its height shows
    int32_t TrayLeft = 0;
    int32_t TrayTop = 0;
    int32_t TrayWidth = 0;
    int32_t TrayRows = 3;
    bool TrayVisible = false;
    TRect LightTableRect;
    bool LightTableVisible = false;
    int32_t VirtualScreenLeft = 0;
    int32_t VirtualScreenTop = 0;
    bool VirtualScreenVisible = false;

    bool operator==(const TStoredLayout&) const = default;
};

/// The items of a layout; a missing one (or one that is no number) takes its
/// default (main window and arranger as wide as the screen, the tray window
/// below the main window, 3 rows wide as the screen, rectangles 100 x 100
/// at (0, 0), every tool window closed, the lane rows' defaults row by
/// row). The result is fitted to the screen (FitStoredPlaces); lane rows
/// that are no order of the 28 lanes become the default rows whole. None
/// when a place cannot be fitted.
std::optional<TStoredLayout> ReadLayout(show::OptionStore& Store, const TLayoutScreen& Screen);
/// The items as the store holds them, with the defaults of missing ones,
/// not fitted to the screen.
TStoredLayout ReadLayoutAsStored(show::OptionStore& Store, const TLayoutScreen& Screen);
/// Writes every item (not `Magic` nor `LayoutValid`).
void WriteLayout(show::OptionStore& Store, const TStoredLayout& Layout);

/// What a layout read back does to the windows: the same steps as a fixed
/// layout's plan (the main window, the lane buttons, every tool window shown
/// or closed at its remembered place, the controller window, the cutter's
/// rectangle, the arranger), fitted (FitStoredPlaces). None when a place
/// cannot be fitted.
/// Crowded as FitStoredPlaces tells it.
std::optional<TLayoutPlan> PlanOfStoredLayout(const TStoredLayout& Layout, const TLayoutScreen& Screen,
                                              bool* Crowded = nullptr);

/// The windows after a plan was carried out, as far as the plan decides
/// them: the remembered values the show-or-close operations store, the open
/// windows, the arranger and the lane buttons. Windows the plan keeps keep
/// Before's values. The main window's caller measures the arranger's lanes.
TStoredLayout StoredAfterPlan(const TStoredLayout& Before, const TLayoutPlan& Plan);

/// The layout to save for a project whose layout was read as Stored and
/// placed fitted to this screen as Placed (the windows as they stood once
/// placed): each window that stands as it was placed (Now's items of that
/// window equal Placed's: the user has not moved, sized, opened or closed
/// it since) keeps Stored's items, so a project saved unchanged on a
/// smaller screen keeps the layout of the screen it was made on; every
/// other window takes Now's.
TStoredLayout KeptAsStored(const TStoredLayout& Now, const TStoredLayout& Placed,
                           const TStoredLayout& Stored);

/// True when the registry holds a standard layout (`Magic` is 3445458).
bool HasStandardLayout();
/// The standard layout from the registry. Without one (a first start) the
/// caller's FirstStart applies layout V with the lane buttons reset and
/// returns the windows' state, which is written to the registry first and
/// returned. A standard layout made on a larger screen is fitted to this
/// one; one that cannot be fitted even at the smallest sizes is left in the
/// registry, and FirstStart's layout V is returned in its stead. Throws platform::ERegistryException for a value
/// of the wrong kind.
TStoredLayout LoadLayoutFromRegistry(const TLayoutScreen& Screen,
                                     const std::function<TStoredLayout()>& FirstStart);
/// Writes `Magic` and every item in one store write, and with them the
/// virtual screen's display scale among the program-wide options
/// (show::WriteScreenScaleToRegistry): the options a start without a
/// project reads after the standard layout give the window its size.
void SaveLayoutToRegistry(const TStoredLayout& Layout);

/// The project's layout from its settings file, fitted to the screen; none
/// when the file lacks `LayoutValid` or its places cannot be fitted (the
/// caller takes the standard layout instead).
std::optional<TStoredLayout> LoadLayoutFromCfg(const std::filesystem::path& ProjectFileName,
                                               const TLayoutScreen& Screen);
/// The layout a project opens with: its settings file's when that is
/// valid, else the standard layout (LoadLayoutFromRegistry). An empty name
/// (a new project) takes the standard layout.
TStoredLayout LoadProjectLayout(const std::filesystem::path& ProjectFileName, const TLayoutScreen& Screen,
                                const std::function<TStoredLayout()>& FirstStart);
/// The project's layout as its settings file holds it (ReadLayoutAsStored);
/// none when the file lacks `LayoutValid`.
std::optional<TStoredLayout> LoadLayoutFromCfgAsStored(const std::filesystem::path& ProjectFileName,
                                                       const TLayoutScreen& Screen);
/// Writes `LayoutValid` = 1 and every item into the project's settings file,
/// keeping its other sections. Throws platform::IniFileError when the file
/// cannot be written.
void SaveLayoutToCfg(const std::filesystem::path& ProjectFileName, const TStoredLayout& Layout);

} // namespace mainwin
