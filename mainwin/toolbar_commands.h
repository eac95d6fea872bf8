#pragma once
// The main window's tool buttons and marker items that act on the arranger:
// zoom in and out around the locator, back to the show's start, select from
// the locator to the end, the magnet and grid switches, the edit mode, and
// the marker list and new marker items. Each is the command without its
// button: the window forwards the click and shows what the command leaves
// (the magnet and grid buttons follow the settings when the options are
// applied, the edit-mode button follows the audio lanes).
// Main thread only.

#include "arranger/arranger_editing.h"
#include "arranger/arranger_model.h"
#include "show/settings.h"

#include <cstdint>
#include <functional>

namespace mainwin {

/// Zoom in narrows the visible range to 2/3 around the locator, zoom out
/// widens it to 3/2.
enum class TZoom { In, Out };

/// The visible range From..To after a zoom around the locator L: each side
/// of L scaled (MulDiv32, truncated), so L keeps its place on the screen.
/// Raises MulDiv32's overflow error for ranges beyond 32 bits.
void ZoomAroundLocator(int32_t L, TZoom Zoom, int32_t& From, int32_t& To);

/// The top of a comment TextHeight pixels high in a box from Top, Height
/// pixels high: its middle on the box's middle, but never above the top.
int32_t CommentTop(int32_t Top, int32_t Height, int32_t TextHeight);

/// What the commands ask of the main window.
struct TToolbarActions {
    /// The settings reach the windows, lanes and chain (ApplyOptions).
    std::function<void()> ApplyOptions;
    std::function<void()> ProjectModified;
};

class TToolbarCommands {
public:
    /// Editing is the arranger window's mouse editing (its edit target and
    /// popup commands); Settings is the program's (show::Settings).
    TToolbarCommands(arranger::TArrangerModel& Arranger, arranger::TArrangerEditing& Editing,
                     show::TSettings& Settings, TToolbarActions Actions);

    /// The visible range zoomed around the ruler's locator, held to 2 ms per
    /// pixel and the scroll range, set as the scroll bar's slider (every
    /// ruler and lane follows); the project is modified.
    void ZoomInBtnClick() { zoom(TZoom::In); }
    void ZoomOutBtnClick() { zoom(TZoom::Out); }
    /// The scroll bar keeps its span but starts at 0; the locator goes to 0
    /// (and the controllers get the state there).
    void ZeroButtonClick();
    /// Every lane adds the elements from the locator to the end of the time
    /// line to its selection.
    void BtnSelectToEndClick();
    /// The snap switches follow the magnet button (markers and elements),
    /// the grid switches the grid button (snap and drawing); the options
    /// are applied and the project is modified.
    void BtnMagnetClick(bool MagnetDown, bool GridDown);
    /// The arranger's "Edit Modus": the audio lanes' edit mode switched (the
    /// edit-mode button follows through the main window's SetEditModeButton).
    void btnEditModeClick();
    /// The audio lanes are in edit mode.
    bool EditMode() const;
    /// The marker list window comes up; the project is modified.
    void MarkerFindItemClick();
    /// The marker editor for a new marker at the ruler's locator.
    void MarkerAddItemClick();

private:
    void zoom(TZoom Zoom);

    arranger::TArrangerModel& m_arranger;
    arranger::TArrangerEditing& m_editing;
    show::TSettings& m_settings;
    TToolbarActions m_actions;
};

} // namespace mainwin
