#pragma once
// Screen and drawing routines of the waveform and panel controls, on Qt.
// Bitmaps are QImages, device contexts and canvases are QPainters, colours
// are colour references (engine/mm_color.h). Main thread only.

#include "engine/mm_color.h"
#include "engine/mm_rect.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>

class QObject;
class QPainter;
class QWidget;

namespace engine {

/// Height of a window's sizing frame on one side, in pixels.
int32_t SizingFrameHeight();
/// The caption height plus twice the sizing-frame height, from the style in
/// use (the window manager may draw other decorations).
int32_t CaptionFrameHeight();

/// Bits per pixel of the primary screen; 0 without a screen.
int32_t GetScreenColorDepth();

/// A point in Source's client coordinates expressed in Target's, through
/// screen coordinates. A null widget stands for the screen itself.
QPoint MapControlPoint(const QWidget* Target, const QWidget* Source, QPoint Point);

/// Draws the dotted focus frame of a rectangle in the control's client
/// coordinates on the screen, or erases it when it is there already (see
/// engine/ui/screen_frames.h). The corners may come in either order; nothing
/// happens for a rectangle of four zeros or when Control is not a widget.
void DrawScreenFocusRect(QObject* Control, const TRect& Rect);

void GetBitmapSize(const QImage& Bitmap, int32_t& Width, int32_t& Height);
/// The colour of the pixel nearest to Point (the point is clamped into the
/// bitmap); clInvalidColor for an empty bitmap.
TColor GetBitmapPixel(const QImage& Bitmap, QPoint Point);
/// The pixel in the first column of the last row.
TColor GetBitmapTransparentColor(const QImage& Bitmap);

inline constexpr TColor clInvalidColor = 0xFFFFFFFF;

/// Copies SourceRect of the bitmap (clipped to it) to (X, Y), leaving the
/// destination unchanged wherever the bitmap has TransparentColor. Scheme
/// colours are resolved before the comparison; the bitmap's own alpha is
/// ignored.
void DrawTransparentBitmapRect(QPainter& DC, const QImage& Bitmap, int32_t X, int32_t Y,
                               const TRect& SourceRect, TColor TransparentColor);
/// The whole bitmap.
void DrawTransparentBitmap(QPainter& DC, const QImage& Bitmap, int32_t X, int32_t Y,
                           TColor TransparentColor);

/// The stand-in for a font of the given name (the family of the font table,
/// engine/ui/font_substitutes.h) at a height in pixels: a positive height is
/// the whole cell (ascent + descent), a negative one the character height, 0
/// the default size.
QFont fontWithHeight(const QString& name, int32_t height);

/// Draws Text in the painter's pen with fontWithHeight(FontName, Height). Orientation 2 turns the
/// text by 90 degrees counter-clockwise so that it reads upwards from (X, Y), its lower start; any
/// other orientation draws it horizontally with its top at Y, starting at X, or for orientation 1
/// ending at X.
void DrawRotatedText(QPainter& Canvas, int32_t X, int32_t Y, int32_t Orientation, int32_t Height,
                     const QString& FontName, const QString& Text);

} // namespace engine
