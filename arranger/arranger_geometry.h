#pragma once
// The arranger window's geometry as plain functions: the window holds a
// whole number of 50-pixel lanes below its ruler block and above its status
// bar, whatever edge the user drags; the layouts place it by a lane count;
// a zoom never shows less than 2 ms per pixel; the view pages to keep a
// time in sight. The window system's metrics come in as values (a frame
// without decorations, as on the offscreen platform, has all of them 0),
// so every rule is tested without a display.

#include <cstdint>

namespace arranger {

/// Height of one lane and of one lane header, in pixels.
inline constexpr int32_t LaneHeight = 50;
/// The arranger's narrowest window.
inline constexpr int32_t ArrangerMinWidth = 459;
/// Height of the block of scroll bar, marker strip, ruler and locator strip.
inline constexpr int32_t ArrangerTopHeight = 69;
/// Top of the window when it is created.
inline constexpr int32_t ArrangerInitialTop = 115;

/// What the window system tells about the arranger's frame and screen.
struct TWindowMetrics {
    int32_t CaptionHeight = 0;
    int32_t FrameHeight = 0; ///< one frame edge (top or bottom)
    int32_t TopPanelHeight = ArrangerTopHeight;
    int32_t StatusBarHeight = 0;
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    /// The screen is the work area of a monitor: its top-left corner.
    int32_t ScreenLeft = 0;
    int32_t ScreenTop = 0;

    /// Caption and the two frame edges: what the frame adds to the client.
    int32_t Decoration() const { return CaptionHeight + 2 * FrameHeight; }
};

struct TWindowBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const TWindowBounds&) const = default;
};

/// The lanes a window of this height shows: (height - caption - 2 frames -
/// ruler block - status bar) div 50 (truncated toward zero).
int32_t LanesForHeight(const TWindowMetrics& Metrics, int32_t WindowHeight);
/// The window height that shows N lanes.
int32_t HeightForLanes(const TWindowMetrics& Metrics, int32_t Lanes);
/// The most lanes the screen has room for.
int32_t MaxLanes(const TWindowMetrics& Metrics);

/// The edge the user drags while sizing the window.
enum class TSizingEdge : uint8_t {
    Top,    ///< the top edge or a top corner: the bottom stays
    Bottom, ///< the bottom edge or a bottom corner: the top stays
    Side,   ///< the left or right edge: the height stays
};

/// The sizing rectangle's top or bottom moved so the height holds a whole
/// number of lanes, held between two lanes and what the screen has room for
/// (the window's smallest and largest tracking sizes).
void SnapSizing(const TWindowMetrics& Metrics, TSizingEdge Edge, int32_t& Top, int32_t& Bottom);

/// The window's size limits: at least 459 x the height of two lanes, at
/// most the screen's width x the height of the lanes the screen holds.
struct TSizeLimits {
    int32_t MinWidth = 0, MinHeight = 0;
    int32_t MaxWidth = 0, MaxHeight = 0;
};
TSizeLimits ArrangerSizeLimits(const TWindowMetrics& Metrics);

/// Where the window goes when it is created: left 0, top 115, the screen's
/// width and the lanes that fit above the status bar's height of screen.
TWindowBounds InitialArrangerBounds(const TWindowMetrics& Metrics);

/// Where a layout puts the window: the width held to the screen, the left
/// edge so the window stays on it, the top so one lane stays on it, and
/// the lane count held to what fits below the top (0: as many as fit).
/// The height is HeightForLanes (count) + the status bar's height, which
/// the window's resize snap takes back to HeightForLanes (count).
TWindowBounds PlaceWindow(const TWindowMetrics& Metrics, int32_t Left, int32_t Top,
                          int32_t Width, int32_t LaneCount);

/// A zoom span dragged on the ruler, widened so the view never shows less
/// than 2 ms per pixel of a PixelWidth-wide lane: a leftward drag (To <
/// From) ends at least 2 x PixelWidth ms left of From and is moved right to
/// start at RangeMin when it would pass it; otherwise To lies at least
/// 2 x PixelWidth ms right of From and the span keeps its width by moving
/// its start when it would pass RangeMax. Then the ends are ordered. A
/// width below 1 counts as 1, so the span is never empty, and a start moved
/// below RangeMin is held there.
void LimitZoomRange(int32_t& From, int32_t& To, int32_t PixelWidth, int32_t RangeMin,
                    int32_t RangeMax);

/// The horizontal scroll bar as ScrollToShow sees it.
struct TScrollView {
    int32_t SliderMin = 0;
    int32_t SliderMax = 0;
    int32_t RangeMin = 0;
    int32_t RangeMax = 0;
};

/// Whether the view moves so time T, at column X of a PanelWidth-wide
/// strip, stays in sight, and to which slider range (NewMin..NewMax, the
/// same width). Following the playback (Following): nothing with NoScroll;
/// past four fifths of the width it pages forward so T lands at one fifth,
/// before one fifth it pages back so T lands at four fifths. A drag
/// (not Following): within 5 pixels of either edge the view moves half its
/// width. Only while the view can still move that way.
bool ScrollToShow(const TScrollView& View, int32_t X, int32_t PanelWidth, int32_t T,
                  bool Following, bool NoScroll, int32_t& NewMin, int32_t& NewMax);

} // namespace arranger
