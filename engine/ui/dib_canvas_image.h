#pragma once
// The drawing canvas and packed DIBs in the window library: a QImage over the
// canvas's own pixels, the one block copy of a finished picture in a
// paintEvent, and conversions between pictures and packed DIBs.
//
// Main thread.

#include "engine/mm_dib.h"
#include "engine/mm_dib_canvas.h"
#include "engine/mm_rect.h"

#include <QImage>

class QPainter;

namespace engine {

/// A QImage over the canvas's pixels, never a copy: 8-bit canvases as an
/// indexed image with the DIB's colour table, 24-bit ones as blue-green-red
/// bytes (a QPainter may draw on it). Valid until the canvas is rebuilt
/// (TMMDIBCanvas::Generation); make a new one after each rebuild. A null
/// image without a DIB; a canvas with bottom-up rows gives a copy.
QImage CanvasImage(TMMDIBCanvas& Canvas);

/// The pixels of a packed DIB (4, 8 or 24 bits) as an image: a read-only
/// view of top-down 8- and 24-bit rows, else a copy. Null for other DIBs.
QImage PackedDIBImage(const TBitmapInfoHeader* Header);

/// Copies Rect.Right x Rect.Bottom pixels from (SrcX, SrcY) of the canvas to
/// (Rect.Left, Rect.Top) of DC (callers pass rectangles at the origin, so
/// Right and Bottom are the size). Nothing while the canvas has no DIB.
void CopyToDC(QPainter& DC, TMMDIBCanvas& Canvas, const TRect& Rect, int32_t SrcX, int32_t SrcY);

/// Draws the packed DIB stretched into Rect without blending.
void DrawDIB(const TBitmapInfoHeader* Header, QPainter& DC, const TRect& Rect);

/// A view of a picture's pixels for the engine's routines; Holder keeps the
/// converted copy alive when the picture is not 32-bit already.
TPixelView PixelViewOf(const QImage& Image, QImage& Holder);

/// A new packed DIB of Bitmap (engine/mm_dib.h CreateDIBFromBitmap).
TPackedDIB CreateDIBFromBitmap(const QImage& Bitmap, const TLogPalette* Palette,
                               int32_t BitsPerPixel, int32_t RowOrder);

/// The canvas background of a picture; an indexed picture brings its colour
/// table.
TDIBBackground BackgroundOf(const QImage& Image);

} // namespace engine
