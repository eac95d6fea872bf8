/*
 * Checks RiffFile, a buffered reader and writer for RIFF chunk files on disk or in a read-only
 * memory image. Writing tests build nested chunks with createChunk, write and ascend, where ascend
 * fills in the size field and pads odd data. Reading tests use descend, which searches only inside
 * the given parent and refuses headers that do not fit in the image or parent. The remaining tests
 * check that reads, writes, seeks and patches back into written data keep every byte in order for
 * buffer sizes from 0 to the default, and that a write past the size limit is refused whole.
 */
#include "engine/riff_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {
using namespace engine;
namespace fs = std::filesystem;

fs::path testDir() {
    // Requires KALEON_HOME to be set in the environment.
    const fs::path dir = fs::path(std::getenv("KALEON_HOME")) / "riff";
    fs::create_directories(dir);
    return dir;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian 32-bit value at byte offset at.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(FourCC, FirstCharacterIsTheLowestByte) {
    // 'R' is 0x52 and lands in the lowest byte, followed by 'I' (0x49) and then two 'F's (0x46).
    EXPECT_EQ(MakeFOURCC('R', 'I', 'F', 'F'), 0x46464952u);
    EXPECT_EQ(StringToFOURCC("fmt"), FOURCC_fmt);
    EXPECT_EQ(FOURCCToString(FOURCC_data), "data");
    EXPECT_EQ(FOURCCToString(0x00000001), "????");
}

TEST(RiffFile, AscendWritesTheFinalSizeAndPadsOddChunks) {
    const fs::path p = testDir() / "nested.riff";
    {
        auto f = RiffFile::create(p);
        ASSERT_TRUE(f);
        RiffChunkInfo riff;
        riff.fccType = FOURCC_WAVE;
        ASSERT_TRUE(f->createChunk(riff, RiffFind::Riff));
        RiffChunkInfo odd;
        odd.ckid = MakeFOURCC('o', 'd', 'd', ' ');
        ASSERT_TRUE(f->createChunk(odd));
        ASSERT_EQ(f->write("abc", 3), 3);
        ASSERT_TRUE(f->ascend(odd));
        RiffChunkInfo list;
        list.fccType = FOURCC_INFO;
        ASSERT_TRUE(f->createChunk(list, RiffFind::List));
        RiffChunkInfo even;
        even.ckid = MakeFOURCC('e', 'v', 'e', 'n');
        ASSERT_TRUE(f->createChunk(even));
        ASSERT_EQ(f->write("ab", 2), 2);
        ASSERT_TRUE(f->ascend(even));
        ASSERT_TRUE(f->ascend(list));
        ASSERT_TRUE(f->ascend(riff));
        EXPECT_TRUE(f->written());
        ASSERT_TRUE(f->close());
    }
    const auto b = slurp(p);
    // RIFF(8) WAVE(4) odd(8+3+1) LIST(8) INFO(4) even(8+2)
    ASSERT_EQ(b.size(), 46u);
    // The RIFF size excludes the RIFF chunk's own 8-byte header: 46 − 8 = 38.
    EXPECT_EQ(le32(b, 4), 38u);
    EXPECT_EQ(le32(b, 16), 3u) << "size field must hold the unpadded length";
    // The odd chunk's header starts at 12 and its data occupies bytes 20 to 22, so byte 23 is the
    // pad byte.
    EXPECT_EQ(b[23], 0) << "odd chunk needs its pad byte";
    EXPECT_EQ(le32(b, 24), FOURCC_LIST);
    // INFO (4 bytes) plus the even chunk's header (8) and data (2) give 14.
    EXPECT_EQ(le32(b, 28), 14u);
    EXPECT_EQ(le32(b, 40), 2u);
}

TEST(RiffFile, DescendFindsChunksInsideTheParentOnly) {
    const fs::path p = testDir() / "find.riff";
    {
        auto f = RiffFile::create(p);
        RiffChunkInfo riff;
        riff.fccType = FOURCC_WAVE;
        f->createChunk(riff, RiffFind::Riff);
        for (const char* id : {"aaaa", "bbbb"}) {
            RiffChunkInfo ck;
            ck.ckid = StringToFOURCC(id);
            f->createChunk(ck);
            f->write("12345", 5);
            f->ascend(ck);
        }
        f->ascend(riff);
        // A chunk after the RIFF chunk, outside it.
        RiffChunkInfo outside;
        outside.ckid = StringToFOURCC("cccc");
        f->createChunk(outside);
        f->ascend(outside);
        ASSERT_TRUE(f->close());
    }
    auto f = RiffFile::openRead(p);
    ASSERT_TRUE(f);
    RiffChunkInfo riff;
    riff.fccType = FOURCC_WAVE;
    ASSERT_TRUE(f->descend(riff, nullptr, RiffFind::Riff));
    // Descending into the RIFF chunk leaves the position after its 8-byte header and the 4-byte
    // form type.
    EXPECT_EQ(f->tell(), 12);
    RiffChunkInfo ck;
    ck.ckid = StringToFOURCC("bbbb");
    ASSERT_TRUE(f->descend(ck, &riff, RiffFind::Chunk));
    // 12 for the RIFF start, 8 for aaaa's header, 6 for its 5 data bytes plus the pad, and 8 for
    // bbbb's own header: 34.
    EXPECT_EQ(ck.dwDataOffset, 12 + 8 + 6 + 8);
    EXPECT_EQ(ck.cksize, 5u);
    char text[5];
    ASSERT_TRUE(f->readExact(text, 5));
    EXPECT_EQ(std::string(text, 5), "12345");

    // Searching again from the first subchunk: cccc follows the RIFF chunk's end, so a descend
    // bounded by riff must not reach it.
    f->seek(12, SEEK_SET);
    RiffChunkInfo missing;
    missing.ckid = StringToFOURCC("cccc");
    EXPECT_FALSE(f->descend(missing, &riff, RiffFind::Chunk)) << "found a chunk outside its parent";
}

TEST(RiffFile, HeadersPastTheEndOfFileOrParentAreRefused) {
    // "RIFF" + size + "WAVE" + a chunk header cut after 6 bytes.
    const uint8_t image[] = {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 4, 0};
    auto f = RiffFile::openMemory(image, sizeof image);
    RiffChunkInfo riff;
    ASSERT_TRUE(f->descend(riff, nullptr));
    EXPECT_EQ(riff.fccType, FOURCC_WAVE);
    RiffChunkInfo ck;
    EXPECT_FALSE(f->descend(ck, &riff)) << "read a header that is not wholly in the image";

    // A LIST chunk too short to hold its type reads no type.
    const uint8_t shortList[] = {'L', 'I', 'S', 'T', 2, 0, 0, 0, 'I', 'N'};
    auto g = RiffFile::openMemory(shortList, sizeof shortList);
    RiffChunkInfo list;
    ASSERT_TRUE(g->descend(list, nullptr));
    EXPECT_EQ(list.fccType, 0u);
    // A LIST size of 2 cannot hold a 4-byte type, so fccType stays 0 and the position stays just
    // after the 8-byte header.
    EXPECT_EQ(g->tell(), 8);
}

TEST(RiffFile, MemoryImageIsReadOnlyAndReadsStopAtItsEnd) {
    const uint8_t image[] = {1, 2, 3, 4, 5};
    auto f = RiffFile::openMemory(image, sizeof image);
    EXPECT_EQ(f->write(image, 1), -1);
    uint8_t out[10] = {};
    // Seeking to 3 leaves only bytes 4 and 5, so the read returns 2; the next read at the end
    // returns 0. A negative seek returns −1.
    EXPECT_EQ(f->seek(3, SEEK_SET), 3);
    EXPECT_EQ(f->read(out, 10), 2);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(f->read(out, 10), 0);
    EXPECT_EQ(f->seek(-1, SEEK_SET), -1);
    EXPECT_FALSE(f->written());
    // A null image and a zero length both give no file.
    EXPECT_FALSE(RiffFile::openMemory(nullptr, 5));
    EXPECT_FALSE(RiffFile::openMemory(image, 0));
}

TEST(RiffFile, WritePastTheSizeLimitIsRefusedWithoutWritingAnything) {
    const fs::path p = testDir() / "limit.bin";
    auto f = RiffFile::create(p);
    f->setSizeLimit(10);
    EXPECT_EQ(f->write("12345678", 8), 8);
    // 8 + 3 would exceed the limit of 10, so the whole write is refused. 8 + 2 reaches exactly 10
    // and is accepted, which gives the 10-byte file checked below.
    EXPECT_EQ(f->write("abc", 3), -1);
    EXPECT_EQ(f->write("ab", 2), 2);
    EXPECT_FALSE(f->failed()) << "a refused write is not an I/O failure";
    ASSERT_TRUE(f->close());
    EXPECT_EQ(fs::file_size(p), 10u);
}

// Reads of every size through buffers of every size give the file's bytes.
TEST(RiffFile, BufferedReadsAndWritesKeepTheBytesInOrder) {
    std::mt19937 random(7);
    std::vector<uint8_t> content(100000);
    for (auto& b : content)
        b = static_cast<uint8_t>(random());
    // A buffer size of 0 reads and writes without a buffer; 1 and 7 make pieces straddle buffer
    // edges.
    for (const int64_t bufferSize : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{4096}, RiffFile::DefaultBufferSize}) {
        const fs::path p = testDir() / ("buffered" + std::to_string(bufferSize));
        {
            auto f = RiffFile::create(p, bufferSize);
            size_t at = 0;
            // Write sizes follow 1, 4, 13, 40, 121 and so on (step · 3 mod 70001, plus 1), mixing
            // tiny pieces with ones larger than any buffer.
            for (size_t step = 1; at < content.size(); step = step * 3 % 70001 + 1) {
                const size_t n = std::min(step, content.size() - at);
                ASSERT_EQ(f->write(content.data() + at, static_cast<int64_t>(n)), static_cast<int64_t>(n));
                at += n;
            }
            ASSERT_TRUE(f->close());
        }
        ASSERT_EQ(slurp(p), content) << "buffer " << bufferSize;
        auto f = RiffFile::openRead(p, bufferSize);
        std::vector<uint8_t> back(content.size());
        size_t at = 0;
        // Read sizes follow 5, 36, 253 and so on in the same way, with a modulus of 50021.
        for (size_t step = 5; at < back.size(); step = step * 7 % 50021 + 1) {
            const int64_t got = f->read(back.data() + at, static_cast<int64_t>(std::min(step, back.size() - at)));
            ASSERT_GT(got, 0);
            at += static_cast<size_t>(got);
        }
        EXPECT_EQ(back, content) << "buffer " << bufferSize;
        uint8_t extra;
        EXPECT_EQ(f->read(&extra, 1), 0);
    }
}

// A header at the start, then sound in pieces of every size, now and then
// a size patched back into the header: the writes that fill the buffer end
// on a page and keep the rest, wherever the pieces fall.
TEST(RiffFile, PiecesAfterAnOddHeaderAndPatchesBackKeepTheBytesInOrder) {
    std::mt19937 random(11);
    for (const int64_t bufferSize :
         {int64_t{0}, int64_t{4096}, int64_t{5000}, RiffFile::DefaultBufferSize})
        for (const uint32_t largest : {4096u, 70000u}) {
            const fs::path p = testDir() / ("pieces" + std::to_string(bufferSize));
            // A 46-byte random header, so the sound pieces start off any buffer or page boundary.
            std::vector<uint8_t> expected(46);
            for (auto& b : expected)
                b = static_cast<uint8_t>(random());
            {
                auto f = RiffFile::create(p, bufferSize);
                ASSERT_EQ(f->write(expected.data(), 46), 46);
                for (int piece = 0; piece < 300; ++piece) {
                    std::vector<uint8_t> bytes(1 + random() % largest);
                    for (auto& b : bytes)
                        b = static_cast<uint8_t>(random());
                    ASSERT_EQ(f->write(bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
                    expected.insert(expected.end(), bytes.begin(), bytes.end());
                    // Every seventh piece patches byte 4 of the header and seeks back to the end.
                    // The seek's result must equal the total length written so far, buffered bytes
                    // included.
                    if (piece % 7 == 0) {
                        const auto size = static_cast<uint8_t>(piece);
                        ASSERT_EQ(f->seek(4, SEEK_SET), 4);
                        ASSERT_EQ(f->write(&size, 1), 1);
                        expected[4] = size;
                        ASSERT_EQ(f->seek(0, SEEK_END), int64_t(expected.size()));
                    }
                }
                ASSERT_TRUE(f->close());
            }
            ASSERT_EQ(slurp(p), expected)
                << "buffer " << bufferSize << ", pieces up to " << largest;
        }
}

TEST(RiffFile, ReadAfterWriteSeesTheBufferedBytes) {
    const fs::path p = testDir() / "rw.bin";
    auto f = RiffFile::create(p);
    f->write("hello world", 11);
    // size() already counts the 11 bytes, even if they are still held in the buffer.
    EXPECT_EQ(f->size(), 11);
    f->seek(6, SEEK_SET);
    char out[5];
    ASSERT_TRUE(f->readExact(out, 5));
    EXPECT_EQ(std::string(out, 5), "world");
    f->seek(0, SEEK_SET);
    f->write("J", 1);
    f->seek(0, SEEK_SET);
    ASSERT_TRUE(f->readExact(out, 5));
    // The one-byte overwrite at offset 0 must be visible to the next read, with the rest of the
    // word kept.
    EXPECT_EQ(std::string(out, 5), "Jello");
}

TEST(RiffFile, MissingFileCannotBeOpened) {
    EXPECT_FALSE(RiffFile::openRead(testDir() / "does-not-exist.wav"));
    // A folder path must not open as a file.
    EXPECT_FALSE(RiffFile::openRead(testDir())) << "a folder is not a file";
}

} // namespace
