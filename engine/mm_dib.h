#pragma once
// Packed device-independent bitmaps (DIBs): one memory block holding a
// 40-byte header, the colour table and the pixel rows, each row filled up to
// a multiple of 4 bytes. The drawing canvas describes its own pixels with
// such a header; the AVI writer and the display chunks hand packed DIBs on as
// they are. Colours of 24-bit pixels lie in the bytes blue, green, red.
//
// The header functions take the header of a block built here or checked by
// its reader; they do not check a header read from a file.

#include "engine/mm_color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    /// Positive: the rows are stored bottom-up; negative: top-down.
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40, "a packed DIB header is 40 bytes");

/// One colour-table entry of a DIB.
struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

/// Palette entry flags.
inline constexpr uint8_t PC_RESERVED = 0x01;
inline constexpr uint8_t PC_NOCOLLAPSE = 0x04;

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

/// A logical palette: a version (0x300) and its entries.
struct TLogPalette {
    uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> palPalEntry;
};

/// The row order of the canvases: -1, top-down, so that the window library
/// can show the canvas's own bits without copying them. Every routine also
/// handles bottom-up rows (+1).
inline constexpr int32_t DIBRowOrder = -1;

/// Bytes of header and colour space that AllocDIB always reserves.
inline constexpr int64_t DIBHeaderSpace = 40 + 256 * 4;

struct TDIBDeleter {
    void operator()(TBitmapInfoHeader* DIB) const noexcept;
};
/// A packed DIB block; the header is its first bytes.
using TPackedDIB = std::unique_ptr<TBitmapInfoHeader, TDIBDeleter>;

/// 32-bit pixels 0xAARRGGBB (alpha ignored), first row at the top: the
/// layout of a 32-bit picture in the window library.
struct TPixelView {
    const uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerLine = 0;

    bool Empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
    uint32_t Pixel(int32_t X, int32_t Y) const {
        return reinterpret_cast<const uint32_t*>(Bits + int64_t(Y) * BytesPerLine)[X];
    }
};

/// The colour reference of a 0xAARRGGBB pixel.
constexpr TColor ColorOfPixel(uint32_t Pixel) {
    return RGBColor(uint8_t(Pixel >> 16), uint8_t(Pixel >> 8), uint8_t(Pixel));
}

/// True for a Windows header (size field 40), false for an OS/2 core header.
bool IsWinDIB(const TBitmapInfoHeader* Header);
/// Frees the block; nothing for none.
void FreeDIB(TPackedDIB& DIB);
/// Bytes of a row of BitCount bits: ((BitCount + 31) div 32) * 4.
int64_t DIBRowBytes(int64_t BitCount);
int32_t DIBWidth(const TBitmapInfoHeader* Header);
int32_t DIBHeight(const TBitmapInfoHeader* Header);
/// biBitCount, or the bit count of a core header.
int32_t DIBBitCount(const TBitmapInfoHeader* Header);
/// biClrUsed when not 0; else 2^bits for 8 bits or fewer; else 0.
int32_t DIBNumColors(const TBitmapInfoHeader* Header);
int64_t DIBScanlineBytes(const TBitmapInfoHeader* Header);
int64_t DIBPaletteSize(const TBitmapInfoHeader* Header);
/// Offset of the pixel rows in a packed DIB.
int64_t DIBInfoSize(const TBitmapInfoHeader* Header);
/// biSizeImage when not 0, else the row bytes times the number of rows.
int64_t DIBImageSize(const TBitmapInfoHeader* Header);
/// biSize + biSizeImage + 4 * biClrUsed: what a display chunk stores.
int64_t DIBTotalSize(const TBitmapInfoHeader* Header);
TRGBQuad* DIBColorTable(TBitmapInfoHeader* Header);
const TRGBQuad* DIBColorTable(const TBitmapInfoHeader* Header);
/// The pixel rows: behind the three colour masks of a bit-field DIB, else
/// behind biClrUsed colours.
uint8_t* DIBBitsPtr(TBitmapInfoHeader* Header);
const uint8_t* DIBBitsPtr(const TBitmapInfoHeader* Header);

/// 256 entries: the 20 fixed static colours in 0..9 and 246..255, black
/// between.
TLogPalette GetStaticPalette();

/// A new zero-filled packed DIB. Any depth above 8 becomes 24; 4 and 8 get
/// the 16 standard colours repeated in their colour table; other depths give
/// none. Width and Height count at least 1; RowOrder +1 stores bottom-up,
/// -1 top-down. With WithBits the pixel area follows the colour table and
/// biSizeImage holds its size. None when the memory cannot be had or the
/// picture is larger than 2 GiB.
TPackedDIB AllocDIB(int32_t BitsPerPixel, int32_t RowOrder, int32_t Width, int32_t Height,
                    bool WithBits);

/// The palette of a DIB: its colour table; for a 24-bit DIB the 3-3-2
/// palette; none for other DIBs.
std::optional<TLogPalette> CreateDIBPalette(const TBitmapInfoHeader* Header);

/// A new packed DIB with pixels read from Bitmap: 24 bits as they are; 4 or
/// 8 bits as the nearest entry of Palette (given) or of the standard colours
/// AllocDIB puts in the table. None for an empty bitmap or when AllocDIB
/// fails.
TPackedDIB CreateDIBFromBitmap(const TPixelView& Bitmap, const TLogPalette* Palette,
                               int32_t BitsPerPixel, int32_t RowOrder);

/// The index of the colour-table entry nearest to Color (least squared
/// distance of red, green and blue; the lowest index on a tie). Count > 0.
int32_t NearestColorIndex(const TRGBQuad* Table, int32_t Count, TColor Color);

} // namespace engine
