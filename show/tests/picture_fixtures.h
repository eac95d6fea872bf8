#pragma once
// Files for the picture and slide tests: bytes on disk, Windows bitmaps
// written by hand (so that hostile headers can be made), an independent
// tool run through an argument vector, and picture folders of a test's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace show::testing {

using Bytes = std::vector<uint8_t>;

/// Pixel bytes of a slide picture (192 x 128, three bytes a pixel).
inline constexpr size_t SlidePixelBytes = 192 * 128 * 3;

Bytes readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);

/// A 24-bit uncompressed bitmap file with the given bottom-up rows of
/// blue, green, red bytes (unpadded; padding to 32 bits is added).
Bytes bitmapFile24(int32_t width, int32_t height, const Bytes& bottomUpBgr);
/// A 32-bit bitmap file with an alpha channel (version 4 header, bit
/// fields): one blue, green, red, alpha pixel repeated over the picture.
Bytes bitmapFile32WithAlpha(int32_t width, int32_t height, const Bytes& bgra);
/// Offsets into a bitmap file's headers.
inline constexpr size_t BitmapWidthOffset = 18;
inline constexpr size_t BitmapHeightOffset = 22;
inline constexpr size_t BitmapPixelOffset = 54;
void putInt32LE(Bytes& bytes, size_t offset, int32_t value);

/// Pixels whose every byte differs from its neighbours: byte i = (i * 7 + seed) mod 256.
Bytes patternPixels(size_t count, uint8_t seed);

/// Runs a program with arguments (no shell), output discarded; its exit code,
/// or -1 when it cannot be started.
int runTool(const std::vector<std::string>& argv);
/// True when the program is found on the search path.
bool toolAvailable(const std::string& name);

/// A fresh home whose empty folders "pics" and "alt" are the slides'
/// picture folders, an empty slide store and no slide known to have had a
/// picture; the folders and the store are put back afterwards.
class PictureFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path home, pics, alt;
};

} // namespace show::testing
