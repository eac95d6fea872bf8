/*
 * Implements the canvas: rebuild() turns the stored size, depth, background, palette and animation
 * settings into a packed DIB header with a 256-entry colour table, a zero-filled pixel block and,
 * when there is a background, a prepared copy of it. Setters that change the layout check
 * requireMayRebuild and rebuild at once, but SetSize only marks a rebuild pending, which
 * HandleNeeded carries out at the next BeginDrawing. BeginDrawing takes a process-wide mutex and
 * copies this canvas's geometry into the shared s_drawState used by the direct routines;
 * EndDrawing clears it and releases the lock. m_nearest is renewed whenever the colour table
 * changes, so pixelValueOf maps colours to palette indexes at 8 bits.
 */
#include "engine/mm_dib_canvas.h"

#include "engine/dib_color_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine {

namespace {

// The one drawing lock, and the thread that holds it, so that a second
// BeginDrawing on that thread is refused instead of deadlocking.
std::mutex g_drawLock;
// Stored right after locking and reset to the default id before each unlock, so it names a thread
// only while that thread holds g_drawLock.
std::atomic<std::thread::id> g_drawThread{};

// A canvas larger than this is refused: its memory is zero-filled at once.
constexpr int64_t kMaxPixelBytes = int64_t(256) << 20;

[[noreturn]] void raise(std::string_view text) {
    throw EMMDIBError(std::string(text));
}

// Colour-table entries keep blue, green, red in that byte order with a zero reserved byte.
TRGBQuad quadOf(TColor c) {
    return {blueOf(c), greenOf(c), redOf(c), 0};
}

// Flags are dropped so that buildPalette compares colours only.
TColor colorOfEntry(const TPaletteEntry& e) {
    return RGBColor(e.peRed, e.peGreen, e.peBlue);
}

} // namespace

TDIBDrawState TMMDIBCanvas::s_drawState;

// RowOrder is reduced to -1 or +1 because BeginDrawing multiplies it by the stride; the
// constructor builds a 1 x 1 8-bit DIB at once.
TMMDIBCanvas::TMMDIBCanvas(int32_t RowOrder) : m_rowOrder(RowOrder < 0 ? -1 : 1) {
    CreateHandle();
}

// A canvas destroyed while drawing clears the shared state and frees the lock so that other
// canvases can still draw; OnChange is not fired.
TMMDIBCanvas::~TMMDIBCanvas() {
    if (m_drawing) {
        s_drawState = TDIBDrawState{};
        m_drawing = false;
        g_drawThread.store(std::thread::id{});
        g_drawLock.unlock();
    }
}

// rebuild raises EMMDIBError on failure and leaves the rebuild pending, so the next call tries
// again.
void TMMDIBCanvas::CreateHandle() {
    if (!m_handleAllocated)
        m_rebuildPending = true;
    if (m_rebuildPending)
        rebuild();
}

void TMMDIBCanvas::HandleNeeded() {
    if (!m_handleAllocated || m_rebuildPending)
        CreateHandle();
}

// Sizes are stored as given: SetSize(0, 50) gives the clip (0, 0, 0, 50), while rebuild makes a 1
// x 50 picture.
void TMMDIBCanvas::SetSize(int32_t Width, int32_t Height) {
    if (Width == m_width && Height == m_height)
        return;
    m_width = Width;
    m_height = Height;
    m_clipRect = TRect{0, 0, std::max(Width, 0), std::max(Height, 0)};
    // The pixels stay until the rebuild: a drawing in progress keeps them.
    m_handleAllocated = false;
    m_rebuildPending = true;
}

void TMMDIBCanvas::SetBitsPerPixel(int32_t Value) {
    if (Value != 8 && Value != 24)
        raise(SDIBBitLength);
    if (Value == m_bitsPerPixel)
        return;
    // Checked before the field changes, so a refused call leaves the setting as it was.
    requireMayRebuild();
    m_bitsPerPixel = Value;
    rebuild();
}

void TMMDIBCanvas::SetPaletteRealize(bool Value) {
    if (Value == m_paletteRealize)
        return;
    requireMayRebuild();
    m_paletteRealize = Value;
    rebuild();
}

void TMMDIBCanvas::SetBackGroundBitmap(const TDIBBackground& Bitmap) {
    // fillBackground reads Pixels[sy * Width + sx], so fewer pixels than Width * Height are
    // refused before anything changes.
    if (!Bitmap.Empty() && Bitmap.Pixels.size() < size_t(Bitmap.Width) * size_t(Bitmap.Height))
        throw std::invalid_argument("background pixels do not fill the picture");
    requireMayRebuild();
    m_background = Bitmap.Empty() ? TDIBBackground{} : Bitmap;
    rebuild();
}

// Without a background the flag draws nothing, so it is stored without a rebuild, even while
// drawing.
void TMMDIBCanvas::SetStretchBackGround(bool Value) {
    if (Value == m_stretchBackground)
        return;
    if (!m_background.Empty())
        requireMayRebuild();
    m_stretchBackground = Value;
    if (!m_background.Empty())
        rebuild();
}

// A null or unusable palette still rebuilds, dropping the stored one.
void TMMDIBCanvas::SetPalette(const TLogPalette* LogPalette) {
    requireMayRebuild();
    m_storedPalette.reset();
    if (LogPalette && LogPalette->palVersion >= 0x300 && LogPalette->palPalEntry.size() <= 256)
        m_storedPalette = std::make_unique<TLogPalette>(*LogPalette);
    rebuild();
}

// buildPalette reserves entries 247 - Value .. 246; Value 10 gives 237..246.
void TMMDIBCanvas::SetAnimatedColors(int32_t Value) {
    if (Value < 0 || Value > 236)
        raise(SDIBAnimatedCount);
    if (Value == m_animatedColors)
        return;
    requireMayRebuild();
    m_animatedColors = Value;
    rebuild();
}

void TMMDIBCanvas::SetAnimatedColor(int32_t Index, TColor Color) {
    if (Index < 0 || Index >= m_animatedColors)
        raise(SDIBAnimatedIndex);
    const TRGBQuad quad = quadOf(ColorToRGB(Color));
    // Inside BeginAnimate the colour goes only into the snapshot; EndAnimate writes it to the
    // table.
    if (m_animateNesting > 0) {
        if (size_t(Index) < m_savedColors.size())
            m_savedColors[size_t(Index)] = quad;
        return;
    }
    if (!m_info)
        return;
    const int32_t entry = m_firstAnimated + Index;
    DIBColorTable(m_info.get())[entry] = quad;
    m_palette.palPalEntry[size_t(entry)] = {quad.rgbRed, quad.rgbGreen, quad.rgbBlue, PC_RESERVED};
    // The cache is renewed so that later colour lookups see the new entry.
    m_nearest = DIBColorCache(DIBColorTable(m_info.get()), 256);
    if (OnChange)
        OnChange(this);
}

// Only the outermost call takes the snapshot; the nesting count rises even when no colours are
// animated.
void TMMDIBCanvas::BeginAnimate() {
    if (++m_animateNesting != 1 || m_animatedColors == 0 || !m_info)
        return;
    const TRGBQuad* table = DIBColorTable(m_info.get());
    m_savedColors.assign(table + m_firstAnimated, table + m_firstAnimated + m_animatedColors);
}

void TMMDIBCanvas::EndAnimate() {
    if (m_animateNesting == 0 || --m_animateNesting != 0)
        return;
    const std::vector<TRGBQuad> saved = std::move(m_savedColors);
    m_savedColors.clear();
    // An unmatched EndAnimate returns above; this check keeps the write-back within entries
    // 0..255.
    if (saved.empty() || !m_info || m_firstAnimated + int32_t(saved.size()) > 256)
        return;
    TRGBQuad* table = DIBColorTable(m_info.get());
    for (size_t i = 0; i < saved.size(); ++i) {
        const size_t entry = size_t(m_firstAnimated) + i;
        table[entry] = saved[i];
        m_palette.palPalEntry[entry] = {saved[i].rgbRed, saved[i].rgbGreen, saved[i].rgbBlue,
                                        PC_RESERVED};
    }
    m_nearest = DIBColorCache(table, 256);
    if (OnChange)
        OnChange(this);
}

// The top byte is masked off; the depth comes from the built DIB when there is one, else from the
// setting, and at 8 bits without a DIB the value is 0.
uint32_t TMMDIBCanvas::pixelValueOf(TColor RGB) const {
    RGB &= 0xFFFFFF;
    const int32_t bits = m_info ? m_info->biBitCount : m_bitsPerPixel;
    if (bits > 8)
        return RGB;
    if (!m_info)
        return 0;
    return uint32_t(m_nearest.index(RGB));
}

uint32_t TMMDIBCanvas::ColorValue(TColor Color) const {
    return pixelValueOf(ColorToRGB(Color));
}

// The rectangle is not reordered, so Left above Right gives an empty clip; (-5, 2, 900, 40) on a
// 640 x 480 canvas becomes (0, 2, 640, 40).
void TMMDIBCanvas::SetClipRect(const TRect& Rect) {
    m_clipRect = TRect{std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, m_width),
                       std::min(Rect.Bottom, m_height)};
    if (m_drawing) {
        // The pixels being drawn may be smaller than a size set meanwhile.
        TRect& clip = s_drawState.ClipRect;
        clip = m_clipRect;
        clip.Right = std::min(clip.Right, s_drawState.Width);
        clip.Bottom = std::min(clip.Bottom, s_drawState.Height);
    }
}

// Outside drawing the value is only returned; at 8 bits index 0x2A becomes 0x2A2A2A2A.
void TMMDIBCanvas::setColorValue(uint32_t Value) {
    if (!m_drawing)
        return;
    s_drawState.Color = s_drawState.BitsPerPixel == 8 ? (Value & 0xFF) * 0x01010101u : Value;
}

uint32_t TMMDIBCanvas::SetDrawColor(TColor Color) {
    return SetDrawColorRGB(ColorToRGB(Color));
}

uint32_t TMMDIBCanvas::SetDrawColorRGB(TColor RGB) {
    const uint32_t value = pixelValueOf(RGB);
    setColorValue(value);
    return value;
}

void TMMDIBCanvas::SetDrawColorIndex(uint32_t Value) {
    setColorValue(Value);
}

void TMMDIBCanvas::BeginDrawing() {
    // The same thread locking the mutex again would deadlock; another thread simply waits for the
    // lock.
    if (g_drawThread.load() == std::this_thread::get_id())
        raise(SDIBNestedDrawing);
    g_drawLock.lock();
    g_drawThread.store(std::this_thread::get_id());
    // If OnChanging or the rebuild throws, the lock is released and m_drawing stays false.
    try {
        if (OnChanging)
            OnChanging(this);
        HandleNeeded();
    } catch (...) {
        g_drawThread.store(std::thread::id{});
        g_drawLock.unlock();
        throw;
    }
    TDIBDrawState& s = s_drawState;
    // HandleNeeded raised unless m_info exists; the sizes come from the DIB because a size of 0 or
    // below was built as 1.
    s.BitsPerPixel = m_info->biBitCount;
    s.BytesPerPixel = s.BitsPerPixel / 8;
    s.Width = DIBWidth(m_info.get());
    s.Height = std::abs(DIBHeight(m_info.get()));
    s.Stride = m_stride;
    // Top-down rows step +Stride; bottom-up rows step -Stride from the last memory row: height
    // 100, stride 320 gives Origin = Bits + 31680.
    s.RowStep = -m_rowOrder * m_stride;
    s.Bits = m_bits.data();
    s.Origin = m_rowOrder < 0 ? s.Bits : s.Bits + ptrdiff_t(s.Height - 1) * m_stride;
    s.PenX = 0;
    s.PenY = 0;
    s.ClipRect = m_clipRect;
    m_drawing = true;
}

void TMMDIBCanvas::EndDrawing() {
    if (!m_drawing)
        return;
    TDIBDrawState& s = s_drawState;
    s.PenX = s.PenY = 0;
    s.Width = s.Height = 0;
    s.Stride = 0;
    s.Bits = nullptr;
    s.Origin = nullptr;
    // m_drawing is cleared before OnChange, so its handlers may change properties that rebuild;
    // the lock is released on both paths.
    m_drawing = false;
    try {
        if (OnChange)
            OnChange(this);
    } catch (...) {
        g_drawThread.store(std::thread::id{});
        g_drawLock.unlock();
        throw;
    }
    g_drawThread.store(std::thread::id{});
    g_drawLock.unlock();
}

void TMMDIBCanvas::requireMayRebuild() const {
    if (m_drawing)
        raise(SDIBRebuildWhileDrawing);
}

// Old state is freed first and the rebuild marked pending, so any raise leaves no DIB and
// HandleNeeded tries again.
void TMMDIBCanvas::rebuild() {
    requireMayRebuild();
    // A failed rebuild leaves no picture behind, and the next request tries
    // again.
    m_info.reset();
    m_nearest = DIBColorCache(nullptr, 0);
    m_bits = {};
    m_backgroundBits = {};
    m_handleAllocated = false;
    m_rebuildPending = true;

    const int32_t width = std::max(m_width, 1);
    const int32_t height = std::max(m_height, 1);
    // Row bytes rounded up to 4: 24 bits at width 101 gives 303, rounded to 304; 8 bits at width 1
    // gives 4.
    const int64_t stride = (int64_t(m_bitsPerPixel / 8) * width + 3) & ~int64_t(3);
    const int64_t bytes = stride * height;
    // Refused before allocating because the memory is zero-filled at once.
    if (bytes > kMaxPixelBytes)
        raise(SDIBNoDeviceContext);
    // Header and colour table only; the pixels live in m_bits.
    TPackedDIB info = AllocDIB(m_bitsPerPixel, m_rowOrder, width, height, false);
    if (!info)
        raise(SDIBNoDeviceContext);
    m_info = std::move(info);
    m_stride = int32_t(stride);
    // Writes all 256 table entries at any depth, into the colour space AllocDIB always reserves.
    buildPalette();
    try {
        m_bits.assign(size_t(bytes), 0);
        if (!m_background.Empty()) {
            m_backgroundBits.assign(size_t(bytes), 0);
            fillBackground();
        }
    } catch (const std::bad_alloc&) {
        m_info.reset();
        m_bits = {};
        m_backgroundBits = {};
        raise(SDIBNoDeviceContext);
    }
    m_handleAllocated = true;
    m_rebuildPending = false;
    // Counts only successful rebuilds.
    ++m_generation;
}

void TMMDIBCanvas::buildPalette() {
    m_palette = GetStaticPalette();
    std::vector<TPaletteEntry>& entries = m_palette.palPalEntry;
    // A background's colour table wins over a stored palette: it fills entries 10..244 with flags
    // 0, a stored palette fills 10..246 with PC_NOCOLLAPSE.
    if (!m_background.Empty()) {
        const std::vector<uint32_t>& table = m_background.ColorTable;
        for (size_t i = 10; i <= 244 && i < table.size(); ++i)
            entries[i] = {uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i]), 0};
    } else if (m_storedPalette) {
        const std::vector<TPaletteEntry>& stored = m_storedPalette->palPalEntry;
        for (size_t i = 10; i <= 246 && i < stored.size(); ++i)
            entries[i] = {stored[i].peRed, stored[i].peGreen, stored[i].peBlue, PC_NOCOLLAPSE};
    }

    // Each reserved entry takes the smallest colour that no entry holds, so
    // that animating it never changes pixels drawn in another entry.
    m_animatedList.clear();
    m_firstAnimated = 256;
    if (m_animatedColors > 0) {
        // With 3 animated colours, entries 244..246 are reserved.
        m_firstAnimated = 247 - m_animatedColors;
        for (int32_t i = m_firstAnimated; i <= 246; ++i) {
            TColor candidate = 0;
            // Every entry is searched, including ones already reserved here, so each reserved
            // entry gets a distinct colour; with black in the table, the first reserved entry gets
            // colour reference 1 if no entry holds it.
            while (std::any_of(entries.begin(), entries.end(), [&](const TPaletteEntry& e) {
                return colorOfEntry(e) == candidate;
            }))
                ++candidate;
            entries[size_t(i)] = {redOf(candidate), greenOf(candidate), blueOf(candidate),
                                  PC_RESERVED};
            m_animatedList.push_back(candidate);
        }
    }

    TRGBQuad* table = DIBColorTable(m_info.get());
    for (size_t i = 0; i < 256; ++i)
        table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    m_nearest = DIBColorCache(table, 256);
}

void TMMDIBCanvas::fillBackground() {
    const TDIBBackground& bg = m_background;
    const int32_t width = DIBWidth(m_info.get());
    const int32_t height = std::abs(DIBHeight(m_info.get()));
    const int32_t bytesPerPixel = m_info->biBitCount / 8;
    // A local cache over the freshly built table maps each background colour to its nearest index.
    DIBColorCache nearest(DIBColorTable(m_info.get()), 256);
    for (int32_t y = 0; y < height; ++y) {
        // Stretching takes the source pixel under each target pixel's centre,
        // so colours are kept, never blended.
        const int64_t sy =
            m_stretchBackground ? (2 * int64_t(y) + 1) * bg.Height / (2 * height) : y % bg.Height;
        // Picture row y is memory row y for top-down rows, counted from the end for bottom-up
        // rows.
        const int64_t memoryRow = m_rowOrder < 0 ? y : height - 1 - y;
        uint8_t* p = m_backgroundBits.data() + memoryRow * m_stride;
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const int64_t sx =
                m_stretchBackground ? (2 * int64_t(x) + 1) * bg.Width / (2 * width) : x % bg.Width;
            const TColor c = ColorOfPixel(bg.Pixels[size_t(sy * bg.Width + sx)]);
            if (bytesPerPixel == 1) {
                *p = uint8_t(nearest.index(c));
            } else {
                p[0] = blueOf(c);
                p[1] = greenOf(c);
                p[2] = redOf(c);
            }
        }
    }
}

} // namespace engine
