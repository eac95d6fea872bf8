#pragma once
// The window layouts as plain data: where the five fixed layouts put the
// main window, the arranger, the controller window and the tool windows for
// a screen of a given size, and the same plan for a layout read back from
// the registry or a project's settings file. The main window carries a plan
// out through its show-or-close operations; nothing here touches a window,
// so every rule is tested without a display.
//
// Every rectangle a plan holds lies on the screen and no size is negative,
// whatever the screen or the stored values: a layout is applied from a
// project's settings file, which travels with the project.

#include "engine/mm_rect.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mainwin {

using engine::TRect;

/// Rows of the lane button panel (one per lane).
inline constexpr int32_t LaneRowCount = 28;
/// Rows the slide tray window can show.
inline constexpr int32_t TrayMaxRows = 12;
/// Height of one tray row, in pixels.
inline constexpr int32_t TrayRowHeight = 38;
/// Width of one light-table column, in pixels.
inline constexpr int32_t LightTableColumnWidth = 52;
/// Width the layouts leave for the virtual screen, in pixels.
inline constexpr int32_t VirtualScreenSpace = 208;
/// Width of the title editor beside the arranger in layout V.
inline constexpr int32_t TitleEditorSpace = 166;
/// The picture scale (per mille) layouts III to V set.
inline constexpr int32_t LayoutScreenScale = 1020;
/// Screens narrower than this get the controller window's narrow place.
inline constexpr int32_t NarrowScreenWidth = 700;
/// The controller window's narrow place, further left than beside the tool
/// bar's first panels; its size is the smallest any layout gives it.
inline constexpr TRect NarrowControllerRect{500, 22, 500 + 140, 22 + 88};

/// The five fixed layouts of the Layout menu.
enum class TLayout : uint8_t { I = 1, II, III, IV, V };

/// What the screen and the windows placed first measure. MainHeight is the
/// main window's height once placed across the top; TrayHeight the tray
/// window's height with its 3 rows; ArrangerHeight the arranger's height
/// once placed (layout V puts the title editor beside it);
/// TitleEditorWidth the title editor's narrowest outer width, where it is
/// wider than the 166 pixels layout V leaves it (its frame added to its
/// inside): the arranger stands right of it.
struct TLayoutInput {
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    int32_t MainHeight = 0;
    int32_t TrayHeight = 0;
    int32_t ArrangerHeight = 0;
    int32_t TitleEditorWidth = 0;
};

/// What a show-or-close operation does with its window.
enum class TWindowAction : uint8_t {
    Keep,  ///< left as it is
    Close, ///< closed (the operation still gets the place, which some windows remember)
    Show,  ///< shown, or moved when open, at the place
};

/// A tool window placed by a rectangle (light table, title editor, marker list).
struct TRectWindow {
    TWindowAction Action = TWindowAction::Keep;
    TRect Rect;
    bool operator==(const TRectWindow&) const = default;
};

struct TTrayPlacement {
    TWindowAction Action = TWindowAction::Keep;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Rows = 3;
    bool operator==(const TTrayPlacement&) const = default;
};

struct TVirtualScreenPlacement {
    TWindowAction Action = TWindowAction::Keep;
    int32_t Left = 0;
    int32_t Top = 0;
    bool operator==(const TVirtualScreenPlacement&) const = default;
};

/// The arranger's place by width and lane count (0: all lanes that fit).
struct TArrangerPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Lanes = 0;
    bool operator==(const TArrangerPlacement&) const = default;
};

/// The controller window's placement as the registry and settings files keep it.
struct TWindowPlacement {
    bool Valid = false; ///< false: the window keeps its own place
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Visible = true;
    bool operator==(const TWindowPlacement&) const = default;
};

/// One row of the lane button panel: the lane it shows and whether it is down.
struct TLaneRow {
    int32_t Number = 0;
    bool Active = true;
    bool operator==(const TLaneRow&) const = default;
};
using TLaneRows = std::array<TLaneRow, LaneRowCount>;

/// The rows in lane order 0..27, all down except lanes 3 to 7.
TLaneRows DefaultLaneRows();
/// True when the rows' lane numbers hold each lane 0..27 exactly once.
bool IsLaneOrder(const TLaneRows& rows);

/// Everything a layout does, in the order the main window carries it out:
/// the main window first (its height is MainHeight), then ScreenScale with
/// the options applied, the tool windows, the tray window (its height is
/// TrayHeight), the arranger (ArrangerHeight), the title editor, the
/// controller window and the cutter's remembered rectangle.
struct TLayoutPlan {
    int32_t MainLeft = 0;
    int32_t MainTop = 0;
    int32_t MainWidth = 0;
    /// Set by a layout that changes the picture scale (per mille).
    std::optional<int32_t> ScreenScale;
    /// Set when the lane buttons take a new order and states.
    std::optional<TLaneRows> LaneRows;
    TRectWindow MarkerList;
    TRectWindow TitleEditor;
    TRectWindow LightTable;
    TTrayPlacement Tray;
    TVirtualScreenPlacement VirtualScreen;
    TArrangerPlacement Arranger;
    TWindowPlacement Controller;
    /// Set when the cutter's remembered rectangle changes.
    std::optional<TRect> CutterWindowRect;
    bool operator==(const TLayoutPlan&) const = default;
};

/// Columns of the light table in layouts IV and V: ((W - 208) div 2) div 52,
/// at least 0.
int32_t LightTableColumns(int32_t ScreenWidth);

/// The plan of a fixed layout for the screen and the measured heights.
/// Layout I's formula gives the controller window no width on screens of
/// 700 pixels and less, and layout V's on screens below 750: there it takes
/// the narrow place (500, 22), 140 x 88, as the other layouts do below 700.
TLayoutPlan ComputeLayout(TLayout Layout, const TLayoutInput& Input);

/// Holds every rectangle and place of a plan to the screen: sizes between 0
/// and the screen's, left and top edges so the window lies on the screen,
/// tray rows between 1 and what the tray window and the screen below its
/// top can show, lane counts between 0 and 28, lane rows that are no order
/// of the 28 lanes replaced by the default rows.
void HoldToScreen(TLayoutPlan& Plan, int32_t ScreenWidth, int32_t ScreenHeight);

/// Every place of a plan moved by (Dx, Dy): a plan made for a work area
/// whose corner is (0, 0) put on one whose corner is (Dx, Dy).
void ShiftPlan(TLayoutPlan& Plan, int32_t Dx, int32_t Dy);

/// A rectangle moved and, when larger than the screen, cut so it lies on it.
/// Corners in the wrong order give an empty rectangle at the left/top corner.
TRect HoldRectToScreen(const TRect& Rect, int32_t ScreenWidth, int32_t ScreenHeight);

} // namespace mainwin
