#pragma once
// The virtual screen window's size rules, as pure functions of the picture
// area, the frame allowances and the desktop, so that they are tested
// without a window system: where the window goes and how large it is, the
// sizes it may be dragged to, and how a drag keeps the picture area's
// proportions. "Round" is to the nearest integer with halves to even.
//
// Rectangles are the window's outer ones, frame and caption included; the
// picture area inside is F narrower and C lower. Any thread.

#include "engine/mm_rect.h"

#include <cstdint>
#include <optional>

namespace slides {

/// What the rules take from the system.
struct TScreenMetrics {
    /// Twice the sizing frame's height.
    int32_t F = 0;
    /// The caption's height plus twice the sizing frame's height.
    int32_t C = 0;
    int32_t DesktopWidth = 0;
    int32_t DesktopHeight = 0;
    /// The main window's menu and tool bar, which the places the program
    /// gives the window keep clear of; empty for none.
    engine::TRect Bars{};
    /// The frame of the other window kept on top (the controller window),
    /// which the places the program gives the window keep clear of, so
    /// that neither covers the other's title bar and buttons; empty for
    /// none.
    engine::TRect OnTop{};
    /// The desktop is the work area of the monitor the window stands on:
    /// its top-left corner in the whole screen's coordinates (Bars and
    /// OnTop count there too).
    int32_t DesktopLeft = 0;
    int32_t DesktopTop = 0;
};

/// The panel's bevel, which the smallest drag size adds to the picture
/// area (pixels across both sides).
inline constexpr int32_t PanelBevel = 2;

/// The window for a picture area of Width x Height shown at Scale, its
/// top-left corner at (Left, Top); -1 keeps the current coordinate. The
/// corner is held inside the desktop and below the main window's bars when
/// the window would stand over them, and the scale between 1 and the
/// largest that fits on the desktop from there; a picture area too large
/// for the desktop at scale 1 (its panel's bevel included) is shown at the
/// largest scale that fits, so the window never leaves the desktop. A
/// window that would overlap the other window kept on top ends before it,
/// or goes below or beside it, wherever it is shown largest (keeping its
/// corner where that shows it as large). Shown, when given, receives the
/// scale the picture area is shown at.
engine::TRect ScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale,
                             engine::TPoint Current, const TScreenMetrics& Metrics,
                             double* Shown = nullptr);

struct TScreenSizeLimits {
    /// The maximised window: the desktop.
    engine::TPoint MaxSize;
    /// The window's sizes while dragged: 1 to 3 times the picture area
    /// (with the panel's bevel), neither larger than the desktop nor taller
    /// than the room the main window's bars leave on it. Both keep the
    /// picture area's proportions: a picture area too large for that room
    /// is scaled down alike across and down.
    engine::TPoint MinTrack;
    engine::TPoint MaxTrack;
};

/// Limits for a picture area of RealSizeX x RealSizeY unscaled pixels.
/// Smallest (below 1) lowers the smallest drag size to that scale: the
/// scale the window was placed at where the picture area did not fit at 1,
/// so that its place, kept clear of other windows, is one it may take.
TScreenSizeLimits ScreenSizeLimits(int32_t RealSizeX, int32_t RealSizeY, int32_t PicMixScale,
                                   const TScreenMetrics& Metrics, double Smallest = 1);

/// Where the picture of Width x Height stands in a panel inside of
/// InsideWidth x InsideHeight: as large as fits at its own proportions,
/// centred (the rest of the inside is black). Rounded to whole pixels; an
/// empty size gives the whole inside.
engine::TRect PictureRect(int32_t InsideWidth, int32_t InsideHeight, int32_t Width, int32_t Height);

/// The window's outer rectangle as it may stand: at least the smallest drag
/// size (which its window enforces), then moved onto the desktop, its
/// top-left corner first. Every placing of the window goes through it, also
/// one that follows a drag or a late report of the window system's.
engine::TRect HoldOnDesktop(const engine::TRect& Outer, const TScreenSizeLimits& Limits,
                            const TScreenMetrics& Metrics);

/// The side or corner a user drags.
enum class TSizingEdge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

/// The dragged rectangle made to keep the picture area at RealSizeX :
/// RealSizeY, at the geometric mean of the two scales the drag gives; the
/// dragged sides move, the others stay.
engine::TRect KeepAspect(const engine::TRect& Dragged, TSizingEdge Edge, int32_t RealSizeX,
                         int32_t RealSizeY, int32_t F, int32_t C);

/// Which sides a resize moved, from the rectangle before and after: a side
/// counts when the size across it changed and it moved while the opposite
/// side did not (else the far side counts). None when the size is the same.
std::optional<TSizingEdge> DraggedEdge(const engine::TRect& Before, const engine::TRect& After);

/// ScreenScale (per mille) of a panel whose client is PanelClientWidth wide
/// showing a bitmap BitmapWidth wide; 1000 without a bitmap.
int32_t ScreenScaleFor(int32_t PanelClientWidth, int32_t BitmapWidth);

} // namespace slides
