/*
 * Bridges the engine's DIBs and canvas to QImage in both directions. rowsOver turns a header and
 * pixel pointer into an image, either wrapping the memory (8 and 24 bits, writable for the canvas,
 * read-only for packed DIBs) or unpacking 4-bit rows into a copy; bottom-up DIBs are mirrored into
 * a copy. CopyToDC and DrawDIB paint those images with a QPainter. PixelViewOf goes the other way,
 * giving the engine a 32-bit view, and CreateDIBFromBitmap and BackgroundOf build on it.
 */
#include "engine/ui/dib_canvas_image.h"

#include <QPainter>
#include <cstdlib>

namespace engine {

namespace {

QList<QRgb> colorTableOf(const TBitmapInfoHeader* Header) {
    // An indexed QImage holds at most 256 colours, so larger tables are cut.
    const int32_t count = std::min(DIBNumColors(Header), 256);
    const TRGBQuad* table = DIBColorTable(Header);
    QList<QRgb> colors;
    colors.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        colors.push_back(qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
    return colors;
}

// The rows of an image in memory order; a bottom-up DIB then needs turning
// over.
QImage rowsOver(const TBitmapInfoHeader* Header, const uint8_t* Bits, qsizetype Stride,
                bool Writable) {
    const int32_t width = DIBWidth(Header);
    const int32_t height = std::abs(DIBHeight(Header));
    // A missing pixel pointer or an empty size gives a null image.
    if (!Bits || width <= 0 || height <= 0)
        return {};
    QImage rows;
    switch (DIBBitCount(Header)) {
    case 24:
        // Only CanvasImage asks for a writable image, over the canvas's own memory; BGR888 matches
        // the DIB's blue-green-red byte order.
        rows = Writable ? QImage(const_cast<uint8_t*>(Bits), width, height, Stride,
                                 QImage::Format_BGR888)
                        : QImage(Bits, width, height, Stride, QImage::Format_BGR888);
        break;
    case 8:
        rows = Writable ? QImage(const_cast<uint8_t*>(Bits), width, height, Stride,
                                 QImage::Format_Indexed8)
                        : QImage(Bits, width, height, Stride, QImage::Format_Indexed8);
        rows.setColorTable(colorTableOf(Header));
        break;
    case 4:
        // No 4-bit format in the window library: unpacked into a copy.
        rows = QImage(width, height, QImage::Format_Indexed8);
        rows.setColorTable(colorTableOf(Header));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = Bits + qsizetype(y) * Stride;
            uint8_t* dst = rows.scanLine(y);
            for (int32_t x = 0; x < width; ++x)
                dst[x] = x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0x0F;
        }
        break;
    default:
        return {};
    }
    // A positive height marks bottom-up rows; mirrored returns a new image, so that view no longer
    // shares the DIB's memory.
    return DIBHeight(Header) > 0 ? rows.mirrored(false, true) : rows;
}

} // namespace

QImage CanvasImage(TMMDIBCanvas& Canvas) {
    const TBitmapInfoHeader* info = Canvas.DIBInfo();
    if (!info)
        return {};
    return rowsOver(info, Canvas.Bits(), Canvas.Stride(), true);
}

QImage PackedDIBImage(const TBitmapInfoHeader* Header) {
    // Only uncompressed DIBs (biCompression 0) of the Windows kind are read.
    if (!Header || !IsWinDIB(Header) || Header->biCompression != 0)
        return {};
    return rowsOver(Header, DIBBitsPtr(Header), qsizetype(DIBScanlineBytes(Header)), false);
}

void CopyToDC(QPainter& DC, TMMDIBCanvas& Canvas, const TRect& Rect, int32_t SrcX, int32_t SrcY) {
    if (!Canvas.HandleAllocated())
        return;
    const QImage image = CanvasImage(Canvas);
    if (image.isNull())
        return;
    // Rect.Right and Rect.Bottom are used as the width and height of the source rectangle.
    DC.drawImage(QPoint(Rect.Left, Rect.Top), image, QRect(SrcX, SrcY, Rect.Right, Rect.Bottom));
}

void DrawDIB(const TBitmapInfoHeader* Header, QPainter& DC, const TRect& Rect) {
    const QImage image = PackedDIBImage(Header);
    if (image.isNull())
        return;
    DC.save();
    // Without smooth transform the stretch picks nearest pixels; save and restore keep the hint
    // from leaking into later painting.
    DC.setRenderHint(QPainter::SmoothPixmapTransform, false);
    DC.drawImage(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), image);
    DC.restore();
}

TPixelView PixelViewOf(const QImage& Image, QImage& Holder) {
    const QImage* source = &Image;
    // 32-bit pictures are viewed directly; any other format is converted into Holder, and the view
    // then points into Holder, which must outlive it.
    if (Image.format() != QImage::Format_RGB32 && Image.format() != QImage::Format_ARGB32) {
        Holder = Image.convertToFormat(QImage::Format_ARGB32);
        source = &Holder;
    }
    if (source->isNull())
        return {};
    return {source->constBits(), source->width(), source->height(),
            int32_t(source->bytesPerLine())};
}

TPackedDIB CreateDIBFromBitmap(const QImage& Bitmap, const TLogPalette* Palette,
                               int32_t BitsPerPixel, int32_t RowOrder) {
    QImage holder;
    return CreateDIBFromBitmap(PixelViewOf(Bitmap, holder), Palette, BitsPerPixel, RowOrder);
}

TDIBBackground BackgroundOf(const QImage& Image) {
    TDIBBackground background;
    QImage holder;
    const TPixelView view = PixelViewOf(Image, holder);
    if (view.Empty())
        return background;
    background.Width = view.Width;
    background.Height = view.Height;
    background.Pixels.reserve(size_t(view.Width) * size_t(view.Height));
    for (int32_t y = 0; y < view.Height; ++y)
        for (int32_t x = 0; x < view.Width; ++x)
            background.Pixels.push_back(view.Pixel(x, y) & 0xFFFFFF);
    // Only an indexed source brings a colour table; the pixels themselves are already converted
    // colours.
    if (Image.format() == QImage::Format_Indexed8)
        for (QRgb c : Image.colorTable())
            background.ColorTable.push_back(c & 0xFFFFFF);
    return background;
}

} // namespace engine
