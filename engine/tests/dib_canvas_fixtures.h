#pragma once
// Canvas test support: every pixel test runs on both depths and both row
// orders. Pixels are read back through the DIB's documented layout (row
// Height - 1 - y of memory for bottom-up rows, y for top-down), not through
// the canvas's own routines, so an addressing fault shows.

#include "engine/mm_dib_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace dibtest {

using namespace engine;

struct Layout {
    int32_t bits;
    int32_t rowOrder;
};

inline std::ostream& operator<<(std::ostream& out, const Layout& l) {
    return out << l.bits << (l.rowOrder < 0 ? "bit_topdown" : "bit_bottomup");
}

inline const std::vector<Layout>& allLayouts() {
    static const std::vector<Layout> layouts = {{8, -1}, {8, 1}, {24, -1}, {24, 1}};
    return layouts;
}

inline std::string layoutName(const ::testing::TestParamInfo<Layout>& info) {
    return std::to_string(info.param.bits) + (info.param.rowOrder < 0 ? "TopDown" : "BottomUp");
}

/// A canvas of the layout, built at the size.
inline std::unique_ptr<TMMDIBCanvas> makeCanvas(const Layout& l, int32_t w, int32_t h) {
    auto canvas = std::make_unique<TMMDIBCanvas>(l.rowOrder);
    canvas->SetBitsPerPixel(l.bits);
    canvas->SetSize(w, h);
    canvas->HandleNeeded();
    return canvas;
}

/// The address of pixel (x, y) by the DIB's layout.
inline const uint8_t* pixelAddress(const TMMDIBCanvas& c, int32_t x, int32_t y) {
    const TBitmapInfoHeader* info = c.DIBInfo();
    const int32_t height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    const int32_t memoryRow = info->biHeight > 0 ? height - 1 - y : y;
    return c.Bits() + int64_t(memoryRow) * c.Stride() + int64_t(x) * (info->biBitCount / 8);
}

/// The pixel value at (x, y): an index, or a colour reference at 24 bits.
inline uint32_t pixelAt(const TMMDIBCanvas& c, int32_t x, int32_t y) {
    const uint8_t* p = pixelAddress(c, x, y);
    if (c.DIBInfo()->biBitCount == 8)
        return *p;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

/// Every pixel, row by row.
inline std::vector<uint32_t> snapshot(const TMMDIBCanvas& c) {
    std::vector<uint32_t> pixels;
    const int32_t w = c.DIBInfo()->biWidth;
    const int32_t h = std::abs(c.DIBInfo()->biHeight);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.push_back(pixelAt(c, x, y));
    return pixels;
}

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

/// The places of a rectangle's pixels.
inline PixelSet block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PixelSet s;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            s.insert({x, y});
    return s;
}

/// The places of the pixels that are not 0.
inline PixelSet inkedPixels(const TMMDIBCanvas& c) {
    PixelSet set;
    const int32_t w = c.DIBInfo()->biWidth;
    const int32_t h = std::abs(c.DIBInfo()->biHeight);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (pixelAt(c, x, y) != 0)
                set.insert({x, y});
    return set;
}

/// A pixel value that is not black at either depth.
inline uint32_t inkFor(const Layout& l) {
    return l.bits == 8 ? 7u : 0x123456u;
}

} // namespace dibtest
