/*
 * Reads and sizes packed device-independent bitmaps in both the 12-byte core and 40-byte info
 * header layouts, and builds them in one global memory block. AllocDIB lays out the header, a
 * default colour table and, on request, room for the pixels. CreateDIBFromBitmap calls it,
 * replaces the table from a palette when one is given, and writes each pixel as a 24-bit colour or
 * the nearest table index. TDIBDeleter returns the block when a TPackedDIB lets go of it.
 */
#include "engine/mm_dib.h"

#include "engine/dib_color_cache.h"
#include "engine/mm_global_mem.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

namespace {

// The 16 standard colours as red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, 16> kStandardColors = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The static colours of entries 0..9 and 246..255 as red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, 10> kStaticLow = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {192, 220, 192},
    {166, 202, 240},
}};
constexpr std::array<std::array<uint8_t, 3>, 10> kStaticHigh = {{
    {255, 251, 240},
    {160, 160, 164},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// A 12-byte core header keeps width and height as 16-bit fields at offsets 4 and 6 and the bit
// count at 10, so the readers below go through coreField for it.
bool isCoreHeader(const TBitmapInfoHeader* Header) {
    return Header->biSize == 12;
}

// The 16-bit field of a core header at Offset.
uint16_t coreField(const TBitmapInfoHeader* Header, size_t Offset) {
    // memcpy reads the field at any alignment without treating the header bytes as another type.
    uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(Header) + Offset, sizeof value);
    return value;
}

} // namespace

void TDIBDeleter::operator()(TBitmapInfoHeader* DIB) const noexcept {
    void* block = DIB;
    GlobalFreeMem(block);
}

bool IsWinDIB(const TBitmapInfoHeader* Header) {
    return Header->biSize == 40;
}

void FreeDIB(TPackedDIB& DIB) {
    DIB.reset();
}

// Rows are padded to whole 32-bit words: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2
// words, so 8 bytes.
int64_t DIBRowBytes(int64_t BitCount) {
    return (BitCount + 31) / 32 * 4;
}

int32_t DIBWidth(const TBitmapInfoHeader* Header) {
    return isCoreHeader(Header) ? coreField(Header, 4) : Header->biWidth;
}

int32_t DIBHeight(const TBitmapInfoHeader* Header) {
    return isCoreHeader(Header) ? coreField(Header, 6) : Header->biHeight;
}

int32_t DIBBitCount(const TBitmapInfoHeader* Header) {
    return IsWinDIB(Header) ? Header->biBitCount : coreField(Header, 10);
}

int32_t DIBNumColors(const TBitmapInfoHeader* Header) {
    if (Header->biClrUsed != 0)
        return int32_t(Header->biClrUsed);
    // Without a stored count, 1, 4 and 8 bits give 2, 16 and 256 colours; deeper formats have no
    // table.
    const int32_t bits = DIBBitCount(Header);
    return bits <= 8 ? 1 << bits : 0;
}

int64_t DIBScanlineBytes(const TBitmapInfoHeader* Header) {
    return DIBRowBytes(int64_t(Header->biWidth) * Header->biBitCount);
}

int64_t DIBPaletteSize(const TBitmapInfoHeader* Header) {
    return 4 * int64_t(DIBNumColors(Header));
}

int64_t DIBInfoSize(const TBitmapInfoHeader* Header) {
    return Header->biSize + DIBPaletteSize(Header);
}

int64_t DIBImageSize(const TBitmapInfoHeader* Header) {
    if (Header->biSizeImage != 0)
        return Header->biSizeImage;
    // A top-down DIB stores its height negative; the rows count the same.
    return DIBScanlineBytes(Header) * std::abs(int64_t(Header->biHeight));
}

// Only the stored fields count here, so a colour table is included only when biClrUsed is set, as
// AllocDIB does.
int64_t DIBTotalSize(const TBitmapInfoHeader* Header) {
    return int64_t(Header->biSize) + Header->biSizeImage + 4 * int64_t(Header->biClrUsed);
}

TRGBQuad* DIBColorTable(TBitmapInfoHeader* Header) {
    return reinterpret_cast<TRGBQuad*>(reinterpret_cast<uint8_t*>(Header) + Header->biSize);
}

const TRGBQuad* DIBColorTable(const TBitmapInfoHeader* Header) {
    return DIBColorTable(const_cast<TBitmapInfoHeader*>(Header));
}

uint8_t* DIBBitsPtr(TBitmapInfoHeader* Header) {
    uint8_t* p = reinterpret_cast<uint8_t*>(Header) + Header->biSize;
    // Compression 3 puts three 4-byte colour masks between header and bits; otherwise the table of
    // biClrUsed entries sits there.
    return Header->biCompression == 3 ? p + 12 : p + 4 * size_t(Header->biClrUsed);
}

const uint8_t* DIBBitsPtr(const TBitmapInfoHeader* Header) {
    return DIBBitsPtr(const_cast<TBitmapInfoHeader*>(Header));
}

TLogPalette GetStaticPalette() {
    TLogPalette palette;
    palette.palPalEntry.resize(256);
    for (size_t i = 0; i < kStaticLow.size(); ++i) {
        palette.palPalEntry[i] = {kStaticLow[i][0], kStaticLow[i][1], kStaticLow[i][2], 0};
        palette.palPalEntry[246 + i] = {kStaticHigh[i][0], kStaticHigh[i][1], kStaticHigh[i][2], 0};
    }
    return palette;
}

TPackedDIB AllocDIB(int32_t BitsPerPixel, int32_t RowOrder, int32_t Width, int32_t Height,
                    bool WithBits) {
    // Any depth above 8 becomes 24; of the rest only 4 and 8 are accepted, so 16 gives a 24-bit
    // DIB and 1 gives nullptr.
    if (BitsPerPixel > 8)
        BitsPerPixel = 24;
    else if (BitsPerPixel != 4 && BitsPerPixel != 8)
        return nullptr;
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    // Example: 1000 pixels at 24 bits are 3000 bytes a row, 3,000,000 bytes for 1000 rows; byte
    // counts past the int32 range are refused.
    const int64_t image = DIBRowBytes(int64_t(Width) * BitsPerPixel) * Height;
    if (image > std::numeric_limits<int32_t>::max())
        return nullptr;
    TPackedDIB dib;
    try {
        dib.reset(static_cast<TBitmapInfoHeader*>(
            GlobalAllocMem(size_t(DIBHeaderSpace + (WithBits ? image : 0)))));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    TBitmapInfoHeader& h = *dib;
    h = TBitmapInfoHeader{};
    h.biWidth = Width;
    // A negative RowOrder stores the rows top-down, marked by a negative height.
    h.biHeight = RowOrder < 0 ? -Height : Height;
    h.biBitCount = uint16_t(BitsPerPixel);
    h.biSizeImage = WithBits ? uint32_t(image) : 0;
    h.biClrUsed = BitsPerPixel == 8 ? 256 : BitsPerPixel == 4 ? 16 : 0;
    TRGBQuad* table = DIBColorTable(dib.get());
    for (uint32_t i = 0; i < h.biClrUsed; ++i) {
        // The 16 standard colours repeat, so an 8-bit table holds them 16 times; TRGBQuad takes
        // them as blue, green, red.
        const auto& c = kStandardColors[i % kStandardColors.size()];
        table[i] = {c[2], c[1], c[0], 0};
    }
    return dib;
}

std::optional<TLogPalette> CreateDIBPalette(const TBitmapInfoHeader* Header) {
    const int32_t colors = DIBNumColors(Header);
    TLogPalette palette;
    if (colors > 0) {
        const TRGBQuad* table = DIBColorTable(Header);
        for (int32_t i = 0; i < colors; ++i)
            palette.palPalEntry.push_back(
                {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
        return palette;
    }
    // A 24-bit DIB without a table gets a fixed 256-entry palette: entry 75 is red 3 * 32 = 96,
    // green 1 * 32 = 32, blue 1 * 64 = 64. Other depths without colours give no palette.
    if (DIBBitCount(Header) != 24)
        return std::nullopt;
    for (int i = 0; i < 256; ++i)
        palette.palPalEntry.push_back(
            {uint8_t(i % 8 * 32), uint8_t(i / 8 % 8 * 32), uint8_t(i / 64 * 64), 0});
    return palette;
}

int32_t NearestColorIndex(const TRGBQuad* Table, int32_t Count, TColor Color) {
    const int r = redOf(Color), g = greenOf(Color), b = blueOf(Color);
    int32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // Squared distance in RGB picks the entry; ties keep the lower index since only a strictly
    // smaller distance replaces it, an exact match ends the search, and Count 0 returns 0.
    for (int32_t i = 0; i < Count; ++i) {
        const int dr = Table[i].rgbRed - r, dg = Table[i].rgbGreen - g, db = Table[i].rgbBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

TPackedDIB CreateDIBFromBitmap(const TPixelView& Bitmap, const TLogPalette* Palette,
                               int32_t BitsPerPixel, int32_t RowOrder) {
    if (Bitmap.Empty())
        return nullptr;
    TPackedDIB dib = AllocDIB(BitsPerPixel, RowOrder, Bitmap.Width, Bitmap.Height, true);
    if (!dib)
        return nullptr;
    // The depth is read back from the header because AllocDIB may have raised the requested one to
    // 24.
    const int32_t bits = dib->biBitCount;
    const int32_t colors = int32_t(dib->biClrUsed);
    TRGBQuad* table = DIBColorTable(dib.get());
    if (Palette && colors > 0) {
        for (int32_t i = 0; i < colors; ++i) {
            // Entries past the end of the palette become default entries; without a palette the
            // standard colours from AllocDIB stay.
            const TPaletteEntry e = size_t(i) < Palette->palPalEntry.size()
                                        ? Palette->palPalEntry[size_t(i)]
                                        : TPaletteEntry{};
            table[i] = {e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    DIBColorCache nearest(table, colors);
    const int64_t stride = DIBScanlineBytes(dib.get());
    uint8_t* rows = DIBBitsPtr(dib.get());
    for (int32_t y = 0; y < Bitmap.Height; ++y) {
        // Bottom-up DIBs store the first bitmap row last: with height 4, y = 0 lands in memory row
        // 3.
        const int64_t memoryRow = RowOrder < 0 ? y : Bitmap.Height - 1 - y;
        uint8_t* p = rows + memoryRow * stride;
        for (int32_t x = 0; x < Bitmap.Width; ++x) {
            const TColor c = ColorOfPixel(Bitmap.Pixel(x, y));
            if (bits == 24) {
                p[3 * x] = blueOf(c);
                p[3 * x + 1] = greenOf(c);
                p[3 * x + 2] = redOf(c);
            } else if (bits == 8) {
                p[x] = uint8_t(nearest.index(c));
            } else {
                const uint8_t index = uint8_t(nearest.index(c));
                // Two pixels share a byte, the even x in the high nibble: x = 5 goes to the low
                // nibble of byte 2.
                p[x / 2] |= x % 2 == 0 ? uint8_t(index << 4) : index;
            }
        }
    }
    return dib;
}

} // namespace engine
