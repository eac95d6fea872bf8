#pragma once
// Small routines the show program's windows, lanes and model share: clamps
// and range tests, the time text, packing points into 32 bits, rectangles
// kept in the registry or a settings file, and a few text and file helpers.
// No windows here: the routines that need them are in show/ui/.

#include "engine/mm_rect.h"
#include "show/option_store.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace show {

using engine::TPoint;
using engine::TRect;

/// The value clamped between two bounds given in either order.
int32_t ClampInt(int32_t value, int32_t bound1, int32_t bound2);
float ClampFloat(float value, float bound1, float bound2);
/// lo <= value <= hi; false whenever lo > hi.
bool IsInRange(int32_t value, int32_t lo, int32_t hi);
/// The value between two bounds given in either order, inclusive.
bool IsBetween(int32_t value, int32_t bound1, int32_t bound2);
int32_t IntMin(int32_t a, int32_t b);
int32_t IntMax(int32_t a, int32_t b);
/// -1, 0 or 1.
int32_t IntSign(int32_t a);
void SwapInt(int32_t& a, int32_t& b);

/// A time line position as text. withMillis: "m:ss.mmm" (minutes blank-padded
/// to two places) below 100 minutes, else "h:mm:ss.mmm"; without: the same
/// with hundredths. secondsMode gives "sssss.mmm" or "sssss.hh" instead.
/// Divisions truncate toward zero; negative times keep their signs per field.
std::string MsToText(int32_t ms, bool secondsMode, bool withMillis);

/// (Top shl 16) or (Left and FFFF hex): a top-left corner packed into 32 bits.
int32_t RectTopLeftToLong(const TRect& rect);
/// X from the low 16 bits, Y from the high 16 bits, both unsigned.
TPoint LongToPoint(int32_t value);
/// True when a's top-left point lies inside b (b's bounds in either order, inclusive).
bool PointInRect(const TRect& a, const TRect& b);

/// Moves a rectangle that fits on a screen of the given size so that it lies
/// wholly on it (left/top edge first); one wider or taller than the screen is
/// returned unchanged.
TRect FitRectToScreen(const TRect& rect, int32_t screenWidth, int32_t screenHeight);

/// Keys Left, Top, Width, Height in an ini section or under a registry key
/// of HKEY_CURRENT_USER (written in one store write).
void SaveRectToIni(const TRect& rect, std::string_view section, platform::IniFile& ini);
void SaveRectToRegistry(const TRect& rect, std::string_view key);
/// Left (0), Top (0), Width (100), Height (100), moved onto the screen by FitRectToScreen.
TRect LoadRectFromIni(std::string_view section, platform::IniFile& ini, int32_t screenWidth,
                      int32_t screenHeight);
TRect LoadRectFromRegistry(std::string_view key, int32_t screenWidth, int32_t screenHeight);
// The same over either store.
void SaveRect(OptionStore& store, std::string_view section, const TRect& rect);
TRect LoadRect(OptionStore& store, std::string_view section, int32_t screenWidth, int32_t screenHeight);

struct TNameValue {
    std::string Name;
    std::string Value;
    bool operator==(const TNameValue&) const = default;
};
/// Splits at the first "="; without one the whole text is the name.
TNameValue SplitNameValue(std::string_view text);

/// Bytes of one bitmap row, padded to 32 bits: ((bits + 31) div 32) * 4.
/// Throws std::out_of_range when the result does not fit 32 bits.
int32_t DibRowBytes(int64_t bitsPerRow);

/// True when a directory of that name exists (a path of this system).
bool FolderExists(const std::filesystem::path& path);

/// Copy of the text with every oldChar replaced by newChar.
std::string ReplaceChar(std::string_view text, char oldChar, char newChar);

/// The 40-byte header of a device-independent bitmap, as stored in files.
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0; // uncompressed
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

/// Fills the header for a bitmap of the given size and depth (planes x bits
/// per pixel). colourRequest 2, 16 or 256 asks for 1, 4 or 8 bits; 0 (and any
/// other value) for the bitmap's own depth. A depth of 16 or 32 becomes 24.
/// Returns the image size: row bytes x height.
int32_t FillBitmapInfoHeader(int32_t width, int32_t height, int32_t bitmapDepth, int32_t colourRequest,
                             TBitmapInfoHeader& header);

} // namespace show
