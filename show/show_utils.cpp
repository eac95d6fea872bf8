/*
 * Implements the shared helpers: clamps and range tests that take their bounds in either order,
 * the time-line text, 16-bit packing of a corner, keeping rectangles and fitting them to a screen,
 * and bitmap header sizing. The ini and registry wrappers only build an OptionStore and hand it to
 * SaveRect or LoadRect, and LoadRect passes what it reads through FitRectToScreen.
 * FillBitmapInfoHeader gets its padded row size from DibRowBytes, and both throw std::out_of_range
 * rather than let a size wrap.
 */
#include "show/show_utils.h"

#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace show {

// std::clamp needs lo <= hi, so the bounds are ordered first: ClampInt(5, 10, 0) becomes clamp(5,
// 0, 10), which is 5.
int32_t ClampInt(int32_t value, int32_t bound1, int32_t bound2) {
    return std::clamp(value, std::min(bound1, bound2), std::max(bound1, bound2));
}

float ClampFloat(float value, float bound1, float bound2) {
    const float lo = std::min(bound1, bound2), hi = std::max(bound1, bound2);
    // A NaN value fails both comparisons and is returned as it came.
    return value < lo ? lo : value > hi ? hi : value;
}

bool IsInRange(int32_t value, int32_t lo, int32_t hi) { return lo <= value && value <= hi; }

bool IsBetween(int32_t value, int32_t bound1, int32_t bound2) {
    return IsInRange(value, std::min(bound1, bound2), std::max(bound1, bound2));
}

int32_t IntMin(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t IntMax(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t IntSign(int32_t a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }
void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }

std::string MsToText(int32_t ms, bool secondsMode, bool withMillis) {
    char text[64];
    if (withMillis) {
        // Five zero-padded digits of seconds: 83456 ms gives "00083.456". From 6000000 ms (100
        // minutes) an hours field appears.
        if (secondsMode)
            std::snprintf(text, sizeof text, "%5.5d.%3.3d", ms / 1000, ms % 1000);
        else if (ms < 6000000)
            std::snprintf(text, sizeof text, "%2d:%2.2d.%3.3d", ms / 60000, ms / 1000 % 60, ms % 1000);
        else
            std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d.%3.3d", ms / 3600000, ms / 60000 % 60,
                          ms / 1000 % 60, ms % 1000);
        return text;
    }
    // The hundredths truncate: 83456 ms gives c = 8345 and " 1:23.45". 600000 hundredths is the
    // same 100-minute limit.
    const int32_t c = ms / 10; // hundredths
    if (secondsMode)
        std::snprintf(text, sizeof text, "%5.5d.%2.2d", ms / 1000, c % 100);
    else if (c < 600000)
        std::snprintf(text, sizeof text, "%2d:%2.2d.%2.2d", c / 6000, c / 100 % 60, c % 100);
    else
        std::snprintf(text, sizeof text, "%d:%2.2d:%2.2d.%2.2d", c / 360000, c / 6000 % 60, c / 100 % 60,
                      c % 100);
    return text;
}

int32_t RectTopLeftToLong(const TRect& rect) {
    // The unsigned cast keeps the shift defined for a negative Top, and the Top bits above 16 are
    // shifted out. Top 2 with Left -1 packs to 0x0002FFFF.
    const uint32_t packed = (static_cast<uint32_t>(rect.Top) << 16) | (static_cast<uint32_t>(rect.Left) & 0xFFFFu);
    return static_cast<int32_t>(packed);
}

TPoint LongToPoint(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    // Both halves come back unsigned, so 0x0002FFFF gives X 65535 and Y 2: a negative Left does
    // not come back as it went in.
    return TPoint{static_cast<int32_t>(bits & 0xFFFFu), static_cast<int32_t>(bits >> 16)};
}

bool PointInRect(const TRect& a, const TRect& b) {
    // Only a's top-left corner is tested, not the rest of a.
    return IsBetween(a.Left, b.Left, b.Right) && IsBetween(a.Top, b.Top, b.Bottom);
}

TRect FitRectToScreen(const TRect& rect, int32_t screenWidth, int32_t screenHeight) {
    // Computed in 64 bits: a rectangle read from a settings file may lie anywhere.
    const int64_t width = int64_t(rect.Right) - rect.Left, height = int64_t(rect.Bottom) - rect.Top;
    // A rectangle too big for the screen is not moved at all.
    if (width > screenWidth || height > screenHeight)
        return rect;
    int64_t dx = 0, dy = 0;
    // The left edge is tested before the right one. Left -30 to Right 70 moves by 30 to 0..100. On
    // a 1024-wide screen, 1000..1100 moves by -76 to 924..1024.
    if (rect.Left < 0)
        dx = -int64_t(rect.Left);
    else if (rect.Right > screenWidth)
        dx = int64_t(screenWidth) - rect.Right;
    if (rect.Top < 0)
        dy = -int64_t(rect.Top);
    else if (rect.Bottom > screenHeight)
        dy = int64_t(screenHeight) - rect.Bottom;
    return TRect{static_cast<int32_t>(rect.Left + dx), static_cast<int32_t>(rect.Top + dy),
                 static_cast<int32_t>(rect.Right + dx), static_cast<int32_t>(rect.Bottom + dy)};
}

void SaveRect(OptionStore& store, std::string_view section, const TRect& rect) {
    store.writeInteger(section, "Left", rect.Left);
    store.writeInteger(section, "Top", rect.Top);
    // Width and height are stored, not the right and bottom edges, and LoadRect adds them back to
    // Left and Top.
    store.writeInteger(section, "Width", rect.Right - rect.Left);
    store.writeInteger(section, "Height", rect.Bottom - rect.Top);
}

TRect LoadRect(OptionStore& store, std::string_view section, int32_t screenWidth, int32_t screenHeight) {
    const int32_t left = store.readInteger(section, "Left", 0);
    const int32_t top = store.readInteger(section, "Top", 0);
    // Read into 64 bits so that left + width cannot overflow before edge clamps it.
    const int64_t width = store.readInteger(section, "Width", 100);
    const int64_t height = store.readInteger(section, "Height", 100);
    // A stored size that would run past the 32-bit range ends at its edge.
    auto edge = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return FitRectToScreen(TRect{left, top, edge(left + width), edge(top + height)}, screenWidth,
                           screenHeight);
}

void SaveRectToIni(const TRect& rect, std::string_view section, platform::IniFile& ini) {
    IniOptionStore store(ini);
    SaveRect(store, section, rect);
}

void SaveRectToRegistry(const TRect& rect, std::string_view key) {
    RegistryOptionStore store;
    // The batch lives until the function returns, so it spans all four writes of SaveRect.
    platform::Registry::Batch batch;
    SaveRect(store, key, rect);
}

TRect LoadRectFromIni(std::string_view section, platform::IniFile& ini, int32_t screenWidth,
                      int32_t screenHeight) {
    IniOptionStore store(ini);
    return LoadRect(store, section, screenWidth, screenHeight);
}

TRect LoadRectFromRegistry(std::string_view key, int32_t screenWidth, int32_t screenHeight) {
    RegistryOptionStore store;
    return LoadRect(store, key, screenWidth, screenHeight);
}

TNameValue SplitNameValue(std::string_view text) {
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

int32_t DibRowBytes(int64_t bitsPerRow) {
    // Rows of 24 pixels at 24 bits are 576 bits, and 607 / 32 = 18 gives 72 bytes. Ten 1-bit
    // pixels give 41 / 32 = 1, so 4 bytes.
    const int64_t bytes = (bitsPerRow + 31) / 32 * 4;
    if (bytes > INT32_MAX || bytes < INT32_MIN)
        throw std::out_of_range("Bitmap row too wide: " + std::to_string(bitsPerRow) + " bits");
    return static_cast<int32_t>(bytes);
}

bool FolderExists(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload makes a path that is missing or cannot be read give false instead of
    // throwing. An empty path is false before any check.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) {
    std::string result(text);
    std::replace(result.begin(), result.end(), oldChar, newChar);
    return result;
}

int32_t FillBitmapInfoHeader(int32_t width, int32_t height, int32_t bitmapDepth, int32_t colourRequest,
                             TBitmapInfoHeader& header) {
    int32_t bits;
    switch (colourRequest) {
    case 2: bits = 1; break;
    case 16: bits = 4; break;
    case 256: bits = 8; break;
    default: bits = bitmapDepth; break;
    }
    // This applies to a requested depth and to the bitmap's own depth alike.
    if (bits == 16 || bits == 32)
        bits = 24;
    header = TBitmapInfoHeader{};
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(bits);
    // The product is taken in 64 bits. A row of 100 pixels at 24 bits is 300 bytes, so a height of
    // 50 gives 15000.
    const int64_t size = int64_t(DibRowBytes(int64_t(width) * bits)) * height;
    if (size > INT32_MAX || size < INT32_MIN)
        throw std::out_of_range("Bitmap too large: " + std::to_string(width) + " x " + std::to_string(height));
    header.biSizeImage = static_cast<uint32_t>(size);
    return static_cast<int32_t>(size);
}

} // namespace show
