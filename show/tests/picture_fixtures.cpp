/*
 * Builds test fixtures: whole files read and written as byte vectors, bitmap files assembled byte
 * by byte with little-endian header fields, patterned pixel data, and the running and finding of
 * outside programs. Both bitmap builders write their header fields through putInt32LE.
 * PictureFolderTest gives each test a fresh home with empty "pics" and "alt" folders set as TDia's
 * picture folders, and an empty slide store. TearDown blanks both folders and empties the store
 * again.
 */
#include "show/tests/picture_fixtures.h"

#include "show/dia.h"
#include "show/dias.h"
#include "show/slide_pictures.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace show::testing {

namespace fs = std::filesystem;

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    // Reads the stream to its end, so an empty file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const Bytes& bytes) {
    // Creates missing parent folders first, so tests can write into new paths. A failed open or
    // write leaves the stream failed and throws below.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void putInt32LE(Bytes& bytes, size_t offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Stores the lowest byte first: 0x01020304 becomes 04 03 02 01. at() throws std::out_of_range
    // if offset + 3 is past the end.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + size_t(i)) = uint8_t(v >> (8 * i));
}

Bytes bitmapFile24(int32_t width, int32_t height, const Bytes& bottomUpBgr) {
    const size_t rowBytes = size_t(width) * 3;
    // Rows are padded to a multiple of four bytes: a width of 5 gives rowBytes 15 and stride 16.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    // The zero fill leaves the padding bytes and unset fields, such as compression, at zero.
    Bytes file(BitmapPixelOffset + stride * size_t(height), 0);
    file[0] = 'B';
    file[1] = 'M';
    putInt32LE(file, 2, int32_t(file.size()));
    putInt32LE(file, 10, int32_t(BitmapPixelOffset));
    putInt32LE(file, 14, 40); // info header size
    putInt32LE(file, BitmapWidthOffset, width);
    putInt32LE(file, BitmapHeightOffset, height);
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    putInt32LE(file, 34, int32_t(stride * size_t(height)));
    // Copies each unpadded input row to its padded place. bottomUpBgr must hold width * 3 * height
    // bytes.
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(bottomUpBgr.begin() + std::ptrdiff_t(size_t(row) * rowBytes), rowBytes,
                    file.begin() + std::ptrdiff_t(BitmapPixelOffset + size_t(row) * stride));
    return file;
}

Bytes bitmapFile32WithAlpha(int32_t width, int32_t height, const Bytes& bgra) {
    constexpr size_t infoSize = 108; // version 4: masks for red, green, blue and alpha
    // The 14-byte file header plus the 108-byte info header puts the pixels at 122.
    constexpr size_t pixelOffset = 14 + infoSize;
    const size_t pixelBytes = size_t(width) * size_t(height) * 4;
    Bytes file(pixelOffset + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    putInt32LE(file, 2, int32_t(file.size()));
    putInt32LE(file, 10, int32_t(pixelOffset));
    putInt32LE(file, 14, int32_t(infoSize));
    putInt32LE(file, BitmapWidthOffset, width);
    putInt32LE(file, BitmapHeightOffset, height);
    file[26] = 1;  // planes
    file[28] = 32; // bits per pixel
    putInt32LE(file, 30, 3); // bit fields
    putInt32LE(file, 34, int32_t(pixelBytes));
    putInt32LE(file, 54, 0x00FF0000);             // red
    putInt32LE(file, 58, 0x0000FF00);             // green
    putInt32LE(file, 62, 0x000000FF);             // blue
    putInt32LE(file, 66, int32_t(0xFF000000u));   // alpha
    putInt32LE(file, 70, 0x73524742);             // colour space "sRGB"
    // Four bytes a pixel needs no row padding. Only the first four bytes of bgra are used,
    // repeated for every pixel.
    for (size_t at = pixelOffset; at < file.size(); at += 4)
        std::copy_n(bgra.begin(), 4, file.begin() + std::ptrdiff_t(at));
    return file;
}

Bytes patternPixels(size_t count, uint8_t seed) {
    Bytes pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint8_t(i * 7 + seed);
    return pixels;
}

int runTool(const std::vector<std::string>& argv) {
    return platform::testsupport::runProgramTo(argv, "/dev/null");
}

bool toolAvailable(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH is read as empty, so no program is found.
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Empty entries are skipped. X_OK asks whether the file is executable.
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

void PictureFolderTest::SetUp() {
    home = platform::testsupport::useFreshHome();
    pics = home / "pics";
    alt = home / "alt";
    fs::create_directories(pics);
    fs::create_directories(alt);
    TDia::SetPicFolder(pics.string());
    TDia::SetAltPicFolder(alt.string());
    Dias.Clear();
    PicturedSlideIDs.clear();
}

void PictureFolderTest::TearDown() {
    TDia::SetPicFolder("");
    TDia::SetAltPicFolder("");
    Dias.Clear();
    PicturedSlideIDs.clear();
}

} // namespace show::testing
