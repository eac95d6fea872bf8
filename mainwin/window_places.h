#pragma once
// Where the windows of a layout may stand. A project's settings file
// travels with the project (from another machine, a larger screen, damaged,
// edited by hand), so its places are fitted before any window takes them:
// each window keeps its place and size where the screen has room for them,
// is narrowed or lowered to the screen (never below its smallest size) and
// moved onto it, and none covers the main window's menu and tool bar, so
// the menus, the clock and the locate and zoom buttons stay in reach
// whatever the file says. Only a layout that cannot be fitted even at the
// smallest sizes (a smallest size larger than the screen, or than the room
// the menu bar leaves) gives no layout at all, and the caller takes the
// standard layout instead.
//
// The windows of a fixed layout do not lie on top of each other, so every
// title bar stays free: a window placed after others goes down below those
// it would overlap (TopClearOf).
//
// Plain data: the main window measures the screen and its windows' smallest
// sizes, this unit decides, so the rules are tested without a display.
// Places and sizes are the windows' outer (frame) rectangles.

#include "mainwin/window_layout.h"
#include "show/desktop_areas.h"

#include <cstdint>
#include <optional>
#include <span>

namespace mainwin {

/// A window's smallest outer size; 0 where the layout has no rule of its
/// own for it (the window holds its own smallest size when it is shown).
struct TMinSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TMinSize&) const = default;
};

/// The controller window's indicators stand where the user dragged them, so
/// the window has no smallest size of its own: it keeps the narrow place's
/// width and layout V's height, the smallest the layouts mean to give it.
inline constexpr TMinSize ControllerMinSize{140, 64};

/// What the window manager draws around a window's inside: its title bar
/// is the Top margin. All 0 without a window manager.
struct TFrameMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TFrameMargins&) const = default;
};

/// The smallest outer sizes of the windows a layout places.
struct TWindowMinimums {
    TMinSize Arranger;
    TMinSize Controller;
    TMinSize MarkerList;
    TMinSize TitleEditor;
    TMinSize LightTable;
    TMinSize Cutter;
    int32_t TrayWidth = 0;
};

/// The screen a layout is read for, and what its windows measure.
struct TLayoutScreen {
    constexpr TLayoutScreen() = default;
    constexpr TLayoutScreen(int32_t ScreenWidth, int32_t ScreenHeight, int32_t MainWindowHeight,
                            int32_t MainWindowMinWidth = 0, int32_t MenuBarBottom = 0)
        : Width(ScreenWidth), Height(ScreenHeight), MainHeight(MainWindowHeight),
          MainMinWidth(MainWindowMinWidth), MenuBottom(MenuBarBottom) {}

    int32_t Width = 0;
    int32_t Height = 0;
    /// The main window's outer height (menu and tool bar: it is fixed); the
    /// tray window's default top.
    int32_t MainHeight = 0;
    /// The main window's smallest outer width: its whole menu bar shows.
    int32_t MainMinWidth = 0;
    /// From the main window's top edge to its tool bar's bottom edge (its
    /// whole frame, as the window manager drew it): the band across the
    /// main window that no other window may cover.
    int32_t MenuBottom = 0;
    TWindowMinimums Minimums;
    /// The frame every window gets (the window manager decorates them
    /// alike): stored places are frame corners and inside sizes, and a
    /// window moved by fitting keeps clear of the others' title bars.
    TFrameMargins Frame;
    /// The frame the window manager has drawn, which windows are fitted to
    /// the screen by; none: Frame. Before anything is framed (and without a
    /// window manager) Frame is a guess that keeps room for title bars, and
    /// a window fitted by it would lose a guessed frame's size.
    std::optional<TFrameMargins> Drawn;
    /// The virtual screen's outer size at the picture area and scale in
    /// force, with the wider and taller of the window manager's frame and
    /// the one its own rules keep free beside its corner; 0 x 0 when not
    /// known (its corner then keeps room for the layouts' picture area).
    TMinSize VirtualScreen;
    /// The virtual screen's picture area holds more than one slide's
    /// screen: the screen designer's board, which sizes it, not the user.
    bool VirtualScreenBoard = false;
    /// The tray window's outer height less its rows (its status line and
    /// frame).
    int32_t TrayExtraHeight = 0;
    /// The work areas of the monitors (show/desktop_areas.h), in the whole
    /// screen's coordinates; Width and Height are then those of the main
    /// window's. Empty: one screen of Width x Height at (0, 0).
    show::TDesktopAreas Areas;
};

/// The band of menu and tool bar of a main window placed at (Left, Top),
/// Width wide.
TRect MenuBand(int32_t Left, int32_t Top, int32_t Width, const TLayoutScreen& Screen);

/// Fits a window's outer rectangle: its size raised to at least Min; one
/// that starts on the screen and reaches past its right or bottom edge is
/// narrowed or lowered to that edge (never below Min), one larger than the
/// screen is cut to it; then it is moved onto the screen, and off the menu
/// band: below it (lowered to the room there, never below Min), else above
/// it. False when that cannot be done (Min is larger than the screen, or
/// than the room on either side of the band); Rect is then unchanged.
bool FitPlace(TRect& Rect, TMinSize Min, const TRect& Band, int32_t ScreenWidth, int32_t ScreenHeight);

/// Fits every place of a plan made from a stored layout: the main window
/// first (at least MainMinWidth wide, at most the screen's width, on the
/// screen), then every other window by FitPlace against the main window's
/// menu band (the controller window at least ControllerMinSize, the tray
/// window as wide as the screen has room for, at least one row and as many
/// as fit below its top, the virtual screen whole at its size where the
/// screen has room for it, else the corner of the layouts' picture area,
/// the arranger as wide as the screen has room for and one lane of at least
/// its smallest height), lane counts between 0 and 28, and lane rows that
/// are no order of the 28 lanes become the default rows. Every shown window
/// is fitted by its frame (Drawn round its inside). A shown window that
/// fitting moved or narrowed then keeps clear of every other shown window's
/// title bar (the arranger's with its rulers) and of the menu band, at the
/// nearest place that leaves its own title bar free too, keeping its size
/// where the screen has room for it there, else narrowed or shortened
/// (never below its smallest size); where no such place is, it stays where
/// fitting put it.
/// On a desktop of several work areas (Screen.Areas) each window is
/// fitted to the one it stands on, a window that stands on none to the
/// nearest, as on a screen of its own: the main window, the arranger and
/// the cutter go with the main window's, and the menu band counts there
/// only.
/// False when a place cannot be fitted even at the smallest sizes; the plan
/// is then of no use. Crowded, when given, tells whether the screen has no
/// room for the layout (a layout of a larger screen, of two monitors on
/// one): a window fitting moved still lies on another's title bar or has
/// its own under another, or the arranger, moved, was narrowed to less than
/// half the screen. The caller may then give the windows an arrangement of
/// its own instead.
bool FitStoredPlaces(TLayoutPlan& Plan, const TLayoutScreen& Screen, bool* Crowded = nullptr);

/// FitStoredPlaces' last step: each shown window of Plan that stands at
/// another corner or is narrower than in Stored (the plan before fitting)
/// is moved clear of the other shown windows' title bars and of the menu
/// band, as told there. They are placed one after another, those with the
/// least room first; where that leaves title bars covered, again with one of
/// the windows involved first, and the arrangement that covers the fewest
/// stands. A virtual screen showing the screen designer's board
/// (VirtualScreenBoard) counts as moved where it covers a good part of
/// another's title bar: its size is the program's, not the user's.
void ClearMovedOfTitleBars(TLayoutPlan& Plan, const TLayoutPlan& Stored,
                           const TLayoutScreen& Screen);

/// A shown window's frame and the height of its top that no other window
/// may cover: its title bar (the arranger's with its rulers).
struct TTitledFrame {
    TRect Frame;
    int32_t Guard = 0;
};

/// Where a window opened at Frame (its title bar Guard high) stands clear
/// of the title bars of Others and of the menu band: Frame itself when it
/// covers none of them, else the nearest place at its size that covers
/// none, its own title bar free of Others where there is such a place; none
/// when no place on the screen is clear.
std::optional<TRect> PlaceClearOfTitleBars(const TRect& Frame, int32_t Guard,
                                           std::span<const TTitledFrame> Others, const TRect& Band,
                                           int32_t ScreenWidth, int32_t ScreenHeight);

/// The top at which a window of a fixed layout stands, placed after the
/// windows of Placed (their frames; the windows kept on top first): its own
/// top, or below each of them its frame would overlap, moved down past one
/// after the other, so that the windows of a layout do not lie on top of
/// each other and every title bar stays free. Its left and width stay; its
/// own placing fits its height to the room there. A window that would not
/// find MinHeight above the screen's bottom (ScreenHeight) there stays where
/// it is: nothing would be won.
int32_t TopClearOf(const TRect& Frame, int32_t MinHeight, std::span<const TRect> Placed,
                   int32_t ScreenHeight);

/// The frame of a window of a fixed layout placed after the windows of
/// Placed: moved down as TopClearOf moves it, and then no taller than the
/// room left above the screen's bottom (never below MinHeight), so that no
/// window manager pushes it back up over the windows it went below.
TRect FrameClearOf(const TRect& Frame, int32_t MinHeight, std::span<const TRect> Placed,
                   int32_t ScreenHeight);

} // namespace mainwin
