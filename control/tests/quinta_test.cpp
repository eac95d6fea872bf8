/*
 * Tests the quinta encoder library and the test decoder. quinta_getblock turns a block (16 data
 * bytes, a value, a selection mask and a type) into one frame of cells. DecodeQuintaCells recovers
 * blocks from a cell stream, and DecodeQuintaSamples recovers them from stereo audio samples. The
 * tests check the exported symbols, refusal of null pointers, the CRC, round trips of varied
 * blocks, the level pattern inside a frame, and that the decoder finds frames after a lead-in,
 * refuses a damaged one and reads a track ramped into audio.
 */
#include "control/quinta/quinta.h"
#include "control/quinta/quinta_cells.h"
#include "control/testing/quinta_decoder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace {

using control::testing::DecodeQuintaCells;
using control::testing::DecodeQuintaSamples;
using control::testing::TQuintaBlock;
using TCells = std::array<uint8_t, quinta::CellsPerFrame>;

// Encodes one block into exactly one frame of cells. The return code is ignored because the
// pointers are never null here.
TCells cellsOf(const TQuintaBlock& Block) {
    TCells cells{};
    quinta_getblock(cells.data(), Block.Data.data(), Block.Value, Block.SelectionMask, Block.BlockType);
    return cells;
}

// Back-to-back frames, as a live track would carry them.
std::vector<uint8_t> streamOf(const std::vector<TQuintaBlock>& Blocks) {
    std::vector<uint8_t> stream;
    for (const TQuintaBlock& block : Blocks) {
        const TCells cells = cellsOf(block);
        stream.insert(stream.end(), cells.begin(), cells.end());
    }
    return stream;
}

/// Varied blocks: both types, empty, full and mixed masks, data patterns.
std::vector<TQuintaBlock> sampleBlocks() {
    std::vector<TQuintaBlock> blocks;
    // A fixed seed makes the random data the same on every run.
    std::mt19937 random(7);
    const std::array<uint16_t, 5> masks{0x0000, 0xFFFF, 0xA5A5, 0x0001, 0x8000};
    for (std::size_t n = 0; n < 12; ++n) {
        TQuintaBlock block;
        // Blocks 0, 3, 6 and 9 are type 4 with selection 0, matching how the track composer writes
        // aux blocks. The others are type 0, taking their selection from the mask list.
        block.BlockType = n % 3 == 0 ? 4 : 0;
        block.SelectionMask = block.BlockType == 4 ? 0 : masks[n % masks.size()];
        block.Value = masks[(n + 2) % masks.size()];
        for (std::size_t i = 0; i < block.Data.size(); ++i)
            block.Data[i] = n == 0 ? 0 : n == 1 ? 0xFF : n == 2 ? uint8_t(i * 17) : uint8_t(random());
        blocks.push_back(block);
    }
    return blocks;
}

/// The blocks as decoded, without the stream offsets.
std::vector<TQuintaBlock> withoutOffsets(std::vector<TQuintaBlock> Blocks) {
    for (TQuintaBlock& block : Blocks)
        block.CellOffset = 0;
    return Blocks;
}

/// Stereo 16-bit frames with the track ramped into the left channel the way
/// the live writer puts it there: 1764 frames a track frame, each frame's
/// level ramping from the previous cell's +-5000 to its own cell's; the
/// right channel carries unrelated audio.
std::vector<int16_t> rampedTrack(const std::vector<uint8_t>& Cells) {
    constexpr int32_t framesPerTrackFrame = 1764;
    std::vector<int16_t> samples;
    bool lastCell = false;
    for (std::size_t start = 0; start + quinta::CellsPerFrame <= Cells.size(); start += quinta::CellsPerFrame) {
        for (int32_t f = 0; f < framesPerTrackFrame; ++f) {
            // Cell index c and remainder r place sample f within the frame. With 400 cells a
            // frame, as the decoder tests imply, sample 5 gives c = 2000/1764 = 1 and r = 236. Its
            // level is (236*target + 1528*before) / 1764.
            const int32_t c = f * quinta::CellsPerFrame / framesPerTrackFrame;
            const int32_t r = f * quinta::CellsPerFrame % framesPerTrackFrame;
            const int32_t target = Cells[start + std::size_t(c)] != 0 ? 5000 : -5000;
            // Cell 0 ramps from the last cell of the previous frame, so the level carries across
            // frame boundaries.
            const bool beforeHigh = c == 0 ? lastCell : Cells[start + std::size_t(c) - 1] != 0;
            const int32_t before = beforeHigh ? 5000 : -5000;
            samples.push_back(int16_t((r * target + (framesPerTrackFrame - r) * before) / framesPerTrackFrame));
            // The right channel is a sawtooth unrelated to the cells, so the decoder must read
            // channel 0 only.
            samples.push_back(int16_t((f * 37) % 20000 - 10000));
        }
        lastCell = Cells[start + quinta::CellsPerFrame - 1] != 0;
    }
    return samples;
}

TEST(QuintaLibrary, ExportsItsThreeFunctionsByTheirNames) {
    // QUINTA_LIBRARY_FILE is the path of the built shared library. RTLD_LOCAL keeps its symbols
    // out of the global lookup.
    void* handle = dlopen(QUINTA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"quinta_init", "quinta_version", "quinta_getblock"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // Crc16 can be called from C++ through the quinta namespace but is not exported under its bare
    // name.
    EXPECT_EQ(dlsym(handle, "Crc16"), nullptr);
    dlclose(handle);
}

TEST(QuintaLibrary, CrcMatchesTheStandardCheckValue) {
    constexpr std::string_view check = "123456789";
    // 0x29B1 is the well-known check value of the common CRC-16 variant over the ASCII digits 1 to
    // 9.
    EXPECT_EQ(quinta::Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
}

TEST(QuintaLibrary, InitSucceedsAndVersionIsOneHundred) {
    EXPECT_EQ(quinta_init(), 0);
    EXPECT_EQ(quinta_version(), 100);
}

TEST(QuintaLibrary, NullPointersAreRefusedWithoutWriting) {
    TCells cells{};
    cells.fill(0xAA);
    const std::array<uint8_t, 16> data{};
    // Either null pointer gives -1. The 0xAA fill shows that no cell was touched.
    EXPECT_EQ(quinta_getblock(nullptr, data.data(), 0, 0, 0), -1);
    EXPECT_EQ(quinta_getblock(cells.data(), nullptr, 0, 0, 0), -1);
    for (const uint8_t cell : cells)
        ASSERT_EQ(cell, 0xAA);
}

TEST(QuintaLibrary, EveryBlockRoundTripsThroughTheDecoder) {
    for (const TQuintaBlock& block : sampleBlocks()) {
        const TCells cells = cellsOf(block);
        // One frame alone must decode to exactly the block that was encoded, with nothing refused.
        const auto decoded = DecodeQuintaCells(cells);
        ASSERT_EQ(decoded.Blocks.size(), 1u);
        EXPECT_EQ(decoded.Blocks[0], block);
        EXPECT_EQ(decoded.Refused, 0);
    }
}

TEST(QuintaLibrary, OnlyTheLowBitsOfTheArgumentSlotsCarryTheBlock) {
    const std::array<uint8_t, 16> data{1, 2, 3};
    TCells dirty{};
    TCells clean{};
    // The value and mask slots carry garbage above their low 16 bits, and the type slot carries
    // garbage above its low byte. The cells must match the clean call exactly.
    quinta_getblock(dirty.data(), data.data(), 0xDEAD1234u, 0xBEEF00F0u, 0xFFFFFF04u);
    quinta_getblock(clean.data(), data.data(), 0x1234u, 0x00F0u, 0x04u);
    EXPECT_EQ(dirty, clean);
    const auto decoded = DecodeQuintaCells(dirty);
    ASSERT_EQ(decoded.Blocks.size(), 1u);
    EXPECT_EQ(decoded.Blocks[0].Value, 0x1234);
    EXPECT_EQ(decoded.Blocks[0].SelectionMask, 0x00F0);
    EXPECT_EQ(decoded.Blocks[0].BlockType, 4);
}

TEST(QuintaLibrary, FramesAreSelfClockingAndChangeLevelAtEveryBoundary) {
    for (const TQuintaBlock& block : sampleBlocks()) {
        const TCells cells = cellsOf(block);
        EXPECT_NE(cells.front(), 0) << "a frame starts high";
        EXPECT_EQ(cells.back(), 0) << "a frame ends low";
        int32_t run = 1;
        // Cells from SyncCells + 1 onward are checked. No more than two equal cells may appear in
        // a row, so the level changes at least every second cell.
        for (std::size_t i = quinta::SyncCells + 1; i < cells.size(); ++i) {
            run = (cells[i] != 0) == (cells[i - 1] != 0) ? run + 1 : 1;
            ASSERT_LE(run, 2) << "no data run is longer than one bit at cell " << i;
        }
    }
}

TEST(QuintaDecoder, FindsConsecutiveFramesInOrderAfterALeadIn) {
    const std::vector<TQuintaBlock> blocks = sampleBlocks();
    // 137 low cells, then the last 400 - 250 = 150 cells of frame 5. The first full frame
    // therefore starts at cell 287.
    std::vector<uint8_t> stream(137, 0);
    // A lead-in that ends in the middle of another frame.
    const TCells partial = cellsOf(blocks[5]);
    stream.insert(stream.end(), partial.begin() + 250, partial.end());
    const std::vector<uint8_t> frames = streamOf(blocks);
    stream.insert(stream.end(), frames.begin(), frames.end());

    const auto decoded = DecodeQuintaCells(stream);
    EXPECT_EQ(withoutOffsets(decoded.Blocks), blocks);
    ASSERT_FALSE(decoded.Blocks.empty());
    // CellOffset is the cell index in the stream where the decoded frame begins.
    EXPECT_EQ(decoded.Blocks[0].CellOffset, 137u + 150u);
}

TEST(QuintaDecoder, RefusesADamagedFrameAndKeepsItsNeighbours) {
    struct Case {
        std::size_t DamagedCell;
        bool Refused; // the closing cell carries no data, so nothing is lost there
    };
    const std::vector<TQuintaBlock> blocks = sampleBlocks();
    // Cells 31, 200 and 398 carry data or sync, so flipping one loses frame 4. Cell 399 is the
    // closing cell.
    for (const Case& test : {Case{31, true}, Case{200, true}, Case{398, true}, Case{399, false}}) {
        std::vector<uint8_t> stream = streamOf(blocks);
        const std::size_t frame = 4;
        // XOR with 1 flips the cell between zero and non-zero.
        stream[frame * quinta::CellsPerFrame + test.DamagedCell] ^= 1;

        const auto decoded = DecodeQuintaCells(stream);
        std::vector<TQuintaBlock> expected = blocks;
        if (test.Refused)
            expected.erase(expected.begin() + std::ptrdiff_t(frame));
        EXPECT_EQ(withoutOffsets(decoded.Blocks), expected) << "cell " << test.DamagedCell;
        EXPECT_EQ(decoded.Refused, test.Refused ? 1 : 0) << "cell " << test.DamagedCell;
    }
}

TEST(QuintaDecoder, DecodesTheTrackRampedIntoAudioSamples) {
    const std::vector<TQuintaBlock> blocks = sampleBlocks();
    const std::vector<int16_t> samples = rampedTrack(streamOf(blocks));
    ASSERT_EQ(samples.size(), blocks.size() * 1764 * 2);

    // Channel count 2, and 1764 / 400 = 4.41 samples per cell.
    const auto decoded = DecodeQuintaSamples(samples, 2, 1764.0 / 400.0);
    EXPECT_EQ(withoutOffsets(decoded.Blocks), blocks);
    EXPECT_EQ(decoded.Refused, 0);
}

} // namespace
