#pragma once
// TDiaCache: the 50 most recently drawn slides as 48 x 32 thumbnails in one
// 2400 x 32 strip, so that the tray window, the light table, the slide lanes
// and the cue editor redraw a slide with one rectangle copy instead of a
// file read and a conversion. It also draws a slide's full 192 x 128 picture,
// uncached. Which cell holds which slide is show/dia_cache_cells.h.
//
// The show program has one instance, DiaCache, made by the main window at
// start with thumbnails enabled only on a display of more than 14 bits a
// pixel (ThumbnailsEnabled(GetScreenColorDepth())). Slide IDs draw from
// their own random source (show/dia.h): the cache does not seed anything.
// Main thread only.

#include "engine/mm_rect.h"
#include "show/dia.h"
#include "show/dia_cache_cells.h"

#include <QImage>
#include <cstdint>

class QPainter;
class QRect;

namespace engine {
class TMMCanvasPainter;
}

namespace show {

/// Thumbnails need a display of more than 14 bits a pixel.
bool ThumbnailsEnabled(int32_t ScreenDepth);

class TDiaCache {
public:
    static constexpr int32_t ThumbWidth = 48;
    static constexpr int32_t ThumbHeight = 32;

    /// Makes the strip and the "Pictures" and "Sound" folders in the user's
    /// data folder when they are missing (one that cannot be made is left
    /// alone).
    explicit TDiaCache(bool Enabled);

    bool Enabled() const { return m_enabled; }

    /// Draws the slide's thumbnail stretched into Rect: from its cell, or
    /// read from its picture file into the least recently drawn cell (a file
    /// that cannot be read gives a black thumbnail, cached as any other).
    /// False, drawing nothing, without a slide, when disabled, or when the
    /// slide has no picture file (the caller draws its own placeholder).
    bool DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect);
    /// The same into a drawing canvas (between its BeginDrawing and
    /// EndDrawing), through the painter facade.
    bool DrawThumb(const TDia* Dia, engine::TMMCanvasPainter& Canvas, const engine::TRect& Rect);
    /// The slide's full picture stretched into Rect, not cached. Disabled
    /// or without a picture file: Rect is filled with the button face
    /// colour and the result is false.
    bool DrawPicture(const TDia* Dia, QPainter& Canvas, const QRect& Rect);

    /// Every cell empty (after a project load, changed options, deleted or
    /// converted picture files).
    void Clear() { m_cells.Clear(); }
    /// The cell of a slide whose picture was replaced or removed is emptied.
    void Invalidate(uint32_t ID) { m_cells.Invalidate(ID); }

    const TDiaCacheCells& Cells() const { return m_cells; }
    TDiaCacheCells& CellsForTest() { return m_cells; }
    /// The strip (for inspection).
    const QImage& Strip() const { return m_strip; }

private:
    /// The cell holding the slide's thumbnail, loading it on a miss; -1 when
    /// nothing is to be drawn.
    int32_t cellFor(const TDia* Dia);
    QRect cellRect(int32_t Cell) const;

    bool m_enabled;
    QImage m_strip;
    TDiaCacheCells m_cells;
};

/// The program's cache: null until the main window makes it.
inline TDiaCache* DiaCache = nullptr;

} // namespace show
