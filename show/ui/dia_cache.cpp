/*
 * Draws slide thumbnails from one strip image of 48 x 32 cells, and draws full pictures without
 * caching. Both DrawThumb overloads go through cellFor. On a hit, cellFor returns the cell
 * TDiaCacheCells holds for the slide's ID. On a miss, it takes the cell TDiaCacheCells offers for
 * reuse, scales the slide's picture into it and stores the ID. Each draw then marks the cell as
 * used. Thumbnails and pictures need the cache enabled: disabled, DrawThumb returns false and
 * DrawPicture fills Rect and returns false.
 */
#include "show/ui/dia_cache.h"

#include "engine/mm_color.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/qt_color.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "show/av_picture.h"

#include <QPainter>
#include <filesystem>
#include <system_error>

namespace show {

bool ThumbnailsEnabled(int32_t ScreenDepth) {
    // Depths of 15 and above enable thumbnails; 8 or 14 do not.
    return ScreenDepth > 14;
}

namespace {

/// The slide's picture file read into a 192 x 128 image; a file that cannot
/// be read gives the cleared (black) picture.
QImage slidePicture(const std::filesystem::path& File) {
    TAVPicture picture(SlidePictureWidth, SlidePictureHeight);
    picture.LoadFromFile(File);
    QImage image(SlidePictureWidth, SlidePictureHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Any other size goes through the picture's own DrawTo; only the expected 192 x 128 takes the
    // direct copy below.
    if (picture.Width() != SlidePictureWidth || picture.Height() != SlidePictureHeight) {
        picture.DrawTo(image);
        return image;
    }
    // The usual size is copied row by row: Qt's conversion would hand so
    // small a picture to its thread pool, and a repaint of a full tray
    // window reads hundreds of them.
    const std::span<const uint8_t> pixels = picture.Pixels();
    // 3 bytes a pixel, so a 192-pixel row is 576 bytes.
    const std::size_t stride = std::size_t(SlidePictureWidth) * 3;
    for (int32_t y = 0; y < SlidePictureHeight; ++y) {
        // Source rows run bottom-up, so image row y reads source row 127 - y.
        const uint8_t* from = pixels.data() + std::size_t(SlidePictureHeight - 1 - y) * stride;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < SlidePictureWidth; ++x, from += 3)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
    return image;
}

} // namespace

TDiaCache::TDiaCache(bool Enabled)
    : m_enabled(Enabled),
      m_strip(TDiaCacheCells::CellCount * ThumbWidth, ThumbHeight, QImage::Format_RGB32) {
    assertMainThread();
    // Unfilled cells start black.
    m_strip.fill(Qt::black);
    for (const char* folder : {"Pictures", "Sound"}) {
        std::error_code ignored; // a folder that cannot be made is left alone
        std::filesystem::create_directories(platform::userDataDir() / folder, ignored);
    }
}

QRect TDiaCache::cellRect(int32_t Cell) const {
    return QRect(Cell * ThumbWidth, 0, ThumbWidth, ThumbHeight);
}

int32_t TDiaCache::cellFor(const TDia* Dia) {
    if (!Dia || !m_enabled)
        return -1;
    int32_t cell = m_cells.Find(Dia->ID);
    if (cell >= 0)
        return cell;
    const std::filesystem::path file = Dia->GetPictureFileName();
    // A slide without a picture file takes no cell, so a later call looks again.
    if (file.empty())
        return -1;
    cell = m_cells.CellToReuse();
    const QImage picture = slidePicture(file);
    QPainter painter(&m_strip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales the 192 x 128 picture into the 48 x 32 cell with smooth filtering.
    painter.drawImage(cellRect(cell), picture);
    painter.end();
    // The ID is stored only after the cell is drawn.
    m_cells.Store(cell, Dia->ID);
    return cell;
}

bool TDiaCache::DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect) {
    const int32_t cell = cellFor(Dia);
    if (cell < 0)
        return false;
    Canvas.drawImage(Rect, m_strip, cellRect(cell));
    // Records the cell as just drawn, which guides TDiaCacheCells' later choice of a cell to
    // reuse.
    m_cells.Use(cell);
    return true;
}

bool TDiaCache::DrawThumb(const TDia* Dia, engine::TMMCanvasPainter& Canvas,
                          const engine::TRect& Rect) {
    const int32_t cell = cellFor(Dia);
    if (cell < 0)
        return false;
    const QRect r = cellRect(cell);
    // The engine rectangle has exclusive Right and Bottom, so they are left plus width and top
    // plus height.
    Canvas.StretchBitmap(Rect, m_strip, engine::TRect{r.left(), r.top(), r.left() + r.width(),
                                                      r.top() + r.height()});
    m_cells.Use(cell);
    return true;
}

bool TDiaCache::DrawPicture(const TDia* Dia, QPainter& Canvas, const QRect& Rect) {
    const std::filesystem::path file =
        (Dia && m_enabled) ? Dia->GetPictureFileName() : std::filesystem::path();
    if (file.empty()) {
        Canvas.fillRect(Rect, engine::toQColor(engine::ColorToRGB(engine::clBtnFace)));
        return false;
    }
    Canvas.drawImage(Rect, slidePicture(file));
    return true;
}

} // namespace show
