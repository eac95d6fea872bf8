#pragma once
// The show program's shared routines that need windows: placements of
// windows kept in the registry or a settings file, rectangles fitted to the
// screen, the inverting drag frame, bitmap headers for Qt images and three
// text and frame drawing helpers. Main thread only.

#include "show/desktop_areas.h"
#include "show/show_utils.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QImage;
class QPainter;
class QPixmap;
class QWidget;

namespace show {

inline QRect toQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }
inline TRect toTRect(const QRect& r) { return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

/// Size of the primary monitor's work area (1024 x 768 when there is none).
QSize screenSize();

/// The work areas of every monitor Qt knows (each monitor less what the
/// panels reserve on it), the primary's first.
TDesktopAreas DesktopAreas();
/// The work area a window's frame stands on (AreaFor over DesktopAreas).
QRect WorkAreaFor(const QRect& Frame);

/// Puts a top-level window's frame (title bar and border) at (left, top),
/// as the program's places mean, with or without a window manager. Qt
/// moves a window whose frame it does not know yet (made or shown before
/// the window manager framed it) as one without a frame: its inside lands
/// there, its title bar above, and a place saved again would creep up by
/// the title bar and left by the border at each start. Such a window is
/// moved again once it is framed, unless it was placed again since.
void MoveFrame(QWidget& window, int32_t left, int32_t top);

/// MoveFrame with the inside's new size. A framed window goes to its place
/// and size in one request: the window manager answers each request, late
/// on a busy desktop, and the answer to a move at the old size (which it
/// may push back onto the screen) would read as the user's own move.
void PlaceFrame(QWidget& window, int32_t left, int32_t top, QSize inside);

/// Whether the window manager has framed the top-level window.
bool Framed(const QWidget& window);
/// The top-level window's frame as the window manager drew it: Qt's own
/// frame geometry of a window follows a new frame only at its next move.
QRect FrameRect(const QWidget& window);
/// Where the top-level window's frame is to stand: FrameRect, moved to
/// the place a MoveFrame still gives it once it is framed. Rules that
/// place windows by others' places read this, not a place on the way.
QRect PlannedFrameRect(const QWidget& window);
/// Runs done once the window manager has framed the top-level window (Qt
/// knows its title bar and border), in the main thread; never without a
/// window manager. A later call with the same key replaces an earlier one
/// that has not run yet.
void WhenFramed(QWidget& window, const char* key, std::function<void()> done);
/// The key of MoveFrame's second move: a window's own placing that gives
/// more than its corner may use it in its place.
inline constexpr const char* PlaceWhenFramed = "placeWhenFramed";

// The rectangle routines on the primary screen.
TRect FitRectToScreen(const TRect& rect);
TRect LoadRectFromIni(std::string_view section, platform::IniFile& ini);
TRect LoadRectFromRegistry(std::string_view key);

/// Keys Valid = 1, Left, Top, Width, Height (the widget's position and
/// size) and Visible, in an ini section or under a registry key of
/// HKEY_CURRENT_USER.
void SavePlacementToIni(std::string_view section, const QWidget* control, platform::IniFile& ini);
void SavePlacementToRegistry(const QWidget* control, std::string_view key);
/// Only when Valid is set: the visibility (default: as the window is now),
/// then the bounds from Left (0), Top (0), Width (100), Height (100).
void LoadPlacementFromRegistry(QWidget* window, std::string_view key);
/// Only when Valid is set: hides the window first when Visible (default 1)
/// is 0, takes the bounds (the window's own as defaults), and shows it
/// afterwards when visible.
void LoadPlacementFromIni(std::string_view section, QWidget* window, platform::IniFile& ini);

/// Draws, or erases when drawn already, the inverting frame of a rectangle
/// in the control's client coordinates; the corners may come in any order.
/// A rectangle of four zeros draws nothing. Used while dragging.
void DrawDragFrame(const QWidget* control, const TRect& rect);

/// FillBitmapInfoHeader for a Qt picture (its size and depth).
int32_t InitBitmapInfoHeader(const QImage& bitmap, int32_t colourRequest, TBitmapInfoHeader& header);
int32_t InitBitmapInfoHeader(const QPixmap& bitmap, int32_t colourRequest, TBitmapInfoHeader& header);

/// Text centred in the rectangle with the painter's font and pen; the text
/// starts no further left or up than the rectangle does.
void DrawTextCentered(QPainter& canvas, const TRect& rect, const QString& text);
/// Text at rect.Left + xOffset, centred vertically.
void DrawTextVCentered(QPainter& canvas, const TRect& rect, int32_t xOffset, const QString& text);
/// One-pixel outline of width x height pixels from the rectangle's top-left
/// corner, in the painter's pen colour.
void DrawFrameRect(QPainter& canvas, const TRect& rect, int32_t width, int32_t height);
/// Twice the height of a window's sizing frame, in pixels.
int32_t FrameHeight();

} // namespace show
