// Packed DIBs: the header functions, AllocDIB's blocks, the palettes, and
// DIBs from AllocDIB and CreateDIBFromBitmap read by an independent decoder
// (ffmpeg) behind a 14-byte bitmap file header.
#include "engine/mm_dib.h"

#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace engine;
namespace fs = std::filesystem;

// The 16 standard colours AllocDIB puts in a colour table, as red, green, blue.
constexpr uint8_t kStandard[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Each case lists the depth asked for and the depth expected (32 becomes 24), the row order, the
// size, the table length and the padded row bytes. For example, 7 pixels at 24 bits take 21 bytes
// and pad to 24, and 9 pixels at 4 bits take 36 bits and pad to 8 bytes. The last case shows that
// a zero width and a negative height both become 1.
TEST(PackedDIBTest, AllocDIBBuildsHeaderColourTableAndZeroedPixels) {
    struct Case {
        int32_t askedBits, bits, rowOrder, width, height;
        uint32_t colours;
        int64_t rowBytes;
    };
    for (const Case c : {Case{8, 8, -1, 7, 5, 256, 8}, Case{8, 8, 1, 7, 5, 256, 8},
                         Case{24, 24, 1, 7, 5, 0, 24}, Case{32, 24, -1, 3, 2, 0, 12},
                         Case{4, 4, 1, 9, 2, 16, 8}, Case{8, 8, 1, 0, -3, 256, 4}}) {
        const TPackedDIB dib = AllocDIB(c.askedBits, c.rowOrder, c.width, c.height, true);
        ASSERT_NE(dib, nullptr) << c.askedBits;
        const int32_t width = std::max(c.width, 1), height = std::max(c.height, 1);
        EXPECT_TRUE(IsWinDIB(dib.get()));
        EXPECT_EQ(DIBWidth(dib.get()), width);
        // A top-down DIB reports its height as negative.
        EXPECT_EQ(DIBHeight(dib.get()), c.rowOrder < 0 ? -height : height);
        EXPECT_EQ(DIBBitCount(dib.get()), c.bits);
        EXPECT_EQ(dib->biPlanes, 1);
        EXPECT_EQ(dib->biCompression, 0u);
        EXPECT_EQ(dib->biClrUsed, c.colours);
        EXPECT_EQ(DIBScanlineBytes(dib.get()), c.rowBytes);
        EXPECT_EQ(DIBImageSize(dib.get()), c.rowBytes * height);
        EXPECT_EQ(int64_t(dib->biSizeImage), c.rowBytes * height);
        EXPECT_EQ(DIBInfoSize(dib.get()), 40 + 4 * int64_t(c.colours));
        EXPECT_EQ(DIBBitsPtr(dib.get()) - reinterpret_cast<uint8_t*>(dib.get()),
                  DIBInfoSize(dib.get()))
            << "the rows follow the colour table";
        EXPECT_EQ(DIBTotalSize(dib.get()), 40 + c.rowBytes * height + 4 * int64_t(c.colours));
        const TRGBQuad* table = DIBColorTable(dib.get());
        for (uint32_t i = 0; i < c.colours; ++i) {
            // The 256-entry table repeats the 16 standard colours, so entry i must match
            // kStandard[i % 16].
            ASSERT_EQ(table[i].rgbRed, kStandard[i % 16][0]) << i;
            ASSERT_EQ(table[i].rgbGreen, kStandard[i % 16][1]) << i;
            ASSERT_EQ(table[i].rgbBlue, kStandard[i % 16][2]) << i;
        }
        const uint8_t* bits = DIBBitsPtr(dib.get());
        for (int64_t i = 0; i < DIBImageSize(dib.get()); ++i)
            ASSERT_EQ(bits[i], 0) << i;
    }
}

// Without bits, biSizeImage stays 0. DIBImageSize still computes 100 × 3 = 300 bytes per row over
// 50 rows, even for a negative height. A 1-bit request and a 24-bit image of 60000 x 60000 (about
// 10.8 billion bytes) both yield null. FreeDIB sets its handle to null, and a second call on that
// null handle must pass.
TEST(PackedDIBTest, AllocDIBWithoutBitsKeepsTheHeaderSpaceAndRefusesWhatItCannotHold) {
    const TPackedDIB header = AllocDIB(24, -1, 100, 50, false);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biSizeImage, 0u);
    EXPECT_EQ(DIBImageSize(header.get()), 300 * 50) << "a top-down height counts its rows too";
    EXPECT_EQ(AllocDIB(1, -1, 4, 4, true), nullptr) << "no table for 1 bit";
    EXPECT_EQ(AllocDIB(24, -1, 60000, 60000, true), nullptr) << "past 2 GiB";
    TPackedDIB freed = AllocDIB(8, 1, 2, 2, true);
    FreeDIB(freed);
    EXPECT_EQ(freed, nullptr);
    FreeDIB(freed);
}

TEST(PackedDIBTest, HeaderFunctionsFollowTheirFormulas) {
    // DIBRowBytes takes a bit count and rounds up to whole 32-bit words. 33 bits give 8 bytes, and
    // 168 bits (7 pixels at 24) give 21 bytes, padded to 24.
    for (auto [bits, bytes] : std::vector<std::pair<int64_t, int64_t>>{
             {0, 0}, {1, 4}, {32, 4}, {33, 8}, {24 * 7, 24}, {8 * 13, 16}})
        EXPECT_EQ(DIBRowBytes(bits), bytes) << bits;

    TBitmapInfoHeader h;
    h.biWidth = 5;
    h.biHeight = 3;
    h.biBitCount = 8;
    EXPECT_EQ(DIBNumColors(&h), 256) << "2^bits when biClrUsed is 0";
    h.biClrUsed = 20;
    EXPECT_EQ(DIBNumColors(&h), 20);
    // 20 colours at four bytes each.
    EXPECT_EQ(DIBPaletteSize(&h), 80);
    h.biBitCount = 24;
    h.biClrUsed = 0;
    EXPECT_EQ(DIBNumColors(&h), 0);

    // A 40-byte header, room for three 4-byte masks, and spare bytes. With 16 bits and compression
    // 3, the bits start after the masks at byte 52.
    std::vector<uint8_t> block(40 + 12 + 16);
    auto* fields = reinterpret_cast<TBitmapInfoHeader*>(block.data());
    *fields = TBitmapInfoHeader{};
    fields->biBitCount = 16;
    fields->biCompression = 3;
    EXPECT_EQ(DIBBitsPtr(fields) - block.data(), 52) << "behind the three colour masks";

    // An OS/2 core header: size 12, then 16-bit width, height, planes, bits.
    std::vector<uint8_t> core(12);
    // Width 7, height 4, planes 1 and bits 4, written from byte 4 on. The zeroed vector with byte
    // 0 set to 12 makes the size field read 12.
    const uint16_t words[] = {7, 4, 1, 4};
    core[0] = 12;
    std::memcpy(core.data() + 4, words, sizeof words);
    const auto* coreHeader = reinterpret_cast<const TBitmapInfoHeader*>(core.data());
    EXPECT_FALSE(IsWinDIB(coreHeader));
    EXPECT_EQ(DIBBitCount(coreHeader), 4);
    EXPECT_EQ(DIBWidth(coreHeader), 7);
    EXPECT_EQ(DIBHeight(coreHeader), 4);
}

TEST(PackedDIBTest, ThePalettesHoldTheStaticColoursAndTheThreeThreeTwoCube) {
    const TLogPalette statics = GetStaticPalette();
    EXPECT_EQ(statics.palVersion, 0x300);
    ASSERT_EQ(statics.palPalEntry.size(), 256u);
    EXPECT_EQ(statics.palPalEntry[9], (TPaletteEntry{166, 202, 240, 0}));
    EXPECT_EQ(statics.palPalEntry[128], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(statics.palPalEntry[247], (TPaletteEntry{160, 160, 164, 0}));
    EXPECT_EQ(statics.palPalEntry[255], (TPaletteEntry{255, 255, 255, 0}));

    const TPackedDIB deep = AllocDIB(24, 1, 2, 2, false);
    // A 24-bit DIB gets a 256-entry palette, a 4-bit one its 16 table colours, and entry 11 must
    // equal kStandard[11].
    const auto cube = CreateDIBPalette(deep.get());
    ASSERT_TRUE(cube.has_value());
    ASSERT_EQ(cube->palPalEntry.size(), 256u);
    EXPECT_EQ(cube->palPalEntry[77], (TPaletteEntry{160, 32, 64, 0}));
    EXPECT_EQ(cube->palPalEntry[255], (TPaletteEntry{224, 224, 192, 0}));

    const TPackedDIB indexed = AllocDIB(4, 1, 2, 2, false);
    const auto colours = CreateDIBPalette(indexed.get());
    ASSERT_TRUE(colours.has_value());
    ASSERT_EQ(colours->palPalEntry.size(), 16u);
    EXPECT_EQ(colours->palPalEntry[11], (TPaletteEntry{255, 255, 0, 0}));

    // Only biBitCount is set here, and at 32 bits no palette is made.
    TBitmapInfoHeader wide;
    wide.biBitCount = 32;
    EXPECT_FALSE(CreateDIBPalette(&wide).has_value());
}

// A 7 x 5 picture of distinct colours, 0xAARRGGBB words, top row first.
std::vector<uint32_t> testPicture() {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            pixels.push_back(0xFF000000u | (x * 36u) << 16 | (y * 60u) << 8 |
                             ((x * y * 11u) & 0xFF));
    return pixels;
}

TEST(PackedDIBTest, CreateDIBFromBitmapKeepsColoursOrTakesTheNearestEntry) {
    const std::vector<uint32_t> pixels = testPicture();
    const TPixelView view{reinterpret_cast<const uint8_t*>(pixels.data()), 7, 5, 7 * 4};
    // An empty view yields null.
    EXPECT_EQ(CreateDIBFromBitmap(TPixelView{}, nullptr, 24, 1), nullptr);

    const TPackedDIB deep = CreateDIBFromBitmap(view, nullptr, 24, 1);
    ASSERT_NE(deep, nullptr);
    // Row order 1 stores the picture's last row first, and each 24-bit pixel begins with blue.
    const uint8_t* bottomRow = DIBBitsPtr(deep.get());
    const uint32_t lastRowFirst = pixels[4 * 7];
    EXPECT_EQ(bottomRow[0], uint8_t(lastRowFirst)) << "blue first, bottom row first";
    EXPECT_EQ(bottomRow[2], uint8_t(lastRowFirst >> 16));

    TLogPalette palette;
    // Nearest entries: pure red maps to 1, 0xF0 blue to 2, and the dark grey to 0. Entry 3 lies
    // past the three given and must be black.
    palette.palPalEntry = {{0, 0, 0, 0}, {250, 10, 10, 0}, {10, 10, 250, 0}};
    const uint32_t picture[4] = {0xFFFF0000, 0xFF0000F0, 0xFF101010, 0xFFFF0000};
    const TPixelView small{reinterpret_cast<const uint8_t*>(picture), 4, 1, 16};
    const TPackedDIB indexed = CreateDIBFromBitmap(small, &palette, 8, -1);
    ASSERT_NE(indexed, nullptr);
    const uint8_t* row = DIBBitsPtr(indexed.get());
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{1, 2, 0, 1}));
    EXPECT_EQ(DIBColorTable(indexed.get())[3].rgbRed, 0) << "entries past the palette are black";

    // With no palette at 4 bits, the standard table applies. Red matches entry 9 and the 0xF0 blue
    // entry 12. The first pixel fills the high nibble, so the first byte is 0x9C.
    const TPackedDIB standard = CreateDIBFromBitmap(small, nullptr, 4, -1);
    ASSERT_NE(standard, nullptr);
    const uint8_t* nibbles = DIBBitsPtr(standard.get());
    EXPECT_EQ(nibbles[0], 0x9C) << "red (9), then blue (12)";
    EXPECT_EQ(nibbles[1], 0x09) << "near black (0), then red (9)";
}

// --- ffmpeg reads our DIBs ------------------------------------------------------

fs::path scratch(const std::string& name) {
    // Files go in a dib folder under the directory named by the environment variable, created if
    // absent.
    const fs::path dir = fs::path(std::getenv("KALEON_HOME")) / "dib";
    fs::create_directories(dir);
    return dir / name;
}

// The DIB behind a 14-byte bitmap file header.
void writeBitmapFile(const fs::path& path, const TBitmapInfoHeader* dib) {
    // offset is where the pixels begin: 14 plus the header and colour table. The size and offset
    // are copied into bytes 2 and 10 in the host's byte order. Bytes 6 to 9 stay zero.
    const uint32_t offset = uint32_t(14 + DIBInfoSize(dib));
    const uint32_t size = uint32_t(offset + DIBImageSize(dib));
    std::vector<uint8_t> file(14);
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(dib);
    file.insert(file.end(), bytes, bytes + DIBInfoSize(dib) + DIBImageSize(dib));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The picture as ffmpeg decodes it: blue, green, red per pixel, top row first.
std::string ffmpegPixels(const fs::path& path) {
    // ffmpeg writes raw bgr24 to standard output. The exit code check does not stop the test, so a
    // failed decode also shows as a pixel mismatch.
    const auto r = platform::testsupport::runProgram(
        {"ffmpeg", "-v", "error", "-i", path.string(), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg could not read " << path;
    return r.out;
}

std::string bgr(uint8_t r, uint8_t g, uint8_t b) {
    return std::string{char(b), char(g), char(r)};
}

// One DIB to decode: built by CreateDIBFromBitmap or filled by hand after AllocDIB, at a depth and
// a row order.
struct PeerCase {
    bool fromBitmap;
    int32_t bits;
    int32_t rowOrder;
};

class DIBPeer : public ::testing::TestWithParam<PeerCase> {};

// Both paths build a 7 x 5 picture and the bgr24 bytes ffmpeg should return for it, top row first.
TEST_P(DIBPeer, FfmpegDecodesOurDIBsToTheSamePixels) {
    const PeerCase c = GetParam();
    const int32_t width = 7, height = 5;
    std::string expected;
    TPackedDIB dib;
    if (c.fromBitmap) {
        const std::vector<uint32_t> pixels = testPicture();
        const TPixelView view{reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                              width * 4};
        // At 8 bits a palette of the picture's own colours keeps them exact.
        TLogPalette palette;
        for (uint32_t p : pixels)
            palette.palPalEntry.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0});
        dib = CreateDIBFromBitmap(view, c.bits == 8 ? &palette : nullptr, c.bits, c.rowOrder);
        for (uint32_t p : pixels)
            expected += bgr(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    } else {
        dib = AllocDIB(c.bits, c.rowOrder, width, height, true);
        ASSERT_NE(dib, nullptr);
        uint8_t* rows = DIBBitsPtr(dib.get());
        const int64_t stride = DIBScanlineBytes(dib.get());
        for (int32_t y = 0; y < height; ++y) {
            // Top-down rows are stored in picture order. Bottom-up rows start with the picture's
            // last row.
            uint8_t* row = rows + (c.rowOrder < 0 ? y : height - 1 - y) * stride;
            for (int32_t x = 0; x < width; ++x) {
                if (c.bits == 8) {
                    // AllocDIB's table repeats the 16 standard colours, so the byte index + 16 × y
                    // still shows kStandard[index]. For x 2, y 4, the index is (6 + 20) % 16 = 10
                    // and the byte is 74, whose entry is kStandard[10].
                    const int index = (x * 3 + y * 5) % 16;
                    row[x] = uint8_t(index + 16 * y);
                    expected += bgr(kStandard[index][0], kStandard[index][1], kStandard[index][2]);
                } else {
                    // Stored blue, green, red, as the 24-bit layout expects.
                    const uint8_t r = uint8_t(x * 40), g = uint8_t(y * 50), b = uint8_t(x + y);
                    row[3 * x] = b;
                    row[3 * x + 1] = g;
                    row[3 * x + 2] = r;
                    expected += bgr(r, g, b);
                }
            }
        }
    }
    ASSERT_NE(dib, nullptr);
    // Every case rewrites the same file.
    const fs::path file = scratch("peer.bmp");
    writeBitmapFile(file, dib.get());
    EXPECT_EQ(ffmpegPixels(file), expected);
}

// Eight cases: each build path at 8 and 24 bits in both row orders. The lambda names them like
// AllocDIB8TopDown.
INSTANTIATE_TEST_SUITE_P(Cases, DIBPeer,
                         ::testing::Values(PeerCase{false, 8, -1}, PeerCase{false, 8, 1},
                                           PeerCase{false, 24, -1}, PeerCase{false, 24, 1},
                                           PeerCase{true, 8, -1}, PeerCase{true, 8, 1},
                                           PeerCase{true, 24, -1}, PeerCase{true, 24, 1}),
                         [](const ::testing::TestParamInfo<PeerCase>& info) {
                             return std::string(info.param.fromBitmap ? "FromBitmap" : "AllocDIB") +
                                    std::to_string(info.param.bits) +
                                    (info.param.rowOrder < 0 ? "TopDown" : "BottomUp");
                         });

} // namespace
